#include "corvane/model/fonti_dati.h"
#include "corvane/writeback/writeback_component.h"
#include "tests/engine/end_to_end/sync_fixture.h"

// A row the source refuses costs only that row, whatever the other rows the web changed
// hold: a SQLite boolean column holding a text ('true', 'yes') is written back, or refused,
// as a row of its own.
namespace {

class RefusedNeighbours : public EndToEndTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        setUpSite(QStringLiteral("e2e_wb_neighbours"), QStringLiteral("v5"));
        previousWriteBack_ = InstallSyncWriteBack(&writeBack_);
    }
    void TearDown() override {
        InstallSyncWriteBack(previousWriteBack_);
        gblnSilentMode = false;
        EndToEndTest::TearDown();
    }

    // Articoli (Codice, Attivo boolean, Nota) with A1...A6; A2, A4 and A6 hold texts in
    // their boolean. The sync writes back automatically, through the ODBC driver when the
    // parameter says so; after its first run.
    void startWithTextBooleans() {
        const QString path = createSource(QStringLiteral("neighbours"));
        sourceExec(
            QStringLiteral("CREATE TABLE Articoli (Codice varchar(10) NOT NULL PRIMARY KEY, "
                           "Attivo boolean, Nota text)"));
        sourceExec(
            QStringLiteral("INSERT INTO Articoli VALUES ('A1', 1, 'x'), ('A2', 'true', "
                           "'x'), ('A3', 0, 'x'), ('A4', 'yes', 'x'), ('A5', 1, 'x'), "
                           "('A6', 'false', 'x')"));
        addSync(path, QStringList{QStringLiteral("Codice")});
        if (GetParam()) {
            FonteDati& fonte = gobjGruppi->Item(QStringLiteral("Vendite"))
                                   .FontiDati()
                                   .Item(QStringLiteral("Negozio"));
            fonte.setStringaConnessione(QStringLiteral("Driver={SQLite3};Database=") + path);
            ASSERT_TRUE(fonte.Salva());
        }
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
        ASSERT_TRUE(run()) << ui_.log.toStdString();
    }

    QMap<QString, QString> sourceColumn(const char* column) {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT Codice, %1 FROM Articoli").arg(QLatin1String(column))));
        QMap<QString, QString> notes;
        while (q.next()) {
            notes.insert(q.value(0).toString(), q.value(1).toString());
        }
        return notes;
    }

    SourceWriteBack writeBack_;
    SyncWriteBack* previousWriteBack_ = nullptr;
};

TEST_P(RefusedNeighbours, ATextBooleanNextToARefusedRowIsWrittenBack) {
    ASSERT_NO_FATAL_FAILURE(startWithTextBooleans());
    sourceExec(
        "CREATE TRIGGER no_note BEFORE UPDATE ON Articoli WHEN NEW.Nota = 'rifiutata' BEGIN "
        "SELECT RAISE(ABORT, 'nota rifiutata'); END");
    web("UPDATE Articoli SET SyncStatus = 'V', Nota = 'dal web' WHERE Codice IN ('A1', 'A2', "
        "'A4', 'A5', 'A6')");
    web("UPDATE Articoli SET SyncStatus = 'V', Nota = 'rifiutata' WHERE Codice = 'A3'");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("nota rifiutata"))) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("A3"))) << ui_.log.toStdString();
    const QMap<QString, QString> notes = sourceColumn("Nota");
    for (const char* key : {"A1", "A2", "A4", "A5", "A6"}) {
        EXPECT_EQ(notes.value(QLatin1String(key)), QStringLiteral("dal web")) << key;
    }
    EXPECT_EQ(notes.value(QStringLiteral("A3")), QStringLiteral("x"));
    // The booleans the web left alone keep the source's own words (read directly: the
    // ODBC driver reads such a word as Null).
    if (!GetParam()) {
        const QMap<QString, QString> flags = sourceColumn("Attivo");
        EXPECT_EQ(flags.value(QStringLiteral("A2")), QStringLiteral("true"));
        EXPECT_EQ(flags.value(QStringLiteral("A4")), QStringLiteral("yes"));
        EXPECT_EQ(flags.value(QStringLiteral("A6")), QStringLiteral("false"));
    }

    // Once the source accepts it, the refused row is written too.
    sourceExec("DROP TRIGGER no_note");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(sourceColumn("Nota").value(QStringLiteral("A3")), QStringLiteral("rifiutata"));
}

INSTANTIATE_TEST_SUITE_P(Sources, RefusedNeighbours, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Odbc") : std::string("Jet");
});

}  // namespace

#include "corvane/writeback/writeback_run.h"
#include "tests/engine/end_to_end/sync_fixture.h"

namespace {

// A source written back row by row as an Oracle source. The SQLite source holds the two
// dictionary views the preparation reads, as Oracle keeps them for the connected user.
class OracleWriteBack : public EndToEndTest {
  protected:
    void SetUp() override {
        setUpSite(QStringLiteral("wb_oracle"), QStringLiteral("v5"));
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(makeSource(2));
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
        sourceExec(
            QStringLiteral("CREATE TABLE User_constraints (Constraint_name text, "
                           "Search_condition text, Constraint_type text, Table_name text)"));
        sourceExec(QStringLiteral(
            "CREATE TABLE User_cons_columns (Constraint_name text, Column_name text)"));
        sourceExec(QStringLiteral(
            "INSERT INTO User_constraints VALUES ('C1', '\"Nome\" IS NOT NULL', 'C', "
            "'ARTICOLI'), ('C2', 'Qta IS NOT NULL', 'C', 'ARTICOLI'), ('C3', 'Prezzo > 0', "
            "'C', 'ARTICOLI'), ('C4', 'Nota IS NOT NULL', 'C', 'ALTRA')"));
        sourceExec(
            QStringLiteral("INSERT INTO User_cons_columns VALUES ('C1', 'Nome'), ('C2', "
                           "'Qta'), ('C3', 'Prezzo'), ('C4', 'Nota')"));
    }

    QString sourceRow(const QString& key) {
        QSqlQuery q(source_->Database());
        q.exec(QStringLiteral("SELECT quote(Nome) || '|' || quote(Nota) || '|' || quote(Prezzo) "
                              "|| '|' || quote(Qta) FROM Articoli WHERE Codice = '%1'")
                   .arg(key));
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
};

// The new web row leaves Null in columns the source declares NOT NULL: they reach it as a
// blank and a zero; a column under another check, or another table's, keeps its Null.
TEST_F(OracleWriteBack, NotNullColumnsGetTheirFillersBeforeTheRowsAreSent) {
    localExec(
        QStringLiteral("INSERT INTO Sync_Articoli (SyncDove, SyncStatus, Codice) VALUES "
                       "('Rem', 'A', 'W0001')"));
    RowWriteBack writeBack(sync(), QStringLiteral("ORACLE"));
    const WriteBackOutcome outcome = writeBack.Start();
    EXPECT_FALSE(outcome.someRowsNotWritten) << ui_.log.toStdString();
    EXPECT_EQ(sourceRow(QStringLiteral("W0001")), QStringLiteral("' '|NULL|NULL|0"))
        << ui_.log.toStdString();
}

// Without the dictionary (no Oracle behind the data source) the rows go as they are, and the
// run says why.
TEST_F(OracleWriteBack, AnUnreadableDictionaryIsReportedAndTheRowsGoAsTheyAre) {
    sourceExec(QStringLiteral("DROP TABLE User_cons_columns"));
    localExec(
        QStringLiteral("INSERT INTO Sync_Articoli (SyncDove, SyncStatus, Codice) VALUES "
                       "('Rem', 'A', 'W0002')"));
    RowWriteBack writeBack(sync(), QStringLiteral("ORACLE"));
    writeBack.Start();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("clsbackRowByRow:TransformDataToCanBePutOnOracle")))
        << ui_.log.toStdString();
    EXPECT_EQ(sourceRow(QStringLiteral("W0002")), QStringLiteral("NULL|NULL|NULL|NULL"))
        << ui_.log.toStdString();
}

}  // namespace

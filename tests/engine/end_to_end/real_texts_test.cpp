#include "corvane/model/fonti_dati.h"
#include "tests/engine/end_to_end/sync_fixture.h"

// A database file keeps whatever it is given in a real column (double, real, float, numeric):
// a text too. Read directly or through the file's ODBC driver (which, asked for a number,
// makes "1,5" into 1, "10%" into 10 and "3 pcs" into 3), such a value reaches the same end: a
// decimal comma arrives as the number it spells, a text that is no number stops the run by
// name, the web keeping the rows it had, none changed and none deleted.
namespace {

struct RealColumn {
    const char* type;  // the column's declared type
    qint32 priority;   // the sync's: each column type at one of the two
};

const RealColumn kRealColumns[] = {
    {"double", 0},
    {"real", 1},
    {"float", 1},
    {"numeric", 0},
};

struct RealReading {
    const RealColumn* column;
    bool odbc;
};

void PrintTo(const RealReading& reading, std::ostream* os) {
    *os << reading.column->type << (reading.odbc ? "Odbc" : "Jet");
}

std::vector<RealReading> RealReadings() {
    std::vector<RealReading> readings;
    for (const RealColumn& column : kRealColumns) {
        readings.push_back({&column, false});
        readings.push_back({&column, true});
    }
    return readings;
}

class RealTexts : public EndToEndTest, public ::testing::WithParamInterface<RealReading> {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_realtexts"), QStringLiteral("v5")); }

    bool runSync() { return run(GetParam().column->priority); }

    QStringList webRows() {
        QStringList rows;
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT Codice, Valore FROM Articoli ORDER BY Codice")));
        while (q.next()) {
            rows << q.value(0).toString() + u'=' + q.value(1).toString();
        }
        return rows;
    }
};

TEST_P(RealTexts, ArriveAsReadDirectlyOrStopTheRunByName) {
    const QString path = createSource(QStringLiteral("realtexts"));
    sourceExec(
        QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50), Valore %1)")
            .arg(QLatin1String(GetParam().column->type)));
    for (int i = 1; i <= 4; ++i) {
        sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ('%1', 'riga %2', %2)")
                       .arg(key(i))
                       .arg(i));
    }
    addSync(path, QStringList{QStringLiteral("Codice")});
    if (GetParam().odbc) {
        FonteDati& fonte =
            gobjGruppi->Item(QStringLiteral("Vendite")).FontiDati().Item(QStringLiteral("Negozio"));
        fonte.setStringaConnessione(QStringLiteral("Driver={SQLite3};Database=") + path);
        ASSERT_TRUE(fonte.Salva());
    }
    ASSERT_TRUE(runSync()) << ui_.log.toStdString();

    sourceExec(QStringLiteral("UPDATE Articoli SET Valore = '1,5' WHERE Codice = 'K0002'"));
    sourceExec(QStringLiteral("UPDATE Articoli SET Valore = 2.75 WHERE Codice = 'K0003'"));
    sourceExec(
        QStringLiteral("UPDATE Articoli SET Valore = 0.12345678901234567 WHERE Codice = 'K0004'"));
    ASSERT_TRUE(runSync()) << ui_.log.toStdString();
    // The driver writes a real with 15 digits; the file's own library gives all 17.
    const QStringList arrived{
        QStringLiteral("K0001=1"), QStringLiteral("K0002=1.5"), QStringLiteral("K0003=2.75"),
        GetParam().odbc ? QStringLiteral("K0004=0.123456789012346")
                        : QStringLiteral("K0004=0.12345678901234566")};
    EXPECT_EQ(webRows(), arrived) << ui_.log.toStdString();

    for (const char* text : {"10%", "3 pcs"}) {
        SCOPED_TRACE(text);
        sourceExec(QStringLiteral("UPDATE Articoli SET Valore = '%1' WHERE Codice = 'K0001'")
                       .arg(QLatin1String(text)));
        ui_.log.clear();
        EXPECT_FALSE(runSync());
        EXPECT_EQ(webRows(), arrived) << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("(\"Valore\"): \"%1\"").arg(QLatin1String(text))))
            << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("Codice = K0001"))) << ui_.log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Values, RealTexts, ::testing::ValuesIn(RealReadings()),
                         [](const auto& info) {
                             return std::string(info.param.column->type) +
                                    (info.param.odbc ? "Odbc" : "Jet");
                         });

}  // namespace

#include "corvane/model/fonti_dati.h"
#include "tests/engine/end_to_end/sync_fixture.h"

// A database file keeps whatever it is given in a whole-number column: a real, a text. Such
// a value stops the run by name, whether the file is read directly or through its ODBC
// driver (whose reading of a whole number would make 2.75 into 2, "12abc" into 12 and "abc"
// into Null): the web keeps the rows it had, none changed and none deleted.
namespace {

struct NonWholeValue {
    const char* name;
    const char* type;     // the column's declared type
    const char* literal;  // in the source's SQL
};

const NonWholeValue kNonWholeValues[] = {
    {"Fraction", "integer", "2.75"},      {"Half", "bigint", "1.5"},
    {"DigitsThenText", "int", "'12abc'"}, {"Text", "smallint", "'abc'"},
    {"DecimalComma", "tinyint", "'1,5'"},
};

struct Reading {
    const NonWholeValue* value;
    bool odbc;
};

void PrintTo(const Reading& reading, std::ostream* os) {
    *os << reading.value->name << (reading.odbc ? "Odbc" : "Jet");
}

std::vector<Reading> Readings() {
    std::vector<Reading> readings;
    for (const NonWholeValue& value : kNonWholeValues) {
        readings.push_back({&value, false});
        readings.push_back({&value, true});
    }
    return readings;
}

class NonWholeValues : public EndToEndTest, public ::testing::WithParamInterface<Reading> {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_nonwhole"), QStringLiteral("v5")); }
};

TEST_P(NonWholeValues, StopTheRunByNameAndTheWebKeepsItsRows) {
    const QString path = createSource(QStringLiteral("nonwhole"));
    sourceExec(
        QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50), Valore %1)")
            .arg(QLatin1String(GetParam().value->type)));
    for (int i = 1; i <= 5; ++i) {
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
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QString literal = QLatin1String(GetParam().value->literal);
    sourceExec(QStringLiteral("UPDATE Articoli SET Valore = %1 WHERE Codice = 'K0003'").arg(literal));
    sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ('K0006', 'riga 6', %1)").arg(literal));
    sourceExec(QStringLiteral("DELETE FROM Articoli WHERE Codice = 'K0005'"));

    EXPECT_FALSE(run());
    QStringList web;
    QSqlQuery q(QSqlDatabase::database(webConnection_));
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Codice, Valore FROM Articoli ORDER BY Codice")));
    while (q.next()) {
        web << q.value(0).toString() + u'=' + q.value(1).toString();
    }
    EXPECT_EQ(web, QStringList({QStringLiteral("K0001=1"), QStringLiteral("K0002=2"),
                                QStringLiteral("K0003=3"), QStringLiteral("K0004=4"),
                                QStringLiteral("K0005=5")}))
        << ui_.log.toStdString();
    // The line names the row's key, the column and the value as the source holds it.
    EXPECT_TRUE(ui_.log.contains(
        QStringLiteral("Sync Articoli, Codice = K0003, colonna Valore: il valore “%1” della fonte "
                       "non è un numero intero")
            .arg(QString(literal).remove(u'\''))))
        << ui_.log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Values, NonWholeValues, ::testing::ValuesIn(Readings()),
                         [](const auto& info) {
                             return std::string(info.param.value->name) +
                                    (info.param.odbc ? "Odbc" : "Jet");
                         });

}  // namespace

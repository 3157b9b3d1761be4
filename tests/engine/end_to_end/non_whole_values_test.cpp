#include "corvane/model/fonti_dati.h"
#include "tests/engine/end_to_end/sync_fixture.h"

// A database file keeps whatever it is given in a number column: a real in a whole-number
// one, a text in any. Read directly or through the file's ODBC driver (which, asked for a
// number, would make 2.75 into 2, "12abc" into 12, "abc" into Null, "1,5" into 1, "10%" into
// 10 and "3 pcs" into 3), such a value reaches the same end: it arrives as the number it
// spells, or it stops the run by name, the web keeping the rows it had, none changed and none
// deleted.
namespace {

// One case of a table of cases, the source read directly (Jet) or through the driver.
template <typename Case>
struct Reading {
    const Case* value;
    bool odbc;
};

template <typename Case, std::size_t N>
std::vector<Reading<Case>> ReadingsOf(const Case (&cases)[N]) {
    std::vector<Reading<Case>> readings;
    for (const Case& value : cases) {
        readings.push_back({&value, false});
        readings.push_back({&value, true});
    }
    return readings;
}

template <typename Case>
void PrintTo(const Reading<Case>& reading, std::ostream* os) {
    *os << reading.value->name << (reading.odbc ? "Odbc" : "Jet");
}

template <typename Case>
class HeldValues : public EndToEndTest, public ::testing::WithParamInterface<Reading<Case>> {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_nonwhole"), QStringLiteral("v5")); }

    // The source's Articoli with a column Valore of `type`, rows K0001... of the values 1...,
    // read by a sync as the case says.
    void makeSource(const char* type, int rows) {
        const QString path = createSource(QStringLiteral("nonwhole"));
        sourceExec(QStringLiteral(
                       "CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50), Valore %1)")
                       .arg(QLatin1String(type)));
        for (int i = 1; i <= rows; ++i) {
            sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ('%1', 'riga %2', %2)")
                           .arg(key(i))
                           .arg(i));
        }
        addSync(path, QStringList{QStringLiteral("Codice")});
        if (this->GetParam().odbc) {
            FonteDati& fonte = gobjGruppi->Item(QStringLiteral("Vendite"))
                                   .FontiDati()
                                   .Item(QStringLiteral("Negozio"));
            fonte.setStringaConnessione(QStringLiteral("Driver={SQLite3};Database=") + path);
            ASSERT_TRUE(fonte.Salva());
        }
    }

    // The web's rows as "key=value".
    QStringList webRows() {
        QStringList rows;
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT Codice, Valore FROM Articoli ORDER BY Codice")));
        while (q.next()) {
            rows << q.value(0).toString() + u'=' + q.value(1).toString();
        }
        return rows;
    }

    // The log names the value's column, as the file's own path does, and the row's key.
    void expectNamed(const QString& key, const QString& value) {
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("Sync Articoli, Codice = %1, colonna Valore: "
                                                    "il valore “%2” della fonte non è un numero")
                                         .arg(key, value)))
            << ui_.log.toStdString();
    }
};

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Reading<Case>>& info) {
    return std::string(info.param.value->name) + (info.param.odbc ? "Odbc" : "Jet");
}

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

using NonWholeValues = HeldValues<NonWholeValue>;

TEST_P(NonWholeValues, StopTheRunByNameAndTheWebKeepsItsRows) {
    ASSERT_NO_FATAL_FAILURE(makeSource(GetParam().value->type, 5));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QString literal = QLatin1String(GetParam().value->literal);
    sourceExec(QStringLiteral("UPDATE Articoli SET Valore = %1 WHERE Codice = 'K0003'").arg(literal));
    sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ('K0006', 'riga 6', %1)").arg(literal));
    sourceExec(QStringLiteral("DELETE FROM Articoli WHERE Codice = 'K0005'"));

    EXPECT_FALSE(run());
    EXPECT_EQ(webRows(), QStringList({QStringLiteral("K0001=1"), QStringLiteral("K0002=2"),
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

INSTANTIATE_TEST_SUITE_P(Values, NonWholeValues, ::testing::ValuesIn(ReadingsOf(kNonWholeValues)),
                         CaseName<NonWholeValue>);

// A real column, each type at one of the two priorities.
struct RealColumn {
    const char* name;  // the column's declared type
    qint32 priority;
};

const RealColumn kRealColumns[] = {
    {"double", 0},
    {"real", 1},
    {"float", 1},
    {"numeric", 0},
};

using RealTexts = HeldValues<RealColumn>;

TEST_P(RealTexts, ArriveAsReadDirectlyOrStopTheRunByName) {
    ASSERT_NO_FATAL_FAILURE(makeSource(GetParam().value->name, 4));
    const qint32 priority = GetParam().value->priority;
    ASSERT_TRUE(run(priority)) << ui_.log.toStdString();

    sourceExec(QStringLiteral("UPDATE Articoli SET Valore = '1,5' WHERE Codice = 'K0002'"));
    sourceExec(QStringLiteral("UPDATE Articoli SET Valore = 2.75 WHERE Codice = 'K0003'"));
    sourceExec(
        QStringLiteral("UPDATE Articoli SET Valore = 0.12345678901234567 WHERE Codice = 'K0004'"));
    ASSERT_TRUE(run(priority)) << ui_.log.toStdString();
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
        EXPECT_FALSE(run(priority));
        EXPECT_EQ(webRows(), arrived) << ui_.log.toStdString();
        expectNamed(QStringLiteral("K0001"), QLatin1String(text));
    }
}

INSTANTIATE_TEST_SUITE_P(Values, RealTexts, ::testing::ValuesIn(ReadingsOf(kRealColumns)),
                         CaseName<RealColumn>);

}  // namespace

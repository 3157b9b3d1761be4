// The web-product sync wizard over the sources operators have: tables of SQLite's and
// PostgreSQL's `text` columns, and a table whose names hold blanks on MariaDB and in a
// database file. Driven as an operator drives it: the table is picked from the source's own
// list, the columns chosen, Avanti and Fine clicked; the query the sync keeps runs on the
// source and gives the web's column names.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include "corvane/model/fonti_dati.h"
#include "corvane/model/specifica.h"
#include "corvane/model/specifiche.h"
#include "corvane/zkeditor/zk_database_wizard.h"
#include "platform/jet/database.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/screens.h"

namespace {

struct WizardSourceCase {
    const char* name;
    const OdbcSource* odbc;  // nullptr: a database file
    const char* quote[2];    // the data source's identifier quotes
    const char* table;
    const char* columns;  // the table's definition, its names quoted as %1 and %2 say
    const char* rows[2];  // the values of its two rows
    int syncType;
    QStringList map;       // the source column of each web column: c_code, c_name, c_price
    const char* pictured;  // the form's name in build/screens, or nullptr
};

const OdbcSource kWizardMariaDb = kSources[0];
const OdbcSource kWizardPostgres = postgresSource("PostgresUnicode", "PostgreSQL Unicode");

const WizardSourceCase kWizardCases[] = {
    // `text` columns, written back: the key and the names are texts of no declared length.
    {"SqliteText",
     nullptr,
     {"[", "]"},
     "clienti",
     "codice text PRIMARY KEY, nome text, prezzo double",
     {"('C1', 'Rossi', 1.5)", "('C2', 'Bianchi', 2.5)"},
     1,
     {"codice", "nome", ""},
     nullptr},
    {"PostgresText",
     &kWizardPostgres,
     {"\"", "\""},
     "clienti",
     "codice text PRIMARY KEY, nome text, prezzo double precision",
     {"('C1', 'Rossi', 1.5)", "('C2', 'Bianchi', 2.5)"},
     1,
     {"codice", "nome", ""},
     nullptr},
    // Names with blanks, published.
    {"MariaDbBlanks",
     &kWizardMariaDb,
     {"`", "`"},
     "Listino prezzi",
     "`codice art` varchar(20) PRIMARY KEY, descrizione varchar(100), `prezzo netto` double",
     {"('A1', 'Vite', 1.5)", "('A2', 'Dado', 2.5)"},
     0,
     {"codice art", "descrizione", "prezzo netto"},
     "frmZKDatabase_blanks"},
    {"FileBlanks",
     nullptr,
     {"[", "]"},
     "Listino prezzi",
     "[codice art] text(20) PRIMARY KEY, descrizione text(100), [prezzo netto] double",
     {"('A1', 'Vite', 1.5)", "('A2', 'Dado', 2.5)"},
     0,
     {"codice art", "descrizione", "prezzo netto"},
     nullptr},
};

void PrintTo(const WizardSourceCase& c, std::ostream* os) {
    *os << c.name;
}

class ZkWizardSources : public EditorsTest, public ::testing::WithParamInterface<WizardSourceCase> {
  protected:
    void SetUp() override {
        EditorsTest::SetUp();
        web.structure = [](int, const QString&, QString*) {
            return std::optional<QList<WebColumnInfo>>({{"c_code", "Text", 20, true},
                                                        {"c_name", "Text", 100, false},
                                                        {"c_price", "Double", 0, false}});
        };
    }

    const WizardSourceCase& param() const { return GetParam(); }

    // The source database with its one table and two rows; its connection string.
    QString makeSource() {
        QString connection;
        if (param().odbc == nullptr) {
            const QString path = scratchPath(QStringLiteral("zkwizard_%1.db").arg(param().name));
            QFile::remove(path);
            QString error;
            EXPECT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
            connection = jetString(path);
        } else {
            QString error;
            connection = createSourceDatabase(*param().odbc, QStringLiteral("zkwizard"), &error);
            EXPECT_FALSE(connection.isEmpty()) << error.toStdString();
        }
        platform::ado::Connection source;
        EXPECT_TRUE(source.Open(connection)) << source.LastError().toStdString();
        const QString table = QString::fromLatin1(param().quote[0]) +
                              QString::fromLatin1(param().table) +
                              QString::fromLatin1(param().quote[1]);
        exec(source, QStringLiteral("CREATE TABLE %1 (%2)").arg(table, param().columns));
        for (const char* row : param().rows) {
            exec(source, QStringLiteral("INSERT INTO %1 VALUES %2").arg(table, row));
        }
        return connection;
    }

    // The data source "Listini" of the group "Vendite" over `connection`, and the new sync
    // "zk_listino" of it, as the new-sync wizard leaves them.
    void makeDataSourceAndSync(const QString& connection) {
        const char* const* quote = param().quote;
        gobjGruppi->Crea(QStringLiteral("Vendite"));
        gobjGruppi->Item(QStringLiteral("Vendite"))
            .FontiDati()
            .Crea(QStringLiteral("Listini"), QStringLiteral("Vendite"), connection, {}, {}, false,
                  QString::fromLatin1(quote[0]), QString::fromLatin1(quote[1]), QStringLiteral("#"),
                  QStringLiteral("'"),
                  param().odbc == nullptr ? QStringLiteral("Microsoft.Jet.OLEDB.4.0")
                                          : QStringLiteral("MSDASQL"),
                  true);
        gobjGruppi = std::make_unique<Gruppi>();
        ASSERT_TRUE(gobjGruppi->Item(QStringLiteral("Vendite"))
                        .FontiDati()
                        .Item(QStringLiteral("Listini"))
                        .Specifiche()
                        .Crea(QStringLiteral("zk_listino"), QStringLiteral("Listini"),
                              QStringLiteral("SELECT 1"), 0, 0, 0, 0, false, false, true, {})
                        .Salva());
    }

    ZkWizardWeb web;
};

TEST_P(ZkWizardSources, ATableOfTheSourceBecomesASyncWhoseQueryRunsThere) {
    const QString connection = makeSource();
    ASSERT_FALSE(connection.isEmpty());
    ASSERT_NO_FATAL_FAILURE(makeDataSourceAndSync(connection));
    const QString table = QString::fromLatin1(param().table);
    {
        frmZKDatabase w(QStringLiteral("zk_listino"), false, nullptr, web);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Only the source's own tables are offered, never those of the server's other
        // databases.
        QStringList offered;
        for (int i = 0; i < w.cboTabelle->count(); ++i) {
            offered.append(w.cboTabelle->itemText(i));
        }
        EXPECT_EQ(offered, QStringList{table});
        w.cboTabelle->setCurrentIndex(w.cboTabelle->findText(table));
        w.cboType->setCurrentIndex(param().syncType);
        QTest::mouseClick(w.cmdAvanti, Qt::LeftButton);
        ASSERT_EQ(w.pages->currentIndex(), 1) << ui.messages.join('\n').toStdString();
        for (int row = 0; row < param().map.size(); ++row) {
            if (param().map[row].isEmpty()) {
                continue;
            }
            auto* choice = qobject_cast<QComboBox*>(w.TDBRel->cellWidget(row, 1));
            ASSERT_NE(choice, nullptr);
            const int at = choice->findText(param().map[row]);
            ASSERT_GE(at, 0) << param().map[row].toStdString();
            choice->setCurrentIndex(at);
            emit choice->activated(at);
            EXPECT_EQ(choice->currentText(), param().map[row])
                << ui.messages.join('\n').toStdString();
        }
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
        if (param().pictured) {
            EXPECT_TRUE(saveScreen(w, QString::fromLatin1(param().pictured), QStringLiteral("it")));
        }
        ui.messages.clear();
        QTest::mouseClick(w.cmdAvanti, Qt::LeftButton);
        ASSERT_TRUE(w.saved()) << ui.messages.join('\n').toStdString();
    }
    Specifica made;
    made.setID_Specifica(QStringLiteral("zk_listino"));
    platform::ado::Connection source;
    ASSERT_TRUE(source.Open(connection)) << source.LastError().toStdString();
    QSqlQuery q(source.Database());
    ASSERT_TRUE(q.exec(made.StringaSql()))
        << made.StringaSql().toStdString() << ": " << q.lastError().text().toStdString();
    QStringList names;
    for (int i = 0; i < q.record().count(); ++i) {
        names.append(q.record().fieldName(i));
    }
    QStringList expected;
    for (int row = 0; row < param().map.size(); ++row) {
        if (!param().map[row].isEmpty()) {
            expected.append(QStringList{"c_code", "c_name", "c_price"}[row]);
        }
    }
    EXPECT_EQ(names, expected) << made.StringaSql().toStdString();
    int rows = 0;
    while (q.next()) {
        ++rows;
    }
    EXPECT_EQ(rows, 2);
    if (param().pictured) {
        gstrLanguage = QStringLiteral("english");
        frmZKDatabase en(QStringLiteral("zk_listino"), true, nullptr, web);
        QTest::mouseClick(en.cmdAvanti, Qt::LeftButton);
        ASSERT_EQ(en.pages->currentIndex(), 1) << ui.messages.join('\n').toStdString();
        EXPECT_TRUE(saveScreen(en, QString::fromLatin1(param().pictured), QStringLiteral("en")));
        gstrLanguage = QStringLiteral("italian");
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ZkWizardSources, ::testing::ValuesIn(kWizardCases),
                         [](const ::testing::TestParamInfo<WizardSourceCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

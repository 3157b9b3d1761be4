/*
 * Takes a table keyed on text through a sync's whole life against a real web database. The fixture
 * builds the source table and a verified sync over it; the test then sets the key, saves, and runs
 * the sync four times, changing the web before the second run and the source before the third.
 * After the runs both sides are read back as maps and compared with one expected map that grows
 * along the way. Steps share the global gobjGruppi, the open source_ and the log in ui_, so their
 * order matters: the key is set on a verified sync, and the log is emptied before a run whose
 * messages are checked.
 */
#include "corvane/engine/exploration.h"
#include "tests/odbc/odbc_sync_test.h"

// A sync whose key holds unlimited text (SQLite's `text`, PostgreSQL's `text`), alone or with
// another column: the web table gets a key it can index, the sync runs both ways, and a key
// longer than the web's key column is left out with the log naming it, never cut.
namespace {

struct TextKeyCase {
    const char* name;
    const OdbcSource* odbc;  // nullptr: a database file
    // Must define codice, nome and qta, since insertSource and rowsOf name those columns in their
    // SQL.
    const char* definition;  // of the table "articoli"
    QStringList key;
    // Compared as exact text with the web's COLUMN_TYPE, so the length of a varchar and the width
    // in int(11) count.
    QStringList webKeyTypes;  // the web's types of the key columns, in key order
};

// Stands at namespace level because the cases below keep its address.
const OdbcSource kPostgres = postgresSource("PostgresUnicode", "PostgreSQL Unicode");

// A second key column named anno gets the number 2024 in the test's rows; under another name it
// gets the text 'R1', so a new case must have a type that takes one of these.
const TextKeyCase kCases[] = {
    {"SqliteText",
     nullptr,
     "codice text PRIMARY KEY, nome text(50), qta long",
     {"codice"},
     {"varchar(255)"}},
    {"SqliteTwoTexts",
     nullptr,
     "codice text NOT NULL, reparto text NOT NULL, nome text(50), qta long, "
     "PRIMARY KEY (codice, reparto)",
     {"codice", "reparto"},
     {"varchar(255)", "varchar(255)"}},
    {"PostgresText",
     &kPostgres,
     "codice text NOT NULL PRIMARY KEY, nome varchar(50), qta integer",
     {"codice"},
     {"varchar(255)"}},
    {"PostgresTextAndNumber",
     &kPostgres,
     "codice text NOT NULL, anno integer NOT NULL, nome varchar(50), qta integer, "
     "PRIMARY KEY (codice, anno)",
     {"codice", "anno"},
     {"varchar(255)", "int(11)"}},
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the bytes of
// the struct.
void PrintTo(const TextKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class TextKeys : public OdbcSyncTest, public ::testing::WithParamInterface<TextKeyCase> {
  protected:
    void SetUp() override { setUpSiteAndWriteBack(QStringLiteral("textkeys_") + runTag()); }

    const TextKeyCase& param() const { return GetParam(); }

    // The source table with two rows, and the sync of it through its data source, verified;
    // the sync's key is not set yet.
    void makeSourceAndSync() {
        QString connection;
        QString quote = QStringLiteral("[");
        QString closing = QStringLiteral("]");
        QString provider;
        if (param().odbc == nullptr) {
            connection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                         createSource(QStringLiteral("textkeys"));
        } else {
            QString error;
            connection = createSourceDatabase(*param().odbc, QStringLiteral("textkeys"), &error);
            ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
            // The server's database is opened here, before the first sourceExec; sourceRows later
            // reads through the same connection.
            source_ = std::make_unique<platform::ado::Connection>();
            ASSERT_TRUE(source_->Open(connection)) << source_->LastError().toStdString();
            // A server source has one quote string for both ends, while the database file keeps
            // the pair of brackets set above.
            quote = closing = QLatin1String(param().odbc->quote);
            provider = QStringLiteral("MSDASQL");
        }
        sourceExec(
            QStringLiteral("CREATE TABLE articoli (%1)").arg(QLatin1String(param().definition)));
        insertSource(QStringLiteral("K1"), QStringLiteral("uno"), 1);
        // 84 characters with blanks and an accented letter: past 50 but within the web's 255, so
        // this key must arrive whole.
        insertSource(QStringLiteral("Chiave con spazi e più lunga di cinquanta caratteri, "
                                    "come un percorso o un indirizzo"),
                     QStringLiteral("due"), 2);
        // Starts from a new tree of groups, then builds downwards: the group, its data source, and
        // the sync, as each is created through its parent.
        gobjGruppi = std::make_unique<Gruppi>();
        gobjGruppi->Crea(QStringLiteral("Vendite"));
        FonteDati& fonte = gobjGruppi->Item(QStringLiteral("Vendite"))
                               .FontiDati()
                               .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"),
                                     connection, {}, {}, false, quote, closing, QStringLiteral("'"),
                                     QStringLiteral("'"), provider, false);
        fonte.Specifiche().Crea(QStringLiteral("Articoli"), QStringLiteral("Negozio"),
                                QStringLiteral("SELECT * FROM articoli"), 0, 1, 100, 0, false,
                                false, false);
        ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
    }

    bool twoColumnKey() const { return param().key.size() == 2; }

    // A source row; the second key column, when there is one, is "R1" or 2024.
    void insertSource(const QString& key, const QString& nome, int qta) {
        // Apostrophes are doubled in the key alone; nome goes into the statement as it is, so
        // callers pass one without apostrophes.
        QString literal = key;
        literal.replace(u'\'', QStringLiteral("''"));
        // Carries its own trailing comma, so it vanishes whole for a one-column key: ('K1', 'uno',
        // 1) against ('K1', 2024, 'uno', 1).
        const QString second = !twoColumnKey()                           ? QString()
                               : param().key[1] == QLatin1String("anno") ? QStringLiteral("2024, ")
                                                                         : QStringLiteral("'R1', ");
        const QString columns = twoColumnKey()
                                    ? QStringLiteral("codice, %1, nome, qta").arg(param().key[1])
                                    : QStringLiteral("codice, nome, qta");
        sourceExec(QStringLiteral("INSERT INTO articoli (%1) VALUES ('%2', %3'%4', %5)")
                       .arg(columns, literal, second, nome)
                       .arg(qta));
    }

    // codice -> "nome|qta" of a database's table.
    static QMap<QString, QString> rowsOf(const QSqlDatabase& db, const QString& table) {
        QSqlQuery q(db);
        // EXPECT and not ASSERT, because ASSERT's bare return does not compile in a function that
        // returns a value.
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT codice, nome, qta FROM ") + table))
            << q.lastError().text().toStdString();
        QMap<QString, QString> rows;
        while (q.next()) {
            // The map sorts by codice, so the order in which a database returns rows does not
            // matter. Rows that differ in the second key column alone would fall into one entry,
            // so the test keeps codice unique. Reading qta as a number first gives both drivers
            // the same text, such as "uno|1".
            rows.insert(q.value(0).toString(),
                        q.value(1).toString() + u'|' + QString::number(q.value(2).toLongLong()));
        }
        return rows;
    }
    QMap<QString, QString> sourceRows() {
        return rowsOf(source_->Database(), QStringLiteral("articoli"));
    }
    // The web table is named after the sync.
    QMap<QString, QString> webRows() {
        return rowsOf(QSqlDatabase::database(webConnection_), QStringLiteral("Articoli"));
    }

    QStringList webAnswer(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        QStringList values;
        while (q.next()) {
            values.append(q.value(0).toString());
        }
        return values;
    }
};

TEST_P(TextKeys, TheWebKeysTheTableAndTheSyncRunsBothWaysLeavingOutAKeyTooLong) {
    // An ASSERT that fails inside the helper leaves only the helper; this wrapper stops the test
    // too.
    ASSERT_NO_FATAL_FAILURE(makeSourceAndSync());
    ASSERT_TRUE(sync().AggiungiIndice(param().key)) << ui_.messages.join(u'|').toStdString();
    // Ordered by position in the key, so a primary key with the right columns in the wrong order
    // fails as well.
    EXPECT_EQ(
        webAnswer(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
                                 "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
                                 "'Articoli' AND CONSTRAINT_NAME = 'PRIMARY' ORDER BY "
                                 "ORDINAL_POSITION")),
        param().key);
    QStringList keyTypes;
    for (const QString& k : param().key) {
        // Asked one column at a time to keep key order; a missing column adds nothing and leaves
        // the list too short to match.
        keyTypes += webAnswer(QStringLiteral("SELECT COLUMN_TYPE FROM information_schema.COLUMNS "
                                             "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
                                             "'Articoli' AND COLUMN_NAME = '%1'")
                                  .arg(k));
    }
    EXPECT_EQ(keyTypes, param().webKeyTypes);
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QMap<QString, QString> first = sourceRows();
    // Without this check two empty tables would pass the comparison below.
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(webRows(), first);

    // The web's changes reach the source, a new key of long text included.
    const QString webKey = QStringLiteral("Dal web: ") + QStringLiteral("lungo-").repeated(30);
    // The test's web edits carry a SyncStatus: 'V' on the changed row, 'B' on the new one.
    web(
        QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', nome = 'cambiato', qta = 10 "
                       "WHERE codice = 'K1'"));
    // The comma leads here, unlike in insertSource, because the second key column comes last in
    // this INSERT. The values are the same, so K1 keeps its full key.
    const QString second = !twoColumnKey()                           ? QString()
                           : param().key[1] == QLatin1String("anno") ? QStringLiteral(", 2024")
                                                                     : QStringLiteral(", 'R1'");
    web(QStringLiteral("INSERT INTO Articoli (SyncStatus, codice, nome, qta%1) VALUES ('B', "
                       "'%2', 'nuovo', 3%3)")
            .arg(twoColumnKey() ? QStringLiteral(", ") + param().key[1] : QString(), webKey,
                 second));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    // The long key from the source stays in the map untouched; webKey is 9 + 30 × 6 = 189
    // characters, within the 255.
    QMap<QString, QString> expected = first;
    expected.insert(QStringLiteral("K1"), QStringLiteral("cambiato|10"));
    expected.insert(webKey, QStringLiteral("nuovo|3"));
    EXPECT_EQ(sourceRows(), expected) << ui_.log.toStdString();
    EXPECT_EQ(webRows(), expected);

    // A source key longer than the web's key column: left out and named, never cut.
    const QString tooLong = QStringLiteral("X").repeated(256);
    // 256 characters is one more than varchar(255) holds, the shortest key that must be left out.
    // K3, added with it, shows that the other rows still go through.
    insertSource(tooLong, QStringLiteral("troppo"), 4);
    insertSource(QStringLiteral("K3"), QStringLiteral("tre"), 3);
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    // The semicolon right after the 256th character shows that the log gives the key whole.
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("codice = ") + tooLong + u';'))
        << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("(255 "))) << ui_.log.toStdString();
    expected.insert(QStringLiteral("K3"), QStringLiteral("tre|3"));
    EXPECT_EQ(webRows(), expected);
    // Looks for a shortened form of the key too, since any beginning of three or more X would
    // match.
    EXPECT_TRUE(webAnswer(QStringLiteral("SELECT codice FROM Articoli WHERE codice LIKE 'XXX%'"))
                    .isEmpty());
    // The source keeps it, and the next run leaves it out again.
    EXPECT_TRUE(sourceRows().contains(tooLong));
    // Emptied again, so that the key found below was logged by this run and not by the one before.
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(tooLong));
    EXPECT_EQ(webRows(), expected);
}

INSTANTIATE_TEST_SUITE_P(Sources, TextKeys, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TextKeyCase>& info) {
                             // GoogleTest makes this part of the test's name, so case names must
                             // be unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace

#include <QRegularExpression>
#include <ctime>

#include "corvane/shared/run_tally.h"
#include "corvane/shared/web_key_collation.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/writeback/writeback_fixture.h"

namespace {

// Whole runs of a sync with automatic write-back over a table with one column per type
// people declare, holding each type's edge values: the web application edits only the text
// column "Note", and the source gets back exactly what it had in every other column. Each
// kind of source, under the Italian time zone's clock changes too.

enum class RoundTripSource { SqliteFile, SqliteOdbc, MariaDb, Postgres };

// The collation of the source's key column: the database's default (MariaDB's takes keys of
// other letter case and accents for one key, SQLite's and PostgreSQL's tell them apart);
// MariaDB's binary one, which keeps them apart; or one that ignores letter case (SQLite's
// NOCASE, for ASCII letters only; on PostgreSQL a case-insensitive ICU collation, for every
// letter but not for accents); or, on PostgreSQL, a key whose type ignores letter case
// (citext, or a domain over it) in the database's own collation.
enum class SourceKey { Default, Binary, IgnoringCase, CaseFoldingType, CaseFoldingDomain };

bool keyIgnoresCase(SourceKey key) {
    return key == SourceKey::IgnoringCase || key == SourceKey::CaseFoldingType ||
           key == SourceKey::CaseFoldingDomain;
}

struct RoundTripCase {
    const char* name;
    RoundTripSource kind;
    const char* timeZone;  // nullptr: the machine's own
    SourceKey key = SourceKey::Default;
};

// What the source's own "=" compares of a key: keys of one fold are one key there.
QString sourceKeyFold(const RoundTripCase& c, const QString& key) {
    if (c.key == SourceKey::Default && c.kind == RoundTripSource::MariaDb) {
        return QString::fromUtf8(WebKeyFold(key));
    }
    if (!keyIgnoresCase(c.key)) {
        return key;
    }
    if (c.kind == RoundTripSource::Postgres) {
        return key.toLower();
    }
    QString folded = key;
    for (QChar& ch : folded) {
        if (ch >= u'A' && ch <= u'Z') {
            ch = QChar(ch.unicode() + ('a' - 'A'));
        }
    }
    return folded;
}

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

// One source column: its declared type, the SQL that reads it back as text (%1 the column,
// so that a value is compared as the source spells it), its values row by row (SQL
// literals, "NULL" for none), and, where it is checked, the web's value of each row as the
// web's database spells it ("~" for Null).
struct RoundTripColumn {
    const char* name;
    const char* type;
    const char* asText;
    QStringList values;
    QStringList web = {};
    // Where given, the web application's new value of the first row, which the source must
    // then read back as such.
    const char* edit = nullptr;
};

// Every row holds the key, the text "Note" and one value of each column.
QList<RoundTripColumn> columnsOf(RoundTripSource kind) {
    if (kind == RoundTripSource::SqliteOdbc) {
        // A Boolean kept as text, which SQLite's ODBC driver cannot give as a bit.
        QList<RoundTripColumn> columns = columnsOf(RoundTripSource::SqliteFile);
        // The driver itself gives a double with 15 digits, as its text and as a double.
        for (RoundTripColumn& c : columns) {
            if (QLatin1String(c.name) == QLatin1String("Esatto")) {
                c.web.clear();
            }
        }
        columns.append({"Testuale",
                        "boolean",
                        "quote(%1)",
                        {"'true'", "'false'", "'yes'", "NULL"},
                        {"-1", "0", "-1", "~"}});
        // Reals the driver reads as its text: an edit of another column leaves them as they
        // are. (A text in a number column stops the run by name, as read directly:
        // RefusedRowNames.)
        columns.append({"Reale", "real", "quote(%1)", {"-0.125", "2.5", "NULL", "0.5"}});
        return columns;
    }
    switch (kind) {
        case RoundTripSource::SqliteFile:
        case RoundTripSource::SqliteOdbc:
            return {
                {"Flag", "boolean", "quote(%1)", {"-1", "2", "0", "1"}},
                {"Giorno",
                 "date",
                 "quote(%1)",
                 {"'2020-01-01'", "'1800-01-01'", "'0001-01-01'", "'9999-12-31'"}},
                {"Ora", "time", "quote(%1)", {"'13:45:00'", "'00:00:00'", "'23:59:59'", "NULL"}},
                {"Quando",
                 "datetime",
                 "quote(%1)",
                 {"'2024-03-31 02:20:00'", "'2024-10-27 02:30:00'", "'2024-02-29 13:45:59.123'",
                  "'2020-01-01 00:00:00'"}},
                {"Prezzo", "real", "quote(%1)", {"99999.99", "1234567.89", "16777217", "0.1"}},
                {"Peso", "double", "quote(%1)", {"0.1", "1e300", "-2.5", "123456789.123456789"}},
                {"Grande",
                 "numeric",
                 "quote(%1)",
                 {"123456789012345678", "-9007199254740993", "0", "NULL"}},
                {"Intero", "integer", "quote(%1)", {"2147483647", "-2147483648", "0", "7"}},
                // Ids and times in milliseconds, beyond what a 32-bit whole number holds.
                {"Lungo",
                 "bigint",
                 "quote(%1)",
                 {"1765432109876", "-2147483649", "9223372036854775807", "NULL"},
                 {"1765432109876", "-2147483649", "9223372036854775807", "~"}},
                // SQLite keeps them in any whole-number column, whatever word declares it.
                {"Conto",
                 "integer",
                 "quote(%1)",
                 {"3000000000", "-5000000000", "0", "NULL"},
                 {"3000000000", "-5000000000", "0", "~"},
                 "-5000000000"},
                {"Tempo",
                 "int",
                 "quote(%1)",
                 {"-5000000000", "7", "NULL", "3000000000"},
                 {"-5000000000", "7", "~", "3000000000"},
                 "3000000000"},
                {"Otto",
                 "int8",
                 "quote(%1)",
                 {"3000000000", "NULL", "-5000000000", "1"},
                 {"3000000000", "~", "-5000000000", "1"},
                 "-5000000000"},
                {"Testo",
                 "memo",
                 "quote(%1)",
                 {"'a' || char(9) || 'b' || char(13, 10) || 'c \"q\" ''x'''", "''", "' lati  '",
                  "NULL"}},
                {"Acceso", "bit", "quote(%1)", {"1", "-1", "NULL", "0"}},
                {"Sigla", "char(6)", "quote(%1)", {"'ab  '", "'x '", "NULL", "'abc'"}},
                {"Esatto",
                 "double",
                 "quote(%1)",
                 {"0.30000000000000004", "9007199254740992", "NULL", "-0.1"},
                 {"0.30000000000000004", "9.007199254740992e15", "~", "-0.1"}},
                {"Antico",
                 "datetime",
                 "quote(%1)",
                 {"'1850-03-04 05:06:07'", "NULL", "'1899-12-30 00:00:00'", "NULL"}},
            };
        case RoundTripSource::MariaDb:
            return {
                {"Flag", "bit(1)", "CAST(%1 + 0 AS CHAR)", {"b'1'", "b'0'", "b'1'", "NULL"}},
                {"Vero", "boolean", "CAST(%1 AS CHAR)", {"1", "0", "2", "NULL"}},
                {"Giorno",
                 "date",
                 "CAST(%1 AS CHAR)",
                 {"'2020-01-01'", "'1000-01-01'", "'9999-12-31'", "'2024-03-31'"}},
                {"Ora",
                 "time",
                 "CAST(%1 AS CHAR)",
                 {"'13:45:00'", "'00:00:00'", "'23:59:59'", "NULL"}},
                {"Quando",
                 "datetime(3)",
                 "CAST(%1 AS CHAR)",
                 {"'2024-03-31 02:20:00.000'", "'2024-10-27 02:30:00.500'",
                  "'2020-01-01 13:45:59.123'", "'2020-01-01 00:00:00'"}},
                {"Stampa",
                 "datetime",
                 "CAST(%1 AS CHAR)",
                 {"'2024-03-31 02:20:00'", "'2024-10-27 02:30:00'", "'0001-01-01 00:00:00'",
                  "NULL"}},
                {"Prezzo",
                 "decimal(30,10)",
                 "CAST(%1 AS CHAR)",
                 {"12345678901234567890.1234567890", "0.0000000001", "-1.5", "99999.99"}},
                {"Peso", "double", "CAST(%1 AS CHAR)", {"0.1", "1e300", "-2.5", "1234567.89"}},
                {"Grande",
                 "bigint",
                 "CAST(%1 AS CHAR)",
                 {"9223372036854775807", "-9223372036854775808", "123456789012345678", "0"},
                 {"9223372036854775807", "-9223372036854775808", "123456789012345678", "0"}},
                {"Intero", "int", "CAST(%1 AS CHAR)", {"2147483647", "-2147483648", "0", "7"}},
                {"Testo",
                 "text",
                 "CAST(%1 AS CHAR)",
                 {"CONCAT('a', CHAR(9), 'b', CHAR(13), CHAR(10), 'c \"q\" ''x''')", "''",
                  "' lati  '", "NULL"}},
                {"Leggero", "float", "CAST(%1 AS CHAR)", {"99999.99", "16777216", "0.1", "NULL"}},
                {"Sigla", "varchar(6)", "CAST(%1 AS CHAR)", {"'ab  '", "'x '", "NULL", "'abc'"}},
            };
        case RoundTripSource::Postgres:
            return {
                {"Flag", "boolean", "CAST(%1 AS TEXT)", {"true", "false", "NULL", "true"}},
                {"Giorno",
                 "date",
                 "CAST(%1 AS TEXT)",
                 {"'2020-01-01'", "'0001-01-01'", "'9999-12-31'", "'2024-03-31'"}},
                {"Ora",
                 "time",
                 "CAST(%1 AS TEXT)",
                 {"'13:45:00'", "'00:00:00'", "'23:59:59'", "NULL"}},
                {"Quando",
                 "timestamp",
                 "CAST(%1 AS TEXT)",
                 {"'2024-03-31 02:20:00.123456'", "'2024-10-27 02:30:00.5'",
                  "'2020-01-01 13:45:59.123'", "'2020-01-01 00:00:00'"}},
                {"Prezzo",
                 "numeric(30,10)",
                 "CAST(%1 AS TEXT)",
                 {"12345678901234567890.1234567890", "0.0000000001", "-1.5", "99999.99"}},
                {"Peso",
                 "double precision",
                 "CAST(%1 AS TEXT)",
                 {"0.1", "1e300", "-2.5", "1234567.89"}},
                {"Leggero", "real", "CAST(%1 AS TEXT)", {"99999.99", "16777216", "0.1", "NULL"}},
                {"Grande",
                 "bigint",
                 "CAST(%1 AS TEXT)",
                 {"9223372036854775807", "-9223372036854775808", "123456789012345678", "0"},
                 {"9223372036854775807", "-9223372036854775808", "123456789012345678", "0"}},
                {"Intero", "integer", "CAST(%1 AS TEXT)", {"2147483647", "-2147483648", "0", "7"}},
                {"Testo",
                 "text",
                 "CAST(%1 AS TEXT)",
                 {"'a' || chr(9) || 'b' || chr(13) || chr(10) || 'c \"q\" ''x'''", "''",
                  "' lati  '", "NULL"}},
                {"Attimo",
                 "time",
                 "CAST(%1 AS TEXT)",
                 {"'10:11:12.5'", "'12:34:56.789'", "NULL", "'00:00:00.001'"}},
                {"Soldi",
                 "money",
                 "CAST(CAST(%1 AS NUMERIC) AS TEXT)",
                 {"12345.67", "-1.5", "0", "NULL"},
                 {"12345.67", "-1.5", "0", "~"}},
                {"Sigla", "varchar(6)", "CAST(%1 AS TEXT)", {"'ab  '", "'x '", "NULL", "'abc'"}},
            };
    }
    return {};
}

// Columns whose values the source makes itself as it takes a web row: a price it keeps to two
// places, a text a trigger fills with the note in capitals and, on MariaDB, the time of the
// row's last change; and the statements that make the trigger and give the rows their values.
struct SourceMadeColumns {
    QString columns;  // ", name type" for each
    QStringList statements;
};

SourceMadeColumns sourceMadeColumns(RoundTripSource kind) {
    const QString fill = QStringLiteral("UPDATE Articoli SET Listino = 5.5, Su = UPPER(Note)");
    switch (kind) {
        case RoundTripSource::SqliteFile:
        case RoundTripSource::SqliteOdbc:
            // SQLite keeps a number whatever its declared places: the trigger rounds it.
            return {QStringLiteral(", Listino numeric(10,2), Su text(20)"),
                    {QStringLiteral("CREATE TRIGGER articoli_su AFTER UPDATE OF Note, Listino ON "
                                    "Articoli BEGIN UPDATE Articoli SET Su = upper(new.Note), "
                                    "Listino = round(new.Listino, 2) WHERE Codice = new.Codice; "
                                    "END"),
                     QStringLiteral("CREATE TRIGGER articoli_su_nuovo AFTER INSERT ON Articoli "
                                    "BEGIN UPDATE Articoli SET Su = upper(new.Note), Listino = "
                                    "round(new.Listino, 2) WHERE Codice = new.Codice; END"),
                     fill}};
        case RoundTripSource::MariaDb:
            return {QStringLiteral(", Listino decimal(10,2), Su varchar(20), Cambiato timestamp "
                                   "NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP"),
                    {QStringLiteral("CREATE TRIGGER articoli_su BEFORE UPDATE ON Articoli FOR EACH "
                                    "ROW SET NEW.Su = UPPER(NEW.Note)"),
                     QStringLiteral("CREATE TRIGGER articoli_su_nuovo BEFORE INSERT ON Articoli "
                                    "FOR EACH ROW SET NEW.Su = UPPER(NEW.Note)"),
                     fill + QStringLiteral(", Cambiato = '2001-02-03 04:05:06'")}};
        case RoundTripSource::Postgres:
            return {QStringLiteral(", Listino numeric(10,2), Su varchar(20)"),
                    {QStringLiteral("CREATE FUNCTION articoli_su() RETURNS trigger AS $$ BEGIN "
                                    "NEW.su := upper(NEW.note); RETURN NEW; END $$ LANGUAGE "
                                    "plpgsql"),
                     QStringLiteral("CREATE TRIGGER articoli_su BEFORE INSERT OR UPDATE ON "
                                    "Articoli FOR EACH ROW EXECUTE FUNCTION articoli_su()"),
                     fill}};
    }
    return {};
}

constexpr int kRoundTripRows = 4;
const char* const kRefusedNote = "rifiutato";

class RoundTrip : public WriteBackSiteTest, public ::testing::WithParamInterface<RoundTripCase> {
  protected:
    void SetUp() override {
        if (const char* zone = GetParam().timeZone) {
            previousZone_ = qgetenv("TZ");
            hadZone_ = qEnvironmentVariableIsSet("TZ");
            qputenv("TZ", zone);
            tzset();
        }
        startSite(QStringLiteral("round_trip_") + runTag());
    }
    void TearDown() override {
        WriteBackSiteTest::TearDown();
        if (GetParam().timeZone) {
            if (hadZone_) {
                qputenv("TZ", previousZone_);
            } else {
                qunsetenv("TZ");
            }
            tzset();
        }
    }

    RoundTripSource kind() const { return GetParam().kind; }

    // The source table "Articoli" with its rows (and the columns the source fills itself,
    // when given), and the sync with automatic write-back.
    void makeSource(const SourceMadeColumns& made = {}) {
        const QList<RoundTripColumn> columns = columnsOf(kind());
        QString odbc;
        QString path;
        const bool file =
            kind() == RoundTripSource::SqliteFile || kind() == RoundTripSource::SqliteOdbc;
        if (file) {
            path = createSource(QStringLiteral("round_trip"));
        } else {
            QString error;
            odbc = createSourceDatabase(kSources[kind() == RoundTripSource::MariaDb ? 0 : 1],
                                        QStringLiteral("round_trip"), &error);
            ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
            source_ = std::make_unique<platform::ado::Connection>();
            ASSERT_TRUE(source_->Open(odbc)) << source_->LastError().toStdString();
            if (kind() == RoundTripSource::Postgres) {
                // An Italian server writes and reads amounts of money as "€ 1.234,50": every
                // session the sync opens gets that locale.
                sourceExec(QStringLiteral(
                    "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET lc_monetary = %L', "
                    "current_database(), 'it_IT.UTF-8'); END $$"));
            }
        }
        const QString text = file ? QStringLiteral("text") : QStringLiteral("varchar");
        QString keyType = text + QStringLiteral("(10)");
        if (GetParam().key == SourceKey::IgnoringCase) {
            keyType += file ? QStringLiteral(" COLLATE NOCASE") : QStringLiteral(" COLLATE ci");
            if (!file) {
                sourceExec(
                    QStringLiteral("CREATE COLLATION ci (provider = icu, locale = "
                                   "'und-u-ks-level2', deterministic = false)"));
            }
        }
        if (GetParam().key == SourceKey::CaseFoldingType ||
            GetParam().key == SourceKey::CaseFoldingDomain) {
            sourceExec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
            keyType = QStringLiteral("citext");
        }
        if (GetParam().key == SourceKey::CaseFoldingDomain) {
            sourceExec(
                QStringLiteral("CREATE DOMAIN codice AS citext CHECK (length(VALUE) <= 10)"));
            keyType = QStringLiteral("codice");
        }
        QString create = QStringLiteral(
                             "CREATE TABLE Articoli (Codice %3 NOT NULL PRIMARY KEY, Note "
                             "%1(100) CHECK (Note <> '%2')")
                             .arg(text, QLatin1String(kRefusedNote), keyType);
        for (const RoundTripColumn& c : columns) {
            create += QStringLiteral(", %1 %2").arg(QLatin1String(c.name), QLatin1String(c.type));
        }
        sourceExec(create + made.columns + u')');
        if (GetParam().key == SourceKey::Binary) {
            sourceExec(
                QStringLiteral("ALTER TABLE Articoli MODIFY Codice varchar(10) BINARY NOT NULL"));
        }
        QStringList names{QStringLiteral("Codice"), QStringLiteral("Note")};
        for (const RoundTripColumn& c : columns) {
            names.append(QLatin1String(c.name));
        }
        for (int row = 0; row < kRoundTripRows; ++row) {
            QStringList values{QStringLiteral("'%1'").arg(key(row + 1)),
                               QStringLiteral("'nota %1'").arg(row + 1)};
            for (const RoundTripColumn& c : columns) {
                values.append(c.values.value(row, QStringLiteral("NULL")));
            }
            sourceExec(QStringLiteral("INSERT INTO Articoli (") + names.join(QStringLiteral(", ")) +
                       QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + u')');
        }
        for (const QString& statement : made.statements) {
            sourceExec(statement);
        }
        if (file) {
            addSync(path, QStringList{QStringLiteral("Codice")});
        } else {
            createArticoliSync(odbc);
            ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
            ASSERT_TRUE(sync().AggiungiIndice(QStringList{QStringLiteral("Codice")}));
        }
        if (kind() == RoundTripSource::SqliteOdbc) {
            reachThroughOdbc(QStringLiteral("Driver={SQLite3};Database=") + path);
        }
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
    }

    // Key -> "Note|every other column" as the source spells its values.
    QMap<QString, QString> sourceRows() {
        QStringList read{QStringLiteral("Codice"), QStringLiteral("Note")};
        for (const RoundTripColumn& c : columnsOf(kind())) {
            read.append(QString::fromLatin1(c.asText).arg(QLatin1String(c.name)));
        }
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT ") + read.join(QStringLiteral(", ")) +
                           QStringLiteral(" FROM Articoli")))
            << q.lastError().text().toStdString();
        QMap<QString, QString> out;
        while (q.next()) {
            QStringList values;
            for (int c = 1; c < read.size(); ++c) {
                values.append(q.value(c).isNull() ? QStringLiteral("~") : q.value(c).toString());
            }
            out.insert(q.value(0).toString(), values.join(u'|'));
        }
        return out;
    }

    // The same rows with the note of each row replaced.
    static QMap<QString, QString> withNotes(QMap<QString, QString> rows,
                                            const std::function<QString(const QString&)>& note) {
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            it.value() = note(it.key()) + u'|' + it.value().section(u'|', 1);
        }
        return rows;
    }

    void webNotes(const QString& note) {
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Note = %1").arg(note));
    }

    QMap<QString, QString> webNotesByKey() {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec("SELECT Codice, SyncStatus, Note FROM Articoli"));
        QMap<QString, QString> out;
        while (q.next()) {
            out.insert(q.value(0).toString(), q.value(1).toString() + u'|' + q.value(2).toString());
        }
        return out;
    }

    // The web's note of the row whose key the web takes for `literal` (a MariaDB literal).
    QString webNote(const QString& literal) {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT SyncStatus, Note FROM Articoli WHERE Codice = ") +
                           literal));
        return q.next() ? q.value(0).toString() + u'|' + q.value(1).toString() : QString();
    }

    // The position of a column in the values of sourceRows() ("Note" is 0).
    int sourceColumn(const char* name) const {
        const QList<RoundTripColumn> columns = columnsOf(kind());
        for (int i = 0; i < columns.size(); ++i) {
            if (qstrcmp(columns[i].name, name) == 0) {
                return i + 1;
            }
        }
        return -1;
    }

    void setPriority(int priority) {
        sync().setPriorità(priority);
        ASSERT_TRUE(sync().Salva());
    }

    // Runs at `priority` on a cleared log; `at` tells which run of a series it was (from 0),
    // with its log.
    bool runTold(int priority, int again, std::string* at) {
        ui_.log.clear();
        const bool ran = run(priority);
        *at = "priority " + std::to_string(priority) + ", run " + std::to_string(again + 1) + "\n" +
              log();
        return ran;
    }

    bool logSays(const QString& text) const { return ui_.log.contains(text, Qt::CaseInsensitive); }

    std::string log() const { return ui_.log.toStdString(); }

    // The note and the values the source makes itself of the row with key `code`, on the
    // web or in the source: "Note|Listino|Su|Giorno", numbers as doubles and days as the
    // web's date and time, with MariaDB's "|Cambiato".
    QString madeOnTheWeb(const QString& code) {
        return madeValues(QSqlDatabase::database(webConnection_), QStringLiteral("CHAR"),
                          QStringLiteral("CAST(Giorno AS CHAR)"), code);
    }
    QString madeInTheSource(const QString& code) {
        const QString text =
            kind() == RoundTripSource::MariaDb ? QStringLiteral("CHAR") : QStringLiteral("TEXT");
        // SQLite's driver reads a date column as the day its text begins with.
        return madeValues(source_->Database(), text,
                          kind() == RoundTripSource::SqliteOdbc
                              ? QStringLiteral("date(Giorno)")
                              : QStringLiteral("CAST(Giorno AS %1)").arg(text),
                          code);
    }
    QString madeValues(const QSqlDatabase& db, const QString& text, const QString& day,
                       const QString& code) {
        QString read = QStringLiteral("SELECT Note, CAST(Listino AS %1), Su, %2").arg(text, day);
        if (kind() == RoundTripSource::MariaDb) {
            read += QStringLiteral(", CAST(Cambiato AS CHAR)");
        }
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(read + QStringLiteral(" FROM Articoli WHERE Codice = '") + code + u'\''))
            << q.lastError().text().toStdString();
        if (!q.next()) {
            return QStringLiteral("(none)");
        }
        QStringList values{q.value(0).toString(), QString::number(q.value(1).toDouble()),
                           q.value(2).toString()};
        const QString day = q.value(3).toString();
        values.append(day.size() == 10 ? day + QStringLiteral(" 00:00:00") : day);
        if (kind() == RoundTripSource::MariaDb) {
            values.append(q.value(4).toString());
        }
        return values.join(u'|');
    }

    // The tests of which source row a web row's key reaches, run by the sources of either
    // fixture.
    void expectKeysTheWebHoldsInAnotherFormToMeetTheirSourceRows();
    void expectWebChangesReachOnlyTheSourceRowsOfTheirOwnSpelling();
    void expectTheWebsDeletionOfOneOfTwoSpellingsToLetTheOtherThrough();

  private:
    QByteArray previousZone_;
    bool hadZone_ = false;
};

// Sources whose key column ignores letter case, where the source's own "=" would reach the
// row of another spelling too: only the tests of which row a key reaches run for them.
class RoundTripKeyIgnoringCase : public RoundTrip {};

TEST_P(RoundTripKeyIgnoringCase, KeysTheWebHoldsInAnotherFormMeetTheirSourceRowsAtEitherPriority) {
    expectKeysTheWebHoldsInAnotherFormToMeetTheirSourceRows();
}

TEST_P(RoundTripKeyIgnoringCase, AWebChangeReachesOnlyTheSourceRowOfItsOwnSpelling) {
    expectWebChangesReachOnlyTheSourceRowsOfTheirOwnSpelling();
}

TEST_P(RoundTrip, AnEditOfTheTextLeavesEveryOtherColumnOfTheSourceAsItWas) {
    makeSource();
    const auto before = sourceRows();
    ASSERT_EQ(before.size(), kRoundTripRows);
    ASSERT_TRUE(run()) << log();
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("Errore"))) << log();
    EXPECT_EQ(webMarks().size(), kRoundTripRows) << log();
    webNotes(QStringLiteral("CONCAT('dal web ', Codice)"));
    ASSERT_TRUE(run()) << log();
    const auto expected = withNotes(before, [](const QString& key) { return "dal web " + key; });
    EXPECT_EQ(sourceRows(), expected) << log();
    for (const QString& mark : webMarks()) {
        EXPECT_EQ(mark, QStringLiteral("S")) << log();
    }
    // Another run with nothing changed leaves the source as it is.
    ASSERT_TRUE(run()) << log();
    EXPECT_EQ(sourceRows(), expected) << log();
}

TEST_P(RoundTrip, ARefusedEditWaitsOnTheWebUntilItIsCorrectedAndThenReachesTheSource) {
    makeSource();
    const auto before = sourceRows();
    ASSERT_TRUE(run()) << log();
    webNotes(QStringLiteral("'%1'").arg(QLatin1String(kRefusedNote)));
    // The refused run and two more with nothing changed: the edit stays, marked, on the web.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ui_.log.clear();
        ASSERT_TRUE(run()) << log();
        EXPECT_EQ(sourceRows(), before) << "run " << attempt << "\n" << log();
        for (int row = 1; row <= kRoundTripRows; ++row) {
            EXPECT_EQ(webNotesByKey().value(key(row)),
                      QStringLiteral("V|") + QLatin1String(kRefusedNote))
                << "run " << attempt << ", " << key(row).toStdString() << "\n"
                << log();
        }
    }
    // The web application corrects the edit: the source takes it.
    webNotes(QStringLiteral("'corretto'"));
    ASSERT_TRUE(run()) << log();
    EXPECT_EQ(sourceRows(),
              withNotes(before, [](const QString&) { return QStringLiteral("corretto"); }))
        << log();
    for (const QString& mark : webMarks()) {
        EXPECT_EQ(mark, QStringLiteral("S")) << log();
    }
}

// The run after a write-back finds the source as the write-back left it: it sends nothing to
// the web, and a web edit made in between reaches the source, whichever side the sync gives
// priority to. A row the web made itself too.
TEST_P(RoundTrip, AnEditRightAfterAWriteBackReachesTheSourceAtEitherPriority) {
    makeSource();
    ASSERT_TRUE(run()) << log();
    web("INSERT INTO Articoli (Codice, Note, SyncStatus) VALUES ('W0001', 'dal web', 'B')");
    ASSERT_TRUE(run()) << log();
    const auto before = sourceRows();
    ASSERT_EQ(before.size(), kRoundTripRows + 1) << log();
    for (const int priority : {0, 1}) {
        sync().setPriorità(priority);
        ASSERT_TRUE(sync().Salva());
        webNotes(QStringLiteral("'prima %1'").arg(priority));
        ASSERT_TRUE(run(priority)) << log();
        const QString second = QStringLiteral("seconda %1").arg(priority);
        webNotes(u'\'' + second + u'\'');
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("Record inviati al WEB: 0;")))
            << "priority " << priority << "\n"
            << log();
        EXPECT_EQ(sourceRows(), withNotes(before, [&](const QString&) { return second; }))
            << "priority " << priority << "\n"
            << log();
        for (const QString& row : webNotesByKey()) {
            EXPECT_EQ(row, QStringLiteral("S|") + second) << "priority " << priority << "\n"
                                                          << log();
        }
    }
}

// After a write-back, a real change of the same row on both sides goes by the sync's
// priority; a web edit the source's priority discards is named in the log.
TEST_P(RoundTrip, ARealChangeOnBothSidesAfterAWriteBackGoesByThePriority) {
    makeSource();
    ASSERT_TRUE(run()) << log();
    webNotes(QStringLiteral("'prima'"));
    ASSERT_TRUE(run()) << log();
    for (const int priority : {0, 1}) {
        sync().setPriorità(priority);
        ASSERT_TRUE(sync().Salva());
        const QString fromSource = QStringLiteral("fonte %1").arg(priority);
        const QString fromWeb = QStringLiteral("web %1").arg(priority);
        sourceExec(QStringLiteral("UPDATE Articoli SET Note = '%1' WHERE Codice = 'K0001'")
                       .arg(fromSource));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Note = '%1' WHERE Codice = "
                           "'K0001'")
                .arg(fromWeb));
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        const QString winner = priority == 0 ? fromSource : fromWeb;
        EXPECT_EQ(sourceRows().value(key(1)).section(u'|', 0, 0), winner) << log();
        EXPECT_EQ(webNotesByKey().value(key(1)), QStringLiteral("S|") + winner) << log();
        static const QRegularExpression named(
            QStringLiteral("Modifiche del WEB scartate dalla regola dei conflitti \\(vince la "
                           "fonte\\):\\s+Codice = K0001;"),
            QRegularExpression::CaseInsensitiveOption);  // PostgreSQL's names are lower case
        EXPECT_EQ(ui_.log.contains(named), priority == 0) << log();
    }
}

// A key the web holds in another form than the source (a backslash, which MariaDB reads as
// an escape in a statement's text; a trailing blank, which the web's key column drops) meets
// its own source row: each web edit, the one right after a write-back too, reaches it without
// touching the key, and a web deletion removes it for good.
void RoundTrip::expectKeysTheWebHoldsInAnotherFormToMeetTheirSourceRows() {
    makeSource();
    const QString slash = QStringLiteral("a\\b");
    const QString blank = QStringLiteral("t1 ");
    const QString webKeys = QStringLiteral("('a\\\\b', 't1')");
    sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES (%1, 'barra')")
                   .arg(kind() == RoundTripSource::MariaDb ? QStringLiteral("'a\\\\b'")
                                                           : QStringLiteral("'a\\b'")));
    sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('t1 ', 'spazio')"));
    ASSERT_TRUE(run()) << log();
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        for (const int edit : {1, 2}) {
            const QString note = QStringLiteral("web %1 %2").arg(priority).arg(edit);
            web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Note = '%1' WHERE Codice IN ")
                    .arg(note) +
                webKeys);
            ui_.log.clear();
            ASSERT_TRUE(run(priority)) << log();
            const auto rows = sourceRows();
            const std::string at = "priority " + std::to_string(priority) + ", edit " +
                                   std::to_string(edit) + "\n" + log();
            EXPECT_EQ(rows.size(), kRoundTripRows + 2) << at;
            EXPECT_EQ(rows.value(slash).section(u'|', 0, 0), note) << at;
            EXPECT_EQ(rows.value(blank).section(u'|', 0, 0), note) << at;
            EXPECT_EQ(webNote(QStringLiteral("'a\\\\b'")), QStringLiteral("S|") + note) << at;
            EXPECT_EQ(webNote(QStringLiteral("'t1'")), QStringLiteral("S|") + note) << at;
            EXPECT_FALSE(logSays(QStringLiteral("Nessun record del server"))) << at;
            EXPECT_FALSE(logSays(QStringLiteral("scartate dalla regola"))) << at;
        }
    }
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice IN ") + webKeys);
    ASSERT_TRUE(run()) << log();
    ASSERT_TRUE(run()) << log();
    const auto rows = sourceRows();
    EXPECT_FALSE(rows.contains(slash)) << log();
    EXPECT_FALSE(rows.contains(blank)) << log();
    EXPECT_EQ(webMarks().size(), kRoundTripRows) << log();
}

TEST_P(RoundTrip, KeysTheWebHoldsInAnotherFormMeetTheirSourceRowsAtEitherPriority) {
    expectKeysTheWebHoldsInAnotherFormToMeetTheirSourceRows();
}

// Rows of keys the web takes for one another (letter case, accents) that the source adds,
// renames or deletes while the web changes a row of one of them. `%1` in every text is the
// priority, so that each priority's rows are rows of their own. The source's rows are put in
// before the first run and `between` runs before the second (`%4` there sets a column of the
// source's own kind to a value); the changes of both sides then
// go through one run. `source` and `web` give what both sides hold of the case's keys at the
// end ("key=note", the web's key as it spells it), at the source's priority and then at the
// web's; `named` the key whose discarded change or deletion the log names, per priority.
struct SpellingCase {
    const char* name;
    QStringList rows;  // "key=note" in the source before the first run
    QStringList between;
    QStringList sourceChange;
    QStringList webChange;
    QStringList source[2];
    QStringList web[2];
    QString named[2];
    QStringList heldApart = {};  // keys the source holds side by side, which the web takes for one
};

QList<SpellingCase> spellingCases() {
    const QString del = QStringLiteral("DELETE FROM Articoli WHERE Codice = '%2'");
    const QString add = QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('%2', '%3')");
    const QString rename = QStringLiteral("UPDATE Articoli SET Codice = '%3' WHERE Codice = '%2'");
    const QString edit =
        QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Note = 'web' WHERE Codice = '%2'");
    const QString gone = QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = '%2'");
    const QString respell = QStringLiteral(
        "UPDATE Articoli SET SyncStatus = 'V', Codice = '%3', Note = 'web' WHERE Codice = '%2'");
    auto with = [](QString sql, const QString& a, const QString& b = {}) {
        return sql.replace(QStringLiteral("%2"), a).replace(QStringLiteral("%3"), b);
    };
    // A renamed key: the web's edit of the old spelling loses to the source's row of the new
    // one at either priority, since the source holds a row the web takes for the same key.
    auto renamed = [&](const char* name, const QString& from, const QString& to) {
        const QString row = to + QStringLiteral("=nota");
        return SpellingCase{name,
                            {from + QStringLiteral("=nota")},
                            {},
                            {with(rename, from, to)},
                            {with(edit, from)},
                            {{row}, {row}},
                            {{to + QStringLiteral("=S|nota")}, {to + QStringLiteral("=S|nota")}},
                            {from, from}};
    };
    auto bothHeld = [&](const char* name, const QString& first, const QString& second) {
        return SpellingCase{
            name,
            {first + QStringLiteral("=minuscolo")},
            {with(add, second, QStringLiteral("maiuscolo"))},
            {with(del, first)},
            {with(gone, first)},
            {{second + QStringLiteral("=maiuscolo")}, {second + QStringLiteral("=maiuscolo")}},
            {{second + QStringLiteral("=S|maiuscolo")}, {second + QStringLiteral("=S|maiuscolo")}},
            {},
            {first, second}};
    };
    return {
        // The source deletes a row and adds a new article whose key the web takes for the
        // same, while the web edits the deleted one.
        {"DeletedAndAddedInAnotherCase",
         {QStringLiteral("abc%1=vite M3")},
         {},
         {with(del, QStringLiteral("abc%1")),
          with(add, QStringLiteral("ABC%1"), QStringLiteral("ALTRO ARTICOLO"))},
         {with(edit, QStringLiteral("abc%1"))},
         {{QStringLiteral("ABC%1=ALTRO ARTICOLO")}, {QStringLiteral("ABC%1=ALTRO ARTICOLO")}},
         {{QStringLiteral("ABC%1=S|ALTRO ARTICOLO")}, {QStringLiteral("ABC%1=S|ALTRO ARTICOLO")}},
         {QStringLiteral("abc%1"), QStringLiteral("abc%1")}},
        // ... while the web application saves its edit of the deleted one under the new
        // article's spelling: still the old article's edit, which loses to the new one.
        {"DeletedAndAddedInAnotherCaseWhileTheWebSpellsItAnew",
         {QStringLiteral("k8%1=vite M8")},
         {QStringLiteral("UPDATE Articoli SET %4 WHERE Codice = 'k8%1'")},
         {with(del, QStringLiteral("k8%1")),
          with(add, QStringLiteral("K8%1"), QStringLiteral("ALTRO ARTICOLO"))},
         {with(respell, QStringLiteral("k8%1"), QStringLiteral("K8%1"))},
         {{QStringLiteral("K8%1=ALTRO ARTICOLO")}, {QStringLiteral("K8%1=ALTRO ARTICOLO")}},
         {{QStringLiteral("K8%1=S|ALTRO ARTICOLO")}, {QStringLiteral("K8%1=S|ALTRO ARTICOLO")}},
         {QStringLiteral("k8%1"), QStringLiteral("k8%1")}},
        renamed("RenamedInLetterCase", QStringLiteral("k1%1"), QStringLiteral("K1%1")),
        renamed("RenamedInAnAccentedCapital", QStringLiteral("perché%1"),
                QStringLiteral("PERCHÉ%1")),
        renamed("RenamedWithoutItsAccent", QStringLiteral("caffè%1"), QStringLiteral("caffe%1")),
        // The source holds both spellings (the second one added after the web had the
        // first); the row of the first is deleted on both sides.
        bothHeld("OneOfTwoSpellingsDeletedOnBothSides", QStringLiteral("ab%1"),
                 QStringLiteral("AB%1")),
        bothHeld("OneOfTwoAccentedSpellingsDeletedOnBothSides", QStringLiteral("sé%1"),
                 QStringLiteral("sÉ%1")),
        {"RenamedInLetterCaseWhileTheWebDeletesIt",
         {QStringLiteral("k2%1=nota")},
         {},
         {with(rename, QStringLiteral("k2%1"), QStringLiteral("K2%1"))},
         {with(gone, QStringLiteral("k2%1"))},
         {{QStringLiteral("K2%1=nota")}, {QStringLiteral("K2%1=nota")}},
         {{QStringLiteral("K2%1=S|nota")}, {QStringLiteral("K2%1=S|nota")}},
         {}},
        // The source deletes a row while the web application changes the case of its key and
        // edits it: the priority decides between the deletion and the edit.
        {"DeletedWhileTheWebChangesItsKeyCase",
         {QStringLiteral("k3%1=nota")},
         {},
         {with(del, QStringLiteral("k3%1"))},
         {QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Codice = 'K3%1', Note = 'web' "
                         "WHERE Codice = 'k3%1'")},
         {{}, {QStringLiteral("k3%1=web")}},
         {{}, {QStringLiteral("K3%1=S|web")}},
         {QStringLiteral("k3%1"), QStringLiteral("k3%1")}},
        // The source deletes a row and adds a new article whose key the web takes for the
        // same, while the web deletes the old one: only the deleted row goes.
        {"DeletedAndAddedInAnotherCaseWhileTheWebDeletesIt",
         {QStringLiteral("cd%1=vite M4")},
         {},
         {with(del, QStringLiteral("cd%1")),
          with(add, QStringLiteral("CD%1"), QStringLiteral("ALTRO ARTICOLO"))},
         {with(gone, QStringLiteral("cd%1"))},
         {{QStringLiteral("CD%1=ALTRO ARTICOLO")}, {QStringLiteral("CD%1=ALTRO ARTICOLO")}},
         {{QStringLiteral("CD%1=S|ALTRO ARTICOLO")}, {QStringLiteral("CD%1=S|ALTRO ARTICOLO")}},
         {}},
        // The web application spells a key anew in letter case: the row is still the
        // source's row of its old spelling, for its changes and for its deletion.
        {"TheWebSpellsItsKeyAnewAndEditsIt",
         {QStringLiteral("GHI%1=nota")},
         {},
         {},
         {with(respell, QStringLiteral("GHI%1"), QStringLiteral("Ghi%1"))},
         {{QStringLiteral("GHI%1=web")}, {QStringLiteral("GHI%1=web")}},
         {{QStringLiteral("Ghi%1=S|web")}, {QStringLiteral("Ghi%1=S|web")}},
         {}},
        {"TheWebSpellsItsKeyAnewAndDeletesIt",
         {QStringLiteral("DEF%1=nota")},
         {},
         {},
         {with(respell, QStringLiteral("DEF%1"), QStringLiteral("Def%1")),
          with(gone, QStringLiteral("Def%1"))},
         {{}, {}},
         {{}, {}},
         {}},
        // ... and its change meets the source's edit of that row by the priority, the loser
        // named as the source spells the key.
        {"TheWebSpellsItsKeyAnewWhileTheSourceEditsIt",
         {QStringLiteral("XYZ%1=nota")},
         {},
         {QStringLiteral("UPDATE Articoli SET Note = 'fonte' WHERE Codice = 'XYZ%1'")},
         {with(respell, QStringLiteral("XYZ%1"), QStringLiteral("Xyz%1"))},
         {{QStringLiteral("XYZ%1=fonte")}, {QStringLiteral("XYZ%1=web")}},
         {{QStringLiteral("XYZ%1=S|fonte")}, {QStringLiteral("Xyz%1=S|web")}},
         {QStringLiteral("XYZ%1"), QStringLiteral("XYZ%1")}},
        // Both sides add one new code, each in its own letter case: the web holds one row for
        // it, so one row, the winner's spelling and values, ends on both sides, as when both
        // add it in one spelling, and the loser's values are named.
        {"BothSidesAddOneCodeInTwoSpellings",
         {},
         {},
         {with(add, QStringLiteral("new%1"), QStringLiteral("fonte"))},
         {QStringLiteral("INSERT INTO Articoli (Codice, Note, SyncStatus) VALUES ('NEW%1', "
                         "'web', 'B')")},
         {{QStringLiteral("new%1=fonte")}, {QStringLiteral("NEW%1=web")}},
         {{QStringLiteral("new%1=S|fonte")}, {QStringLiteral("NEW%1=S|web")}},
         {QStringLiteral("NEW%1"), QStringLiteral("new%1")}},
    };
}

// The rows a run's log names under the heading that holds `words`: the indented lines that
// follow it.
QStringList namedUnder(const QString& log, const QString& words) {
    QStringList rows;
    bool under = false;
    for (const QString& line : log.split(u'\n')) {
        if (!line.startsWith(u' ')) {
            under = line.contains(words);
        } else if (under) {
            rows.append(line.trimmed());
        }
    }
    return rows;
}

// A web change reaches only the source row of its key as the source spells it: a row of
// another spelling is never written, deleted or brought back by it; a change that meets a
// source deletion goes by the priority, and the losing side's change is named. Both sides are
// equal after that run itself, a source row of a new spelling reaching the web there and
// never left out as a duplicate, and no run after has anything to send, write or say of them.
void RoundTrip::expectWebChangesReachOnlyTheSourceRowsOfTheirOwnSpelling() {
    makeSource();
    // A source cannot hold side by side two keys its own comparison takes for one.
    QList<SpellingCase> cases = spellingCases();
    cases.removeIf([&](const SpellingCase& c) {
        QSet<QString> folds;
        for (const QString& key : c.heldApart) {
            folds.insert(sourceKeyFold(GetParam(), key));
        }
        return folds.size() < c.heldApart.size();
    });
    auto inPriority = [](const QString& text, int priority) {
        return QString(text).replace(QStringLiteral("%1"), QString::number(priority));
    };
    for (const int priority : {0, 1}) {
        for (const SpellingCase& c : cases) {
            for (const QString& row : c.rows) {
                const QString r = inPriority(row, priority);
                sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('%1', '%2')")
                               .arg(r.section(u'=', 0, 0), r.section(u'=', 1)));
            }
        }
    }
    ASSERT_TRUE(run()) << log();
    // "%4" in `between` gives a row a value of the kind's own first column that holds one.
    QString columnValue;
    for (const RoundTripColumn& column : columnsOf(kind())) {
        if (columnValue.isEmpty() && column.values.first() != QLatin1String("NULL")) {
            columnValue =
                QLatin1String(column.name) + QStringLiteral(" = ") + column.values.first();
        }
    }
    for (const int priority : {0, 1}) {
        for (const SpellingCase& c : cases) {
            for (const QString& sql : c.between) {
                sourceExec(inPriority(sql, priority).replace(QStringLiteral("%4"), columnValue));
            }
        }
    }
    ASSERT_TRUE(run()) << log();
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        for (const SpellingCase& c : cases) {
            for (const QString& sql : c.sourceChange) {
                sourceExec(inPriority(sql, priority));
            }
            for (const QString& sql : c.webChange) {
                web(inPriority(sql, priority));
            }
        }
        ClearRunTally();
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        const QString changed = ui_.log;
        // What both sides hold of each case's keys: the rows whose key the web takes for one
        // of the case's keys.
        auto expectBothSides = [&](const char* when) {
            const auto sourceNow = sourceRows();
            const auto webNow = webNotesByKey();
            for (const SpellingCase& c : cases) {
                const std::string at = std::string(c.name) + ", priority " +
                                       std::to_string(priority) + ", " + when + "\n" +
                                       changed.toStdString() + "\n" + log();
                QStringList keys;
                for (const QStringList& rows :
                     {c.rows, c.source[0], c.source[1], c.web[0], c.web[1]}) {
                    for (const QString& row : rows) {
                        keys.append(inPriority(row.section(u'=', 0, 0), priority).toLower());
                    }
                }
                auto ours = [&](const QString& key) {
                    return std::any_of(keys.begin(), keys.end(), [&](const QString& k) {
                        return WebKeyFold(k) == WebKeyFold(key.toLower());
                    });
                };
                QStringList inSource, onWeb, expectedSource, expectedWeb;
                for (auto it = sourceNow.begin(); it != sourceNow.end(); ++it) {
                    if (ours(it.key())) {
                        inSource.append(it.key() + u'=' + it.value().section(u'|', 0, 0));
                    }
                }
                for (auto it = webNow.begin(); it != webNow.end(); ++it) {
                    if (ours(it.key())) {
                        onWeb.append(it.key() + u'=' + it.value());
                    }
                }
                for (const QString& row : c.source[priority]) {
                    expectedSource.append(inPriority(row, priority));
                }
                for (const QString& row : c.web[priority]) {
                    expectedWeb.append(inPriority(row, priority));
                }
                EXPECT_EQ(inSource, expectedSource) << at;
                EXPECT_EQ(onWeb, expectedWeb) << at;
            }
        };
        // The change run itself settles every case, the loser named, and leaves no row out:
        // a key the source holds once is no duplicate.
        expectBothSides("after the change run");
        for (const SpellingCase& c : cases) {
            if (!c.named[priority].isEmpty()) {
                const QRegularExpression named(
                    QStringLiteral(
                        "Codice = %1; (modifiche scartate|cancellazione scartata|Note = )")
                        .arg(QRegularExpression::escape(inPriority(c.named[priority], priority))),
                    QRegularExpression::CaseInsensitiveOption);
                EXPECT_TRUE(changed.contains(named)) << c.name << "\n" << changed.toStdString();
                // Only the note changed on either side: no other value is named as discarded.
                const QString key = inPriority(c.named[priority], priority);
                for (const QString& line : changed.split(u'\n')) {
                    if (!line.contains(QStringLiteral("Codice = %1;").arg(key),
                                       Qt::CaseInsensitive)) {
                        continue;
                    }
                    for (const RoundTripColumn& column : columnsOf(kind())) {
                        EXPECT_FALSE(line.contains(
                            QLatin1Char(' ') + QLatin1String(column.name) + QStringLiteral(" = "),
                            Qt::CaseInsensitive))
                            << c.name << ": " << line.toStdString();
                    }
                }
            }
        }
        // Only the other priority's rows that the source holds in two spellings are left out.
        const QStringList duplicates = namedUnder(changed, QStringLiteral("valori duplicati"));
        for (const SpellingCase& c : cases) {
            for (const QString& row : c.source[priority]) {
                const QString key = inPriority(row.section(u'=', 0, 0), priority);
                EXPECT_FALSE(duplicates.contains(QStringLiteral("Codice = %1;").arg(key),
                                                 Qt::CaseInsensitive))
                    << c.name << "\n"
                    << changed.toStdString();
            }
        }
        EXPECT_EQ(CurrentRunTally().rowsLeftOut, duplicates.size()) << changed.toStdString();
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        expectBothSides("two runs later");
        EXPECT_TRUE(logSays(QStringLiteral("Record inviati al WEB: 0;"))) << log();
        EXPECT_FALSE(logSays(QStringLiteral("Nessun record del server"))) << log();
        EXPECT_FALSE(logSays(QStringLiteral("scartate dalla regola"))) << log();
        EXPECT_FALSE(logSays(QStringLiteral("lasciati fuori"))) << log();
    }
}

TEST_P(RoundTrip, AWebChangeReachesOnlyTheSourceRowOfItsOwnSpelling) {
    expectWebChangesReachOnlyTheSourceRowsOfTheirOwnSpelling();
}

// While the source holds a key in two spellings the web takes for one (a duplicate every
// run names and leaves out), the web's edit or deletion of a row the source edited meanwhile
// waits on the web, named; once the source is put right it meets the source's edit by the
// priority, the loser named.
TEST_P(RoundTrip, AWebChangeOfAKeyTheSourceHoldsInTwoSpellingsWaitsForTheSourceToBePutRight) {
    if (sourceKeyFold(GetParam(), QStringLiteral("ab")) ==
        sourceKeyFold(GetParam(), QStringLiteral("AB"))) {
        GTEST_SKIP() << "the source takes both spellings for one key";
    }
    makeSource();
    auto both = [](const QString& sql) { return QStringList{sql.arg(0), sql.arg(1)}; };
    for (const QString& sql :
         both(QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('ab%1', 'nota'), "
                             "('cd%1', 'nota')"))) {
        sourceExec(sql);
    }
    ASSERT_TRUE(run()) << log();
    for (const QString& sql :
         both(QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('AB%1', 'altro'), "
                             "('CD%1', 'altro')"))) {
        sourceExec(sql);
    }
    ASSERT_TRUE(run()) << log();
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        const QString ab = QStringLiteral("ab%1").arg(priority);
        const QString cd = QStringLiteral("cd%1").arg(priority);
        sourceExec(QStringLiteral("UPDATE Articoli SET Note = 'fonte' WHERE Codice IN ('%1', "
                                  "'%2')")
                       .arg(ab, cd));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Note = 'web' WHERE Codice = "
                           "'%1'")
                .arg(ab));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = '%1'").arg(cd));
        for (int again = 0; again < 2; ++again) {
            std::string at;
            ASSERT_TRUE(runTold(priority, again, &at)) << at;
            const auto rows = sourceRows();
            EXPECT_EQ(rows.value(ab).section(u'|', 0, 0), QStringLiteral("fonte")) << at;
            EXPECT_EQ(rows.value(cd).section(u'|', 0, 0), QStringLiteral("fonte")) << at;
            EXPECT_EQ(rows.value(ab.toUpper()).section(u'|', 0, 0), QStringLiteral("altro")) << at;
            EXPECT_EQ(webNote(u'\'' + ab + u'\''), QStringLiteral("V|web")) << at;
            EXPECT_EQ(webNote(u'\'' + cd + u'\''), QStringLiteral("E|nota")) << at;
            // PostgreSQL names its columns in lower case.
            const QString waiting =
                namedUnder(ui_.log, QStringLiteral("in attesa")).join(u'\n').toLower();
            EXPECT_EQ(waiting, QStringLiteral("codice = %1;\ncodice = %2;").arg(ab, cd)) << at;
        }
        // The source is put right: the priority settles each edit against the web's.
        sourceExec(QStringLiteral("DELETE FROM Articoli WHERE Codice IN ('%1', '%2')")
                       .arg(ab.toUpper(), cd.toUpper()));
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        const std::string at = "priority " + std::to_string(priority) + "\n" + log();
        const auto rows = sourceRows();
        if (priority == 0) {
            EXPECT_EQ(rows.value(ab).section(u'|', 0, 0), QStringLiteral("fonte")) << at;
            EXPECT_EQ(rows.value(cd).section(u'|', 0, 0), QStringLiteral("fonte")) << at;
            EXPECT_EQ(webNote(u'\'' + ab + u'\''), QStringLiteral("S|fonte")) << at;
            EXPECT_EQ(webNote(u'\'' + cd + u'\''), QStringLiteral("S|fonte")) << at;
            EXPECT_TRUE(logSays(QStringLiteral("Modifiche del WEB scartate"))) << at;
        } else {
            EXPECT_EQ(rows.value(ab).section(u'|', 0, 0), QStringLiteral("web")) << at;
            EXPECT_FALSE(rows.contains(cd)) << at;
            EXPECT_EQ(webNote(u'\'' + ab + u'\''), QStringLiteral("S|web")) << at;
            EXPECT_EQ(webNote(u'\'' + cd + u'\''), QString()) << at;
            EXPECT_TRUE(logSays(QStringLiteral("Modifiche della fonte scartate"))) << at;
        }
        for (const QString& key : {ab, cd}) {
            EXPECT_TRUE(
                ui_.log.contains(QStringLiteral("Codice = %1;").arg(key), Qt::CaseInsensitive))
                << key.toStdString() << "\n"
                << at;
        }
        EXPECT_FALSE(logSays(QStringLiteral("in attesa"))) << at;
    }
}

// Both sides add a new code the web takes for one but in another accent (zoé in the source,
// zoe from the web application): many sources hold them as two keys, so neither side's row
// is taken for the other's at either priority; the source's row keeps its values, and no
// change of either is named as discarded.
TEST_P(RoundTrip, NewCodesOfBothSidesInTwoAccentsAreNotTakenForOne) {
    makeSource();
    ASSERT_TRUE(run()) << log();
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        const QString ours = QStringLiteral("zoé%1").arg(priority);
        const QString theirs = QStringLiteral("zoe%1").arg(priority);
        sourceExec(
            QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('%1', 'fonte')").arg(ours));
        web(QStringLiteral("INSERT INTO Articoli (Codice, Note, SyncStatus) VALUES ('%1', 'web', "
                           "'B')")
                .arg(theirs));
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        const std::string at = "priority " + std::to_string(priority) + "\n" + log();
        EXPECT_EQ(sourceRows().value(ours).section(u'|', 0, 0), QStringLiteral("fonte")) << at;
        EXPECT_TRUE(webNote(u'\'' + theirs + u'\'').endsWith(QStringLiteral("|web"))) << at;
        EXPECT_FALSE(logSays(QStringLiteral("scartate dalla regola"))) << at;
    }
}

// The source adds a key in a second spelling the web takes for the first (`perche` beside
// `perché`) while the web deletes the first: in that one run the deletion reaches the source
// and the new spelling the web, named, at either priority; the next run has nothing to send.
// Where the source edited the spelling the web deleted (`così` beside a new `cosi`), the web's
// deletion waits, named, and the new spelling stays out with it as a duplicate: the source
// keeps both rows and its edit.
void RoundTrip::expectTheWebsDeletionOfOneOfTwoSpellingsToLetTheOtherThrough() {
    if (sourceKeyFold(GetParam(), QStringLiteral("perche")) ==
        sourceKeyFold(GetParam(), QStringLiteral("perché"))) {
        GTEST_SKIP() << "the source takes both spellings for one key";
    }
    makeSource();
    for (const int priority : {0, 1}) {
        sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('perché%1', "
                                  "'vecchia'), ('così%1', 'vecchia')")
                       .arg(priority));
    }
    ASSERT_TRUE(run()) << log();
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        const QString gone = QStringLiteral("perché%1").arg(priority);
        const QString twin = QStringLiteral("perche%1").arg(priority);
        const QString edited = QStringLiteral("così%1").arg(priority);
        const QString editedTwin = QStringLiteral("cosi%1").arg(priority);
        sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('%1', 'nuova'), "
                                  "('%2', 'nuova')")
                       .arg(twin, editedTwin));
        sourceExec(
            QStringLiteral("UPDATE Articoli SET Note = 'fonte' WHERE Codice = '%1'").arg(edited));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice IN ('%1', '%2')")
                .arg(gone, edited));
        for (int again = 0; again < 2; ++again) {
            std::string at;
            ASSERT_TRUE(runTold(priority, again, &at)) << at;
            const auto rows = sourceRows();
            EXPECT_FALSE(rows.contains(gone)) << at;
            EXPECT_EQ(rows.value(twin).section(u'|', 0, 0), QStringLiteral("nuova")) << at;
            EXPECT_EQ(rows.value(edited).section(u'|', 0, 0), QStringLiteral("fonte")) << at;
            EXPECT_EQ(rows.value(editedTwin).section(u'|', 0, 0), QStringLiteral("nuova")) << at;
            const auto webRows = webNotesByKey();
            EXPECT_EQ(webRows.value(twin), QStringLiteral("S|nuova")) << at;
            EXPECT_FALSE(webRows.contains(gone)) << at;
            EXPECT_EQ(webRows.value(edited), QStringLiteral("E|vecchia")) << at;
            EXPECT_FALSE(webRows.contains(editedTwin)) << at;
            // PostgreSQL names its columns in lower case.
            const QString freed =
                namedUnder(ui_.log, QStringLiteral("Chiavi doppie risolte")).join(u'\n').toLower();
            EXPECT_EQ(freed, again == 0 ? QStringLiteral("codice = %1;").arg(twin) : QString())
                << at;
            const QStringList waiting =
                namedUnder(ui_.log, QStringLiteral("in attesa")).join(u'\n').toLower().split(u'\n');
            EXPECT_TRUE(waiting.contains(QStringLiteral("codice = %1;").arg(edited))) << at;
            EXPECT_FALSE(waiting.contains(QStringLiteral("codice = %1;").arg(gone))) << at;
            if (again == 1) {
                EXPECT_TRUE(logSays(QStringLiteral("Record inviati al WEB: 0;"))) << at;
            }
        }
    }
}

TEST_P(RoundTrip, TheWebsDeletionOfOneOfTwoSpellingsLetsTheOtherThroughInThatRun) {
    expectTheWebsDeletionOfOneOfTwoSpellingsToLetTheOtherThrough();
}

TEST_P(RoundTripKeyIgnoringCase, TheWebsDeletionOfOneOfTwoSpellingsLetsTheOtherThroughInThatRun) {
    expectTheWebsDeletionOfOneOfTwoSpellingsToLetTheOtherThrough();
}

// A row the web application adds and changes before any run reaches the source as a new
// row, at either priority, and the next run has nothing to say of it.
TEST_P(RoundTrip, ARowTheWebAddsAndChangesBeforeAnyRunReachesTheSource) {
    makeSource();
    ASSERT_TRUE(run()) << log();
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        const QString key = QStringLiteral("W000%1").arg(priority);
        const QString note = QStringLiteral("nuova %1").arg(priority);
        web(QStringLiteral("INSERT INTO Articoli (Codice, Note, SyncStatus) VALUES ('%1', '%2', "
                           "'V')")
                .arg(key, note));
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        EXPECT_EQ(sourceRows().value(key).section(u'|', 0, 0), note) << log();
        EXPECT_EQ(webNotesByKey().value(key), QStringLiteral("S|") + note) << log();
        EXPECT_FALSE(logSays(QStringLiteral("Nessun record del server"))) << log();
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        EXPECT_TRUE(logSays(QStringLiteral("Record inviati al WEB: 0;"))) << log();
        EXPECT_FALSE(logSays(QStringLiteral("Nessun record del server"))) << log();
    }
}

// A row changed on one side and changed or deleted on the other goes by the priority on
// both sides, a row the source deleted coming back when the web's edit wins; whatever the
// rule discards, on either side, is named in the log and counted.
TEST_P(RoundTrip, WhatTheConflictRuleDiscardsIsNamedAndTheWinnerReachesBothSides) {
    makeSource();
    sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('X0000', 'x')"));
    sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('X0001', 'x')"));
    ASSERT_TRUE(run()) << log();
    const auto before = sourceRows();
    const int intero = sourceColumn("Intero");
    ASSERT_GT(intero, 0);
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        const QString edited = key(1 + 2 * priority);  // another column edited on each side
        const QString gone = key(2 + 2 * priority);    // deleted here, edited on the web
        const QString webGone = QStringLiteral("X000%1").arg(priority);  // the other way round
        const QString fromWeb = QStringLiteral("web %1").arg(priority);
        const QString fromSource = QStringLiteral("fonte %1").arg(priority);
        sourceExec(
            QStringLiteral("UPDATE Articoli SET Intero = 5 WHERE Codice = '%1'").arg(edited));
        sourceExec(QStringLiteral("DELETE FROM Articoli WHERE Codice = '%1'").arg(gone));
        sourceExec(QStringLiteral("UPDATE Articoli SET Note = '%1' WHERE Codice = '%2'")
                       .arg(fromSource, webGone));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Note = '%1' WHERE Codice IN "
                           "('%2', '%3')")
                .arg(fromWeb, edited, gone));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = '%1'")
                .arg(webGone));
        ClearRunTally();
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        const auto rows = sourceRows();
        const auto webRows = webNotesByKey();
        const std::string at = "priority " + std::to_string(priority) + "\n" + log();
        const QString editedNote =
            priority == 0 ? before.value(edited).section(u'|', 0, 0) : fromWeb;
        EXPECT_EQ(rows.value(edited).section(u'|', 0, 0), editedNote) << at;
        EXPECT_EQ(rows.value(edited).section(u'|', intero, intero),
                  priority == 0 ? QStringLiteral("5")
                                : before.value(edited).section(u'|', intero, intero))
            << at;
        EXPECT_EQ(webRows.value(edited), QStringLiteral("S|") + editedNote) << at;
        EXPECT_EQ(rows.contains(gone), priority == 1) << at;
        EXPECT_EQ(webRows.value(gone), priority == 1 ? QStringLiteral("S|") + fromWeb : QString())
            << at;
        EXPECT_EQ(rows.contains(webGone), priority == 0) << at;
        EXPECT_EQ(webRows.value(webGone),
                  priority == 0 ? QStringLiteral("S|") + fromSource : QString())
            << at;
        if (priority == 1) {
            EXPECT_EQ(rows.value(gone).section(u'|', 0, 0), fromWeb) << at;
        }
        const QString heading = priority == 0
                                    ? QStringLiteral("Modifiche del WEB scartate dalla regola")
                                    : QStringLiteral("Modifiche della fonte scartate dalla regola");
        EXPECT_TRUE(logSays(heading)) << at;
        const QString lost =
            priority == 0 ? QStringLiteral("Note = ") + fromWeb : QStringLiteral("Intero = 5");
        EXPECT_TRUE(logSays(QStringLiteral("Codice = %1; %2").arg(edited, lost))) << at;
        // Only what the losing side changed is named: never the winner's own column.
        const QString kept = priority == 0 ? QStringLiteral("Intero") : QStringLiteral("Note");
        EXPECT_FALSE(logSays(QStringLiteral("Codice = %1; %2 =").arg(edited, kept))) << at;
        const QString restored = QStringLiteral("cancellazione scartata, il record resta");
        const QString deleted = QStringLiteral("modifiche scartate, il record è cancellato");
        EXPECT_TRUE(logSays(
            QStringLiteral("Codice = %1; %2").arg(gone, priority == 0 ? deleted : restored)))
            << at;
        EXPECT_TRUE(logSays(
            QStringLiteral("Codice = %1; %2").arg(webGone, priority == 0 ? restored : deleted)))
            << at;
        // One edit and two deletions or edits of deleted rows, each counted once.
        EXPECT_EQ(CurrentRunTally().editsDiscarded, 3) << at;
        // The two sides agree: the next run has nothing to send, write or say.
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        EXPECT_TRUE(logSays(QStringLiteral("Record inviati al WEB: 0;"))) << log();
        EXPECT_FALSE(logSays(QStringLiteral("Nessun record del server"))) << log();
        EXPECT_FALSE(logSays(QStringLiteral("scartate dalla regola"))) << log();
    }
}

// A losing edit of a number is named and counted however close it comes to the winner's
// value (a price a cent away, a whole number one away in a hundred million), whichever side
// loses, while the winner's edit of another column of the row reaches both sides.
TEST_P(RoundTrip, ALosingNumberCloseToTheWinnersIsNamed) {
    struct CloseNumber {
        const char* column;
        double kept;  // what both sides hold before and after
        const char* lost;
    };
    const CloseNumber cases[] = {{"Peso", 12345.67, "12345.68"},
                                 {"Prezzo", 12345.67, "12345.68"},
                                 {"Intero", 100000000, "100000001"}};
    makeSource();
    auto code = [](int priority, int c) { return QStringLiteral("C%1%2").arg(priority).arg(c); };
    for (const int priority : {0, 1}) {
        for (int c = 0; c < static_cast<int>(std::size(cases)); ++c) {
            sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Note, %1) VALUES ('%2', "
                                      "'nota', %3)")
                           .arg(QLatin1String(cases[c].column), code(priority, c))
                           .arg(cases[c].kept, 0, 'f', 2));
        }
    }
    ASSERT_TRUE(run()) << log();
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        for (int c = 0; c < static_cast<int>(std::size(cases)); ++c) {
            const QString number = QStringLiteral("%1 = %2").arg(QLatin1String(cases[c].column),
                                                                 QLatin1String(cases[c].lost));
            const QString note = QStringLiteral("Note = 'vince'");
            const QString where = QStringLiteral(" WHERE Codice = '%1'").arg(code(priority, c));
            sourceExec(QStringLiteral("UPDATE Articoli SET ") + (priority == 0 ? note : number) +
                       where);
            web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', ") +
                (priority == 0 ? number : note) + where);
        }
        ClearRunTally();
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        const std::string at = "priority " + std::to_string(priority) + "\n" + log();
        const QStringList named =
            namedUnder(ui_.log, priority == 0 ? QStringLiteral("Modifiche del WEB scartate")
                                              : QStringLiteral("Modifiche della fonte scartate"));
        const auto rows = sourceRows();
        for (int c = 0; c < static_cast<int>(std::size(cases)); ++c) {
            const QString key = code(priority, c);
            EXPECT_TRUE(named.contains(
                QStringLiteral("Codice = %1; %2 = %3")
                    .arg(key, QLatin1String(cases[c].column), QLatin1String(cases[c].lost)),
                Qt::CaseInsensitive))
                << cases[c].column << ", " << at;
            const int column = sourceColumn(cases[c].column);
            EXPECT_EQ(rows.value(key).section(u'|', column, column).remove(u'\'').toDouble(),
                      cases[c].kept)
                << cases[c].column << ", " << at;
            EXPECT_EQ(rows.value(key).section(u'|', 0, 0), QStringLiteral("vince")) << at;
            QSqlQuery w(QSqlDatabase::database(webConnection_));
            ASSERT_TRUE(w.exec(QStringLiteral("SELECT SyncStatus, Note, %1 FROM Articoli WHERE "
                                              "Codice = '%2'")
                                   .arg(QLatin1String(cases[c].column), key)));
            ASSERT_TRUE(w.next()) << at;
            EXPECT_EQ(w.value(0).toString() + u'|' + w.value(1).toString(),
                      QStringLiteral("S|vince"))
                << at;
            EXPECT_EQ(w.value(2).toDouble(), cases[c].kept) << cases[c].column << ", " << at;
        }
        EXPECT_EQ(CurrentRunTally().editsDiscarded, static_cast<qint64>(std::size(cases))) << at;
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        EXPECT_TRUE(logSays(QStringLiteral("Record inviati al WEB: 0;"))) << log();
        EXPECT_FALSE(logSays(QStringLiteral("scartate dalla regola"))) << log();
    }
}

// A web application that edits a row's key leaves the web without the row of the old key,
// which the source still holds beside the edited one: the run that takes the edited row names
// the old one, the next run sends it to the web again, and the two sides hold the same rows
// from then on, at either priority. A run that takes a row the web added names nothing.
TEST_P(RoundTrip, ARowTheWebLostByAKeyEditIsNamedAndSentAgain) {
    makeSource();
    for (const int priority : {0, 1}) {
        sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('E000%1', 'nota')")
                       .arg(priority));
    }
    ASSERT_TRUE(run()) << log();
    const QString heading = QStringLiteral("Record che il WEB non ha più");
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        const QString old = QStringLiteral("E000%1").arg(priority);
        const QString edited = QStringLiteral("Z000%1").arg(priority);
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Codice = '%1' WHERE Codice = "
                           "'%2'")
                .arg(edited, old));
        web(QStringLiteral("INSERT INTO Articoli (Codice, Note, SyncStatus) VALUES ('N000%1', "
                           "'nuova', 'B')")
                .arg(priority));
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        const std::string at = "priority " + std::to_string(priority) + "\n" + log();
        // PostgreSQL names its columns in lower case.
        EXPECT_EQ(namedUnder(ui_.log, heading).join(u'\n').toLower(),
                  QStringLiteral("codice = %1;").arg(old.toLower()))
            << at;
        const auto rows = sourceRows();
        EXPECT_TRUE(rows.contains(old)) << at;
        EXPECT_TRUE(rows.contains(edited)) << at;
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        EXPECT_EQ(webNote(u'\'' + old + u'\''),
                  QStringLiteral("S|") + rows.value(old).section(u'|', 0, 0))
            << log();
        EXPECT_EQ(webMarks().keys(), sourceRows().keys()) << log();
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        EXPECT_TRUE(logSays(QStringLiteral("Record inviati al WEB: 0;"))) << log();
        EXPECT_FALSE(logSays(heading)) << log();
    }
}

// A web deletion made right after a write-back reaches the source.
TEST_P(RoundTrip, ADeletionRightAfterAWriteBackReachesTheSource) {
    makeSource();
    ASSERT_TRUE(run()) << log();
    webNotes(QStringLiteral("'prima'"));
    ASSERT_TRUE(run()) << log();
    web("UPDATE Articoli SET SyncStatus = 'E'");
    ASSERT_TRUE(run()) << log();
    EXPECT_TRUE(sourceRows().isEmpty()) << log();
    EXPECT_TRUE(webMarks().isEmpty()) << log();
}

// A row the web marks changed without changing anything is settled: the source already
// holds its values, and no run warns of it.
TEST_P(RoundTrip, ARowMarkedChangedWithoutAChangeIsSettled) {
    makeSource();
    const auto before = sourceRows();
    ASSERT_TRUE(run()) << log();
    web("UPDATE Articoli SET SyncStatus = 'V'");
    ui_.log.clear();
    ASSERT_TRUE(run()) << log();
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("Nessun record del server"))) << log();
    EXPECT_EQ(sourceRows(), before) << log();
    for (const QString& mark : webMarks()) {
        EXPECT_EQ(mark, QStringLiteral("S")) << log();
    }
}

// A day and a time of day the web application changed reach the source's date and time
// columns as a day and a time of day; a whole number it changed, as that number.
TEST_P(RoundTrip, AChangedDayAndTimeOfDayReachTheSourceInTheirOwnForm) {
    makeSource();
    ASSERT_TRUE(run()) << log();
    QString edits;
    QStringList edited;
    QStringList expected;
    for (const RoundTripColumn& c : columnsOf(kind())) {
        if (c.edit != nullptr) {
            edits += QStringLiteral(", %1 = %2").arg(QLatin1String(c.name), QLatin1String(c.edit));
            edited.append(QString::fromLatin1(c.asText).arg(QLatin1String(c.name)));
            expected.append(QLatin1String(c.edit));
        }
    }
    web("UPDATE Articoli SET SyncStatus = 'V', Giorno = '2021-05-06', Ora = '1899-12-30 "
        "14:15:16', Quando = '1850-03-04 05:06:07'" +
        edits + " WHERE Codice = 'K0001'");
    ASSERT_TRUE(run()) << log();
    if (!edited.isEmpty()) {
        QSqlQuery numbers(source_->Database());
        ASSERT_TRUE(numbers.exec(QStringLiteral("SELECT ") + edited.join(QStringLiteral(", ")) +
                                 QStringLiteral(" FROM Articoli WHERE Codice = 'K0001'")));
        ASSERT_TRUE(numbers.next());
        QStringList values;
        for (int i = 0; i < edited.size(); ++i) {
            values.append(numbers.value(i).toString());
        }
        EXPECT_EQ(values, expected) << log();
    }
    QString read;
    for (const RoundTripColumn& c : columnsOf(kind())) {
        if (QLatin1String(c.name) == QLatin1String("Giorno") ||
            QLatin1String(c.name) == QLatin1String("Ora") ||
            QLatin1String(c.name) == QLatin1String("Quando")) {
            read += (read.isEmpty() ? QString() : QStringLiteral(", ")) +
                    QString::fromLatin1(c.asText).arg(QLatin1String(c.name));
        }
    }
    QSqlQuery q(source_->Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ") + read +
                       QStringLiteral(" FROM Articoli WHERE Codice = 'K0001'")));
    ASSERT_TRUE(q.next());
    auto unquoted = [](QString text) { return text.remove(u'\''); };
    EXPECT_EQ(unquoted(q.value(0).toString()), QStringLiteral("2021-05-06")) << log();
    EXPECT_EQ(unquoted(q.value(1).toString()), QStringLiteral("14:15:16")) << log();
    // A date and time as the source's own type spells it, without a fraction it never had.
    EXPECT_EQ(unquoted(q.value(2).toString()), kind() == RoundTripSource::MariaDb
                                                   ? QStringLiteral("1850-03-04 05:06:07.000")
                                                   : QStringLiteral("1850-03-04 05:06:07"))
        << log();
}

// The web gets every value as the source holds it, through any driver.
TEST_P(RoundTrip, TheWebGetsTheSourcesValues) {
    makeSource();
    ASSERT_TRUE(run()) << log();
    for (const RoundTripColumn& c : columnsOf(kind())) {
        if (c.web.isEmpty()) {
            continue;
        }
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT CAST(%1 AS CHAR) FROM Articoli ORDER BY Codice")
                               .arg(QLatin1String(c.name))));
        QStringList values;
        while (q.next()) {
            values.append(q.value(0).isNull() ? QStringLiteral("~") : q.value(0).toString());
        }
        EXPECT_EQ(values, c.web) << c.name << "\n" << log();
    }
}

// What the source makes of a web row as it takes it (a price rounded to its two places, a
// text a trigger fills, the time of the row's last change, a date and time put into a day)
// reaches the web in the run that wrote the row, for a changed row and for a new one,
// whichever side the sync gives priority to. A web edit of such a row made after that run
// is no conflict with the source: it reaches the source at either priority, and nothing is
// named as discarded. The run after that sends nothing.
TEST_P(RoundTrip, WhatTheSourceMakesOfAWebRowReachesTheWebAtEitherPriority) {
    makeSource(sourceMadeColumns(kind()));
    ASSERT_TRUE(run()) << log();
    for (const int priority : {0, 1}) {
        SCOPED_TRACE(priority);
        sync().setPriorità(priority);
        ASSERT_TRUE(sync().Salva());
        const QString first = QStringLiteral("prima %1").arg(priority);
        const QString second = QStringLiteral("dopo %1").arg(priority);
        const QString added = QStringLiteral("W000%1").arg(priority);
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Note = '%1', Listino = 1.23456, "
                           "Giorno = '2024-03-31 02:30:00' WHERE Codice IN ('K0001', 'K0002')")
                .arg(first));
        web(QStringLiteral("INSERT INTO Articoli (Codice, Note, Listino, SyncStatus) VALUES "
                           "('%1', 'nuova %2', 9.999, 'B')")
                .arg(added)
                .arg(priority));
        ASSERT_TRUE(run(priority)) << log();
        for (const QString& code : {key(1), key(2), added}) {
            EXPECT_EQ(madeOnTheWeb(code), madeInTheSource(code)) << log();
        }
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Note = '%1' WHERE Codice = "
                           "'K0002'")
                .arg(second));
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        ASSERT_TRUE(run(priority)) << log();
        EXPECT_FALSE(ui_.log.contains(QStringLiteral("scartate dalla regola dei conflitti")))
            << log();
        const QString winner = second;
        const QList<std::pair<QString, QString>> rows = {
            {key(1), first + QStringLiteral("|1.23|") + first.toUpper()},
            {key(2), winner + QStringLiteral("|1.23|") + winner.toUpper()},
            {added, QStringLiteral("nuova %1|10|NUOVA %1").arg(priority)}};
        for (const auto& [code, made] : rows) {
            const QString source = madeInTheSource(code);
            EXPECT_TRUE(source.startsWith(made)) << source.toStdString() << "\n" << log();
            EXPECT_EQ(madeOnTheWeb(code), source) << log();
        }
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("Record inviati al WEB: 0;"))) << log();
        for (const QString& mark : webMarks()) {
            EXPECT_EQ(mark, QStringLiteral("S")) << log();
        }
    }
}

// Columns the source declares for itself beside the web's: a text it fills with its own
// default when a row leaves it empty, a number and a column the source computes from it.
SourceMadeColumns declaredColumns(RoundTripSource kind) {
    const QString columns =
        QStringLiteral(", Dn varchar(10) NOT NULL DEFAULT 'DNN', Nn integer, G integer %1");
    switch (kind) {
        case RoundTripSource::SqliteFile:
        case RoundTripSource::SqliteOdbc:
            return {columns.arg(QStringLiteral("AS (Nn * 2)")), {}};
        case RoundTripSource::MariaDb:
            return {columns.arg(QStringLiteral("AS (Nn * 2) VIRTUAL")), {}};
        case RoundTripSource::Postgres:
            return {columns.arg(QStringLiteral("GENERATED ALWAYS AS (Nn * 2) STORED")), {}};
    }
    return {};
}

// A web row reaches the source whatever the source declares of the columns the web left
// alone or could not give: a new row without the column the source fills with its default
// takes the default, an edit or a new row beside a column the source computes leaves that
// column to the source, and a Boolean the web holds as 2 is written true. The web gets the
// source's values, and the run after has nothing to send, write or say, at either priority.
TEST_P(RoundTrip, AWebRowReachesTheSourceWhateverItDeclaresOfTheColumnsTheWebLeftAlone) {
    makeSource(declaredColumns(kind()));
    ASSERT_TRUE(run()) << log();
    const char* const flag = kind() == RoundTripSource::MariaDb ? "Vero" : "Flag";
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        const QString added = QStringLiteral("W000%1").arg(priority);
        const QString edited = key(1 + priority);
        web(QStringLiteral("INSERT INTO Articoli (Codice, Note, Nn, SyncStatus) VALUES ('%1', "
                           "'nuova', %2, 'B')")
                .arg(added)
                .arg(5 + priority));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Note = 'web', Nn = 7, %1 = 2 "
                           "WHERE Codice = '%2'")
                .arg(QLatin1String(flag), edited));
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        const std::string at = "priority " + std::to_string(priority) + "\n" + log();
        QSqlQuery q(source_->Database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Codice, Note, Dn, Nn, G, CASE WHEN %1 THEN 1 "
                                          "ELSE 0 END FROM Articoli WHERE Codice IN ('%2', '%3') "
                                          "ORDER BY Codice")
                               .arg(QLatin1String(flag), edited, added)))
            << q.lastError().text().toStdString();
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < 6; ++c) {
                values.append(q.value(c).toString());
            }
            rows.append(values.join(u'|'));
        }
        EXPECT_EQ(rows, (QStringList{edited + QStringLiteral("|web|DNN|7|14|1"),
                                     added + QStringLiteral("|nuova|DNN|%1|%2|0")
                                                 .arg(5 + priority)
                                                 .arg(2 * (5 + priority))}))
            << at;
        EXPECT_FALSE(logSays(QStringLiteral("Errore"))) << at;
        EXPECT_EQ(webNote(u'\'' + added + u'\''), QStringLiteral("S|nuova")) << at;
        EXPECT_EQ(webNote(u'\'' + edited + u'\''), QStringLiteral("S|web")) << at;
        // What the source made of the new row reaches the web by the next run.
        ASSERT_TRUE(run(priority)) << log();
        QSqlQuery w(QSqlDatabase::database(webConnection_));
        ASSERT_TRUE(
            w.exec(QStringLiteral("SELECT Dn, G FROM Articoli WHERE Codice = '%1'").arg(added)));
        ASSERT_TRUE(w.next()) << at;
        EXPECT_EQ(w.value(0).toString() + u'|' + w.value(1).toString(),
                  QStringLiteral("DNN|%1").arg(2 * (5 + priority)))
            << at;
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        EXPECT_TRUE(logSays(QStringLiteral("Record inviati al WEB: 0;"))) << log();
        EXPECT_FALSE(logSays(QStringLiteral("Errore"))) << log();
        EXPECT_FALSE(logSays(QStringLiteral("Nessun record del server"))) << log();
    }
}

// A web edit that empties a column the source requires is the user's own Null, whatever
// default the source declares for new rows: the source refuses it and the log names the row,
// which keeps its values in the source and its mark on the web until the web corrects it,
// at either priority.
TEST_P(RoundTrip, AWebEditThatEmptiesARequiredColumnIsRefusedAndNamed) {
    makeSource(declaredColumns(kind()));
    ASSERT_TRUE(run()) << log();
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        const QString edited = key(1 + priority);
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Note = 'svuotata', Dn = NULL "
                           "WHERE Codice = '%1'")
                .arg(edited));
        for (int attempt = 0; attempt < 2; ++attempt) {
            ui_.log.clear();
            ASSERT_TRUE(run(priority)) << log();
            const std::string at = "priority " + std::to_string(priority) + ", run " +
                                   std::to_string(attempt + 1) + "\n" + log();
            QSqlQuery q(source_->Database());
            ASSERT_TRUE(q.exec(
                QStringLiteral("SELECT Note, Dn FROM Articoli WHERE Codice = '%1'").arg(edited)));
            ASSERT_TRUE(q.next()) << at;
            EXPECT_EQ(q.value(0).toString() + u'|' + q.value(1).toString(),
                      QStringLiteral("nota %1|DNN").arg(1 + priority))
                << at;
            EXPECT_EQ(webNote(u'\'' + edited + u'\''), QStringLiteral("V|svuotata")) << at;
            const QRegularExpression named(QStringLiteral("Dn\\b[^\\n]*(\\n[^\\n]*){0,3}%1|%1"
                                                          "[^\\n]*(\\n[^\\n]*){0,3}\\bDn\\b")
                                               .arg(edited),
                                           QRegularExpression::CaseInsensitiveOption);
            EXPECT_TRUE(ui_.log.contains(named)) << at;
        }
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Dn = 'dal web' WHERE Codice = "
                           "'%1'")
                .arg(edited));
        ASSERT_TRUE(run(priority)) << log();
        QSqlQuery q(source_->Database());
        ASSERT_TRUE(q.exec(
            QStringLiteral("SELECT Note, Dn FROM Articoli WHERE Codice = '%1'").arg(edited)));
        ASSERT_TRUE(q.next()) << log();
        EXPECT_EQ(q.value(0).toString() + u'|' + q.value(1).toString(),
                  QStringLiteral("svuotata|dal web"))
            << log();
        EXPECT_EQ(webNote(u'\'' + edited + u'\''), QStringLiteral("S|svuotata")) << log();
    }
}

// Numbers a PostgreSQL source draws from a sequence (an identity column BY DEFAULT, a serial
// column, a default that calls nextval() on a sequence made by hand and owned by no column)
// that the web's new rows give themselves are past the sequence afterwards: the source
// application's own next row draws a number of its own, at either priority.
TEST_P(RoundTrip, TheSourcesOwnNextRowDrawsANumberPastTheWebsRows) {
    if (kind() != RoundTripSource::Postgres) {
        GTEST_SKIP() << "only PostgreSQL leaves its sequences where they were";
    }
    makeSource({QStringLiteral(", Numero integer GENERATED BY DEFAULT AS IDENTITY UNIQUE, "
                               "Ordine serial UNIQUE"),
                {QStringLiteral("CREATE SEQUENCE \"Righe fatte\""),
                 QStringLiteral("ALTER TABLE Articoli ADD COLUMN Riga integer NOT NULL DEFAULT "
                                "nextval('\"Righe fatte\"') UNIQUE")}});
    ASSERT_TRUE(run()) << log();
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        // The numbers the source would draw next.
        const int next = kRoundTripRows + 1 + 3 * priority;
        for (int row = 0; row < 2; ++row) {
            web(QStringLiteral("INSERT INTO Articoli (Codice, Note, Numero, Ordine, Riga, "
                               "SyncStatus) VALUES ('W%1%2', 'dal web', %3, %3, %3, 'B')")
                    .arg(priority)
                    .arg(row)
                    .arg(next + row));
        }
        ASSERT_TRUE(run(priority)) << log();
        ASSERT_EQ(
            sourceRows().value(QStringLiteral("W%1").arg(priority) + u'1').section(u'|', 0, 0),
            QStringLiteral("dal web"))
            << log();
        sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Note) VALUES ('S%1', 'fonte')")
                       .arg(priority));
        QSqlQuery q(source_->Database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Numero, Ordine, Riga FROM Articoli WHERE "
                                          "Codice = 'S%1'")
                               .arg(priority)));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), next + 2) << log();
        EXPECT_EQ(q.value(1).toInt(), next + 2) << log();
        EXPECT_EQ(q.value(2).toInt(), next + 2) << log();
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << log();
        EXPECT_FALSE(logSays(QStringLiteral("Errore"))) << log();
        EXPECT_FALSE(logSays(QStringLiteral("MoveSourceNumbering"))) << log();
    }
}

// An amount of money the web changes or adds reaches the source as that amount, and the
// source's amounts reach the web as they are, whatever the server's locale writes money as
// (an Italian server's "€ 1.234,50"); the run after has nothing to send or write.
TEST_P(RoundTrip, AnAmountOfMoneyCrossesExactWhateverTheServersLocale) {
    if (kind() != RoundTripSource::Postgres) {
        GTEST_SKIP() << "only PostgreSQL has a money type";
    }
    makeSource();
    ASSERT_TRUE(run()) << log();
    const QList<std::pair<QString, QString>> amounts = {{key(1), QStringLiteral("1234.5")},
                                                        {key(2), QStringLiteral("0.01")}};
    for (const int priority : {0, 1}) {
        ASSERT_NO_FATAL_FAILURE(setPriority(priority));
        const QString added = QStringLiteral("W000%1").arg(priority);
        for (const auto& [code, amount] : amounts) {
            web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Soldi = %1 + %2 WHERE "
                               "Codice = '%3'")
                    .arg(amount)
                    .arg(priority)
                    .arg(code));
        }
        web(QStringLiteral("INSERT INTO Articoli (Codice, Note, Soldi, SyncStatus) VALUES ('%1', "
                           "'nuova', 99999.99, 'B')")
                .arg(added));
        ASSERT_TRUE(run(priority)) << log();
        for (int again = 0; again < 2; ++again) {
            const std::string at = "priority " + std::to_string(priority) + ", run " +
                                   std::to_string(again + 1) + "\n" + log();
            QSqlQuery q(source_->Database());
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT Codice, CAST(CAST(Soldi AS NUMERIC) AS "
                                              "TEXT) FROM Articoli WHERE Codice IN ('%1', '%2', "
                                              "'%3') ORDER BY Codice")
                                   .arg(key(1), key(2), added)));
            QStringList rows;
            while (q.next()) {
                rows.append(q.value(0).toString() + u'|' + q.value(1).toString());
            }
            EXPECT_EQ(
                rows,
                (QStringList{QStringLiteral("%1|%2").arg(key(1)).arg(1234.5 + priority, 0, 'f', 2),
                             QStringLiteral("%1|%2").arg(key(2)).arg(0.01 + priority, 0, 'f', 2),
                             added + QStringLiteral("|99999.99")}))
                << at;
            QSqlQuery w(QSqlDatabase::database(webConnection_));
            ASSERT_TRUE(w.exec(QStringLiteral("SELECT Codice, SyncStatus, CAST(Soldi AS CHAR) "
                                              "FROM Articoli WHERE Codice IN ('%1', '%2', '%3') "
                                              "ORDER BY Codice")
                                   .arg(key(1), key(2), added)));
            QStringList webRows;
            while (w.next()) {
                webRows.append(w.value(0).toString() + u'|' + w.value(1).toString() + u'|' +
                               w.value(2).toString());
            }
            EXPECT_EQ(
                webRows,
                (QStringList{key(1) + QStringLiteral("|S|") + QString::number(1234.5 + priority),
                             key(2) + QStringLiteral("|S|") + QString::number(0.01 + priority),
                             added + QStringLiteral("|S|99999.99")}))
                << at;
            ui_.log.clear();
            ASSERT_TRUE(run(priority)) << log();
            EXPECT_TRUE(logSays(QStringLiteral("Record inviati al WEB: 0;"))) << at << log();
        }
    }
}

const RoundTripCase kRoundTripCases[] = {
    {"SqliteFile", RoundTripSource::SqliteFile, nullptr},
    {"SqliteOdbc", RoundTripSource::SqliteOdbc, nullptr},
    {"MariaDb", RoundTripSource::MariaDb, nullptr},
    {"MariaDbBinaryKey", RoundTripSource::MariaDb, nullptr, SourceKey::Binary},
    {"Postgres", RoundTripSource::Postgres, nullptr},
    {"SqliteFileRome", RoundTripSource::SqliteFile, "Europe/Rome"},
    {"SqliteOdbcRome", RoundTripSource::SqliteOdbc, "Europe/Rome"},
    {"MariaDbRome", RoundTripSource::MariaDb, "Europe/Rome"},
    {"PostgresRome", RoundTripSource::Postgres, "Europe/Rome"},
};

INSTANTIATE_TEST_SUITE_P(Sources, RoundTrip, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

const RoundTripCase kKeyIgnoringCaseCases[] = {
    {"SqliteFileNoCase", RoundTripSource::SqliteFile, nullptr, SourceKey::IgnoringCase},
    {"SqliteOdbcNoCase", RoundTripSource::SqliteOdbc, nullptr, SourceKey::IgnoringCase},
    {"PostgresIgnoringCase", RoundTripSource::Postgres, nullptr, SourceKey::IgnoringCase},
    {"PostgresCitext", RoundTripSource::Postgres, nullptr, SourceKey::CaseFoldingType},
    {"PostgresCitextDomain", RoundTripSource::Postgres, nullptr, SourceKey::CaseFoldingDomain},
};

INSTANTIATE_TEST_SUITE_P(Sources, RoundTripKeyIgnoringCase,
                         ::testing::ValuesIn(kKeyIgnoringCaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

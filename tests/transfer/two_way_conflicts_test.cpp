#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <tuple>

#include "corvane/transfer/installation_id.h"
#include "corvane/transfer_ui/profile_store.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/support/recording_ui.h"
#include "tests/support/refused_port.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// A row changed or deleted on both sides of a two-way profile between runs, in every way
// the two can meet, for either priority and for three pairs of databases: two SQLite files
// (sent set-based both ways), a MariaDB source through ODBC with a SQLite destination (sent
// row by row to the source) and the same source with a PostgreSQL destination (row by row
// both ways). After the run both sides hold the same rows, column by
// column; whatever the conflict rule discarded is named in the log and counted on standard
// error; a further run with nothing changed leaves both as they are and says nothing.

// The last, a SQLite source with a MariaDB destination, only for the delivered values' forms.
// MariaDbPostgresRows is MariaDbPostgres with both sides reached by an account that may only
// read and write the rows of the profile's table (no right to make a table).
enum class Pair {
    SqliteSqlite,
    MariaDbSqlite,
    MariaDbPostgres,
    SqliteMariaDb,
    MariaDbPostgresRows
};

bool RowRightsOnly(Pair pair) {
    return pair == Pair::MariaDbPostgresRows;
}

// The account of the row-rights pair, on both servers; its password on MariaDB.
constexpr char kRowsAccount[] = "corvane_rows_only";
constexpr char kRowsPassword[] = "rows-only-9";

// Gives the row-rights account SELECT, INSERT, UPDATE and DELETE on `table` of the database
// `connect` reaches (as its owner), and nothing else; the connection string that reaches it
// as that account.
QString RowRightsConnection(const QString& connect, const QString& table, bool postgres) {
    platform::ado::Connection owner;
    EXPECT_TRUE(owner.Open(connect)) << owner.LastError().toStdString();
    const QString account = QLatin1String(kRowsAccount);
    const QString database = connect.section(QStringLiteral("Database="), 1).section(u';', 0, 0);
    QString restricted = connect;
    if (postgres) {
        // Made once for the cluster; a second test's CREATE finds it there.
        owner.Execute(QStringLiteral("CREATE ROLE ") + account + QStringLiteral(" LOGIN"));
        // PostgreSQL before 15 lets every account make tables in public.
        ExecOn(owner, QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
        ExecOn(
            owner,
            QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(table, account));
        const QString user = connect.section(QStringLiteral("Uid="), 1).section(u';', 0, 0);
        restricted.replace(QStringLiteral("Uid=") + user, QStringLiteral("Uid=") + account);
    } else {
        ExecOn(owner, QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'localhost' IDENTIFIED BY "
                                     "'%2'")
                          .arg(account, QLatin1String(kRowsPassword)));
        ExecOn(owner, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1.%2 TO "
                                     "'%3'@'localhost'")
                          .arg(database, table, account));
        const QString user = connect.section(QStringLiteral("User="), 1).section(u';', 0, 0);
        restricted.replace(QStringLiteral("User=") + user + u';',
                           QStringLiteral("User=") + account + QStringLiteral(";Password=") +
                               QLatin1String(kRowsPassword) + u';');
    }
    return restricted;
}
enum class Meeting { DifferentColumns, SameColumn, DeleteEdit, EditDelete };

struct ConflictCase {
    Meeting meeting;
    const char* name;
    const char* sourceEdit;       // on the source's row r02 ('due', 2)
    const char* destinationEdit;  // on the destination's
    // Row r02 on both sides after the run ("" = gone), then the discarded value or row the
    // log names ("" = nothing discarded), each for priority source and for destination.
    const char* row[2];
    const char* discarded[2];
};

const ConflictCase kMeetings[] = {
    {Meeting::DifferentColumns,
     "DifferentColumns",
     "UPDATE misure SET a = 'src' WHERE k = 'r02'",
     "UPDATE misure SET b = 20 WHERE k = 'r02'",
     {"r02|src|20", "r02|src|20"},
     {"", ""}},
    {Meeting::SameColumn,
     "SameColumn",
     "UPDATE misure SET a = 'src', b = 7 WHERE k = 'r02'",
     "UPDATE misure SET a = 'dst' WHERE k = 'r02'",
     {"r02|src|7", "r02|dst|7"},
     {"a = dst", "a = src"}},
    {Meeting::DeleteEdit,
     "DeleteEdit",
     "DELETE FROM misure WHERE k = 'r02'",
     "UPDATE misure SET a = 'dst' WHERE k = 'r02'",
     {"", "r02|dst|2"},
     {"k = r02", "k = r02"}},
    {Meeting::EditDelete,
     "EditDelete",
     "UPDATE misure SET a = 'src' WHERE k = 'r02'",
     "DELETE FROM misure WHERE k = 'r02'",
     {"r02|src|2", ""},
     {"k = r02", "k = r02"}},
};

// Failure messages name the case.
void PrintTo(const ConflictCase& c, std::ostream* os) {
    *os << c.name;
}

using Params = std::tuple<Pair, int, ConflictCase>;

class TwoWayConflicts : public testing::TestWithParam<Params> {
  protected:
    void SetUp() override {
        const auto& [pair, priority, c] = GetParam();
        static const char* const kPairNames[] = {"ss", "ms", "mp", "sm", "mr"};
        const QString name = QStringLiteral("conflict_%1_%2_%3")
                                 .arg(QLatin1String(kPairNames[static_cast<int>(pair)]))
                                 .arg(priority)
                                 .arg(QString::fromLatin1(c.name).toLower());
        home_ = std::make_unique<ProfileHome>(name);
        const auto server = [&](const OdbcSource& odbc, const QString& side) {
            QString error;
            const QString connect = createSourceDatabase(odbc, name + side, &error);
            EXPECT_FALSE(connect.isEmpty()) << error.toStdString();
            return QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + connect +
                   QLatin1Char('"');
        };
        const bool rowsOnly = RowRightsOnly(pair);
        const Pair sides = rowsOnly ? Pair::MariaDbPostgres : pair;
        QString sourceConnect;
        QString sourceQuote = QStringLiteral("[");
        QString destinationConnect;
        QString destinationQuote = QStringLiteral("[");
        if (sides == Pair::SqliteSqlite || sides == Pair::SqliteMariaDb) {
            sourceConnect = NewJetFile(name + QStringLiteral("_s.db"));
            files_ << sourceConnect;
        } else {
            sourceConnect = server(kSources[0], QStringLiteral("_s"));
            sourceQuote = QStringLiteral("`");
        }
        if (sides == Pair::MariaDbPostgres) {
            destinationConnect = server(kSources[1], QStringLiteral("_d"));
            destinationQuote = QStringLiteral("\"");
        } else if (sides == Pair::SqliteMariaDb) {
            destinationConnect = server(kSources[0], QStringLiteral("_d"));
            destinationQuote = QStringLiteral("`");
        } else {
            destinationConnect = NewJetFile(name + QStringLiteral("_d.db"));
            files_ << destinationConnect;
        }
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(source_.Open(sourceConnect)) << source_.LastError().toStdString();
        ASSERT_TRUE(destination_.Open(destinationConnect));
        for (platform::ado::Connection* side : {&source_, &destination_}) {
            ExecOn(*side, QStringLiteral("CREATE TABLE misure (k varchar(10) NOT NULL PRIMARY "
                                         "KEY, a varchar(30), b int)"));
        }
        if (rowsOnly) {
            const auto reached = [](const QString& connect, bool postgres) {
                return QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
                       RowRightsConnection(connect.section(u'"', 1, 1), QStringLiteral("misure"),
                                           postgres) +
                       QLatin1Char('"');
            };
            sourceConnect = reached(sourceConnect, false);
            destinationConnect = reached(destinationConnect, true);
            ASSERT_FALSE(HasFailure());
        }
        const auto closing = [](const QString& quote) {
            return quote == QLatin1String("[") ? QStringLiteral("]") : quote;
        };
        home_->addConnection(1, sourceConnect, sourceQuote, closing(sourceQuote));
        home_->addConnection(2, destinationConnect, destinationQuote, closing(destinationQuote));
        for (const char* column : {"k", "a", "b"}) {
            home_->addField(1, QStringLiteral("misure"), QLatin1String(column),
                            QStringLiteral("misure"), QLatin1String(column), *column == 'k');
        }
        home_->addProfile(1, QStringLiteral("Misure"), 1, priority);
        CloseLocalConnections();
    }
    void TearDown() override {
        source_.Close();
        destination_.Close();
        home_.reset();
    }

    int run(QString* errors) { return home_->runUnattended(QStringLiteral("Misure"), {}, errors); }
    static QStringList rows(platform::ado::Connection& side) {
        return Lines(side, QStringLiteral("SELECT k, a, b FROM misure ORDER BY k"));
    }

    // The paths of the sides that are database files.
    QStringList sideFiles() const {
        QStringList paths;
        for (const QString& connect : files_) {
            paths << connect.section(QStringLiteral("Data Source="), 1);
        }
        return paths;
    }

    std::unique_ptr<ProfileHome> home_;
    QStringList files_;  // the connection strings of the file sides
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
};

TEST_P(TwoWayConflicts, BothSidesEndEqualAndWhatTheRuleDiscardsIsNamed) {
    const auto& [pair, priority, c] = GetParam();
    ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('r01', 'uno', 1), ('r02', 'due', "
                                   "2), ('r03', 'tre', 3)"));
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    ASSERT_EQ(rows(destination_), rows(source_));
    ASSERT_EQ(rows(source_).size(), 3);

    ExecOn(source_, QLatin1String(c.sourceEdit));
    ExecOn(destination_, QLatin1String(c.destinationEdit));
    const QLatin1String discarded(c.discarded[priority]);
    const qsizetype namedBefore = home_->logs().count(discarded);
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    const QString log = home_->logs();
    QStringList expected{QStringLiteral("r01|uno|1"), QStringLiteral("r03|tre|3")};
    if (*c.row[priority] != '\0') {
        expected.insert(1, QLatin1String(c.row[priority]));
    }
    EXPECT_EQ(rows(source_), expected) << log.toStdString();
    EXPECT_EQ(rows(destination_), expected) << log.toStdString();
    if (discarded.isEmpty()) {
        EXPECT_EQ(errors, QString()) << log.toStdString();
    } else {
        EXPECT_GT(log.count(discarded), namedBefore) << log.toStdString();
        EXPECT_TRUE(
            errors.contains(QStringLiteral("modifiche scartate dalla regola dei "
                                           "conflitti: 1")))
            << errors.toStdString();
    }

    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        EXPECT_EQ(errors, QString()) << "a run with nothing changed";
        EXPECT_EQ(rows(source_), expected) << "a run with nothing changed";
        EXPECT_EQ(rows(destination_), expected) << "a run with nothing changed";
    }
}

// The same profiles, killed at each moment of either send after the conflict check and run again:
// the rerun ends as the unkilled run would. Row e<i> is changed on both sides in different columns
// (and keeps the destination's own value of a column that a script fills from the source); n<i>,
// m<i>, s<i>, t<i>, y<i> and z<i> are new on the source, q<i> and p<i> new on the destination;
// u<i> and v<i> are edited on the source, w<i> and x<i> on the destination. Between the kill and
// the rerun each side's user acts on what the killed run delivered to it: the destination deletes
// n<i>, edits m<i>, and barely edits t<i> (a blank, a unit); the source edits q<i> and barely edits
// p<i>. The side that sent an edit edits again u<i> and w<i>, and deletes v<i> and x<i>. Where the
// killed run did not deliver y<i>, the destination's user adds a row of its own under that key.
// Each change reaches the other side, a delivered row deleted since is sent again and named, and
// no value is named as discarded, for nobody changed a value the other side changed too, but for
// the two rows new under one key, which the conflict rule settles.
class KilledTwoWayRuns : public TwoWayConflicts {};

const ConflictCase kKilled{Meeting::DifferentColumns, "Killed", nullptr, nullptr, {}, {}};

const char* const kSendMoments[] = {"send-destination-staged",    "send-destination-applied",
                                    "send-destination-committed", "send-source-staged",
                                    "send-source-applied",        "send-source-committed"};

TEST_P(KilledTwoWayRuns, ARunKilledMidSendEndsAsTheUnkilledRun) {
    QString error;
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    ExecOn(destination_, QStringLiteral("ALTER TABLE misure ADD COLUMN etichetta varchar(30)"));
    home_->addScriptedField(1, 9, QStringLiteral("misure"), QStringLiteral("misure"),
                            QStringLiteral("etichetta"),
                            QStringLiteral("Function etichetta()\r\n"
                                           "    DTSDestination(\"etichetta\") = \"s-\" & "
                                           "DTSSource(\"k\")\r\n"
                                           "End Function"));
    CloseLocalConnections();
    QMap<QString, QString> expected;  // k -> "a|b" on both sides
    for (int i = 1; i <= 6; ++i) {
        for (const char* key : {"e", "u", "v", "w", "x"}) {
            ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('%1%2', 'uno', 1)")
                                .arg(QLatin1String(key))
                                .arg(i));
            expected.insert(QLatin1String(key) + QString::number(i), QStringLiteral("uno|1"));
        }
    }
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    ExecOn(destination_, QStringLiteral("UPDATE misure SET etichetta = 'z'"));
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    const auto rowsOf = [](platform::ado::Connection& side) {
        QStringList rows = Lines(side, QStringLiteral("SELECT k, a, b FROM misure"));
        rows.sort();
        return rows;
    };
    const auto expectedRows = [&expected] {
        QStringList rows;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            rows << it.key() + QLatin1Char('|') + it.value();
        }
        rows.sort();
        return rows;
    };
    const auto has = [](platform::ado::Connection& side, const QString& key) {
        return !Lines(side, QStringLiteral("SELECT k FROM misure WHERE k = '%1'").arg(key))
                    .isEmpty();
    };
    const auto& [pair, priority, killedCase] = GetParam();
    int i = 0;
    for (const char* moment : kSendMoments) {
        SCOPED_TRACE(moment);
        const QString r = QString::number(++i);
        // Rows sent one by one are not staged anywhere on their way to the destination.
        if ((pair == Pair::MariaDbPostgres || pair == Pair::MariaDbPostgresRows) &&
            QLatin1String(moment) == "send-destination-staged") {
            continue;
        }
        ExecOn(source_, QStringLiteral("UPDATE misure SET a = 'src %1' WHERE k = 'e%1'").arg(r));
        ExecOn(destination_, QStringLiteral("UPDATE misure SET b = 10%1 WHERE k = 'e%1'").arg(r));
        expected[QStringLiteral("e") + r] = QStringLiteral("src %1|10%1").arg(r);
        for (const char* key : {"n", "m", "s"}) {
            ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('%1%2', '%1', %2)")
                                .arg(QLatin1String(key), r));
            expected.insert(QLatin1String(key) + r,
                            QStringLiteral("%1|%2").arg(QLatin1String(key), r));
        }
        ExecOn(destination_,
               QStringLiteral("INSERT INTO misure VALUES ('q%1', 'q', %1, 'propria')").arg(r));
        expected.insert(QStringLiteral("q") + r, QStringLiteral("q|") + r);
        ExecOn(source_, QStringLiteral("UPDATE misure SET a = 'src edit' WHERE k IN ('u%1', "
                                       "'v%1')")
                            .arg(r));
        ExecOn(destination_,
               QStringLiteral("UPDATE misure SET b = 20 WHERE k IN ('w%1', 'x%1')").arg(r));
        ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('t%1', 'src t', 5000000), "
                                       "('y%1', 'src y', 1), ('z%1', 'src z', 1)")
                            .arg(r));
        ExecOn(destination_,
               QStringLiteral("INSERT INTO misure VALUES ('p%1', 'dst p', 5000000, 'propria')")
                   .arg(r));

        const int killed = home_->runUnattended(
            QStringLiteral("Misure"),
            {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"), QString::fromLatin1(moment)}});
        ASSERT_EQ(killed, -1) << "the run never reached the moment";
        const bool deliveredToDestination = has(destination_, QStringLiteral("n") + r);
        const bool deliveredToSource = has(source_, QStringLiteral("q") + r);
        // Without a note on the side, a committed send the run did not see end is judged row by
        // row: a delivered new row the side's user changed since is that side's own row under
        // the key, which meets the sender's by the priority, named.
        const bool rowsOnly = RowRightsOnly(pair);
        const bool destinationInDoubt =
            rowsOnly && QLatin1String(moment) == "send-destination-committed";
        const bool sourceInDoubt = rowsOnly && QLatin1String(moment) == "send-source-committed";
        ExecOn(destination_, QStringLiteral("DELETE FROM misure WHERE k = 'n%1'").arg(r));
        ExecOn(destination_, QStringLiteral("UPDATE misure SET a = 'dst' WHERE k = 'm%1'").arg(r));
        if (deliveredToDestination && (!destinationInDoubt || priority == 1)) {
            expected[QStringLiteral("m") + r] = QStringLiteral("dst|") + r;
        }
        ExecOn(source_, QStringLiteral("UPDATE misure SET b = 50%1 WHERE k = 'q%1'").arg(r));
        if (deliveredToSource && (!sourceInDoubt || priority == 0)) {
            expected[QStringLiteral("q") + r] = QStringLiteral("q|50") + r;
        }
        // The sending side's later edit and deletion of what it sent.
        ExecOn(source_, QStringLiteral("UPDATE misure SET a = 'src again' WHERE k = 'u%1'").arg(r));
        ExecOn(source_, QStringLiteral("DELETE FROM misure WHERE k = 'v%1'").arg(r));
        ExecOn(destination_, QStringLiteral("UPDATE misure SET b = 30 WHERE k = 'w%1'").arg(r));
        ExecOn(destination_, QStringLiteral("DELETE FROM misure WHERE k = 'x%1'").arg(r));
        expected[QStringLiteral("u") + r] = QStringLiteral("src again|1");
        expected[QStringLiteral("w") + r] = QStringLiteral("uno|30");
        expected.remove(QStringLiteral("v") + r);
        expected.remove(QStringLiteral("x") + r);
        // A change of a delivered row as small as a blank or a unit is a change.
        expected[QStringLiteral("t") + r] = QStringLiteral("src t|5000000");
        if (deliveredToDestination) {
            ExecOn(destination_,
                   QStringLiteral("UPDATE misure SET a = 'src t ', b = 5000001 WHERE k = 't%1'")
                       .arg(r));
            if (!destinationInDoubt || priority == 1) {
                expected[QStringLiteral("t") + r] = QStringLiteral("src t |5000001");
            }
        }
        expected[QStringLiteral("p") + r] = QStringLiteral("dst p|5000000");
        if (deliveredToSource) {
            ExecOn(source_, QStringLiteral("UPDATE misure SET b = 5000001 WHERE k = 'p%1'").arg(r));
            if (!sourceInDoubt || priority == 0) {
                expected[QStringLiteral("p") + r] = QStringLiteral("dst p|5000001");
            }
        }
        // The destination's own row under the key of a row it never got: new on both sides.
        expected[QStringLiteral("y") + r] = QStringLiteral("src y|1");
        expected[QStringLiteral("z") + r] = QStringLiteral("src z|1");
        if (!deliveredToDestination) {
            ExecOn(
                destination_,
                QStringLiteral("INSERT INTO misure VALUES ('y%1', 'user y', 99, 'utente')").arg(r));
            if (priority == 1) {
                expected[QStringLiteral("y") + r] = QStringLiteral("user y|99");
            }
        }
        const qsizetype named = home_->logs().count(QStringLiteral("k = n") + r);
        const qsizetype namedZ = home_->logs().count(QStringLiteral("k = z") + r);

        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        const QString log = home_->logs();
        if (destinationInDoubt || sourceInDoubt) {
            EXPECT_TRUE(errors.contains(QStringLiteral("dalla regola dei conflitti")))
                << errors.toStdString() << "\n"
                << log.toStdString();
        } else if (deliveredToDestination) {
            EXPECT_EQ(errors, QString()) << "nothing is discarded\n" << log.toStdString();
        } else {
            // The three values of the losing row under y<i> (a, b and the scripted label).
            EXPECT_TRUE(errors.contains(QStringLiteral("dalla regola dei conflitti: 3 ")))
                << "only the row new on both sides: " << errors.toStdString() << "\n"
                << log.toStdString();
        }
        // Without a note on the side, a new row it does not hold may have reached it and been
        // deleted there: sent again, it is named.
        const bool told = deliveredToDestination || !rowsOnly;
        EXPECT_EQ(log.count(QStringLiteral("k = z") + r), namedZ + (told ? 0 : 1))
            << "a row that stayed where it was sent is not named\n"
            << log.toStdString();
        const QStringList rows = expectedRows();
        EXPECT_EQ(rowsOf(source_), rows) << log.toStdString();
        EXPECT_EQ(rowsOf(destination_), rows) << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("k = n") + r),
                  named + (deliveredToDestination || !told ? 1 : 0))
            << log.toStdString();
        // The destination's own values of the scripted column stay; the rows it got from the
        // source have the script's (so has q<i> where the source's row under its key won).
        EXPECT_EQ(Lines(destination_,
                        QStringLiteral("SELECT etichetta FROM misure WHERE k IN ('e%1', 'q%1', "
                                       "'s%1') ORDER BY k")
                            .arg(r)),
                  (QStringList{QStringLiteral("z"),
                               sourceInDoubt && priority == 0 ? QStringLiteral("s-q") + r
                                                              : QStringLiteral("propria"),
                               QStringLiteral("s-s") + r}));
    }
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    EXPECT_EQ(errors, QString()) << "a run with nothing changed";
    EXPECT_EQ(rowsOf(source_), expectedRows()) << "a run with nothing changed";
    EXPECT_EQ(rowsOf(destination_), expectedRows()) << "a run with nothing changed";
}

// Killed once its send to the destination committed, with every row that send inserted
// deleted there since (and the same of the source's send): whether the send committed, the
// rerun cannot tell from what the destination holds. What it sends again is named.
TEST_P(KilledTwoWayRuns, RowsSentAgainAfterAStoppedRunAreNamed) {
    ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('e1', 'uno', 1)"));
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    int i = 0;
    for (const char* moment : {"send-destination-committed", "send-source-committed"}) {
        SCOPED_TRACE(moment);
        const QString r = QString::number(++i);
        ExecOn(
            source_,
            QStringLiteral("INSERT INTO misure VALUES ('g%1a', 'g', 1), ('g%1b', 'g', 2)").arg(r));
        ExecOn(
            destination_,
            QStringLiteral("INSERT INTO misure VALUES ('h%1a', 'h', 1), ('h%1b', 'h', 2)").arg(r));
        ASSERT_EQ(home_->runUnattended(QStringLiteral("Misure"),
                                       {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                         QString::fromLatin1(moment)}}),
                  -1)
            << "the run never reached the moment";
        // The side the killed send wrote deletes every row it got.
        const bool toSource = i == 2;
        platform::ado::Connection& got = toSource ? source_ : destination_;
        const QString key = (toSource ? QStringLiteral("h") : QStringLiteral("g")) + r;
        ASSERT_EQ(
            Lines(got, QStringLiteral("SELECT k FROM misure WHERE k LIKE '%1_'").arg(key)).size(),
            2);
        ExecOn(got, QStringLiteral("DELETE FROM misure WHERE k LIKE '%1_'").arg(key));
        const QString before = home_->logs();

        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        const QString log = home_->logs();
        EXPECT_EQ(errors, QString()) << log.toStdString();
        EXPECT_EQ(rows(source_), rows(destination_)) << log.toStdString();
        EXPECT_EQ(
            Lines(got, QStringLiteral("SELECT k FROM misure WHERE k LIKE '%1_'").arg(key)).size(),
            2)
            << log.toStdString();
        for (const char* end : {"a", "b"}) {
            const QString named = QStringLiteral("k = ") + key + QLatin1String(end);
            EXPECT_GT(log.count(named), before.count(named)) << log.toStdString();
        }
    }
}

// The forms a side gives the values it is sent: a destination's decimal(10,3), date and
// char(10) against a source's double, date-time and varchar (a double finer than the
// decimal's scale is refused by name: DecimalScales). A run killed once a send
// committed leaves each side holding its own forms, as the unkilled run does, and so does a run
// in which both sides changed a column to the same value; the run after either, with nothing
// changed, writes nothing.
class DeliveredForms : public TwoWayConflicts {};

TEST_P(DeliveredForms, EachSideKeepsItsOwnFormsOfTheValuesItSent) {
    QString error;
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    for (const char* column : {"p double", "d datetime", "t varchar(10)"}) {
        ExecOn(source_, QStringLiteral("ALTER TABLE misure ADD COLUMN ") + QLatin1String(column));
    }
    for (const char* column : {"p decimal(10,3)", "d date", "t char(10)"}) {
        ExecOn(destination_,
               QStringLiteral("ALTER TABLE misure ADD COLUMN ") + QLatin1String(column));
    }
    for (const char* column : {"p", "d", "t"}) {
        home_->addField(1, QStringLiteral("misure"), QLatin1String(column),
                        QStringLiteral("misure"), QLatin1String(column), false);
    }
    CloseLocalConnections();
    ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('b1', 'uno', 1, 1.5, '2024-01-01 "
                                   "00:00:00', 'seed'), ('b2', 'due', 2, 1.5, '2024-01-01 "
                                   "00:00:00', 'seed'), ('b3', 'tre', 3, 1.5, '2024-01-01 "
                                   "00:00:00', 'seed')"));
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    const auto all = [](platform::ado::Connection& side) {
        return Lines(side, QStringLiteral("SELECT k, a, b, p, d, t FROM misure ORDER BY k"));
    };
    const auto idleRunWritesNothing = [&](const char* after) {
        SCOPED_TRACE(after);
        const QStringList source = all(source_);
        const QStringList destination = all(destination_);
        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        EXPECT_EQ(errors, QString());
        EXPECT_EQ(all(source_), source) << home_->logs().toStdString();
        EXPECT_EQ(all(destination_), destination) << home_->logs().toStdString();
    };
    int i = 0;
    for (const char* moment : {"send-destination-committed", "send-source-committed"}) {
        SCOPED_TRACE(moment);
        const QString r = QString::number(++i);
        ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('f%1', 'f', 1, 1.234, "
                                       "'2024-01-02 10:00:00', 'ab')")
                            .arg(r));
        ExecOn(destination_, QStringLiteral("INSERT INTO misure VALUES ('h%1', 'h', 1, 2.5, "
                                            "'2024-01-03', 'cd')")
                                 .arg(r));
        const QStringList source = all(source_);
        const QStringList destination = all(destination_);
        ASSERT_EQ(home_->runUnattended(QStringLiteral("Misure"),
                                       {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                         QString::fromLatin1(moment)}}),
                  -1)
            << "the run never reached the moment";
        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        EXPECT_EQ(errors, QString()) << home_->logs().toStdString();
        // Each side's own rows as it holds them; each has the other's new row besides.
        QStringList sourceNow = all(source_);
        QStringList destinationNow = all(destination_);
        sourceNow.removeIf([&](const QString& row) { return row.startsWith(u'h' + r); });
        destinationNow.removeIf([&](const QString& row) { return row.startsWith(u'f' + r); });
        EXPECT_EQ(sourceNow, source) << home_->logs().toStdString();
        EXPECT_EQ(destinationNow, destination) << home_->logs().toStdString();
        EXPECT_EQ(all(source_).size(), all(destination_).size());
        idleRunWritesNothing("a run killed");
    }
    // Both sides set the same value in one column of a row each.
    for (platform::ado::Connection* side : {&source_, &destination_}) {
        ExecOn(*side, QStringLiteral("UPDATE misure SET p = 2.5 WHERE k = 'b1'"));
        ExecOn(*side, QStringLiteral("UPDATE misure SET a = 'xy' WHERE k = 'b3'"));
    }
    const QStringList source = all(source_);
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    EXPECT_EQ(all(source_), source) << home_->logs().toStdString();
    idleRunWritesNothing("a column both sides changed alike");
}

// Both sides set a row to the same values, which each reads back in its own form: a date
// against a date-time's midnight, a text against a fixed-width column's padded one, a
// fraction of a second with and without trailing zeros. Alike is no conflict: nothing is
// named as discarded and neither side is written.
TEST_P(DeliveredForms, ValuesSetAlikeInOtherFormsAreNoConflict) {
    const auto& [pair, priority, c] = GetParam();
    QString error;
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    for (const char* column : {"d datetime", "t varchar(10)", "m datetime(3)"}) {
        ExecOn(source_, QStringLiteral("ALTER TABLE misure ADD COLUMN ") + QLatin1String(column));
    }
    for (const char* column :
         {"d date", "t char(10)",
          pair == Pair::MariaDbPostgres ? "m timestamp(3)" : "m datetime(3)"}) {
        ExecOn(destination_,
               QStringLiteral("ALTER TABLE misure ADD COLUMN ") + QLatin1String(column));
    }
    for (const char* column : {"d", "t", "m"}) {
        home_->addField(1, QStringLiteral("misure"), QLatin1String(column),
                        QStringLiteral("misure"), QLatin1String(column), false);
    }
    CloseLocalConnections();
    ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('b1', 'uno', 1, '2024-01-01 "
                                   "00:00:00', 'seed', '2024-01-01 00:00:00')"));
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    const auto all = [](platform::ado::Connection& side) {
        return Lines(side, QStringLiteral("SELECT k, a, b, d, t, m FROM misure ORDER BY k"));
    };
    for (platform::ado::Connection* side : {&source_, &destination_}) {
        ExecOn(*side, QStringLiteral("UPDATE misure SET d = '2024-05-05', t = 'xy', m = "
                                     "'2024-01-02 10:00:05.5' WHERE k = 'b1'"));
    }
    const QStringList source = all(source_);
    const QStringList destination = all(destination_);
    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        EXPECT_EQ(errors, QString()) << home_->logs().toStdString();
        EXPECT_EQ(all(source_), source) << home_->logs().toStdString();
        EXPECT_EQ(all(destination_), destination) << home_->logs().toStdString();
    }
}

// A run killed in a send, with the receiving side's user changing the rows of that send
// before the rerun. Whether the send committed is the side's to tell, not its users': a row set
// to the very value being sent does not make a send that never committed delivered, and every
// row of a committed send changed since (its edit undone, its new rows edited by a blank or a
// unit) keeps the user's change, which reaches the other side. Nobody changed a value the other
// side changed too, so nothing is named as discarded; the rerun leaves nothing of the send in
// a side's file.
class StoppedSends : public TwoWayConflicts {};

struct StoppedSend {
    const char* moment;
    bool toDestination;
    bool committed;
};

const StoppedSend kStoppedSends[] = {
    {"send-destination-applied", true, false},
    {"send-destination-committed", true, true},
    {"send-source-applied", false, false},
    {"send-source-committed", false, true},
};

TEST_P(StoppedSends, TheReceivingUsersChangesDoNotTellWhetherTheSendCommitted) {
    const auto key = [](int round, const char* row) {
        return QString::number(round) + QLatin1String(row);
    };
    const qsizetype rounds = std::size(kStoppedSends);
    for (int r = 1; r <= rounds; ++r) {
        for (const char* row : {"k1", "k2", "k3", "k4", "k5"}) {
            ExecOn(source_,
                   QStringLiteral("INSERT INTO misure VALUES ('%1', 'e', 1)").arg(key(r, row)));
        }
    }
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    QMap<QString, QString> expected;  // k -> "a|b" on both sides
    for (const QString& row : rows(source_)) {
        expected.insert(row.section(u'|', 0, 0), row.section(u'|', 1));
    }
    int r = 0;
    for (const StoppedSend& s : kStoppedSends) {
        SCOPED_TRACE(s.moment);
        ++r;
        platform::ado::Connection& sender = s.toDestination ? source_ : destination_;
        platform::ado::Connection& receiver = s.toDestination ? destination_ : source_;
        for (int j = 1; j <= 5; ++j) {
            const QString k = key(r, "k") + QString::number(j);
            ExecOn(sender,
                   QStringLiteral("UPDATE misure SET a = 'sent %1' WHERE k = '%2'").arg(j).arg(k));
            expected[k] = QStringLiteral("sent %1|1").arg(j);
        }
        ExecOn(sender, QStringLiteral("INSERT INTO misure VALUES ('%1', 'n3', 5000000), ('%2', "
                                      "'src n4', 1)")
                           .arg(key(r, "n3"), key(r, "n4")));
        expected[key(r, "n3")] = QStringLiteral("n3|5000000");
        expected[key(r, "n4")] = QStringLiteral("src n4|1");
        ASSERT_EQ(home_->runUnattended(QStringLiteral("Misure"),
                                       {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                         QString::fromLatin1(s.moment)}}),
                  -1)
            << "the run never reached the moment";
        const bool rowsOnly = RowRightsOnly(std::get<0>(GetParam()));
        if (s.committed) {
            ExecOn(receiver,
                   QStringLiteral("UPDATE misure SET a = 'e' WHERE k LIKE '%1_'").arg(key(r, "k")));
            ExecOn(
                receiver,
                QStringLiteral("UPDATE misure SET b = 5000001 WHERE k = '%1'").arg(key(r, "n3")));
            ExecOn(
                receiver,
                QStringLiteral("UPDATE misure SET a = 'src n4 ' WHERE k = '%1'").arg(key(r, "n4")));
            // Without a note on the side, a row set back to what it held before the send
            // cannot be told from a row the send never reached: it is sent again, named.
            for (int j = 1; j <= 5; ++j) {
                expected[key(r, "k") + QString::number(j)] =
                    rowsOnly ? QStringLiteral("sent %1|1").arg(j) : QStringLiteral("e|1");
            }
            expected[key(r, "n3")] = QStringLiteral("n3|5000001");
            expected[key(r, "n4")] = QStringLiteral("src n4 |1");
        } else {
            ExecOn(
                receiver,
                QStringLiteral("UPDATE misure SET a = 'sent 1' WHERE k = '%1'").arg(key(r, "k1")));
        }

        const QString before = home_->logs();
        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        const QString log = home_->logs();
        // Without a note, a delivered new row the receiving user changed since is that side's
        // own row under the key, which meets the sender's by the priority, named and counted.
        const bool ruled = rowsOnly && s.committed;
        if (ruled) {
            EXPECT_TRUE(errors.isEmpty() || errors.contains(QStringLiteral("regola dei conflitti")))
                << errors.toStdString();
            for (const char* row : {"n3", "n4"}) {
                const QStringList held = Lines(
                    receiver,
                    QStringLiteral("SELECT a, b FROM misure WHERE k = '%1'").arg(key(r, row)));
                expected[key(r, row)] = held.value(0);
            }
        } else {
            EXPECT_EQ(errors, QString()) << log.toStdString();
        }
        const QString said = log.mid(before.size());
        // Once a run, the way a stop of its sends would be told.
        EXPECT_EQ(said.count(QStringLiteral("Se un invio si interrompe")), 1) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("record per record")), rowsOnly)
            << said.toStdString();
        if (rowsOnly) {
            for (int j = s.committed ? 1 : 2; j <= 5; ++j) {
                EXPECT_TRUE(
                    said.contains(QStringLiteral("k = ") + key(r, "k") + QString::number(j)))
                    << said.toStdString();
            }
        }
        QStringList all;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            all << it.key() + QLatin1Char('|') + it.value();
        }
        EXPECT_EQ(rows(source_), all) << log.toStdString();
        EXPECT_EQ(rows(destination_), all) << log.toStdString();
    }
    // Nothing of the sends stays in a side's file, and a run with nothing to send leaves the
    // files as they are, byte for byte (with no other connection open, each run's own closing
    // puts whatever it wrote into the file).
    source_.Close();
    destination_.Close();
    const QStringList files = sideFiles();
    for (const QString& file : files) {
        platform::ado::Connection side;
        ASSERT_TRUE(
            side.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file));
        // The profile's note stays, alone beside the user's table.
        const QStringList tables =
            Lines(side, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                       "name <> 'misure'"));
        EXPECT_LE(tables.size(), 1) << file.toStdString();
        for (const QString& table : tables) {
            EXPECT_TRUE(table.startsWith(QStringLiteral("corvane_sent_")) &&
                        table.endsWith(QStringLiteral("_1")))
                << table.toStdString();
        }
    }
    const auto bytes = [&files] {
        QList<QByteArray> all;
        for (const QString& file : files) {
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            all << f.readAll();
        }
        return all;
    };
    const QList<QByteArray> before = bytes();
    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        EXPECT_EQ(errors, QString());
        EXPECT_TRUE(bytes() == before) << "a run with nothing to send wrote a side's file";
    }
}

// The side file that keeps what a send delivered, found deleted, emptied, cut short or made
// read-only after a run killed once its send to the destination committed. Meanwhile the
// destination's user set a delivered value back and deleted a delivered new row. The rerun
// keeps the set-back value (it reaches the source), names the deleted row it sends again, and
// names the file; exit 0.
class DeliveryFile : public TwoWayConflicts {};

enum class FileDamage { Deleted, Emptied, Cut, ReadOnly };

// Each end of the file (the file itself, its write-ahead log) as the damage leaves it.
void Damage(const QString& path, FileDamage damage) {
    switch (damage) {
        case FileDamage::Deleted:
            ASSERT_TRUE(QFile::remove(path));
            return;
        case FileDamage::ReadOnly:
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
            return;
        case FileDamage::Emptied:
        case FileDamage::Cut:
            for (const QString& end : {QString(), QStringLiteral("-wal")}) {
                QFile file(path + end);
                if (file.exists()) {
                    ASSERT_TRUE(
                        file.resize(damage == FileDamage::Emptied ? 0 : file.size() / 2 + 7));
                }
            }
            return;
    }
}

TEST_P(DeliveryFile, ALostOrDamagedRecordCostsNoEditUnnamed) {
    const struct {
        const char* name;
        FileDamage damage;
    } kDamages[] = {{"deleted", FileDamage::Deleted},
                    {"emptied", FileDamage::Emptied},
                    {"cut", FileDamage::Cut},
                    {"read-only", FileDamage::ReadOnly}};
    for (int r = 1; r <= 4; ++r) {
        ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('%1k1', 'e', 1), ('%1k2', 'e', "
                                       "2)")
                            .arg(r));
    }
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    const QString path = home_->home + QStringLiteral("/DB1/Delivered.mdb");
    int r = 0;
    for (const auto& [name, damage] : kDamages) {
        SCOPED_TRACE(name);
        ++r;
        ExecOn(source_, QStringLiteral("UPDATE misure SET a = 'sent' WHERE k LIKE '%1k_'").arg(r));
        ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('%1n', 'new', 3)").arg(r));
        ASSERT_EQ(home_->runUnattended(QStringLiteral("Misure"),
                                       {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                         QStringLiteral("send-destination-committed")}}),
                  -1)
            << "the run never reached the moment";
        ASSERT_TRUE(QFile::exists(path));
        Damage(path, damage);
        ASSERT_FALSE(HasFailure());
        // Under the superuser a file's read-only mode stops no write: nothing to name then.
        const bool damaged = damage != FileDamage::ReadOnly || !QFileInfo(path).isWritable();
        // The destination's user sets one delivered value back and deletes the new row.
        ExecOn(destination_, QStringLiteral("UPDATE misure SET a = 'e' WHERE k = '%1k1'").arg(r));
        ExecOn(destination_, QStringLiteral("DELETE FROM misure WHERE k = '%1n'").arg(r));
        const QString before = home_->logs();

        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        const QString said = home_->logs().mid(before.size());
        const QStringList expected{QStringLiteral("%1k1|e|1").arg(r),
                                   QStringLiteral("%1k2|sent|2").arg(r),
                                   QStringLiteral("%1n|new|3").arg(r)};
        const QString mine = QStringLiteral(
                                 "SELECT k, a, b FROM misure WHERE k LIKE '%1%' ORDER "
                                 "BY k")
                                 .arg(r);
        EXPECT_EQ(Lines(source_, mine), expected) << said.toStdString();
        EXPECT_EQ(Lines(destination_, mine), expected) << said.toStdString();
        EXPECT_EQ(said.contains(path), damaged) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("k = %1n").arg(r))) << said.toStdString();
        EXPECT_TRUE(QFileInfo(path).isWritable());
    }
}

// A side file the run cannot use (cut short, or read-only) that cannot be set aside either (its
// aside name is taken by a folder) stops the run, and the log says it stays where it is, never that
// it was set aside. Once the way is free, the next run sets it aside and goes through.
TEST_P(DeliveryFile, AFileThatCannotBeSetAsideStopsTheRunAndIsNamedAsKept) {
    ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('k1', 'e', 1)"));
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    const QString path = home_->home + QStringLiteral("/DB1/Delivered.mdb");
    ASSERT_TRUE(QFile::exists(path));
    // Cut short: whoever runs it, the run cannot use it (a read-only file stops no write of
    // the superuser's).
    Damage(path, FileDamage::Cut);
    const QString aside = path + QStringLiteral(".damaged");
    ASSERT_TRUE(QDir().mkpath(aside + QStringLiteral("/taken")));
    ExecOn(source_, QStringLiteral("UPDATE misure SET a = 'sent' WHERE k = 'k1'"));
    // Each run's log alone: two runs in one second name their files in another order.
    const auto runsLog = [this] {
        QString errors;
        EXPECT_TRUE(QDir(home_->home + QStringLiteral("/CurrentLogs")).removeRecursively());
        const int status = run(&errors);
        return std::pair{status, home_->logs()};
    };
    auto [status, said] = runsLog();
    EXPECT_NE(status, 0) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("messo da parte come"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("non si è potuto mettere da parte come ") + aside))
        << said.toStdString();
    EXPECT_TRUE(QFile::exists(path));

    ASSERT_TRUE(QDir(aside).removeRecursively());
    std::tie(status, said) = runsLog();
    ASSERT_EQ(status, 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("messo da parte come ") + aside))
        << said.toStdString();
    EXPECT_EQ(rows(source_), rows(destination_));
}

// Where the account may make tables, each side gets one note table, made by the first send
// to it and named for the installation and the profile; no later run, killed or not, makes,
// changes or drops a table on either side (a PostgreSQL event trigger counts the destination's
// schema statements, the source's catalogue is compared). Deleting the profile takes the note
// tables away.
class SideSchema : public TwoWayConflicts {};

TEST_P(SideSchema, RunsAfterTheFirstChangeNoTableAndTheNotesGoWithTheProfile) {
    ExecOn(destination_, QStringLiteral("CREATE TABLE ddl_seen (tag text)"));
    ExecOn(destination_, QStringLiteral("CREATE FUNCTION corvane_ddl_seen() RETURNS "
                                        "event_trigger LANGUAGE plpgsql AS 'BEGIN INSERT INTO "
                                        "ddl_seen VALUES (tg_tag); END'"));
    ExecOn(destination_, QStringLiteral("CREATE EVENT TRIGGER corvane_ddl_seen ON "
                                        "ddl_command_start EXECUTE PROCEDURE corvane_ddl_seen()"));
    const auto schemaStatements = [&] {
        return Lines(destination_, QStringLiteral("SELECT COUNT(*) FROM ddl_seen")).value(0);
    };
    const auto sourceTables = [&] {
        return Lines(source_, QStringLiteral("SELECT TABLE_NAME, CREATE_TIME FROM "
                                             "information_schema.TABLES WHERE TABLE_SCHEMA = "
                                             "DATABASE() ORDER BY 1"));
    };
    const auto destinationTables = [&] {
        return Lines(destination_, QStringLiteral("SELECT c.relname, c.oid FROM pg_class c JOIN "
                                                  "pg_namespace n ON n.oid = c.relnamespace "
                                                  "WHERE n.nspname = 'public' AND c.relkind = "
                                                  "'r' ORDER BY 1"));
    };
    ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('r1', 'uno', 1), ('r2', 'due', 2)"));
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    ExecOn(destination_, QStringLiteral("UPDATE misure SET b = 20 WHERE k = 'r2'"));
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    const QString statements = schemaStatements();
    const QStringList sourceBefore = sourceTables();
    const QStringList destinationBefore = destinationTables();
    const auto notes = [](const QStringList& tables) {
        QStringList names;
        for (const QString& table : tables) {
            if (table.startsWith(QStringLiteral("corvane_sent_"))) {
                names << table.section(u'|', 0, 0);
            }
        }
        return names;
    };
    ASSERT_EQ(notes(sourceBefore).size(), 1) << sourceBefore.join(u'\n').toStdString();
    ASSERT_EQ(notes(destinationBefore), notes(sourceBefore));
    EXPECT_TRUE(notes(sourceBefore)[0].endsWith(QStringLiteral("_1")));
    EXPECT_LE(notes(sourceBefore)[0].size(), 63);

    const char* const kills[] = {"",
                                 "send-destination-applied",
                                 "send-destination-committed",
                                 "send-source-applied",
                                 "send-source-committed",
                                 ""};
    int i = 0;
    for (const char* kill : kills) {
        SCOPED_TRACE(kill);
        ++i;
        ExecOn(source_, QStringLiteral("UPDATE misure SET a = 's%1' WHERE k = 'r1'").arg(i));
        ExecOn(destination_, QStringLiteral("UPDATE misure SET b = %1 WHERE k = 'r2'").arg(i));
        if (*kill != '\0') {
            ASSERT_EQ(home_->runUnattended(
                          QStringLiteral("Misure"),
                          {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"), QLatin1String(kill)}}),
                      -1);
        }
        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        EXPECT_EQ(errors, QString());
        EXPECT_EQ(rows(source_), rows(destination_));
        EXPECT_EQ(rows(source_), (QStringList{QStringLiteral("r1|s%1|1").arg(i),
                                              QStringLiteral("r2|due|%1").arg(i)}));
        EXPECT_EQ(schemaStatements(), statements) << "the destination saw a schema statement";
        EXPECT_EQ(destinationTables(), destinationBefore);
        QStringList tables = sourceTables();
        EXPECT_EQ(notes(tables), notes(sourceBefore));
        EXPECT_EQ(tables, sourceBefore) << "the source's tables were made anew";
    }

    // The profile's deletion takes its notes from both sides.
    QString error;
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    ASSERT_TRUE(DeleteProfileRows(1, &error)) << error.toStdString();
    CloseLocalConnections();
    EXPECT_EQ(notes(sourceTables()), QStringList());
    EXPECT_EQ(notes(destinationTables()), QStringList());
}

// A side that refuses to drop its note table (an account left with the rights on its rows
// alone) or cannot be reached (its server is down) keeps it: the profile goes all the same,
// and each note table left is named, with its side and connection, in the message the
// operator sees and in the log.
TEST_P(SideSchema, NoteTablesTheSidesKeepAtTheProfilesDeletionAreNamed) {
    // A send each way makes the note of each side.
    ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('r1', 'uno', 1)"));
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    ExecOn(destination_, QStringLiteral("UPDATE misure SET b = 2"));
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    const QString notes = QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
                                         "TABLE_NAME LIKE 'corvane_sent_%' AND TABLE_SCHEMA = %1");
    const QStringList sourceNotes = Lines(source_, notes.arg(QStringLiteral("DATABASE()")));
    const QStringList destinationNotes =
        Lines(destination_, notes.arg(QStringLiteral("'public'")));
    ASSERT_EQ(sourceNotes.size(), 1);
    ASSERT_EQ(destinationNotes, sourceNotes);

    QString error;
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    const auto stored = [](int id) {
        return Lines(*gcnnSyncDB, QStringLiteral("SELECT con_ConnectionString FROM "
                                                 "App_Connections WHERE con_Id = %1")
                                      .arg(id))
            .value(0);
    };
    const auto store = [this](int id, QString connect) {
        home_->sync(QStringLiteral("UPDATE App_Connections SET con_ConnectionString = '%1' "
                                   "WHERE con_Id = %2")
                        .arg(connect.replace(u'\'', QStringLiteral("''")))
                        .arg(id));
    };
    const QString source = stored(1);
    store(1, QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
                 RowRightsConnection(source.section(u'"', 1, 1), QStringLiteral("misure"), false) +
                 u'"');
    const RefusedPort down;
    QString destination = stored(2);
    destination.replace(QRegularExpression(QStringLiteral("Port=\\d+")),
                        QStringLiteral("Port=%1").arg(down.port()));
    store(2, destination);
    ASSERT_FALSE(HasFailure());

    RecordingUi ui;
    const ScopedShellUi shown(ui);
    ASSERT_TRUE(DeleteProfileRows(1, &error)) << error.toStdString();
    EXPECT_EQ(Lines(*gcnnSyncDB, QStringLiteral("SELECT COUNT(*) FROM App_GeneralData")),
              QStringList{QStringLiteral("0")});
    CloseLocalConnections();
    EXPECT_EQ(Lines(source_, notes.arg(QStringLiteral("DATABASE()"))), sourceNotes);
    EXPECT_EQ(Lines(destination_, notes.arg(QStringLiteral("'public'"))), destinationNotes);
    ASSERT_EQ(ui.messages.size(), 1) << ui.log.toStdString();
    for (const QString& named : {sourceNotes[0] + QStringLiteral(", lato sorgente, connessione "
                                                                 "\"c1\": "),
                                 sourceNotes[0] + QStringLiteral(", lato destinazione, "
                                                                 "connessione \"c2\": ")}) {
        EXPECT_TRUE(ui.messages[0].contains(named)) << ui.messages[0].toStdString();
        EXPECT_TRUE(ui.log.contains(named)) << ui.log.toStdString();
    }
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("La sync Misure è eliminata")))
        << ui.messages[0].toStdString();
}

// A profile whose account has row rights alone on both sides (MariaDB source, PostgreSQL
// destination) never made a note table. Its deletion names no table as one to drop by hand:
// PostgreSQL tells there is none, and MariaDB, which refuses the statement to that account
// before it looks, is named as a side where it cannot be told. What became of the notes goes
// into a log file.
class RowRightsDeletion : public TwoWayConflicts {};

TEST_P(RowRightsDeletion, NamesOnlyTheNoteTablesThatAreThereOrCannotBeTold) {
    ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ('r1', 'uno', 1)"));
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    ExecOn(destination_, QStringLiteral("UPDATE misure SET b = 2"));
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    // The deletion's log alone.
    ASSERT_TRUE(QDir(home_->home + QStringLiteral("/CurrentLogs")).removeRecursively());

    QString error;
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    RecordingUi ui;
    const ScopedShellUi shown(ui);
    ASSERT_TRUE(DeleteProfileRows(1, &error)) << error.toStdString();
    CloseLocalConnections();
    ASSERT_EQ(ui.messages.size(), 1) << ui.log.toStdString();
    const QString& said = ui.messages[0];
    EXPECT_FALSE(said.contains(QStringLiteral("da eliminare a mano:"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("non si può sapere se sono nel database")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral(", lato sorgente, connessione \"c1\": ")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("lato destinazione"))) << said.toStdString();
    // In the program's words, as information: the profile went as asked. MariaDB's own
    // message, in English, is kept for the log.
    EXPECT_TRUE(said.contains(QStringLiteral(
        ", lato sorgente, connessione \"c1\": il database non ha permesso all'utente della "
        "connessione di eliminarla")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("denied"), Qt::CaseInsensitive)) << said.toStdString();
    EXPECT_EQ(ui.styles, QList<int>{64});
    const QString logged = home_->logs();
    EXPECT_TRUE(logged.contains(QStringLiteral(", lato sorgente, connessione \"c1\": ")))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("denied"), Qt::CaseInsensitive))
        << logged.toStdString();
}

// An installation whose profile 1 runs two ways between a file of its own and its own table
// of one PostgreSQL database (reached by `shared`).
struct ServerInstallation {
    std::unique_ptr<ProfileHome> home;
    platform::ado::Connection source;
    QString table;
    QString file;

    ServerInstallation(const QString& name, const QString& shared,
                       platform::ado::Connection& server)
        : home(std::make_unique<ProfileHome>(name)), table(QStringLiteral("misure_") + name) {
        ExecOn(server, QStringLiteral("CREATE TABLE %1 (k varchar(10) NOT NULL PRIMARY KEY, a "
                                      "varchar(30), b int)")
                           .arg(table));
        file = NewJetFile(name + QStringLiteral("_s.db"));
        EXPECT_TRUE(source.Open(file));
        ExecOn(source, QStringLiteral("CREATE TABLE misure (k varchar(10) NOT NULL PRIMARY "
                                      "KEY, a varchar(30), b int)"));
        home->addConnection(1, file, QStringLiteral("["), QStringLiteral("]"));
        home->addConnection(
            2,
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + shared + QLatin1Char('"'),
            QStringLiteral("\""), QStringLiteral("\""));
        for (const char* column : {"k", "a", "b"}) {
            home->addField(1, QStringLiteral("misure"), QLatin1String(column), table,
                           QLatin1String(column), *column == 'k');
        }
        home->addProfile(1, QStringLiteral("Misure"), 1, 0);
        CloseLocalConnections();
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_HOME"), home->home);
        return env;
    }
};

// The test's PostgreSQL database `name`: its connection string, and `server` open on it.
QString SharedDatabase(const QString& name, platform::ado::Connection& server) {
    QString error;
    const QString shared = createSourceDatabase(kSources[1], name, &error);
    EXPECT_FALSE(shared.isEmpty()) << error.toStdString();
    EXPECT_TRUE(server.Open(shared)) << server.LastError().toStdString();
    return shared;
}

// Two installations, each with its profile number 1, two ways between a file of its own and
// its own table of one PostgreSQL database, run at the same moment, round after round: each
// keeps a note of its own there, and every run ends well with both sides alike.
TEST(TwoInstallations, ProfilesOfOneNumberSendingIntoOneDatabaseAtOnceKeepTheirOwnNotes) {
    platform::ado::Connection server;
    const QString shared = SharedDatabase(QStringLiteral("two_inst"), server);
    ASSERT_FALSE(HasFailure());
    std::unique_ptr<ServerInstallation> installations[2];
    const char* const kNames[] = {"a", "b"};
    for (int i = 0; i < 2; ++i) {
        installations[i] = std::make_unique<ServerInstallation>(
            QStringLiteral("two_inst_") + QLatin1String(kNames[i]), shared, server);
    }
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<QProcess> runs[2];
        for (int i = 0; i < 2; ++i) {
            ServerInstallation& inst = *installations[i];
            ExecOn(inst.source,
                   QStringLiteral("INSERT INTO misure VALUES ('r%1', 'src', %1)").arg(round));
            ExecOn(inst.source, QStringLiteral("UPDATE misure SET a = 'src %1' WHERE k = 'r%2'")
                                    .arg(round)
                                    .arg(round - 1));
            ExecOn(server, QStringLiteral("UPDATE %1 SET b = %2 WHERE k = 'r%3'")
                               .arg(inst.table)
                               .arg(round * 10)
                               .arg(round - 1));
            runs[i] = std::make_unique<QProcess>();
            runs[i]->setProcessEnvironment(inst.environment());
        }
        for (auto& run : runs) {
            run->start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
                       {QStringLiteral("/Misure/n")});
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(runs[i]->waitForFinished(120000));
            EXPECT_EQ(runs[i]->exitCode(), 0) << installations[i]->home->logs().toStdString();
            EXPECT_EQ(Lines(installations[i]->source,
                            QStringLiteral("SELECT k, a, b FROM misure ORDER BY k")),
                      Lines(server, QStringLiteral("SELECT k, a, b FROM %1 ORDER BY k")
                                        .arg(installations[i]->table)))
                << installations[i]->home->logs().toStdString();
        }
    }
    const QStringList notes =
        Lines(server, QStringLiteral("SELECT tablename FROM pg_tables WHERE tablename LIKE "
                                     "'corvane\\_sent\\_%\\_1' ORDER BY 1"));
    EXPECT_EQ(notes.size(), 2) << notes.join(u' ').toStdString();
}

// Opens the transfer database of the installation in `home`, as a run there would.
void OpenHomeSyncDatabase(const QString& home) {
    CloseLocalConnections();
    qputenv("CORVANE_HOME", home.toUtf8());
    QString error;
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
}

// A copy of the installation folder `from`, with everything in it, at `to`.
void CopyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(to));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from + "/.", to}), 0);
}

// The installation's mark stays with its folder on its machine; a folder copied elsewhere,
// a machine other than the one recorded, make a new one; a mark an older release kept
// without its place stays.
TEST(InstallationMark, ACopyInAnotherPlaceMakesANewMarkAndTheFolderKeepsItsOwn) {
    ProfileHome home(QStringLiteral("mark_a"));
    const QString id = InstallationId();
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{12}$")).match(id).hasMatch())
        << id.toStdString();
    const struct {
        const char* name;
        const char* change;  // on the transfer database, before the mark is asked for again
        bool copied;
        bool keeps;
    } kCases[] = {
        {"same folder", "", false, true},
        {"an older release's mark",
         "UPDATE App_Installation SET ins_Place = NULL, ins_Machine = "
         "NULL",
         false, true},
        {"another folder", "", true, false},
        {"another machine", "UPDATE App_Installation SET ins_Machine = 'altrove'", false, false},
        // An older release kept the machine's id as it is: still this machine.
        {"the machine's id kept as it is", "UPDATE App_Installation SET ins_Machine = '%1'", false,
         true},
    };
    const QString machineId = QString::fromLatin1(QSysInfo::machineUniqueId());
    QString current = id;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString copy = scratchPath(QStringLiteral("mark_b"));
        if (c.copied) {
            CloseLocalConnections();
            CopyFolder(home.home, copy);
        }
        OpenHomeSyncDatabase(c.copied ? copy : home.home);
        if (*c.change != '\0') {
            ASSERT_TRUE(gcnnSyncDB->Execute(QString::fromLatin1(c.change).arg(machineId)));
        }
        const QString now = InstallationId();
        // What is kept of the machine is never its id.
        const QString kept =
            Lines(*gcnnSyncDB, QStringLiteral("SELECT ins_Machine FROM App_Installation")).value(0);
        if (!machineId.isEmpty()) {
            EXPECT_FALSE(kept.contains(machineId)) << kept.toStdString();
        }
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{12}$")).match(now).hasMatch());
        EXPECT_EQ(now == current, c.keeps) << now.toStdString() << " " << current.toStdString();
        // Asked again, and from a new process's first look, the mark stays.
        EXPECT_EQ(InstallationId(), now);
        OpenHomeSyncDatabase(c.copied ? copy : home.home);
        EXPECT_EQ(InstallationId(), now);
        if (c.copied) {
            // The original keeps its own.
            OpenHomeSyncDatabase(home.home);
            EXPECT_EQ(InstallationId(), current);
        } else {
            current = now;
        }
    }
}

// An installation folder moved (not copied) to another place on its machine, three times:
// the first run in each place takes a mark of its own and drops the note tables of the
// former marks from both sides, naming each, so that one note a side stands at the end.
TEST(TwoInstallations, AMovedFolderDropsTheNotesOfItsFormerPlaces) {
    platform::ado::Connection server;
    const QString shared = SharedDatabase(QStringLiteral("moved"), server);
    ASSERT_FALSE(HasFailure());
    ServerInstallation a(QStringLiteral("moved_a"), shared, server);
    const auto notes = [&] {
        return QStringList{
            Lines(a.source, QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE "
                                           "'corvane_sent_%' ORDER BY 1"))
                .join(u' '),
            Lines(server, QStringLiteral("SELECT tablename FROM pg_tables WHERE tablename LIKE "
                                         "'corvane\\_sent\\_%' ORDER BY 1"))
                .join(u' ')};
    };
    QString home = a.home->home;
    ExecOn(a.source, QStringLiteral("INSERT INTO misure VALUES ('k0', 'e', 0)"));
    ASSERT_EQ(ProfileHome::RunUnattendedIn(home, QStringLiteral("Misure")), 0)
        << ProfileHome::LogsIn(home).toStdString();
    ExecOn(server, QStringLiteral("UPDATE %1 SET b = 10 WHERE k = 'k0'").arg(a.table));
    ASSERT_EQ(ProfileHome::RunUnattendedIn(home, QStringLiteral("Misure")), 0)
        << ProfileHome::LogsIn(home).toStdString();
    QStringList before = notes();
    ASSERT_FALSE(before[0].isEmpty());
    ASSERT_EQ(before[0], before[1]);
    for (int move = 1; move <= 3; ++move) {
        SCOPED_TRACE(move);
        const QString to = scratchPath(QStringLiteral("moved_a%1").arg(move));
        QDir(to).removeRecursively();
        ASSERT_TRUE(QDir().rename(home, to));
        home = to;
        QDir(home + QStringLiteral("/CurrentLogs")).removeRecursively();
        ExecOn(a.source, QStringLiteral("INSERT INTO misure VALUES ('k%1', 'e', %1)").arg(move));
        ExecOn(server,
               QStringLiteral("UPDATE %1 SET b = %2 WHERE k = 'k0'").arg(a.table).arg(move));
        ASSERT_EQ(ProfileHome::RunUnattendedIn(home, QStringLiteral("Misure")), 0)
            << ProfileHome::LogsIn(home).toStdString();
        const QStringList now = notes();
        EXPECT_EQ(now[0], now[1]);
        EXPECT_EQ(now[0].count(u' '), 0) << now[0].toStdString();
        EXPECT_NE(now[0], before[0]);
        const QString said = ProfileHome::LogsIn(home);
        for (const char* side : {"sorgente", "destinazione"}) {
            EXPECT_TRUE(said.contains(QStringLiteral("Tabella di nota %1 eliminata dal lato %2")
                                          .arg(before[0], QLatin1String(side))))
                << said.toStdString();
        }
        before = now;
    }
    EXPECT_EQ(Lines(a.source, QStringLiteral("SELECT k, a, b FROM misure ORDER BY k")),
              Lines(server, QStringLiteral("SELECT k, a, b FROM %1 ORDER BY k").arg(a.table)));
    a.home->home = home;
}

// An installation folder copied whole beside the original, the copy set to a file and a
// table of its own in the original's PostgreSQL database. The original is stopped once its
// send to that database committed; there the user sets a delivered value back and deletes a
// delivered new row; the copy sends before the original's rerun. The copy has a mark of its
// own: the rerun knows its send committed, the set-back value stays and reaches the file.
// A copy that an older release made shares the original's mark, and its send replaced the
// original's: the rerun finds a mark it never wrote and judges row by row, naming what it
// sends again. A copy made after the stop carries the stopped send: its first run takes
// what that send delivered (it is in its table too) and sends nothing again. Either way the
// deleted new row, which nothing tells from one the side never got, is sent again, named.
TEST(TwoInstallations, AFolderCopiedWholeNeverTakesTheOriginalsCommittedSendForLost) {
    const struct {
        const char* name;
        bool olderCopy;
        bool copiedAfterTheStop;
    } kCases[] = {{"copy", false, false},
                  {"older release's copy", true, false},
                  {"copy after the stop", false, true}};
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ++i;
        platform::ado::Connection server;
        const QString shared = SharedDatabase(QStringLiteral("copied_%1").arg(i), server);
        ServerInstallation a(QStringLiteral("copied_%1a").arg(i), shared, server);
        ExecOn(a.source, QStringLiteral("INSERT INTO misure VALUES ('k1', 'e', 1)"));
        ASSERT_EQ(a.home->runUnattended(QStringLiteral("Misure")), 0)
            << a.home->logs().toStdString();
        // The copy: the folder, the file and the table as they are now, its profile set to
        // the copies.
        const QString b = scratchPath(QStringLiteral("copied_%1b").arg(i));
        const QString bPath = scratchPath(QStringLiteral("copied_%1b_s.db").arg(i));
        const QString bFile = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + bPath;
        const QString bTable = QStringLiteral("misure_copied_%1b").arg(i);
        const auto copy = [&] {
            a.source.Close();
            CopyFolder(a.home->home, b);
            // The copy's own log files only: what its run says is read from them.
            QDir(b + QStringLiteral("/CurrentLogs")).removeRecursively();
            QFile::remove(bPath);
            ASSERT_TRUE(QFile::copy(a.file.section(u'=', -1), bPath));
            ASSERT_TRUE(a.source.Open(a.file));
            ExecOn(server, QStringLiteral("CREATE TABLE %1 (LIKE %2 INCLUDING ALL)")
                               .arg(bTable, a.table));
            ExecOn(server, QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(bTable, a.table));
            OpenHomeSyncDatabase(b);
            ExecOn(*gcnnSyncDB,
                   QStringLiteral("UPDATE App_Connections SET con_ConnectionString = '%1' WHERE "
                                  "con_Id = 1")
                       .arg(bFile));
            ExecOn(*gcnnSyncDB, QStringLiteral("UPDATE App_Fields SET fie_TableDest = '%1'")
                                    .arg(bTable));
            if (c.olderCopy) {
                // Not there before the copies had marks of their own.
                gcnnSyncDB->Execute(QStringLiteral(
                    "UPDATE App_Installation SET ins_Place = NULL, ins_Machine = NULL"));
            }
            CloseLocalConnections();
        };
        if (!c.copiedAfterTheStop) {
            copy();
        }
        ExecOn(a.source, QStringLiteral("UPDATE misure SET a = 'sent' WHERE k = 'k1'"));
        ExecOn(a.source, QStringLiteral("INSERT INTO misure VALUES ('n1', 'new', 2)"));
        ASSERT_EQ(a.home->runUnattended(QStringLiteral("Misure"),
                                        {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                          QStringLiteral("send-destination-committed")}}),
                  -1)
            << "the run never reached the moment";
        if (c.copiedAfterTheStop) {
            copy();
        }
        ExecOn(server, QStringLiteral("UPDATE %1 SET a = 'e' WHERE k = 'k1'").arg(a.table));
        ExecOn(server, QStringLiteral("DELETE FROM %1 WHERE k = 'n1'").arg(a.table));

        // The copy sends: its own change, and nothing again.
        {
            platform::ado::Connection bSource;
            ASSERT_TRUE(bSource.Open(bFile));
            ExecOn(bSource, QStringLiteral("UPDATE misure SET b = 5 WHERE k = 'k1'"));
            const int exit = ProfileHome::RunUnattendedIn(b, QStringLiteral("Misure"));
            const std::string said = ProfileHome::LogsIn(b).toStdString();
            EXPECT_EQ(exit, 0) << said;
            QStringList rows{c.copiedAfterTheStop ? "k1|sent|5" : "k1|e|5"};
            if (c.copiedAfterTheStop) {
                rows << "n1|new|2";
            }
            EXPECT_EQ(Lines(bSource, QStringLiteral("SELECT k, a, b FROM misure ORDER BY k")),
                      rows)
                << said;
            EXPECT_EQ(
                Lines(server, QStringLiteral("SELECT k, a, b FROM %1 ORDER BY k").arg(bTable)),
                rows)
                << said;
            EXPECT_EQ(said.find("k = "), std::string::npos) << said;
            EXPECT_EQ(said.find("stata spostata; prende un contrassegno suo") != std::string::npos,
                      !c.olderCopy)
                << said;
        }

        const QString before = a.home->logs();
        ASSERT_EQ(a.home->runUnattended(QStringLiteral("Misure")), 0)
            << a.home->logs().toStdString();
        const QString said = a.home->logs().mid(before.size());
        const QStringList expected{c.olderCopy ? "k1|sent|1" : "k1|e|1", "n1|new|2"};
        EXPECT_EQ(Lines(a.source, QStringLiteral("SELECT k, a, b FROM misure ORDER BY k")),
                  expected)
            << said.toStdString();
        EXPECT_EQ(Lines(server, QStringLiteral("SELECT k, a, b FROM %1 ORDER BY k").arg(a.table)),
                  expected)
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("k = n1"))) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("k = k1")), c.olderCopy) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("non ha scritto")), c.olderCopy)
            << said.toStdString();
        const QStringList notes =
            Lines(server, QStringLiteral("SELECT tablename FROM pg_tables WHERE tablename LIKE "
                                         "'corvane\\_sent\\_%\\_1' ORDER BY 1"));
        EXPECT_EQ(notes.size(), c.olderCopy ? 1 : 2) << notes.join(u' ').toStdString();
    }
}

std::string CaseName(const testing::TestParamInfo<Params>& info) {
    static const char* const kPairNames[] = {"SqliteSqlite", "MariaDbSqlite", "MariaDbPostgres",
                                             "SqliteMariaDb", "MariaDbPostgresRows"};
    return std::string(kPairNames[static_cast<int>(std::get<0>(info.param))]) +
           (std::get<1>(info.param) == 0 ? "_SourceWins_" : "_DestinationWins_") +
           std::get<2>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Meetings, TwoWayConflicts,
                         testing::Combine(testing::Values(Pair::SqliteSqlite, Pair::MariaDbSqlite,
                                                          Pair::MariaDbPostgres),
                                          testing::Values(0, 1), testing::ValuesIn(kMeetings)),
                         CaseName);

// The killed runs' cases are named by the pair and the priority alone.
std::string KilledCaseName(const testing::TestParamInfo<Params>& info) {
    const std::string name = CaseName(info);
    return name.substr(0, name.rfind('_'));
}

INSTANTIATE_TEST_SUITE_P(Pairs, KilledTwoWayRuns,
                         testing::Combine(testing::Values(Pair::SqliteSqlite, Pair::MariaDbSqlite,
                                                          Pair::MariaDbPostgres,
                                                          Pair::MariaDbPostgresRows),
                                          testing::Values(0, 1), testing::Values(kKilled)),
                         KilledCaseName);

INSTANTIATE_TEST_SUITE_P(
    Pairs, StoppedSends,
    testing::Combine(testing::Values(Pair::SqliteSqlite, Pair::SqliteMariaDb, Pair::MariaDbSqlite,
                                     Pair::MariaDbPostgres, Pair::MariaDbPostgresRows),
                     testing::Values(0, 1), testing::Values(kKilled)),
    KilledCaseName);

INSTANTIATE_TEST_SUITE_P(Pairs, DeliveryFile,
                         testing::Combine(testing::Values(Pair::SqliteSqlite), testing::Values(0),
                                          testing::Values(kKilled)),
                         KilledCaseName);

INSTANTIATE_TEST_SUITE_P(Pairs, SideSchema,
                         testing::Combine(testing::Values(Pair::MariaDbPostgres),
                                          testing::Values(0), testing::Values(kKilled)),
                         KilledCaseName);

INSTANTIATE_TEST_SUITE_P(Pairs, RowRightsDeletion,
                         testing::Combine(testing::Values(Pair::MariaDbPostgresRows),
                                          testing::Values(0), testing::Values(kKilled)),
                         KilledCaseName);

INSTANTIATE_TEST_SUITE_P(Pairs, DeliveredForms,
                         testing::Combine(testing::Values(Pair::SqliteMariaDb,
                                                          Pair::MariaDbPostgres),
                                          testing::Values(0, 1), testing::Values(kKilled)),
                         KilledCaseName);

}  // namespace

#include <gtest/gtest.h>

#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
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
enum class Pair { SqliteSqlite, MariaDbSqlite, MariaDbPostgres, SqliteMariaDb };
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
        static const char* const kPairNames[] = {"ss", "ms", "mp", "sm"};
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
        QString sourceConnect;
        QString sourceQuote = QStringLiteral("[");
        QString destinationConnect;
        QString destinationQuote = QStringLiteral("[");
        if (pair == Pair::SqliteSqlite || pair == Pair::SqliteMariaDb) {
            sourceConnect = NewJetFile(name + QStringLiteral("_s.db"));
            files_ << sourceConnect;
        } else {
            sourceConnect = server(kSources[0], QStringLiteral("_s"));
            sourceQuote = QStringLiteral("`");
        }
        if (pair == Pair::MariaDbPostgres) {
            destinationConnect = server(kSources[1], QStringLiteral("_d"));
            destinationQuote = QStringLiteral("\"");
        } else if (pair == Pair::SqliteMariaDb) {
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
        if (pair == Pair::MariaDbPostgres && QLatin1String(moment) == "send-destination-staged") {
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
        ExecOn(destination_, QStringLiteral("DELETE FROM misure WHERE k = 'n%1'").arg(r));
        ExecOn(destination_, QStringLiteral("UPDATE misure SET a = 'dst' WHERE k = 'm%1'").arg(r));
        if (deliveredToDestination) {
            expected[QStringLiteral("m") + r] = QStringLiteral("dst|") + r;
        }
        ExecOn(source_, QStringLiteral("UPDATE misure SET b = 50%1 WHERE k = 'q%1'").arg(r));
        if (deliveredToSource) {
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
            expected[QStringLiteral("t") + r] = QStringLiteral("src t |5000001");
        }
        expected[QStringLiteral("p") + r] = QStringLiteral("dst p|5000000");
        if (deliveredToSource) {
            ExecOn(source_, QStringLiteral("UPDATE misure SET b = 5000001 WHERE k = 'p%1'").arg(r));
            expected[QStringLiteral("p") + r] = QStringLiteral("dst p|5000001");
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
        if (deliveredToDestination) {
            EXPECT_EQ(errors, QString()) << "nothing is discarded\n" << log.toStdString();
        } else {
            // The three values of the losing row under y<i> (a, b and the scripted label).
            EXPECT_TRUE(errors.contains(QStringLiteral("dalla regola dei conflitti: 3 ")))
                << "only the row new on both sides: " << errors.toStdString() << "\n"
                << log.toStdString();
        }
        EXPECT_EQ(log.count(QStringLiteral("k = z") + r), namedZ)
            << "a row that stayed where it was sent is not named\n"
            << log.toStdString();
        const QStringList rows = expectedRows();
        EXPECT_EQ(rowsOf(source_), rows) << log.toStdString();
        EXPECT_EQ(rowsOf(destination_), rows) << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("k = n") + r), named + (deliveredToDestination ? 1 : 0))
            << log.toStdString();
        // The destination's own values of the scripted column stay; the rows it got from the
        // source have the script's.
        EXPECT_EQ(Lines(destination_,
                        QStringLiteral("SELECT etichetta FROM misure WHERE k IN ('e%1', 'q%1', "
                                       "'s%1') ORDER BY k")
                            .arg(r)),
                  (QStringList{QStringLiteral("z"), QStringLiteral("propria"),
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

// The forms a side gives the values it is sent: a destination's decimal(10,2), date and
// char(10) against a source's double, date-time and varchar. A run killed once a send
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
    for (const char* column : {"p decimal(10,2)", "d date", "t char(10)"}) {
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
        if (s.committed) {
            ExecOn(receiver,
                   QStringLiteral("UPDATE misure SET a = 'e' WHERE k LIKE '%1_'").arg(key(r, "k")));
            ExecOn(
                receiver,
                QStringLiteral("UPDATE misure SET b = 5000001 WHERE k = '%1'").arg(key(r, "n3")));
            ExecOn(
                receiver,
                QStringLiteral("UPDATE misure SET a = 'src n4 ' WHERE k = '%1'").arg(key(r, "n4")));
            for (int j = 1; j <= 5; ++j) {
                expected[key(r, "k") + QString::number(j)] = QStringLiteral("e|1");
            }
            expected[key(r, "n3")] = QStringLiteral("n3|5000001");
            expected[key(r, "n4")] = QStringLiteral("src n4 |1");
        } else {
            ExecOn(
                receiver,
                QStringLiteral("UPDATE misure SET a = 'sent 1' WHERE k = '%1'").arg(key(r, "k1")));
        }

        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        const QString log = home_->logs();
        EXPECT_EQ(errors, QString()) << log.toStdString();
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
        EXPECT_EQ(
            Lines(side, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")),
            QStringList{QStringLiteral("misure")})
            << file.toStdString();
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

std::string CaseName(const testing::TestParamInfo<Params>& info) {
    static const char* const kPairNames[] = {"SqliteSqlite", "MariaDbSqlite", "MariaDbPostgres",
                                             "SqliteMariaDb"};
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
                                                          Pair::MariaDbPostgres),
                                          testing::Values(0, 1), testing::Values(kKilled)),
                         KilledCaseName);

INSTANTIATE_TEST_SUITE_P(Pairs, StoppedSends,
                         testing::Combine(testing::Values(Pair::SqliteSqlite, Pair::SqliteMariaDb,
                                                          Pair::MariaDbSqlite,
                                                          Pair::MariaDbPostgres),
                                          testing::Values(0, 1), testing::Values(kKilled)),
                         KilledCaseName);

INSTANTIATE_TEST_SUITE_P(Pairs, DeliveredForms,
                         testing::Combine(testing::Values(Pair::SqliteMariaDb,
                                                          Pair::MariaDbPostgres),
                                          testing::Values(0, 1), testing::Values(kKilled)),
                         KilledCaseName);

}  // namespace

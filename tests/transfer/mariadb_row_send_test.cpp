#include <gtest/gtest.h>

#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/support/session_killer.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// A value column of `chiavi`, typed on each side.
struct Column {
    const char* name;
    QString fileType;
    QString serverType;
};
// How the MariaDB side keeps its table: a statement its driver runs at each connection
// (the session's mode as another server's default would set it: none, the server's own),
// and the table's engine with its key (none: the server's default, keyed by k).
struct ServerTable {
    QString initStatement;
    QString tableOptions = QStringLiteral(", PRIMARY KEY (k))");
};

// Row-by-row sends into a MariaDB table. Keys that differ only as MariaDB's default collation
// does not tell texts apart (letter case, accents, trailing blanks): the MariaDB side cannot
// hold them apart, so all but the one it holds are left out of the send, named at every run
// and counted, and no run deletes a row of either side because of them.
class FileAndMariaDb : public testing::Test {
  protected:
    // A profile `type` (0 one way, 1 two ways) at `priority` between a SQLite file and a
    // MariaDB table `chiavi` (k varchar(10) key, v of `valueType`), the file the source when
    // `fileIsSource`.
    void make(const QString& name, int type, bool fileIsSource,
              const QString& valueType = QStringLiteral("varchar(30)"), int priority = 0) {
        makeTable(name, type, fileIsSource, {{"v", valueType, valueType}}, priority);
    }

    // The same with the value columns `values`.
    void makeTable(const QString& name, int type, bool fileIsSource, const QList<Column>& values,
                   int priority, const ServerTable& serverTable = {}) {
        home_ = std::make_unique<ProfileHome>(name);
        const QString fileConnect = NewJetFile(name + QStringLiteral(".db"));
        QString error;
        QString odbc = createSourceDatabase(kSources[0], name, &error);
        ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
        if (!serverTable.initStatement.isEmpty()) {
            odbc += QStringLiteral(";INITSTMT=") + serverTable.initStatement;
        }
        const QString serverConnect =
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
        ASSERT_TRUE(file_.Open(fileConnect));
        ASSERT_TRUE(server_.Open(serverConnect)) << server_.LastError().toStdString();
        QString fileColumns;
        QString serverColumns;
        for (const Column& c : values) {
            fileColumns += QStringLiteral(", %1 %2").arg(QLatin1String(c.name), c.fileType);
            serverColumns += QStringLiteral(", %1 %2").arg(QLatin1String(c.name), c.serverType);
        }
        ExecOn(file_, QStringLiteral("CREATE TABLE chiavi (k varchar(10) NOT NULL PRIMARY KEY%1)")
                          .arg(fileColumns));
        ExecOn(server_, QStringLiteral("CREATE TABLE chiavi (k varchar(10) NOT NULL%1%2")
                            .arg(serverColumns, serverTable.tableOptions));
        const QString fileQuotes[] = {QStringLiteral("["), QStringLiteral("]")};
        const QString serverQuote = QStringLiteral("`");
        home_->addConnection(fileIsSource ? 1 : 2, fileConnect, fileQuotes[0], fileQuotes[1]);
        home_->addConnection(fileIsSource ? 2 : 1, serverConnect, serverQuote, serverQuote);
        home_->addField(1, QStringLiteral("chiavi"), QStringLiteral("k"), QStringLiteral("chiavi"),
                        QStringLiteral("k"), true);
        for (const Column& c : values) {
            home_->addField(1, QStringLiteral("chiavi"), QLatin1String(c.name),
                            QStringLiteral("chiavi"), QLatin1String(c.name), false);
        }
        home_->addProfile(1, QStringLiteral("Chiavi"), type, priority);
        CloseLocalConnections();
    }
    void TearDown() override {
        file_.Close();
        server_.Close();
        home_.reset();
    }

    // Runs the profile, which must end well, leaving out `leftOut` rows as its standard error
    // says (none: it says nothing).
    void run(int leftOut = 0) {
        QString errors;
        ASSERT_EQ(home_->runUnattended(QStringLiteral("Chiavi"), {}, &errors), 0)
            << home_->logs().toStdString();
        if (leftOut == 0) {
            EXPECT_EQ(errors, QString());
        } else {
            EXPECT_TRUE(errors.contains(QStringLiteral("record lasciati fuori: %1").arg(leftOut)))
                << errors.toStdString();
        }
    }
    static QStringList rows(platform::ado::Connection& side) {
        return Lines(side, QStringLiteral("SELECT '[' || k || ']', v FROM chiavi ORDER BY v"));
    }
    static QStringList keys(platform::ado::Connection& side) {
        return Lines(side, QStringLiteral("SELECT k FROM chiavi ORDER BY k"));
    }
    static QStringList serverRows(platform::ado::Connection& side) {
        return Lines(side, QStringLiteral("SELECT CONCAT('[', k, ']'), v FROM chiavi ORDER BY v"));
    }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection file_;
    platform::ado::Connection server_;
};

// Five keys that MariaDB's collation takes for two, one way and two ways: the two it can hold
// arrive each with its own row's value, the three others are named at every run, and the
// source keeps its five rows through runs with nothing changed.
TEST_F(FileAndMariaDb, KeysTheDestinationTakesForOneAreLeftOutAndNamed) {
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        make(QStringLiteral("folded_keys_%1").arg(type), type, true);
        ExecOn(file_, QStringLiteral("INSERT INTO chiavi VALUES ('k1', 'uno'), ('k1 ', 'uno "
                                     "spazio'), ('K1', 'UNO'), ('e', 'e semplice'), ('è', "
                                     "'e accentata')"));
        const QStringList source = rows(file_);
        ASSERT_EQ(source.size(), 5);
        for (int again = 0; again < 3; ++again) {
            SCOPED_TRACE(again);
            run(3);
            EXPECT_EQ(rows(file_), source) << home_->logs().toStdString();
            const QStringList held = serverRows(server_);
            EXPECT_EQ(held.size(), 2) << held.join(QLatin1Char(' ')).toStdString();
            for (const QString& row : held) {
                EXPECT_TRUE(source.contains(row)) << row.toStdString() << " is no source row";
            }
            // Each key left out is named as the source has it.
            for (const QString& row : source) {
                if (held.contains(row)) {
                    continue;
                }
                const QString named = QStringLiteral("(k = ") +
                                      row.section(QLatin1Char(']'), 0, 0).mid(1) +
                                      QStringLiteral(") ");
                EXPECT_EQ(home_->logs().count(named), again + 1) << named.toStdString();
            }
        }
        TearDown();
    }
}

// Two ways, the way back: the SQLite destination adds a key the MariaDB source holds in
// another spelling. It stays on the destination, named, and nothing is deleted on either side.
TEST_F(FileAndMariaDb, AKeyTheSourceTakesForAnotherStaysOnTheDestination) {
    make(QStringLiteral("folded_back"), 1, false);
    ExecOn(server_, QStringLiteral("INSERT INTO chiavi VALUES ('k1', 'uno'), ('k2', 'due')"));
    run();
    ExecOn(file_, QStringLiteral("INSERT INTO chiavi VALUES ('K1', 'UNO della destinazione')"));
    const QStringList destination = rows(file_);
    for (int again = 0; again < 3; ++again) {
        SCOPED_TRACE(again);
        run(1);
        EXPECT_EQ(serverRows(server_),
                  (QStringList{QStringLiteral("[k2]|due"), QStringLiteral("[k1]|uno")}));
        EXPECT_EQ(rows(file_), destination);
    }
    EXPECT_EQ(home_->logs().count(QStringLiteral("(k = K1) ")), 3);
}

// An update whose row is gone from the destination is named with the reason, at every run.
TEST_F(FileAndMariaDb, AnUpdateThatFindsNoRowSaysWhy) {
    make(QStringLiteral("update_no_row"), 0, true);
    ExecOn(file_, QStringLiteral("INSERT INTO chiavi VALUES ('a', 'uno'), ('b', 'due')"));
    run();
    ExecOn(server_, QStringLiteral("DELETE FROM chiavi WHERE k = 'a'"));
    ExecOn(file_, QStringLiteral("UPDATE chiavi SET v = 'UNO' WHERE k = 'a'"));
    for (int again = 1; again <= 2; ++again) {
        run(1);
        EXPECT_EQ(home_->logs().count(QStringLiteral("(k = a) Il record non è nella tabella.")),
                  again)
            << home_->logs().toStdString();
    }
}

// Texts in a number column of the file ("1,5" typed with a decimal comma, "10%", "3 pcs",
// "12abc"), which MariaDB refuses with a warning-class state ("Data truncated"): each such row
// stays out of MariaDB, named at every run, the rows of its batch arrive, and no run deletes
// a row on either side. One way and two ways from the file, and two ways from MariaDB, where
// the file's user adds the rows; at both priorities.
TEST_F(FileAndMariaDb, ATextInANumberColumnIsNamedAndNoRowIsLost) {
    struct Profile {
        int type;
        int priority;
        bool fileIsSource;
    };
    const Profile profiles[] = {{0, 0, true}, {0, 1, true},  {1, 0, true},
                                {1, 1, true}, {1, 0, false}, {1, 1, false}};
    const QMap<int, QString> texts = {{7, QStringLiteral("'1,5'")},
                                      {20, QStringLiteral("'10%'")},
                                      {33, QStringLiteral("'3 pcs'")},
                                      {46, QStringLiteral("'12abc'")}};
    const auto insert = [&](platform::ado::Connection& side, int first, int last) {
        QStringList rows;
        for (int i = first; i <= last; ++i) {
            rows << QStringLiteral("('r%1', %2)")
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .arg(texts.value(i, QString::number(i)));
        }
        ExecOn(side, QStringLiteral("INSERT INTO chiavi VALUES ") + rows.join(QLatin1Char(',')));
    };
    for (const Profile& p : profiles) {
        SCOPED_TRACE(QStringLiteral("type %1 priority %2 %3")
                         .arg(p.type)
                         .arg(p.priority)
                         .arg(p.fileIsSource ? "file -> MariaDB" : "MariaDB -> file")
                         .toStdString());
        make(QStringLiteral("text_number_%1%2%3").arg(p.type).arg(p.priority).arg(p.fileIsSource),
             p.type, p.fileIsSource, QStringLiteral("int"), p.priority);
        if (p.fileIsSource) {
            insert(file_, 1, 50);
        } else {
            // The MariaDB source's rows reach the file; the file's user adds the rest.
            insert(server_, 1, 5);
            run();
            insert(file_, 6, 50);
        }
        const QStringList all = keys(file_);
        ASSERT_EQ(all.size(), 50);
        QStringList taken = all;
        for (int i : texts.keys()) {
            taken.removeOne(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')));
        }
        for (int again = 1; again <= 2; ++again) {
            SCOPED_TRACE(again);
            run(static_cast<int>(texts.size()));
            EXPECT_EQ(keys(file_), all) << home_->logs().toStdString();
            EXPECT_EQ(keys(server_), taken) << home_->logs().toStdString();
            for (int i : texts.keys()) {
                const QString named = QStringLiteral("(k = r%1) ").arg(i, 2, 10, QLatin1Char('0'));
                EXPECT_EQ(home_->logs().count(named), again) << named.toStdString();
            }
        }
        // Mended on the file, the rows arrive with the next run.
        ExecOn(file_, QStringLiteral("UPDATE chiavi SET v = 15 WHERE typeof(v) = 'text'"));
        run();
        EXPECT_EQ(keys(server_), all) << home_->logs().toStdString();
        EXPECT_EQ(keys(file_), all);
        TearDown();
    }
}

// Values a MariaDB column cannot hold, from a SQLite file that holds them: texts in whole-number
// and floating-point columns, a word an enum does not list, a text longer than its column,
// numbers past a decimal's and a tinyint's range. Whatever the server's own mode (without
// strict mode, or a table of a non-transactional engine, where a statement of several rows
// refused half-way keeps the rows before the refused one), MariaDB stores none of them changed:
// each such row is left out, named at every run, and its neighbours arrive once, as the file
// holds them. Mended on the file, every row arrives once. One way and two ways.
TEST_F(FileAndMariaDb, AValueTheColumnCannotHoldIsNamedWhateverTheServersMode) {
    struct Server {
        const char* name;
        ServerTable table;
    };
    const Server servers[] = {
        {"sql_mode_empty", {QStringLiteral("SET SESSION sql_mode=''")}},
        // No key on the server: a row sent twice would be there twice.
        {"myisam", {{}, QStringLiteral(") ENGINE=MyISAM")}},
    };
    const QList<Column> columns = {{"n", "int", "int"},
                                   {"d", "double", "double"},
                                   {"e", "text", "enum('open', 'closed')"},
                                   {"s", "varchar(5)", "varchar(5)"},
                                   {"m", "decimal(10,2)", "decimal(10,2)"},
                                   {"t", "tinyint", "tinyint"}};
    // Row -> the column it holds an odd value in, and that value as SQL. Texts among a number
    // column's numbers, or a number with an exponent among decimals, send their rows in
    // statements of several rows; values of the kind of their column's others, as arrays.
    using OddValues = QMap<int, QPair<int, QString>>;
    const OddValues oddSets[] = {
        {{3, {0, "'1,5'"}},
         {5, {0, "'10%'"}},
         {8, {0, "'12abc'"}},
         {10, {1, "'1,5'"}},
         {12, {1, "'10%'"}},
         {19, {4, "1e20"}},
         {21, {4, "'12abc'"}}},
        {{14, {2, "'other'"}},
         {17, {3, "'abcdefgh'"}},
         {24, {5, "300"}},
         {26, {5, "-129"}},
         {28, {5, "128"}}},
    };
    constexpr int kRows = 30;
    const auto key = [](int i) { return QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')); };
    // Row i's values as SQL, and the row as the server gives it back.
    const auto good = [](int i) {
        return QStringList{QString::number(i),
                           QStringLiteral("%1.5").arg(i),
                           "'open'",
                           "'abc'",
                           QStringLiteral("%1.25").arg(i),
                           QString::number(-i)};
    };
    const auto held = [&](int i) {
        return key(i) + u'|' + good(i).replaceInStrings(QStringLiteral("'"), QString()).join(u'|');
    };
    const auto serverHeld = [this] {
        return Lines(server_,
                     QStringLiteral("SELECT CONCAT_WS('|', k, n, d, e, s, m, t) FROM chiavi "
                                    "ORDER BY k"));
    };
    for (const Server& server : servers) {
        for (int type : {0, 1}) {
            for (int set = 0; set < 2; ++set) {
                const OddValues& odd = oddSets[set];
                const QString name = QStringLiteral("held_%1_%2_%3")
                                         .arg(QLatin1String(server.name))
                                         .arg(type)
                                         .arg(set);
                SCOPED_TRACE(name.toStdString());
                makeTable(name, type, true, columns, type, server.table);
                QStringList rows;
                QStringList taken;
                QStringList all;
                for (int i = 1; i <= kRows; ++i) {
                    QStringList values = good(i);
                    if (odd.contains(i)) {
                        values[odd[i].first] = odd[i].second;
                    } else {
                        taken << held(i);
                    }
                    rows << QStringLiteral("('%1', %2)").arg(key(i), values.join(u','));
                    all << held(i);
                }
                ExecOn(file_, QStringLiteral("INSERT INTO chiavi VALUES ") + rows.join(u','));
                for (int again = 1; again <= 2; ++again) {
                    SCOPED_TRACE(again);
                    run(static_cast<int>(odd.size()));
                    EXPECT_EQ(serverHeld(), taken) << home_->logs().toStdString();
                    for (int i : odd.keys()) {
                        EXPECT_EQ(home_->logs().count(QStringLiteral("(k = %1) ").arg(key(i))),
                                  again)
                            << key(i).toStdString();
                    }
                }
                for (int i : odd.keys()) {
                    ExecOn(file_, QStringLiteral("UPDATE chiavi SET %1 = %2 WHERE k = '%3'")
                                      .arg(QLatin1String(columns[odd[i].first].name),
                                           good(i)[odd[i].first], key(i)));
                }
                run();
                EXPECT_EQ(serverHeld(), all) << home_->logs().toStdString();
                TearDown();
            }
        }
    }
}

// A lax MyISAM destination whose data source asks the driver to reconnect: its connection is
// killed in the middle of the send. A session the driver opened again would store 300 as 127
// and -129 as -128; nothing is stored changed, the run fails, and the next run sends what the
// column can hold and names the rest.
TEST_F(FileAndMariaDb, AConnectionKilledDuringTheSendStoresNothingChanged) {
    const QString name = QStringLiteral("lax_reconnect");
    makeTable(name, 0, true, {{"t", "int", "tinyint"}}, 0,
              {QStringLiteral("SET SESSION sql_mode='';AUTO_RECONNECT=1"),
               QStringLiteral(", PRIMARY KEY (k)) ENGINE=MyISAM")});
    QStringList values;
    for (int i = 1; i <= 9; ++i) {
        const int t = i == 5 ? 300 : i == 7 ? -129 : i;
        values << QStringLiteral("('r%1', %2)").arg(i).arg(t);
    }
    ExecOn(file_, QStringLiteral("INSERT INTO chiavi VALUES ") + values.join(u','));
    ExecOn(server_, QStringLiteral("CREATE TRIGGER held BEFORE INSERT ON chiavi FOR EACH ROW "
                                   "BEGIN IF NEW.k = 'r3' THEN DO SLEEP(120); END IF; END"));
    const auto stored = [this] {
        return Lines(server_, QStringLiteral("SELECT CONCAT(k, '|', t) FROM chiavi ORDER BY k"));
    };
    {
        const SessionKiller killer(QStringLiteral("corvane_%1_%2_mariadb").arg(name, runTag()));
        EXPECT_NE(home_->runUnattended(QStringLiteral("Chiavi")), 0) << home_->logs().toStdString();
        ASSERT_TRUE(killer.killed()) << home_->logs().toStdString();
    }
    const QStringList afterTheKill = stored();
    EXPECT_FALSE(afterTheKill.contains(QStringLiteral("r5|127")))
        << afterTheKill.join(u' ').toStdString();
    EXPECT_FALSE(afterTheKill.contains(QStringLiteral("r7|-128")))
        << afterTheKill.join(u' ').toStdString();

    ExecOn(server_, QStringLiteral("DROP TRIGGER held"));
    run(2);
    EXPECT_EQ(stored(), (QStringList{"r1|1", "r2|2", "r3|3", "r4|4", "r6|6", "r8|8", "r9|9"}));
}

}  // namespace

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <bit>
#include <cmath>
#include <limits>

#include "corvane/shared/log.h"
#include "corvane/shell/shell_globals.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// Doubles that take 17 significant digits to write: none may lose a bit on its way through a
// two-way profile, in either direction, whichever driver reaches the sides, and a run after
// them finds nothing changed and writes nothing.
const double kValues[] = {
    std::nextafter(0.35, 1.0),
    0.1 + 0.2,
    1.0 / 3.0,
    -2.0 / 3.0,
    123456789.123456789,
    std::nextafter(1e10, 0.0),
    M_PI * 1e-5,
    std::numeric_limits<double>::max(),
};

// How a side is reached: the profile's connection string and identifier quotes, and a
// connection that reads its values without going through ODBC (the SQLite file itself), or
// none where the server compares for us.
struct Sides {
    const char* name;
    std::optional<OdbcSource> odbc;  // none: SQLite files through the Jet provider
};

// (SQLite reached through its ODBC driver is left out: that driver hands every value over
// as SQLite's text of it, which has 15 digits.)
const Sides kSides[] = {{"MariaDb", kSources[0]}, {"SqliteJet", {}}};

void PrintTo(const Sides& sides, std::ostream* os) {
    *os << sides.name;
}

// The literal of a double in SQL that every database reads back as the same double.
QString Literal(double value) {
    return QString::number(value, 'e', 16);
}

class ExactValues : public testing::TestWithParam<Sides> {
  protected:
    void SetUp() override {
        gblnSilentMode = true;
        gblnMailOnSyncError = false;
        const Sides& sides = GetParam();
        home_ = std::make_unique<ProfileHome>(QStringLiteral("exact_") + QLatin1String(sides.name));
        for (int side = 0; side < 2; ++side) {
            const QString purpose = QStringLiteral("exact%1").arg(side);
            QString connect;
            if (sides.odbc) {
                QString error;
                const QString odbc = createSourceDatabase(*sides.odbc, purpose, &error);
                ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
                connect = QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc +
                          QLatin1Char('"');
            } else {
                connect = NewJetFile(QStringLiteral("exact_%1.db").arg(side));
            }
            files_[side] = connect
                               .mid(connect.indexOf(sides.odbc ? QStringLiteral("Database=")
                                                               : QStringLiteral("Data Source=")))
                               .section(QLatin1Char('='), 1)
                               .section(QLatin1Char('"'), 0, 0);
            ASSERT_TRUE(sides_[side].Open(connect)) << sides_[side].LastError().toStdString();
            const QString quote =
                sides.odbc ? QString::fromLatin1(sides.odbc->quote) : QStringLiteral("[");
            home_->addConnection(side + 1, connect, quote,
                                 quote == QLatin1String("[") ? QStringLiteral("]") : quote);
            const char* table = side == 0 ? "misure" : "valori";
            exec(side, QStringLiteral("CREATE TABLE %1 (k int NOT NULL PRIMARY KEY, d double, x "
                                      "double)")
                           .arg(QLatin1String(table)));
            exec(side, QStringLiteral("CREATE TABLE scritture (n int)"));
            exec(side, QStringLiteral("INSERT INTO scritture VALUES (0)"));
            for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
                exec(side, QStringLiteral("CREATE TRIGGER conta_%1 AFTER %1 ON %2 FOR EACH ROW "
                                          "BEGIN UPDATE scritture SET n = n + 1; END")
                               .arg(QLatin1String(event), QLatin1String(table)));
            }
        }
        for (const char* column : {"k", "d", "x"}) {
            home_->addField(1, QStringLiteral("misure"), QLatin1String(column),
                            QStringLiteral("valori"), QLatin1String(column), column[0] == 'k');
        }
        home_->addProfile(1, QStringLiteral("Esatti"), 1, 0);
    }
    void TearDown() override {
        for (platform::ado::Connection& side : sides_) {
            side.Close();
        }
        home_.reset();
    }

    void exec(int side, const QString& sql) {
        ASSERT_TRUE(sides_[side].Execute(sql))
            << sql.toStdString() << ": " << sides_[side].LastError().toStdString();
    }
    int writes(int side) {
        return Lines(sides_[side], QStringLiteral("SELECT n FROM scritture")).value(0).toInt();
    }

    // The keys of the side's rows whose `column` is not, bit for bit, `expected` of its key.
    QStringList Different(int side, const QMap<int, double>& expected) {
        const QString table = side == 0 ? QStringLiteral("misure") : QStringLiteral("valori");
        QStringList wrong;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            for (const auto& [column, value] : {std::pair{"d", it.value()}, {"x", -it.value()}}) {
                bool same = false;
                if (GetParam().odbc && GetParam().odbc->server == OdbcSource::Server::MariaDb) {
                    // The server reads the literal to the same double and compares exactly.
                    same = Lines(sides_[side], QStringLiteral("SELECT COUNT(*) FROM %1 WHERE k = "
                                                              "%2 AND %3 = %4")
                                                   .arg(table)
                                                   .arg(it.key())
                                                   .arg(QLatin1String(column), Literal(value)))
                               .value(0) == QLatin1String("1");
                } else {
                    // The SQLite file read as SQLite holds it: its own bits.
                    platform::ado::Connection direct;
                    EXPECT_TRUE(direct.Open(
                        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                        files_[side]));
                    QSqlQuery query(direct.Database());
                    EXPECT_TRUE(query.exec(QStringLiteral("SELECT %1 FROM %2 WHERE k = %3")
                                               .arg(QLatin1String(column), table)
                                               .arg(it.key())));
                    same = query.next() && std::bit_cast<quint64>(query.value(0).toDouble()) ==
                                               std::bit_cast<quint64>(value);
                }
                if (!same) {
                    wrong << QStringLiteral("%1.%2").arg(it.key()).arg(QLatin1String(column));
                }
            }
        }
        return wrong;
    }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection sides_[2];
    QString files_[2];  // the SQLite files of the sides, when they are files
};

TEST_P(ExactValues, DoublesOfSeventeenDigitsTravelBothWaysBitForBit) {
    QMap<int, double> expected;
    int key = 0;
    for (const double value : kValues) {
        ++key;
        for (int side : {0, 1}) {
            const int k = key + side * 100;
            exec(side, QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4)")
                           .arg(side == 0 ? QStringLiteral("misure") : QStringLiteral("valori"))
                           .arg(k)
                           .arg(Literal(value), Literal(-value)));
            expected.insert(k, value);
        }
    }
    // The literals and the readings of the check agree before any run.
    QMap<int, double> sourceOnly;
    for (int k = 1; k <= key; ++k) {
        sourceOnly.insert(k, expected.value(k));
    }
    ASSERT_EQ(Different(0, sourceOnly), QStringList());
    CloseLocalConnections();
    ASSERT_EQ(home_->runUnattended(QStringLiteral("Esatti")), 0) << home_->logs().toStdString();
    EXPECT_EQ(Different(0, expected), QStringList());
    EXPECT_EQ(Different(1, expected), QStringList());
    const int before[] = {writes(0), writes(1)};
    ASSERT_EQ(home_->runUnattended(QStringLiteral("Esatti")), 0) << home_->logs().toStdString();
    EXPECT_EQ(writes(0), before[0]) << "the run carried values back to the source";
    EXPECT_EQ(writes(1), before[1]) << "the run wrote the destination again";
}

INSTANTIATE_TEST_SUITE_P(Drivers, ExactValues, testing::ValuesIn(kSides),
                         [](const testing::TestParamInfo<Sides>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

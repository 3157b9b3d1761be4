#include <sqlite3.h>

#include <QRegularExpression>
#include <QSet>

#include "platform/jet/sqlite_handle.h"
#include "tests/folders/folders_fixture.h"

namespace {

// The distinct statements the configuration database prepares while it lives, as written.
class PreparedStatements {
  public:
    PreparedStatements() : db_(platform::jet::sqliteHandle(gcnnLocale->Database())) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &PreparedStatements::seen, &sql);
    }
    ~PreparedStatements() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    PreparedStatements(const PreparedStatements&) = delete;
    PreparedStatements& operator=(const PreparedStatements&) = delete;

    // What SQLite plans for `statement`: one detail a step.
    QStringList plan(const QString& statement) const {
        QStringList details;
        sqlite3_stmt* explain = nullptr;
        const QByteArray text = ("EXPLAIN QUERY PLAN " + statement).toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), -1, &explain, nullptr) != SQLITE_OK) {
            return {QStringLiteral("cannot plan: ") + QString::fromUtf8(sqlite3_errmsg(db_))};
        }
        while (sqlite3_step(explain) == SQLITE_ROW) {
            details.append(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(explain, 3))));
        }
        sqlite3_finalize(explain);
        return details;
    }

    QSet<QString> sql;

  private:
    static int seen(unsigned, void* statements, void* prepared, void*) {
        static_cast<QSet<QString>*>(statements)
            ->insert(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(prepared))));
        return 0;
    }
    sqlite3* db_;
};

// The work tables' key compares names without regard to letter case. A look-up of one name
// spelt exactly, or of what lies below it, finds its rows by that key: a scan of the table for
// each item would make removing a folder of k items from a tree of N cost k × N row reads.
TEST_F(FoldersTest, ExactNameLookUpsFindTheirRowsByTheTablesKey) {
    const QString local = localFolder("exact_lookups");
    const QString web = "ricerche esatte";
    freshWebStoreFolder(web);
    for (const char* file : {"a.txt", "sub/x.txt", "sub/y.txt", "k1", "doc.txt", "altro/z.txt"}) {
        writeBytes(local + "/" + file, file);
    }
    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("Esatte", local, "", true, err, web);
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

    // A folder removed here, a file replaced by a folder here while the web edits it, a name
    // new on both sides in two spellings, a file renamed in letter case.
    ASSERT_TRUE(QDir(local + "/sub").removeRecursively());
    ASSERT_TRUE(QFile::remove(local + "/k1"));
    writeBytes(local + "/k1/dentro.txt", "cartella");
    writeBytes(webStore(web) + "/k1", "web", 120);
    writeBytes(local + "/nuovo.txt", "locale");
    writeBytes(webStore(web) + "/Nuovo.txt", "web", 120);
    ASSERT_TRUE(QFile::rename(local + "/doc.txt", local + "/Doc.txt"));
    PreparedStatements prepared;
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

    int exact = 0;
    for (const QString& statement : prepared.sql) {
        // The driver names the placeholders ":0", ":1", …
        static const QRegularExpression exactly(QStringLiteral("= :\\d+ COLLATE BINARY"));
        if (!statement.contains(exactly)) {
            continue;
        }
        ++exact;
        const QStringList plan = prepared.plan(statement);
        for (const QString& step : plan) {
            EXPECT_FALSE(step.startsWith("SCAN "))
                << statement.toStdString() << "\n  " << plan.join("\n  ").toStdString();
        }
    }
    EXPECT_GE(exact, 5) << "the run looked up names spelt exactly";
}

}  // namespace

// The source query of a web-product sync is checked on its data source before its columns
// are mapped: it must run, name its columns, and keep to what the sync type allows.
#include <gtest/gtest.h>

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/zkeditor/source_query_check.h"
#include "platform/jet/database.h"
#include "tests/support/recording_ui.h"
#include "tests/support/template_databases.h"

namespace {

// Puts queries to CheckSourceQuery against a small database file and checks how each is answered.
// A query may be accepted, refused with a text left to the caller, or refused with a message that
// has already gone to the user interface, which the recording UI counts. The alias rule depends on
// the sync type and the write-back flag, so both are set anew for each case. At the end the
// connection names a file that was never made, and that answer must be critical where refusals of
// a query are not.
TEST(CheckSourceQuery, EachRuleRefusesWithItsOwnMessage) {
    const QString path = scratchPath(QStringLiteral("query-check.db"));
    // A file left by an earlier run would still hold the tables, and CREATE TABLE would fail.
    QFile::remove(path);
    QString error;
    ASSERT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
    {
        auto source = TemplateDatabases::open(path);
        ASSERT_TRUE(source->Execute("CREATE TABLE Clienti (codice text(20), nome text(50))"));
        ASSERT_TRUE(source->Execute("CREATE TABLE Ordini (numero long, cliente text(20))"));
    }
    RecordingUi ui;
    ScopedShellUi scoped(ui);
    // The flag is global and is set here because the "shown" case expects a message to reach ui.
    gblnSilentMode = false;
    SourceQueryContext context;
    context.connection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
    struct Case {
        const char* query;
        int syncType;
        bool withWriteBack;
        const char* refusal;  // start of the message; "" accepted; "shown": the write-back rule's
    };
    // "codice as c" passes with type 0 and is refused with types 1 and 3, also when a line break
    // stands before AS. Two tables, joined or listed with a comma, need a table name before the
    // columns: "codice, numero" is refused and "Clienti.codice, Ordini.numero" passes. The commas
    // inside in ('a', 'b') do not make a second table.
    const Case cases[] = {
        {"select codice, nome from Clienti", 1, true, ""},
        {"select codice from Nessuna", 0, false, "Query invalida!"},
        {"select codice as c from Clienti", 0, false, ""},
        {"select codice as c from Clienti", 1, false, "La query non può contenere la clausola"},
        {"select codice\r\nAS c from Clienti", 3, false, "La query non può contenere la clausola"},
        {"select codice as c from Clienti", 1, true, "shown"},
        {"select Clienti.codice, Ordini.numero from Clienti inner join Ordini on "
         "Clienti.codice = Ordini.cliente",
         0, false, ""},
        {"select codice, numero from Clienti\r\njoin Ordini on codice = cliente", 0, false,
         "I nomi dei campi selezionati"},
        {"select codice from Clienti , Ordini", 0, false, "I nomi dei campi selezionati"},
        {"select Clienti.codice, Ordini.numero from Clienti,Ordini", 0, false, ""},
        {"select codice from Clienti where codice in ('a', 'b')", 0, false, ""},
    };
    for (const Case& c : cases) {
        context.syncType = c.syncType;
        context.withWriteBack = c.withWriteBack;
        // Cleared for each case, because the "shown" case counts exactly one message.
        ui.messages.clear();
        const SourceQueryProblem problem = CheckSourceQuery(QString::fromUtf8(c.query), context);
        const QString refusal = QString::fromUtf8(c.refusal);
        if (refusal.isEmpty()) {
            EXPECT_TRUE(problem.ok()) << c.query << ": " << problem.text.toStdString();
        } else if (refusal == QLatin1String("shown")) {
            EXPECT_TRUE(problem.alreadyShown) << c.query;
            EXPECT_EQ(ui.messages.size(), 1) << c.query;
        } else {
            EXPECT_TRUE(problem.text.startsWith(refusal))
                << c.query << ": " << problem.text.toStdString();
            EXPECT_FALSE(problem.critical) << c.query;
        }
    }
    context.connection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                         scratchPath(QStringLiteral("nowhere/none.db"));
    const SourceQueryProblem unreachable =
        CheckSourceQuery(QStringLiteral("select codice from Clienti"), context);
    EXPECT_TRUE(unreachable.critical);
    EXPECT_TRUE(unreachable.text.startsWith(QStringLiteral("Connessione database invalida!")));
}

}  // namespace

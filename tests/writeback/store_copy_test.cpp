/*
 * Runs a whole write-back with the sync's tables on a SQL Server store played by a script, once
 * for each write-back mode. The script supplies two changed rows: one reaches the source and is
 * settled in the store, the other meets a duplicate key and the store takes the source's values
 * back. SetUp also plants misleading rows in the configuration database and records its contents,
 * so the test can show that they were neither used nor changed. The store flag and the session
 * hook are global, so they must be set before RowWriteBack starts.
 */
#include "corvane/model/linked_tables.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/writeback/row_selection.h"
#include "corvane/writeback/writeback_run.h"
#include "tests/engine/end_to_end/sync_fixture.h"
#include "tests/support/scripted_server.h"

namespace {

// The sync's tables moved to the SQL Server store: the configuration database keeps them as
// links, its copies of them only describe their columns. The store is played by a script.
class WriteBackOnTheStore : public EndToEndTest {
  protected:
    void SetUp() override {
        setUpSite(QStringLiteral("wb_store"), QStringLiteral("v5"));
        makeSource(3);
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
        for (const QString& table : {QStringLiteral("Articoli"), QStringLiteral("Sync_Articoli")}) {
            corvane::model::SaveLinkDefinition(table, QStringLiteral("ODBC;"));
        }
        gblnUseSQLServer = true;
        SetStoreSessionsForTesting(server_.sessions());
        // What the copies in the configuration database hold must not be taken for the
        // store's rows, nor changed.
        localExec(QStringLiteral(
            "INSERT INTO Articoli (SyncStatus, Codice, Nome) VALUES ('S', 'K0001', 'copia')"));
        // If this row were taken for the store's, the run would delete K0001 from the source; the
        // test therefore checks that K0001 keeps its name there.
        localExec(
            QStringLiteral("INSERT INTO Sync_Articoli (SyncDove, SyncStatus, Codice) "
                           "VALUES ('Rem', 'D', 'K0001')"));
        server_.answers.append({QStringLiteral("FROM [Sync_Articoli]"),
                                {ScriptedServer::row({{"SyncDove", "Rem"},
                                                      {"SyncStatus", "U"},
                                                      {"Codice", "K0002"},
                                                      {"Nome", "dallo store"},
                                                      {"Nota", QVariant()},
                                                      {"Prezzo", 9.5},
                                                      {"Giorno", "2021-12-03 23:59:58"},
                                                      {"Qta", 2}}),
                                 // The source holds this key twice: the change reaches neither row,
                                 // and the store's local copy takes the source's values back.
                                 ScriptedServer::row({{"SyncDove", "Rem"},
                                                      {"SyncStatus", "U"},
                                                      {"Codice", "K0003"},
                                                      {"Nome", "doppio"},
                                                      {"Nota", QVariant()},
                                                      {"Prezzo", 1.5},
                                                      {"Giorno", QVariant()},
                                                      {"Qta", 1}})}});
        // Adds K0003 again, so that a change addressed by Codice would match two source rows.
        insertSourceRow(3);
        // Taken last, so that the planted rows are part of what must stay unchanged.
        localBefore_ = localCopies();
    }
    // The sessions are removed before the base class cleans up, so that its work does not go to
    // the script.
    void TearDown() override {
        SetStoreSessionsForTesting({});
        EndToEndTest::TearDown();
    }

    // Gives one string per row, Articoli first and then Sync_Articoli, with the values joined by a
    // bar. Null and empty values look the same in it.
    QStringList localCopies() {
        QStringList out;
        for (const char* table : {"Articoli", "Sync_Articoli"}) {
            QSqlQuery q(gcnnLocale->Database());
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM [%1]").arg(QLatin1String(table))));
            while (q.next()) {
                QStringList values;
                for (int c = 0; c < q.record().count(); ++c) {
                    values.append(q.value(c).toString());
                }
                out.append(values.join(u'|'));
            }
        }
        return out;
    }
    // The marker for no row lets a deleted row be told from one whose Nome is empty.
    QString sourceName(const QString& key) {
        QSqlQuery q(source_->Database());
        q.exec(QStringLiteral("SELECT Nome FROM Articoli WHERE Codice = '%1'").arg(key));
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    // Holds the answers to give and records what it receives: queries in sent, changing statements
    // in executed.
    ScriptedServer server_;
    QStringList localBefore_;
};

// Plays an operator who confirms without altering the selection, so both modes must end with the
// same result.
bool confirmAsItIs(const QString&, const QString&) {
    return true;
}

// Automatic (2) and with the operator's choice (1), which copies the store's rows into the
// selection table of the configuration database.
class StoreWriteBackModes : public WriteBackOnTheStore,
                            public ::testing::WithParamInterface<int> {};

TEST_P(StoreWriteBackModes, TheStoresRowsAreWrittenBackAndSettledThere) {
    sync().setWriteBack(GetParam());
    // The prompt is global as well. The previous one is put back before the first check, so a
    // failed check cannot leave this one installed.
    const RowSelectionPrompt previous = installRowSelectionPrompt(&confirmAsItIs);
    RowWriteBack writeBack(sync(), QStringLiteral("ACCESS"));
    const WriteBackOutcome outcome = writeBack.Start();
    installRowSelectionPrompt(previous);
    // The refused K0003 does not make the run an error.
    EXPECT_FALSE(outcome.wasAnError) << ui_.log.toStdString();
    EXPECT_EQ(sourceName(QStringLiteral("K0002")), QStringLiteral("dallo store"));
    EXPECT_EQ(sourceName(QStringLiteral("K0001")), QStringLiteral("Articolo 1"));
    // value(0) yields an empty string when nothing was sent, so the check fails cleanly instead of
    // reading past the end.
    EXPECT_EQ(server_.sent.value(0),
              QStringLiteral("SELECT * FROM [Sync_Articoli] WHERE SyncDove = 'Rem'"));
    // The order matters. K0002 is settled inside a transaction, with its key used only to find the
    // row. K0003 follows after the commit and gets every column from the source: Articolo 3, 3.25
    // and 3 replace doppio, 1.5 and 1.
    EXPECT_EQ(
        server_.executed,
        (QStringList{"BEGIN TRANSACTION",
                     "UPDATE [Articoli] SET SyncStatus = 'S', [Giorno] = '2021-12-03 "
                     "23:59:58', [Nome] = 'dallo store', [Nota] = NULL, [Prezzo] = 9.5, [Qta] = "
                     "2 WHERE [Codice] = 'K0002'",
                     "COMMIT TRANSACTION",
                     "UPDATE [Articoli] SET SyncStatus = 'S', [Codice] = 'K0003', [Giorno] = "
                     "'2021-12-04 23:59:58', [Nome] = 'Articolo 3', [Nota] = NULL, [Prezzo] = "
                     "3.25, [Qta] = 3 WHERE [Codice] = 'K0003'"}));
    // Holds in mode 1 too, where the store's rows pass through the configuration database: only
    // the selection table may receive them.
    EXPECT_EQ(localCopies(), localBefore_);
}

INSTANTIATE_TEST_SUITE_P(Modes, StoreWriteBackModes, ::testing::Values(2, 1));

}  // namespace

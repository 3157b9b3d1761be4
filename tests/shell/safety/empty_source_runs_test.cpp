#include <QRegularExpression>

#include "tests/shell/safety/installation.h"

namespace {

// A sync whose source table reads empty (an import that empties it and loads it again while
// the job runs, a table emptied by mistake) while its local copy holds the rows deletes nothing
// on the web when it runs unattended: it fails, saying on the standard error which source gave
// no row and how many rows the sync records, and the web's edit waiting there stays. Once the
// source holds its rows again, the next run goes through and the edit reaches the source.
class EmptySourceRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_empty_source")));
    }
};

TEST_F(EmptySourceRuns, AnEmptySourceStopsTheJobAndTheWebKeepsItsRowsAndItsWaitingEdit) {
    for (const int priority : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "priority " << priority);
        Installation shop;
        ASSERT_NO_FATAL_FAILURE(
            shop = install(QStringLiteral("empty-source%1").arg(priority), QStringLiteral("Listino"),
                           4));
        localeExec(shop, QStringLiteral("UPDATE PRG_Specifiche SET [Priorità] = %1 WHERE "
                                        "ID_Oggetto = 'Listino'")
                             .arg(priority));
        ASSERT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
        const Rows source = sourceRows(shop);
        ASSERT_EQ(source.size(), 4);
        web(QStringLiteral("UPDATE `Listino` SET SyncStatus = 'V', Prezzo = 11.25 WHERE Codice = "
                           "'K02'"));
        const Rows web = webRows(shop.table);
        sourceExec(shop, QStringLiteral("DELETE FROM [Listino]"));
        // Twice: the refused run leaves nothing behind that a later run takes for deletions.
        for (int round = 0; round < 2; ++round) {
            const auto run = start(shop, {}, true);
            const RunEnd end = finish(*run);
            const QString errors = QString::fromUtf8(run->readAllStandardError());
            EXPECT_EQ(end.exitCode, 1) << logs(shop).toStdString();
            static const QRegularExpression line(
                QStringLiteral("^Corvane /Listino/s non riuscito: (.*) \\(log: [^)\\n]+\\)\\n$"));
            const QRegularExpressionMatch match = line.match(errors);
            ASSERT_TRUE(match.hasMatch()) << errors.toStdString();
            EXPECT_EQ(match.captured(1),
                      QStringLiteral("La fonte dati Negozio non ha dato nessun record per la "
                                     "sincronizzazione Listino, che ne registra 4: 4 record "
                                     "andrebbero eliminati anche sul WEB (K01, K02, K03, K04), ma "
                                     "nulla è stato eliminato sul WEB e le modifiche del WEB in "
                                     "attesa restano: quando la fonte avrà di nuovo i suoi record, "
                                     "il prossimo lavoro procede. Se i record sono stati eliminati "
                                     "di proposito, avviare il lavoro una volta con "
                                     "--allow-deletions (corvane --allow-deletions /Listino/s), "
                                     "oppure la sincronizzazione dalla finestra, rispondendo Sì: "
                                     "quei record saranno eliminati anche sul WEB."));
            EXPECT_EQ(webRows(shop.table), web) << "every row and the waiting edit";
        }
        // The import loads the table again: the web's edit reaches the source.
        for (auto it = source.begin(); it != source.end(); ++it) {
            sourceExec(shop, QStringLiteral("INSERT INTO [Listino] VALUES ('%1', '%2', %3)")
                                 .arg(it.key(), it.value().section(u'|', 0, 0),
                                      it.value().section(u'|', 1)));
        }
        Rows expected = source;
        expected.insert(QStringLiteral("K02"), source.value(QStringLiteral("K02")).section(u'|', 0, 0) +
                                                   QStringLiteral("|11.25"));
        ASSERT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
        expectConverged(shop, expected);
    }
}

// An offers sync whose filter leaves one row of four once the other offers have ended: the
// job stops as above, its line (here in English) giving the command that lets the deletions
// through; started once with that command it goes through, the ended offers leave the web,
// and its log counts and names them.
TEST_F(EmptySourceRuns, AFilterShrunkOnPurposeGoesThroughOnceWithTheOption) {
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop = install(QStringLiteral("ended-offers"), QStringLiteral("Offerte"),
                                           4));
    localeExec(shop, QStringLiteral("UPDATE PRG_Specifiche SET WriteBack = 0, StringaSql = "
                                    "'SELECT * FROM [Offerte] WHERE Prezzo > 0' WHERE "
                                    "ID_Oggetto = 'Offerte'"));
    ASSERT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
    ASSERT_EQ(webRows(shop.table).size(), 4);
    sourceExec(shop, QStringLiteral("UPDATE [Offerte] SET Prezzo = 0 WHERE Codice <> 'K01'"));
    // The language is the user's setting, which the run reads from its own folder here.
    const QString settings = shop.home + QStringLiteral("-settings");
    QDir().mkpath(settings + QStringLiteral("/Corvane"));
    QFile ini(settings + QStringLiteral("/Corvane/Corvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Startup]\nLanguage=english\n");
    ini.close();
    const auto run = start(shop, {{QStringLiteral("XDG_CONFIG_HOME"), settings}}, true);
    EXPECT_EQ(finish(*run).exitCode, 1) << logs(shop).toStdString();
    const QString errors = QString::fromUtf8(run->readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral(
        "The data source Negozio gave only 1 record for the sync Offerte, which records 4: 3 "
        "records would be deleted on the WEB too (K02, K03, K04), but nothing was deleted on the "
        "WEB and the WEB's waiting changes remain: once the source holds its records again, the "
        "next job goes on. If the records were deleted on purpose, start the job once with "
        "--allow-deletions (corvane --allow-deletions /Offerte/s), or run the sync from the "
        "window, answering Yes: those records will be deleted on the WEB too.")))
        << errors.toStdString();
    EXPECT_EQ(webRows(shop.table).size(), 4);
    shop.options = QStringList{QStringLiteral("--allow-deletions")};
    EXPECT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
    EXPECT_EQ(webRows(shop.table).keys(), QStringList{QStringLiteral("K01")});
    EXPECT_TRUE(logs(shop).contains(QStringLiteral(
        "3 record sono eliminati anche sul WEB, come chiede --allow-deletions (K02, K03, K04).")))
        << logs(shop).toStdString();
}

}  // namespace

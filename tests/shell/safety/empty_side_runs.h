#pragma once

#include <QProcess>
#include <QRegularExpression>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/installation.h"

// A folder sync whose local folder is present but empty (a share that did not mount), or
// whose web folder lists empty (a site restored without its files), while the record holds
// the items, deletes nothing on the other side when it runs unattended: it fails, saying on
// the standard error which folder is empty and how many items the record holds there. So does
// one whose emptied side holds only an item new to the record (an export a program wrote into
// the unmounted mount point, a file uploaded to the emptied site), naming it.
class EmptySideRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_empty")));
    }

    // An installation `name` of the folder sync "Vuota" of the web folder `webFolder`.
    Installation installVuota(const QString& name, const QString& webFolder, bool localPriority) {
        return installFolderSync(name, QStringLiteral("Vuota"), [&](const Installation& made) {
            Cartelli cartelli;
            QString err;
            cartelli.Crea(QStringLiteral("Vuota"), made.folder, QString(), localPriority, err,
                          webFolder);
        });
    }

    // An installation `name` of the folder sync "Vuota" of the web folder `webFolder`, made
    // empty, whose first run sent `files`, each written with its own name and `modified`.
    Installation installSent(const QString& name, const QString& webFolder, bool localPriority,
                             const QStringList& files, const QDateTime& modified) {
        QDir(webStore(webFolder)).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(webStore(webFolder)));
        Installation shop = installVuota(name, webFolder, localPriority);
        for (const QString& file : files) {
            writeFile(shop.folder + u'/' + file, file.toUtf8(), modified);
        }
        EXPECT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
        EXPECT_EQ(filesBelow(webStore(webFolder)), files);
        return shop;
    }

    // A second installation `name` of the folder sync "Vuota" of `webFolder`, whose first run
    // received what the web holds.
    Installation installReceiving(const QString& name, const QString& webFolder,
                                  bool localPriority) {
        Installation shop = installVuota(name, webFolder, localPriority);
        EXPECT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
        return shop;
    }

    // An unattended run of `shop` started with the option that lets its deletions through,
    // with the `extra` environment.
    RunEnd runAllowingDeletions(Installation shop,
                                const QList<std::pair<QString, QString>>& extra = {}) {
        shop.options.append(QStringLiteral("--allow-deletions"));
        return runJob(shop, extra);
    }

    // The failure an unattended run of `shop` reports on the standard error, in its one line;
    // the run must fail.
    QString refusal(const Installation& shop) {
        const auto run = start(shop, {}, true);
        const RunEnd end = finish(*run);
        const QString errors = QString::fromUtf8(run->readAllStandardError());
        EXPECT_NE(end.exitCode, kExitOk) << logs(shop).toStdString();
        static const QRegularExpression line(
            QStringLiteral("^Corvane /Vuota/c non riuscito: (.*) \\(log: [^)\\n]+\\)\\n$"));
        const QRegularExpressionMatch match = line.match(errors);
        EXPECT_TRUE(match.hasMatch()) << errors.toStdString();
        return match.captured(1);
    }
};

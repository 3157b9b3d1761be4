#pragma once

// What the end-to-end benches share: an application folder and settings of their own, a
// configuration database logged in to the reference site, runs of the program itself timed
// from start to exit, and medians.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "platform/ado/connection.h"

namespace bench {

[[noreturn]] inline void fail(const QString& text) {
    std::fprintf(stderr, "bench: %s\n", text.toLocal8Bit().constData());
    std::exit(1);
}

inline QString siteFile(const QString& name) {
    QFile file(qEnvironmentVariable("CORVANE_SITE_DIR") + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The application folder and the settings live in a folder of the bench (BENCH_HOME when
// set, kept afterwards for a profiler to run the program again; else a temporary one); the
// configuration database logs in to the site in CORVANE_SITE_DIR with an account of the
// bench's own.
class BenchHome {
  public:
    explicit BenchHome(const QString& account) : account_(account) {
        root_ = qEnvironmentVariable("BENCH_HOME");
        if (root_.isEmpty()) {
            if (!dir_.isValid()) {
                fail(QStringLiteral("cannot create a temporary folder"));
            }
            root_ = dir_.path();
        } else {
            dir_.remove();
            QDir(root_).removeRecursively();
            QDir().mkpath(root_);
        }
        address_ = siteFile(QStringLiteral("address"));
        if (address_.isEmpty()) {
            fail(QStringLiteral("CORVANE_SITE_DIR does not name a running reference site"));
        }
        // The program is a window program: its unattended runs need no display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // The Italian regional settings the program expects, whatever the shell has.
        qputenv("LC_ALL", "it_IT.UTF-8");
        qputenv("CORVANE_HOME", path(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        QDir().mkpath(path(QStringLiteral("home")));
        QDir().mkpath(path(QStringLiteral("config")));
        serve({QStringLiteral("account"), account_, password()});

        const QString locale = LocaleDatabasePath();
        if (!SaveResourceToFile(locale)) {
            fail(QStringLiteral("cannot write ") + locale);
        }
        gcnnLocale = std::make_unique<platform::ado::Connection>();
        if (!gcnnLocale->Open(LocalConnectionString(locale))) {
            fail(gcnnLocale->LastError());
        }
        CreateTable_ForOptions();
        QString error;
        if (!OpenSyncDatabase(&error)) {
            fail(error);
        }
        execute(QStringLiteral("delete from PRG_Parametri"));
        execute(QStringLiteral("insert into PRG_Parametri values ('ConRem', '%1')").arg(address_));
        execute(QStringLiteral("insert into PRG_Parametri values ('Conto', '%1')").arg(account_));
        execute(QStringLiteral("insert into PRG_Parametri values ('Pass', '%1')")
                    .arg(EncodeDecodeText(password(), true)));
        gstrWebAddress = address_;
        gstrWebAccount = account_;
        gstrWebPasswd = password();
        glngWebDatabase = 1;
    }

    ~BenchHome() { CloseLocalConnections(); }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    QString path(const QString& relative) const { return root_ + u'/' + relative; }
    QString password() const { return QStringLiteral("bench-pass"); }

    void execute(const QString& sql) {
        if (!gcnnLocale->Execute(sql)) {
            fail(sql + QStringLiteral(": ") + gcnnLocale->LastError());
        }
    }

    // The account's file store on the site's disk.
    QString webStore(const QString& relative) const {
        return qEnvironmentVariable("CORVANE_SITE_DIR") + QStringLiteral("/accounts/") +
               account_.toLower() + QStringLiteral("/files/") + relative;
    }

    // Runs the program with `arguments`; seconds from start to exit. A failed run ends the
    // bench with the program's log.
    double run(const QStringList& arguments) {
        gcnnLocale->Close();
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer timer;
        timer.start();
        program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        if (!program.waitForFinished(-1) || program.exitStatus() != QProcess::NormalExit ||
            program.exitCode() != 0) {
            fail(QStringLiteral("corvane %1 failed (exit %2); its logs are in %3")
                     .arg(arguments.join(u' '))
                     .arg(program.exitCode())
                     .arg(path(QStringLiteral("home/CurrentLogs"))));
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!gcnnLocale->Open(LocalConnectionString(LocaleDatabasePath()))) {
            fail(gcnnLocale->LastError());
        }
        return seconds;
    }

  private:
    void serve(const QStringList& arguments) {
        QProcess serve;
        serve.start(QStringLiteral(SITE_SERVE),
                    QStringList{qEnvironmentVariable("CORVANE_SITE_DIR")} + arguments);
        if (!serve.waitForFinished(120000) || serve.exitCode() != 0) {
            fail(QStringLiteral("site/serve failed: ") +
                 QString::fromLocal8Bit(serve.readAllStandardError()));
        }
    }

    QTemporaryDir dir_;
    QString root_;
    QString account_;
    QString address_;
};

}  // namespace bench

#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

// The reference site that the CTest fixture `reference_site` runs, as a test that drives
// the program against it needs it.

// A file the fixture keeps in $CORVANE_SITE_DIR ("address", "socket", "admin-user"), its
// text trimmed; "" when there is none, so a test can skip when the site is not running.
inline QString siteRunFile(const QString& name) {
    QFile file(qEnvironmentVariable("CORVANE_SITE_DIR") + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// Creates the account `name` on the site, or resets its password. The reason when it fails.
inline QString createSiteAccount(const QString& name, const QString& password) {
    QProcess serve;
    serve.start(
        qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/site/serve"),
        {qEnvironmentVariable("CORVANE_SITE_DIR"), QStringLiteral("account"), name, password});
    if (!serve.waitForFinished(60000) || serve.exitStatus() != QProcess::NormalExit ||
        serve.exitCode() != 0) {
        return QStringLiteral("site/serve account %1: %2")
            .arg(name, QString::fromLocal8Bit(serve.readAllStandardError()));
    }
    return {};
}

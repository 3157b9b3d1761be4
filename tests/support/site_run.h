#pragma once

#include <QFile>
#include <QHash>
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

// The password each account made by this process was last given.
inline QHash<QString, QString>& siteAccountsMade() {
    static QHash<QString, QString> made;
    return made;
}

// Creates the account `name` on the site, or resets its password. The reason when it fails.
inline QString createSiteAccount(const QString& name, const QString& password) {
    siteAccountsMade().remove(name);
    QProcess serve;
    serve.start(
        qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/site/serve"),
        {qEnvironmentVariable("CORVANE_SITE_DIR"), QStringLiteral("account"), name, password});
    if (!serve.waitForFinished(60000) || serve.exitStatus() != QProcess::NormalExit ||
        serve.exitCode() != 0) {
        return QStringLiteral("site/serve account %1: %2")
            .arg(name, QString::fromLocal8Bit(serve.readAllStandardError()));
    }
    siteAccountsMade().insert(name, password);
    return {};
}

// The same, once a process for an account this process already made with `password`: for
// fixtures whose tests share one account and leave its folders and web databases in place.
// Made again it would only get the same password anew, at the cost of a PHP start behind a
// lock that every test running beside it takes too.
inline QString siteAccountOnce(const QString& name, const QString& password) {
    const auto made = siteAccountsMade().constFind(name);
    if (made != siteAccountsMade().constEnd() && *made == password) {
        return {};
    }
    return createSiteAccount(name, password);
}

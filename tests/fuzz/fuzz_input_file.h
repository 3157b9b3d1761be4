#pragma once

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// Readers of files take a path: each input is written to one file of this process, in the
// temporary folder, before it is read.
inline QString FuzzInputFile(const QByteArray& data, const char* name) {
    static const QString path =
        QStringLiteral("/tmp/corvane-fuzz-%1-%2").arg(QString::fromLatin1(name)).arg(::getpid());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(data);
    }
    return path;
}

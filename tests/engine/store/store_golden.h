#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

// Compares a text the store would be sent with its golden file, byte for byte; with
// CORVANE_WRITE_GOLDEN set the file is written instead, to be read and checked by a person.
// The folder comes from the test's environment rather than from a path compiled in, so that
// the units compile alike in every clone and the compiler cache shares them.
inline void expectGolden(const QString& text, const QString& name) {
    const QString path = qEnvironmentVariable("CORVANE_SOURCE_DIR") +
                         QStringLiteral("/tests/engine/store/golden/") + name;
    QFile file(path);
    if (qEnvironmentVariableIsSet("CORVANE_WRITE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString golden = QString::fromUtf8(file.readAll());
    EXPECT_EQ(text, golden) << "differs from " << path.toStdString();
}

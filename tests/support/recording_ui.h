/*
 * Implements ShellUi with just the log and the message boxes kept; status, wait and event calls do
 * nothing, and a message's title is dropped.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "corvane/shared/ui.h"

// Stands in for the main window: keeps the log and records the message boxes.
class RecordingUi : public ShellUi {
  public:
    QString logText() const override { return log; }
    void setLogText(const QString& text) override { log = text; }
    void prependLogText(const QString& text) override { log.prepend(text); }
    void appendLogText(const QString& text) override { log.append(text); }
    void setStatusPicture(int) override {}
    void setStatusText(const QString&) override {}
    void showMessage(const QString& prompt, int style, const QString&) override {
        // Both lists grow together, so styles[i] belongs to messages[i]; clear them together to
        // keep that true.
        messages.append(prompt);
        styles.append(style);
    }
    void showWait() override {}
    void hideWait() override {}
    void processEvents() override {}

    QString log;
    QStringList messages;
    QList<int> styles;
};

/*
 * Implements the ShellUi calls by storing their arguments or counting them, so nothing is drawn
 * and no call waits for an answer. The results sit in public fields that a test can read, preset
 * or clear between steps.
 */
#pragma once

#include <QString>
#include <QStringList>

#include "corvane/shared/ui.h"

// Stands in for the main window: keeps the log text like the log window and records what
// the operator would have been shown.
class RecordingShellUi : public ShellUi {
  public:
    struct Message {
        QString prompt;
        int style = 0;
        QString title;
    };

    QString logText() const override { return log; }
    void setLogText(const QString& text) override { log = text; }
    void prependLogText(const QString& text) override { log.prepend(text); }
    void appendLogText(const QString& text) override { log.append(text); }
    void setStatusPicture(int picture) override { pictures.append(picture); }
    void setStatusText(const QString& text) override { statusTexts.append(text); }
    void showMessage(const QString& prompt, int style, const QString& title) override {
        messages.append({prompt, style, title});
    }
    void showWait() override { ++waitShown; }
    void hideWait() override { ++waitHidden; }
    void processEvents() override { ++eventsProcessed; }

    // Log text and processed events do not count here, so code that only logs still passes. Waits
    // are counted separately by kind, so one shown and hidden again still makes this false.
    bool touchedNothing() const {
        return pictures.isEmpty() && statusTexts.isEmpty() && messages.isEmpty() &&
               waitShown == 0 && waitHidden == 0;
    }

    QString log;
    QList<int> pictures;
    QStringList statusTexts;
    QList<Message> messages;
    int waitShown = 0;
    int waitHidden = 0;
    int eventsProcessed = 0;
};

#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

// Drives the modal dialogs a command opens, as an operator would: each step waits for the
// dialog of its form (its object name, or its class name for Qt's own dialogs) to be the
// active modal window and acts on it. Steps run in the order given; a step may open further
// dialogs, whose steps then run inside it. A dialog nobody scripted is closed after a while,
// so a broken test fails instead of hanging.
class ModalScript {
  public:
    ModalScript() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
        clock_.start();
    }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    ModalScript& then(const QString& form, std::function<void(QWidget&)> act) {
        steps_.push_back({form, std::move(act)});
        return *this;
    }
    // Every step has run.
    bool done() const { return steps_.empty(); }
    // The forms of the modal dialogs that had to be closed because no step was for them.
    QStringList unexpected;

  private:
    struct Step {
        QString form;
        std::function<void(QWidget&)> act;
    };

    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            clock_.restart();
            return;
        }
        const QString form = modal->objectName().isEmpty()
                                 ? QString::fromLatin1(modal->metaObject()->className())
                                 : modal->objectName();
        if (!steps_.empty() && steps_.front().form == form) {
            auto act = std::move(steps_.front().act);
            steps_.pop_front();
            clock_.restart();
            // Run from a timer of its own: a step that opens a further dialog waits inside
            // that dialog's loop, where this poll must go on.
            QTimer::singleShot(0, modal, [act = std::move(act), modal] { act(*modal); });
            return;
        }
        if (clock_.elapsed() > 10000) {
            unexpected.append(form);
            modal->close();
            clock_.restart();
        }
    }

    std::deque<Step> steps_;
    QTimer timer_;
    QElapsedTimer clock_;
};

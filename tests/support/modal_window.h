#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

// Acts as the operator on a modal window the code under test is about to show: `act` runs
// with the window once the modal window named `name` is up (looked for every 10 ms).
inline void WhenModalShown(const QString& name, std::function<void(QWidget&)> act) {
    QTimer::singleShot(10, [name, act = std::move(act)]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != name) {
            WhenModalShown(name, std::move(act));
            return;
        }
        act(*modal);
    });
}

#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <stdexcept>
#include <string>

// A window's control by its object name, as a test that drives the window finds it; a
// missing control ends the test with its name.
template <typename W>
W& control(QWidget& window, const char* name) {
    W* found = window.findChild<W*>(QString::fromLatin1(name));
    if (found == nullptr) {
        throw std::runtime_error("no control " + std::string(name) + " in " +
                                 window.objectName().toStdString());
    }
    return *found;
}

// Clicks the button (or option, or check box) of that name.
inline void click(QWidget& window, const char* name) {
    control<QAbstractButton>(window, name).click();
}

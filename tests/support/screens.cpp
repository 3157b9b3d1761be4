#include "tests/support/screens.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

bool saveScreen(QWidget& window, const QString& form, const QString& language) {
    window.show();
    QApplication::processEvents();
    const QString folder = QStringLiteral(CORVANE_SCREENS_DIR);
    if (!QDir().mkpath(folder)) {
        return false;
    }
    return window.grab().save(folder + u'/' + form + u'_' + language + QStringLiteral(".png"),
                              "PNG");
}

#include "tests/support/screens.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include "tests/support/cut_texts.h"
#include "tests/support/italian_texts.h"

bool saveScreen(QWidget& window, const QString& form, const QString& language) {
    window.show();
    QApplication::processEvents();
    // A window as drawn shows each of its texts whole, in each language.
    const QStringList cut = CutTexts(window);
    if (!cut.isEmpty()) {
        ADD_FAILURE() << form.toStdString() << " (" << language.toStdString()
                      << ") cuts its texts: " << cut.join(QStringLiteral(", ")).toStdString();
    }
    // An English session shows no text in Italian that has an English row.
    if (language == QLatin1String("en")) {
        const QStringList italian = ItalianTexts(window);
        if (!italian.isEmpty()) {
            ADD_FAILURE() << form.toStdString() << " (en) shows Italian texts: "
                          << italian.join(QStringLiteral(", ")).toStdString();
        }
    }
    const QString folder = QStringLiteral(CORVANE_SCREENS_DIR);
    if (!QDir().mkpath(folder)) {
        return false;
    }
    return window.grab().save(folder + u'/' + form + u'_' + language + QStringLiteral(".png"),
                              "PNG");
}

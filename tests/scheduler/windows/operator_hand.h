#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "tests/support/controls.h"

// The operator's own hand: keys typed into a box over what it holds, then Tab to leave it;
// a click with the mouse; a choice in a drop-down list with the arrow keys.
inline void typeOver(QWidget& window, const char* box, const QString& text) {
    QWidget& edit = control<QWidget>(window, box);
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, text);
    QTest::keyClick(&edit, Qt::Key_Tab);
}

inline void press(QWidget& window, const char* name) {
    QWidget& widget = control<QWidget>(window, name);
    ASSERT_TRUE(widget.isVisible() && widget.isEnabled()) << name;
    // An option or a tick box takes a click on its mark: a short caption (as in English) may
    // leave the middle of the box empty.
    const bool marked = qobject_cast<QRadioButton*>(&widget) != nullptr ||
                        qobject_cast<QCheckBox*>(&widget) != nullptr;
    QTest::mouseClick(&widget, Qt::LeftButton, {},
                      marked ? QPoint(8, widget.height() / 2) : widget.rect().center());
}

inline void chooseEntry(QWidget& window, const char* name, const QString& entry) {
    QComboBox& list = control<QComboBox>(window, name);
    const int wanted = list.findText(entry);
    ASSERT_GE(wanted, 0) << entry.toStdString();
    list.setFocus();
    while (list.currentIndex() != wanted) {
        const int before = list.currentIndex();
        QTest::keyClick(&list, wanted < before ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_NE(list.currentIndex(), before);
    }
}

// A new task every day at `start` for the item chosen in the scheduler window, saved.
inline void saveDaily(QWidget& window, const QString& start) {
    press(window, "cmdNew");
    press(window, "optDaily");
    press(window, "optEveryDay");
    typeOver(window, "txtStart", start);
    press(window, "cmdSave");
}

// Shows the window and clicks the first sync of the tree, as the operator does.
inline void clickFirstSync(QWidget& window) {
    window.show();
    QApplication::processEvents();
    QTreeWidget& tree = control<QTreeWidget>(window, "tvwTables");
    tree.expandAll();
    QTreeWidgetItem* sync = tree.topLevelItem(0)->child(0)->child(0);
    ASSERT_NE(sync, nullptr);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(sync).center());
}

// Runs the filter of a removal line ("crontab -l | FILTER | crontab -") over `crontab`.
inline QStringList filteredCrontab(const QString& removal, const QStringList& crontab) {
    if (!removal.startsWith(QLatin1String("crontab -l | ")) ||
        !removal.endsWith(QLatin1String(" | crontab -"))) {
        return {QStringLiteral("<not a crontab filter: ") + removal + u'>'};
    }
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), removal.mid(13).chopped(12)});
    shell.write((crontab.join(u'\n') + u'\n').toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(30000)) {
        return {QStringLiteral("<timed out>")};
    }
    return QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The cron lines the window shows for the chosen task.
inline QStringList shownCronLines(QWidget& window) {
    QStringList lines;
    for (const QString& line :
         control<QPlainTextEdit>(window, "txtJobLines").toPlainText().split(u'\n')) {
        if (!line.startsWith(u'#') && line.contains(QLatin1String(" # corvane-"))) {
            lines.append(line);
        }
    }
    return lines;
}

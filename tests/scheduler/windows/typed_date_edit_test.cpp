#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "corvane/scheduler/typed_date_edit.h"

namespace {

std::string shown(const QDate& date) {
    return date.toString(Qt::ISODate).toStdString();
}

// A window holding the box, shown and active, the box entered with Tab (its day chosen).
struct BoxWindow {
    explicit BoxWindow(const QDate& date) : box(new TypedDateEdit(&window)) {
        box->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        box->setDate(date);
        auto* next = new QLineEdit(&window);
        next->move(0, 40);
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    QWidget window;
    TypedDateEdit* box;
};

}  // namespace

// A date typed into the box from the keyboard, as the operator types it.
TEST(TypedDateEdit, ADateTypedWholeOrInPartsIsTheBoxsDate) {
    const QDate before(2024, 5, 15);
    struct Case {
        const char* what;
        bool allChosen;  // the whole text chosen, else the box entered with Tab (its day chosen)
        const char* keys;
        QDate date;
        const char* text;
    };
    const Case cases[] = {
        {"a whole date over the whole text", true, "20/04/2024", QDate(2024, 4, 20), "20/04/2024"},
        {"a whole date from the day", false, "20/04/2024", QDate(2024, 4, 20), "20/04/2024"},
        {"one-digit parts and a short year", true, "2.4.25", QDate(2025, 4, 2), "02/04/2025"},
        {"dashes", false, "1-12-2026", QDate(2026, 12, 1), "01/12/2026"},
        {"the day alone", false, "7", QDate(2024, 5, 7), "07/05/2024"},
        {"day and month", true, "30/6", QDate(2024, 6, 30), "30/06/2024"},
        {"no such day", true, "31/02/2024", before, "15/05/2024"},
        {"a slip mended", true, "20/05\b4/2024", QDate(2024, 4, 20), "20/04/2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxWindow shownBox(before);
        TypedDateEdit* box = shownBox.box;
        ASSERT_TRUE(box->hasFocus());
        if (c.allChosen) {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        }
        for (const char key : QByteArray(c.keys)) {
            if (key == '\b') {
                QTest::keyClick(box, Qt::Key_Backspace);
            } else {
                QTest::keyClicks(box, QString(QLatin1Char(key)));
            }
        }
        EXPECT_EQ(shown(box->date()), shown(c.date)) << "while the box has the focus";
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_FALSE(box->hasFocus());
        EXPECT_EQ(shown(box->date()), shown(c.date));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.text));
    }
}

// The keys of Qt's own box still work on the part they are in.
TEST(TypedDateEdit, TheArrowsStillStepThePartTheyAreIn) {
    BoxWindow shownBox(QDate(2024, 5, 15));
    TypedDateEdit* box = shownBox.box;
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(shown(box->date()), "2024-05-16");
    QTest::keyClicks(box, QStringLiteral("2"));
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(shown(box->date()), "2024-05-03") << "a day typed, then stepped";
}

// A click in the box ends the typing: a date the calendar then gives stays.
TEST(TypedDateEdit, AClickEndsTheTypingAndTheCalendarsDateStays) {
    BoxWindow shownBox(QDate(2024, 5, 15));
    TypedDateEdit* box = shownBox.box;
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClicks(box, QStringLiteral("7"));
    EXPECT_EQ(shown(box->date()), "2024-05-07");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    box->setDate(QDate(2024, 5, 20));  // as the calendar sets it
    QTest::keyClick(box, Qt::Key_Tab);
    QTest::keyClick(box, Qt::Key_Tab);
    box->clearFocus();
    EXPECT_EQ(shown(box->date()), "2024-05-20");
}

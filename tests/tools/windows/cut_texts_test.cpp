/*
 * Checks that CutTexts reports texts their controls cannot show whole, and controls that cover
 * each other, without reporting layouts that are fine. Each case builds its controls by hand in a
 * fresh window of 600 by 300, which is then shown so that sizes are final before it is examined.
 * Cases that must be caught stand beside similar ones that must not, so a check that reports too
 * much fails as well as one that reports too little.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <functional>

#include "tests/support/cut_texts.h"

namespace {

// Long enough to need far more than 150 pixels, yet it has to fit the 580 of the first case.
const QString kLong = QStringLiteral("Trasformazioni per i destinatari della sincronizzazione");

// A window of fixed size holding one control placed by hand.
struct Case {
    const char* what;
    // Adds its controls as children of the window, which deletes them when the case ends.
    std::function<void(QWidget&)> build;
    // Whether CutTexts must report something for this window.
    bool cut;
};

TEST(CutTexts, ATextNarrowerOrLowerThanItNeedsIsCaughtAndAWholeOneIsNot) {
    // Geometry is x, y, width, height. The label at 560 with a width of 200 would end at 760,
    // beyond the window's 600, so it is caught although its own width is ample. Of the overlaps,
    // the second grid starts at 250 while the first ends at 300, and they share 50 pixels. The
    // frames at 0 and 299 share a single pixel column, their common border, which is allowed; the
    // grids meeting at 300 share none.
    const Case cases[] = {
        {"label wide enough",
         [](QWidget& w) { (new QLabel(kLong, &w))->setGeometry(0, 0, 580, 30); }, false},
        {"label too narrow",
         [](QWidget& w) { (new QLabel(kLong, &w))->setGeometry(0, 0, 120, 30); }, true},
        {"label past the window's edge",
         [](QWidget& w) {
             (new QLabel(QStringLiteral("Nuova cartella"), &w))->setGeometry(560, 0, 200, 30);
         },
         true},
        {"wrapped label high enough",
         [](QWidget& w) {
             // With word wrap the height decides: 150 pixels leave room for the several lines this
             // text takes at that width.
             auto* label = new QLabel(kLong, &w);
             label->setWordWrap(true);
             label->setGeometry(0, 0, 150, 150);
         },
         false},
        {"wrapped label too low",
         [](QWidget& w) {
             // Same width as the case before, but 20 pixels hold about one line of the wrapped
             // text.
             auto* label = new QLabel(kLong, &w);
             label->setWordWrap(true);
             label->setGeometry(0, 0, 150, 20);
         },
         true},
        {"hidden label",
         [](QWidget& w) {
             auto* label = new QLabel(kLong, &w);
             label->setGeometry(0, 0, 20, 20);
             // Hidden explicitly, so showing the window later leaves it hidden. Its 20 by 20
             // pixels would be far too small if it were looked at.
             label->hide();
         },
         false},
        {"button too narrow",
         [](QWidget& w) {
             (new QPushButton(QStringLiteral("&Salva / Esci"), &w))->setGeometry(0, 0, 40, 30);
         },
         true},
        {"check box wide enough",
         [](QWidget& w) {
             (new QCheckBox(QStringLiteral("&Attiva"), &w))->setGeometry(0, 0, 300, 30);
         },
         false},
        {"group box title too long",
         [](QWidget& w) { (new QGroupBox(kLong, &w))->setGeometry(0, 0, 150, 100); }, true},
        {"group box title whole",
         [](QWidget& w) {
             (new QGroupBox(QStringLiteral("Server"), &w))->setGeometry(0, 0, 300, 100);
         },
         false},
        {"tabs that do not fit",
         [](QWidget& w) {
             // Six tabs with the long text need several times the 400 pixels given.
             auto* tabs = new QTabWidget(&w);
             for (int i = 0; i < 6; ++i) {
                 tabs->addTab(new QWidget, kLong);
             }
             tabs->setGeometry(0, 0, 400, 200);
         },
         true},
        {"header section narrower than its name",
         [](QWidget& w) {
             auto* grid = new QTableWidget(1, 2, &w);
             grid->setHorizontalHeaderLabels(
                 {QStringLiteral("Campo di destinazione"), QStringLiteral("A")});
             // Narrows just the first section, whose name is the long one; "A" fits its column
             // either way.
             grid->setColumnWidth(0, 40);
             grid->setGeometry(0, 0, 400, 200);
         },
         true},
        {"tree item its column cannot hold",
         [](QWidget& w) {
             auto* tree = new QTreeWidget(&w);
             // Without the header, the item's text is the only one in the tree that can be found
             // cut.
             tree->setHeaderHidden(true);
             new QTreeWidgetItem(tree, {kLong});
             tree->setGeometry(0, 0, 150, 200);
         },
         true},
        {"tree items that fit",
         [](QWidget& w) {
             // The same tree and size as the case before with a short text, so the difference lies
             // in the item alone.
             auto* tree = new QTreeWidget(&w);
             tree->setHeaderHidden(true);
             new QTreeWidgetItem(tree, {QStringLiteral("Codice")});
             tree->setGeometry(0, 0, 150, 200);
         },
         false},
        {"a grid over part of another",
         [](QWidget& w) {
             (new QTableWidget(3, 2, &w))->setGeometry(0, 0, 300, 200);
             (new QTableWidget(3, 2, &w))->setGeometry(250, 0, 300, 200);
         },
         true},
        {"a label over a button",
         [](QWidget& w) {
             (new QPushButton(QStringLiteral("Salva"), &w))->setGeometry(0, 0, 200, 30);
             (new QLabel(QStringLiteral("Nome"), &w))->setGeometry(150, 10, 100, 30);
         },
         true},
        {"frames sharing a border line",
         [](QWidget& w) {
             (new QGroupBox(QStringLiteral("A"), &w))->setGeometry(0, 0, 300, 200);
             (new QGroupBox(QStringLiteral("B"), &w))->setGeometry(299, 0, 300, 200);
         },
         false},
        {"grids side by side",
         [](QWidget& w) {
             (new QTableWidget(3, 2, &w))->setGeometry(0, 0, 300, 200);
             (new QTableWidget(3, 2, &w))->setGeometry(300, 0, 300, 200);
         },
         false},
        {"header sections wide enough",
         [](QWidget& w) {
             // The column widths are left at their defaults, which are enough for these short
             // names.
             auto* grid = new QTableWidget(1, 2, &w);
             grid->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("A")});
             grid->setGeometry(0, 0, 400, 200);
         },
         false},
    };
    for (const Case& c : cases) {
        QWidget window;
        // The size is set before the controls are built, and their positions are chosen against
        // it.
        window.resize(600, 300);
        c.build(window);
        // Children become visible, and layouts and headers get their final geometry, only once the
        // window is shown and its pending events have run.
        window.show();
        QApplication::processEvents();
        // Compares just whether anything was reported; the texts found are printed when a case
        // fails.
        EXPECT_EQ(!CutTexts(window).isEmpty(), c.cut)
            << c.what << ": " << CutTexts(window).join(u',').toStdString();
    }
}

}  // namespace

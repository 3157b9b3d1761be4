/*
 * Feeds typed layout grids to ValidateLayoutGrid and compares the verdict, the message, the cell
 * pointed at and the rows left behind. One table of cases covers fixed columns, with a start and
 * an end, and delimited fields, with one number each. An accepted grid comes back normalised and
 * sorted, while a refused one must come back exactly as typed.
 */
#include <gtest/gtest.h>

#include "corvane/ecommerce/text_layout_checks.h"
#include "tests/ecommerce/ecommerce_fixture.h"

namespace {

using Rows = QList<LayoutRow>;

// Puts a grid into one line for comparison: a fixed row reads "a:1-10", and a row without an end,
// such as a delimited field, reads "x:3".
QString shown(const Rows& rows) {
    QStringList parts;
    for (const LayoutRow& row : rows) {
        parts << row.name + u':' + row.start + (row.end.isEmpty() ? QString() : u'-' + row.end);
    }
    return parts.join(u' ');
}

struct Case {
    const char* what;
    LayoutKind kind;
    Rows typed;
    // Names of the primary key columns that must have a place in the file. Case and outer blanks
    // do not count, so "CODE " matches the row "code", and an empty name is ignored.
    QStringList keys;
    QString message{};  // "" when the layout passes
    QString stored{};   // the rows after the check, when it passes
    // The cell to point at, counted from 0, while the messages count rows from 1: "riga 2" goes
    // with row 1. Column 1 is the start or field number and column 2 the end. Both stay at -1 when
    // the refusal names no single cell, as with an overlap.
    int row = -1;
    int column = -1;
};

// The checks run on a configuration database for their translated messages.
using LayoutChecks = ConfigurationTest;

TEST_F(LayoutChecks, RefuseWhatCannotBeReadAndKeepWhatWasTyped) {
    const QString invalid = QStringLiteral("Impostazioni invalide!");
    // Accepted rows are sorted by their start, with the absent ones first in typed order. In the
    // second case "-5" and "9,7" become 5 and 9, q and r become 0-0, and the result is "q:0-0
    // r:0-0 p:5-9". Ends are inclusive: 1-10 and 10-12 clash on position 10. For delimited fields
    // 3, 1, 7 and 0 the order becomes w, y, x, z, and the gaps between the numbers stay.
    const Case cases[] = {
        {"fixed columns with a gap between them stay where they were typed",
         LayoutKind::Fixed,
         {{"a", "1", "10"}, {"b", "20", "25"}, {"c", "0", "0"}},
         {},
         {},
         "c:0-0 a:1-10 b:20-25"},
        {"empty cells count as absent; signs and decimals are dropped",
         LayoutKind::Fixed,
         {{"p", "-5", "9,7"}, {"q", "", ""}, {"r", "0", ""}},
         {},
         {},
         "q:0-0 r:0-0 p:5-9"},
        {"a first column typed from 0 is refused, not dropped",
         LayoutKind::Fixed,
         {{"a", "0", "12"}, {"b", "13", "20"}},
         {},
         invalid + "\r\na: 0 - 12",
         "",
         0,
         1},
        {"an end without a start is refused on its row",
         LayoutKind::Fixed,
         {{"a", "1", "3"}, {"b", "", "7"}},
         {},
         invalid + "\r\nb: 0 - 7",
         "",
         1,
         1},
        {"overlapping fixed columns",
         LayoutKind::Fixed,
         {{"a", "1", "10"}, {"b", "10", "12"}},
         {},
         "Le colonne a e b occupano lo stesso posto nel file testo."},
        {"a fixed column ending before it starts",
         LayoutKind::Fixed,
         {{"a", "1", "10"}, {"b", "30", "20"}},
         {},
         invalid + "\r\nb: 30 - 20"},
        {"a fixed column without its end",
         LayoutKind::Fixed,
         {{"a", "1", "10"}, {"b", "12", "0"}},
         {},
         invalid + "\r\nb: 12 - 0"},
        {"no fixed column in the file",
         LayoutKind::Fixed,
         {{"a", "0", "0"}, {"b", "", ""}},
         {},
         invalid},
        {"a start point that is no number",
         LayoutKind::Fixed,
         {{"a", "1", "3"}, {"b", "abc", "4"}},
         {},
         "Invalid data on row 2",
         "",
         1,
         1},
        {"an end point that is no number",
         LayoutKind::Fixed,
         {{"a", "1", "x3"}},
         {},
         "Dati invalidi sulla riga 1",
         "",
         0,
         2},
        {"delimited fields keep their numbers, gaps included",
         LayoutKind::Delimited,
         {{"x", "3"}, {"y", "1"}, {"z", "7"}, {"w", "0"}},
         {},
         {},
         "w:0 y:1 x:3 z:7"},
        {"one delimited field is a layout",
         LayoutKind::Delimited,
         {{"only", "1,9"}},
         {},
         {},
         "only:1"},
        {"two columns in one field",
         LayoutKind::Delimited,
         {{"x", "3"}, {"y", "3"}},
         {},
         "Le colonne x e y occupano lo stesso posto nel file testo."},
        {"all field numbers 0",
         LayoutKind::Delimited,
         {{"x", "0"}, {"y", ""}},
         {},
         "Devi impostare l'ordine prima di salvare i dati!"},
        {"a bad field number",
         LayoutKind::Delimited,
         {{"x", "1"}, {"y", "due"}},
         {},
         "Dati invalidi sulla riga 2",
         "",
         1,
         1},
        {"key columns left out or missing from the grid",
         LayoutKind::Delimited,
         {{"code", "0"}, {"descr", "1"}},
         {"CODE ", "lang"},
         "I seguenti campi devono essere presenti nel file testo perché sono contenuti nella "
         "chiave primaria "
         "della tabella WEB:\r\ncode\r\nlang"},
        {"key columns in the file pass",
         LayoutKind::Fixed,
         {{"code", "1", "5"}, {"descr", "0", "0"}},
         {"code", ""},
         {},
         "descr:0-0 code:1-5"},
    };
    for (const Case& c : cases) {
        // The check rewrites the rows it is given, so it works on a copy and c.typed stays
        // available for the comparison below.
        Rows rows = c.typed;
        const LayoutCheck check = ValidateLayoutGrid(rows, c.kind, c.keys);
        // An empty expected message stands for a layout that passes, so each case states its
        // verdict only once.
        EXPECT_EQ(check.passed, c.message.isEmpty()) << c.what;
        EXPECT_EQ(check.message, c.message) << c.what;
        EXPECT_EQ(shown(rows), c.message.isEmpty() ? c.stored : shown(c.typed))
            << c.what << ": a refused layout stays as typed";
        EXPECT_EQ(check.row, c.row) << c.what;
        EXPECT_EQ(check.column, c.column) << c.what;
    }
}

}  // namespace

/*
 * Exercises the grids that place web table columns in a text file. Rows typed as text go through
 * CheckGridData, which either normalises and sorts them in place or gives back a message and, for
 * some faults, the cell concerned. The helpers around it build the fixed and delimited grids from
 * web columns, carry key flags and backtick-separated link names, and pick the colour of a name.
 * The parsers turn XML answers into lists of columns or contact series, and give no value when the
 * answer cannot be used.
 */
#include <gtest/gtest.h>

#include "corvane/shared/globals.h"
#include "corvane/zktext/text_grid_colours.h"
#include "corvane/zktext/text_layout_grid.h"
#include "tests/shell/shell_fixture.h"

namespace {

using GridCheck = ConfigurationTest;

// Each cell is "name|start" or "name|start|end". A missing part reads as an empty string, so "c|"
// gives a row with no start and no end; the other fields are the same in every row.
QList<ZkGridRow> gridOf(const QStringList& cells) {
    QList<ZkGridRow> rows;
    for (const QString& cell : cells) {
        const QStringList parts = cell.split(u'|');
        rows.append({parts.value(0), parts.value(1), parts.value(2), QStringLiteral("int"),
                     QStringLiteral("11"), false});
    }
    return rows;
}

// Writes rows back in the form gridOf reads, so results compare as plain strings. The end is left
// out for delimited layouts, where only the field number counts.
QStringList cellsOf(const QList<ZkGridRow>& rows, LayoutKind kind) {
    QStringList cells;
    for (const ZkGridRow& row : rows) {
        cells << row.name + u'|' + row.start +
                     (kind == LayoutKind::Fixed ? u'|' + row.end : QString());
    }
    return cells;
}

// The messages are compared literally, so the language is set first. Signs and outer spaces are
// dropped ("-7" becomes 7, " 10 " becomes 10), while "12,9" and "1.000" are refused. In a
// delimited layout an empty start counts as 0, and at least one row must be above 0: "a|0", "b|1"
// passes but "a|0", "b|" does not.
TEST_F(GridCheck, PositionsBecomeWholeNumbersAndEveryFaultIsNamed) {
    gstrLanguage = QStringLiteral("italian");
    const auto D = LayoutKind::Delimited;
    const auto F = LayoutKind::Fixed;
    const struct {
        const char* what;
        LayoutKind kind;
        QStringList rows;
        // Keys match row names without regard to case or outer spaces: "C_ID" finds " c_id ", and
        // the message repeats the name as the grid spells it.
        QStringList keys;
        QString message;  // "" when the check passes
        // Both count from 0, with column 1 for the start and 2 for the end, whereas the message
        // counts rows from 1: "abc" as the end of the third row gives row 2, column 2 and "riga
        // 3". They are -1 when the check passes or the fault is not tied to one cell.
        int row, column;
        QStringList after;  // the rows once passed, sorted by position
    } cases[] = {
        {"gaps are kept, rows sorted",
         D,
         {"b|4", "a|2", "c|"},
         {},
         "",
         -1,
         -1,
         {"c|0", "a|2", "b|4"}},
        {"a sign is dropped", F, {"a|-7|9", "b| 10 |+12"}, {}, "", -1, -1, {"a|7|9", "b|10|12"}},
        {"a single placed column is a layout", D, {"a|0", "b|1"}, {}, "", -1, -1, {"a|0", "b|1"}},
        {"letters in an end point",
         F,
         {"a|1|2", "b|3|4", "c|5|abc"},
         {},
         "Dati invalidi sulla riga 3",
         2,
         2,
         {}},
        {"both points wrong: the start is named",
         F,
         {"a|x|y"},
         {},
         "Dati invalidi sulla riga 1",
         0,
         1,
         {}},
        {"a decimal field number",
         D,
         {"a|1", "b|12,9"},
         {},
         "Dati invalidi sulla riga 2",
         1,
         1,
         {}},
        {"a grouped number", D, {"a|1.000"}, {}, "Dati invalidi sulla riga 1", 0, 1, {}},
        {"no column in the file",
         D,
         {"a|0", "b|"},
         {},
         "Devi impostare l'ordine prima di salvare i dati!",
         -1,
         -1,
         {}},
        {"two columns on one field",
         D,
         {"a|3", "b|3"},
         {},
         "Le colonne a e b occupano lo stesso posto nel file testo.",
         -1,
         -1,
         {}},
        {"overlapping widths",
         F,
         {"a|1|10", "b|5|8"},
         {},
         "Le colonne a e b occupano lo stesso posto nel file testo.",
         -1,
         -1,
         {}},
        {"a first column typed from 0 is refused, not dropped",
         F,
         {"a|0|12", "b|13|20"},
         {},
         "Impostazioni invalide!\r\na: 0 - 12",
         0,
         1,
         {}},
        {"an end before its start",
         F,
         {"a|12|3"},
         {},
         "Impostazioni invalide!\r\na: 12 - 3",
         -1,
         -1,
         {}},
        {"missing key columns are listed",
         D,
         {" c_id |0", "c_code|", "c_name|1"},
         {"C_ID", "c_code"},
         "I seguenti campi devono essere presenti nel file testo perché sono contenuti nella "
         "chiave primaria della tabella WEB:\r\n c_id \r\nc_code",
         -1,
         -1,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<ZkGridRow> rows = gridOf(c.rows);
        // CheckGridData rewrites the rows it is given, so a copy is needed to prove that a refusal
        // leaves them as typed.
        const QList<ZkGridRow> before = rows;
        const LayoutCheck check = CheckGridData(rows, c.kind, c.keys, nullptr);
        EXPECT_EQ(check.passed, c.message.isEmpty());
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.row, c.row);
        EXPECT_EQ(check.column, c.column);
        // A pass must give the sorted rows, with gaps kept: 4, 2 and empty become 0, 2, 4 and are
        // not renumbered. For a refusal the expected rows are the input itself, and the case's own
        // list is not read.
        EXPECT_EQ(cellsOf(rows, c.kind), c.message.isEmpty() ? c.after : cellsOf(before, c.kind));
    }
}

TEST_F(GridCheck, ALinkColumnOfTheParentMustBeInTheFile) {
    QList<ZkGridRow> rows = gridOf({"c_id|1", "tsync1|0", "tsync2|2"});
    const QString links = QStringLiteral("tsync1`tsync2");
    const LayoutCheck refused = CheckGridData(rows, LayoutKind::Delimited, {}, &links);
    EXPECT_FALSE(refused.passed);
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("'tsync1' rappresenta la colonna di")));
    // Index 1 is still tsync1 here, because the refused check did not reorder the rows.
    rows[1].start = QStringLiteral("3");
    EXPECT_TRUE(CheckGridData(rows, LayoutKind::Delimited, {}, &links).passed);
    const QString none;
    // The passing check sorted the rows to c_id 1, tsync2 2, tsync1 3, so index 1 is now tsync2.
    // It is a link column too, and with an empty link list its position 0 is accepted.
    rows[1].start = QStringLiteral("0");
    EXPECT_TRUE(CheckGridData(rows, LayoutKind::Delimited, {}, &none).passed);
}

TEST(LayoutGrids, KeysComeFromTheWebAndLinksFromThePlacedLinkColumns) {
    const ZkLayoutGrids grids = FillGrids({{"C_Id", "INT", "11", true},
                                           {"c_name", "VarChar", "40", false},
                                           {"c_serie", "varchar", "10", true}});
    // Key names keep the web's order and spelling, while the type "VarChar" is stored in lower
    // case.
    EXPECT_EQ(grids.keysFixed, (QStringList{"C_Id", "c_serie"}));
    EXPECT_EQ(grids.keysDelimited, grids.keysFixed);
    EXPECT_EQ(GetFlaggedColumns(grids.delimited), grids.keysFixed);
    EXPECT_EQ(grids.fixed[1].type, QStringLiteral("varchar"));
    EXPECT_EQ(grids.fixed[1].start, QStringLiteral("0"));

    QList<ZkGridRow> rows = gridOf({"tsync1|0", "tsync2|12", "TSYNC3|4", "tsync4|1"});
    // Names follow row order, not position: tsync2 at 12 comes before tsync4 at 1. tsync1 is left
    // out because it sits at 0, and the upper-case TSYNC3 is left out although it is placed at 4.
    EXPECT_EQ(GetLinkFields(rows), QStringLiteral("tsync2`tsync4"));
    // ReflagGridRows replaces the whole set of flags, whereas FlagGridRows adds to it, ignoring
    // case, outer spaces and names that no row has.
    ReflagGridRows({"tsync2"}, rows);
    FlagGridRows({" TSYNC4 ", "nowhere"}, rows);
    EXPECT_EQ(GetFlaggedColumns(rows), (QStringList{"tsync2", "tsync4"}));
    ReflagGridRows({"tsync1"}, rows);
    EXPECT_EQ(GetFlaggedColumns(rows), QStringList{"tsync1"});

    EXPECT_EQ(SeriesKeyColumns(QStringLiteral("tsync1`tsync2`tsync3")),
              (QStringList{"tsync1", "tsync2", "tsync3"}));
    // With no links the key falls back to c_id.
    EXPECT_EQ(SeriesKeyColumns(QString()), QStringList{"c_id"});
}

TEST(LayoutGrids, NamesAreColouredForRequiredAndLinkColumns) {
    GridColourRules company;
    company.contactsByName = true;
    company.tipoSerie = QStringLiteral("C");
    company.required = {QStringLiteral("c_id")};
    GridColourRules person = company;
    person.tipoSerie = QStringLiteral("P");
    // Once the parent's links are given they decide what is blue: c_vat turns blue, and tsync3,
    // blue under the company rules, turns black.
    person.linkFieldsParent = QStringLiteral("tsync2`c_vat");
    GridColourRules flagged = company;
    // With the key column shown, the row's key flag decides instead of the required list: c_id
    // without the flag is black and c_name with it is red.
    flagged.keyColumnVisible = true;
    GridColourRules otherName = company;
    otherName.contactsByName = false;
    otherName.contactsByAlias = true;
    otherName.seriesNoLinks = true;
    const struct {
        const GridColourRules* rules;
        const char* name;
        bool key;
        GridColour colour;
    } cases[] = {
        {&company, "tsync3", false, GridColour::Blue},
        {&company, " C_ID ", false, GridColour::Red},
        {&company, "c_name", false, GridColour::Black},
        {&person, "tsync3", false, GridColour::Black},
        {&person, "c_vat", false, GridColour::Blue},
        {&flagged, "c_id", false, GridColour::Black},
        {&flagged, "c_name", true, GridColour::Red},
        {&otherName, "tsync1", false, GridColour::Black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColourOfGridRow(*c.rules, QString::fromLatin1(c.name), c.key), c.colour);
    }
}

TEST(WebTableAnswers, ColumnsAreReadByNameAndOddNamesRefuseTheAnswer) {
    QString error;
    // The two fields give their attributes in a different order, so reading by position would swap
    // name and type.
    const auto fields = ParseWebTableStruct(
        "<response><field typ=\"varchar\" name=\"c_name\" len=\"40\" key=\"no\"/>"
        "<field name=\"c_id\" typ=\"int\" len=\"11\" key=\"YES\"/></response>",
        error);
    ASSERT_TRUE(fields.has_value()) << error.toStdString();
    ASSERT_EQ(fields->size(), 2);
    EXPECT_EQ((*fields)[0].name, QStringLiteral("c_name"));
    EXPECT_FALSE((*fields)[0].key);
    EXPECT_TRUE((*fields)[1].key);

    // Text that is not the expected XML is echoed after the prefix, and a reported error passes on
    // its description. One unacceptable column name refuses the entire answer, not just that
    // column.
    const struct {
        const char* answer;
        const char* error;
    } refused[] = {
        {"<html>down</html>", "Risposta HTTP invalida:<html>down</html>"},
        {"<response><number>3</number><description>Table zk_x does not exist</description>"
         "</response>",
         "Errore database WEB :Table zk_x does not exist"},
        {"<response><field name=\"a] int, [b\" typ=\"int\" len=\"1\" key=\"no\"/></response>",
         "Errore database WEB :invalid column name 'a] int, [b'"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.answer);
        EXPECT_FALSE(ParseWebTableStruct(QByteArray(r.answer), error).has_value());
        // The same string serves every call, so each refusal must overwrite the previous text, not
        // append to it.
        EXPECT_EQ(error, QString::fromUtf8(r.error));
    }

    // P1 has no links yet is still listed among the persons. P2, typed "Person" and self-closed,
    // appears in neither list.
    const QByteArray series =
        "<response><serie code=\"A1\" type=\"company\">tsync1`tsync2</serie>"
        "<serie code=\"P1\" type=\"person\"></serie><serie code=\"P2\" type=\"Person\"/>"
        "</response>";
    const auto persons = ParseContactSeries(series, true);
    ASSERT_TRUE(persons.has_value());
    ASSERT_EQ(persons->size(), 1);
    EXPECT_EQ(persons->first().code, QStringLiteral("P1"));
    const auto companies = ParseContactSeries(series, false);
    ASSERT_EQ(companies->size(), 1);
    EXPECT_EQ(companies->first().links, QStringLiteral("tsync1`tsync2"));
    // An unreadable answer gives no value at all, which callers can tell apart from an empty list.
    EXPECT_FALSE(ParseContactSeries("nothing", false).has_value());
}

}  // namespace

/*
 * Keeps the rows behind the two layout grids, from the web table's structure to the checked
 * layout. FillGrids makes the starting rows and the required names; the flag functions mark key
 * rows by name and read the marks back. CheckGridData works on copies: it normalises the typed
 * positions, has ValidateLayoutGrid check and sort them, runs CheckLinkFields if asked and only
 * then replaces the caller's rows. Names tie the sorted positions back to their rows, so they must
 * be unique within a grid.
 */
#include "corvane/zktext/text_layout_grid.h"

#include <QLocale>
#include <QRegularExpression>

#include "corvane/shared/translation.h"

namespace {

QString folded(const QString& name) {
    return name.trimmed().toLower();
}

// Text that is not a number converts to 0 and so counts as absent, as does an empty cell.
bool placed(const QString& value) {
    return value.trimmed().toInt() != 0;
}

// A typed position as a whole number: empty is 0, a sign is dropped. A decimal or grouped
// number is refused rather than cut, since "1.000" may mean one or a thousand.
bool wholePosition(QString& value) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\s*(\\d+)$"));
    const QString typed = value.trimmed();
    if (typed.isEmpty()) {
        value = QStringLiteral("0");
        return true;
    }
    const auto match = whole.match(typed);
    if (!match.hasMatch()) {
        return false;
    }
    bool ok = false;
    // Digits beyond the int range, such as 3000000000, match the pattern but fail here and are
    // refused; "007" passes and becomes "7".
    const int number = match.captured(1).toInt(&ok);
    if (!ok) {
        return false;
    }
    value = QString::number(number);
    return true;
}

}  // namespace

ZkLayoutGrids FillGrids(const QList<WebTableField>& fields) {
    ZkLayoutGrids grids;
    for (const WebTableField& field : fields) {
        const ZkGridRow row{field.name,           QStringLiteral("0"),    QStringLiteral("0"),
                            field.type.toLower(), field.length.toLower(), false};
        grids.fixed.append(row);
        grids.delimited.append(row);
        if (field.key) {
            grids.keysFixed.append(field.name);
        }
    }
    grids.keysDelimited = grids.keysFixed;
    FlagGridRows(grids.keysFixed, grids.fixed);
    FlagGridRows(grids.keysDelimited, grids.delimited);
    return grids;
}

void FlagGridRows(const QStringList& names, QList<ZkGridRow>& rows) {
    for (const QString& name : names) {
        for (ZkGridRow& row : rows) {
            if (folded(row.name) == folded(name)) {
                row.key = true;
                // Only the first row of that name is flagged; a name with no row is passed over.
                break;
            }
        }
    }
}

void ReflagGridRows(const QStringList& names, QList<ZkGridRow>& rows) {
    for (ZkGridRow& row : rows) {
        row.key = false;
    }
    FlagGridRows(names, rows);
}

QStringList GetFlaggedColumns(const QList<ZkGridRow>& rows) {
    QStringList names;
    for (const ZkGridRow& row : rows) {
        if (row.key) {
            names.append(row.name);
        }
    }
    return names;
}

QString GetLinkFields(const QList<ZkGridRow>& rows) {
    static const QStringList links{QStringLiteral("tsync1"), QStringLiteral("tsync2"),
                                   QStringLiteral("tsync3"), QStringLiteral("tsync4")};
    QStringList used;
    for (const ZkGridRow& row : rows) {
        // Only the start counts here: with tsync1 at "3", tsync2 at "0" and tsync3 at "5" the
        // result is "tsync1`tsync3"; with none placed it is empty.
        if (links.contains(row.name) && placed(row.start)) {
            used.append(row.name);
        }
    }
    return used.join(u'`');
}

QStringList SeriesKeyColumns(const QString& links) {
    QStringList names;
    for (const QString& name : links.split(u'`')) {
        if (!name.trimmed().isEmpty()) {
            names.append(name.trimmed());
        }
    }
    // Blank parts were dropped above, so an empty text or one of separators alone falls back to
    // c_id, and the returned list is never empty.
    if (names.isEmpty()) {
        names.append(QStringLiteral("c_id"));
    }
    return names;
}

QString CheckLinkFields(const QList<ZkGridRow>& rows, LayoutKind kind, const QString& linkFields) {
    for (const QString& name : linkFields.split(u'`')) {
        for (const ZkGridRow& row : rows) {
            if (folded(row.name) != folded(name)) {
                continue;
            }
            // A fixed column counts as absent only when both ends are 0, so 0 to 5 passes this
            // test; a delimited one has just its field number.
            const bool absent = kind == LayoutKind::Fixed ? !placed(row.start) && !placed(row.end)
                                                          : !placed(row.start);
            if (absent) {
                return u'\'' + row.name + QStringLiteral("' ") +
                       TranslateString(QStringLiteral("frmzktxt"), QStringLiteral("vars"),
                                       QStringLiteral("strmsg7"),
                                       QStringLiteral("rappresenta la colonna di collegamento fra "
                                                      "le persone di contatto e le aziende alle "
                                                      "quali appartengono. È obbligatorio "
                                                      "sincronizzarla!"));
            }
        }
    }
    return {};
}

LayoutCheck CheckGridData(QList<ZkGridRow>& rows, LayoutKind kind, const QStringList& keys,
                          const QString* linkFields) {
    const bool fixed = kind == LayoutKind::Fixed;
    QList<LayoutRow> layout;
    for (int i = 0; i < rows.size(); ++i) {
        LayoutRow row{rows[i].name, rows[i].start, fixed ? rows[i].end : QString()};
        // wholePosition rewrites the copy in `row`, so the caller's cells keep the typed text on a
        // refusal. 1 stands for the start cell, 2 for the end cell, which is read for fixed
        // layouts only.
        const int badColumn = !wholePosition(row.start)          ? 1
                              : fixed && !wholePosition(row.end) ? 2
                                                                 : 0;
        if (badColumn != 0) {
            // The message counts rows from 1 while the result carries the index from 0: a bad
            // third row is shown as 3 and returned as 2.
            return LayoutCheck{false,
                               TranslateString(QStringLiteral("frmTxtSync"), QStringLiteral("vars"),
                                               QStringLiteral("strmsg5"),
                                               QStringLiteral("Dati invalidi sulla riga")) +
                                   u' ' + QString::number(i + 1),
                               i, badColumn};
        }
        layout.append(row);
    }
    LayoutCheck check = ValidateLayoutGrid(layout, kind, keys);
    if (!check.passed) {
        return check;
    }
    // The check hands the rows back sorted by position; the rest of each row follows its name.
    QList<ZkGridRow> sorted;
    for (const LayoutRow& row : layout) {
        for (const ZkGridRow& original : rows) {
            if (original.name == row.name) {
                ZkGridRow copy = original;
                // Delimited rows lose any end they had; type, size and key flag come from the
                // original.
                copy.start = row.start;
                copy.end = fixed ? row.end : QString();
                sorted.append(copy);
                break;
            }
        }
    }
    if (linkFields != nullptr) {
        const QString refused = CheckLinkFields(sorted, kind, *linkFields);
        if (!refused.isEmpty()) {
            return LayoutCheck{false, refused, -1, -1};
        }
    }
    rows = sorted;
    return check;
}

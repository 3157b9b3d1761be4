/*
 * Checks a layout grid in stages, each relying on the one before: values become whole numbers,
 * rows are sorted by position, neighbours are compared, and the key columns are looked up. The
 * work is done on a copy, so the caller's rows change only when everything has passed. The first
 * fault ends the check, except that missing keys are collected and reported together.
 */
#include "corvane/ecommerce/text_layout_checks.h"

#include <QLocale>
#include <algorithm>

#include "corvane/shared/translation.h"

namespace {

QString text(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("frmtxtsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

// A typed value as a whole number: empty is 0, a sign is dropped, decimals are cut. False
// when the text reads as no number under the regional settings (nor as a plain one).
bool wholeNumber(QString& value) {
    // The value is rewritten in place. With a decimal comma in the regional settings, "-3,7"
    // becomes "3" and a blank cell becomes "0"; on failure the text stays as typed.
    const QString typed = value.trimmed();
    if (typed.isEmpty()) {
        value = QStringLiteral("0");
        return true;
    }
    bool ok = false;
    double number = QLocale().toDouble(typed, &ok);
    if (!ok) {
        number = QLocale::c().toDouble(typed, &ok);
    }
    if (!ok) {
        return false;
    }
    value = QString::number(static_cast<qlonglong>(std::abs(number)));
    return true;
}

int numberOf(const QString& value) {
    return value.toInt();
}

// Row and column stay -1 when the fault has no single cell to go to.
LayoutCheck refused(const QString& message, int row = -1, int column = -1) {
    return LayoutCheck{false, message, row, column};
}

}  // namespace

LayoutCheck ValidateLayoutGrid(QList<LayoutRow>& rows, LayoutKind kind, const QStringList& keys) {
    const bool fixed = kind == LayoutKind::Fixed;
    // A refused grid must keep what the operator typed, so normalising and sorting happen here and
    // not in rows.
    QList<LayoutRow> normal = rows;
    for (int i = 0; i < normal.size(); ++i) {
        const QString rowNumber = QString::number(i + 1);
        // These checks come before the sort because the index i has to point to the row as the
        // grid shows it.
        if (!wholeNumber(normal[i].start)) {
            return refused(fixed ? QStringLiteral("Invalid data on row ") + rowNumber
                                 : text("strmsg5", QStringLiteral("Dati invalidi sulla riga ")) +
                                       u' ' + rowNumber,
                           i, 1);
        }
        if (fixed && !wholeNumber(normal[i].end)) {
            return refused(
                text("strmsg5", QStringLiteral("Dati invalidi sulla riga")) + u' ' + rowNumber, i,
                2);
        }
        if (!fixed) {
            // The end point has no meaning for a delimited file, and clearing it keeps leftovers
            // of a fixed layout out of the result.
            normal[i].end.clear();
        } else if (numberOf(normal[i].start) == 0 && numberOf(normal[i].end) != 0) {
            // Characters count from 1: an end without a start (0 to 12, say) is a column the
            // operator meant to read, which 0 would leave out of the file unsaid.
            return refused(text("strmsg9", QStringLiteral("Impostazioni invalide!")) +
                               QStringLiteral("\r\n") + normal[i].name + QStringLiteral(": ") +
                               normal[i].start + QStringLiteral(" - ") + normal[i].end,
                           i, 1);
        }
    }
    // Absent columns hold 0 and so come first, and the stable sort keeps their order as well as
    // that of equal starts.
    std::stable_sort(normal.begin(), normal.end(), [](const LayoutRow& a, const LayoutRow& b) {
        return numberOf(a.start) < numberOf(b.start);
    });

    // The last column present in the file, null until one is found. It points into normal, which
    // must not be resized during the loop.
    const LayoutRow* previous = nullptr;
    for (LayoutRow& row : normal) {
        if (numberOf(row.start) == 0) {
            continue;
        }
        // A single character is allowed, 5 to 5 for instance; 5 to 4 is refused. No row number is
        // given, since the sort has changed the indexes.
        if (fixed && numberOf(row.end) < numberOf(row.start)) {
            return refused(text("strmsg9", QStringLiteral("Impostazioni invalide!")) +
                           QStringLiteral("\r\n") + row.name + QStringLiteral(": ") + row.start +
                           QStringLiteral(" - ") + row.end);
        }
        if (previous != nullptr) {
            // Comparing with the previous column is enough, because ends grow along with starts
            // once earlier rows have passed. In a fixed file 1 to 10 followed by 10 to 15 clashes,
            // while a start at 11 passes. In a delimited file only equal field numbers clash.
            const bool clash = fixed ? numberOf(row.start) <= numberOf(previous->end)
                                     : numberOf(row.start) == numberOf(previous->start);
            if (clash) {
                return refused(
                    text("strmsg12",
                         QStringLiteral("Le colonne %1 e %2 occupano lo stesso posto nel "
                                        "file testo."))
                        .arg(previous->name, row.name));
            }
        }
        previous = &row;
    }
    // All columns are at 0, or there are no rows at all.
    if (previous == nullptr) {
        return refused(
            fixed ? text("strmsg9", QStringLiteral("Impostazioni invalide!"))
                  : text("strmsg6",
                         QStringLiteral("Devi impostare l'ordine prima di salvare i dati!")));
    }

    QStringList missing;
    // Names are compared trimmed and without regard to case; blank key names are ignored.
    for (const QString& key : keys) {
        if (key.trimmed().isEmpty()) {
            continue;
        }
        const auto row = std::find_if(normal.cbegin(), normal.cend(), [&key](const LayoutRow& r) {
            return r.name.trimmed().toUpper() == key.trimmed().toUpper();
        });
        // A key column the grid lacks is as absent from the file as one left at 0.
        if (row == normal.cend() || numberOf(row->start) == 0) {
            missing.append(row == normal.cend() ? key.trimmed() : row->name);
        }
    }
    if (!missing.isEmpty()) {
        return refused(
            text("strmsg8", QStringLiteral("I seguenti campi devono essere presenti nel file testo "
                                           "perché sono contenuti nella chiave primaria della "
                                           "tabella WEB:")) +
            QStringLiteral("\r\n") + missing.join(QStringLiteral("\r\n")));
    }
    rows = normal;
    return LayoutCheck{true, QString(), -1, -1};
}

/*
 * Picks the quoting marks for a data source's names, from its stored settings or else by probing
 * its driver.
 */
#include "corvane/model/source_name_marks.h"

#include <QSqlDriver>

#include "platform/ado/connection.h"

std::optional<SourceNameMarks> NameMarksOfSource(
    const QString& dLeft, const QString& dRight,
    const std::function<const platform::ado::Connection*()>& connection) {
    // One stored mark is enough to use the pair as it stands, even if the other is empty.
    if (!dLeft.isEmpty() || !dRight.isEmpty()) {
        return SourceNameMarks{dLeft, dRight};
    }
    // A source without marks of its own quotes as its driver does.
    if (const platform::ado::Connection* open = connection ? connection() : nullptr) {
        const QString quoted = open->Database().driver()->escapeIdentifier(QStringLiteral("x y"),
                                                                           QSqlDriver::FieldName);
        const qsizetype at = quoted.indexOf(QLatin1String("x y"));
        // For "[x y]" the probe is at 1, giving "[" and, from position 4, "]". Position 0 means no
        // opening mark, -1 an altered name.
        if (at > 0) {
            return SourceNameMarks{quoted.left(at), quoted.mid(at + 3)};
        }
    }
    return std::nullopt;
}

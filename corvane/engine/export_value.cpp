#include "corvane/engine/export_value.h"

#include "corvane/engine/source_export.h"
#include "corvane/engine/sync_table.h"
#include "corvane/engine/value_text.h"
#include "platform/ado/ado_types.h"
#include "platform/jet/text_table_dates.h"

bool isExportedType(int type) {
    return isNumberType(type) || isDateType(type) || isTextType(type) ||
           type == platform::ado::adBoolean;
}

std::optional<ExportValueText> exportValueText(int type, bool isKey, const QVariant& value) {
    if (!isExportedType(type)) {
        return ExportValueText{};
    }
    if (value.isNull()) {
        if (!isKey) {
            return ExportValueText{};
        }
        if (isTextType(type)) {
            return ExportValueText{QStringLiteral(" "), true};
        }
        if (isDateType(type)) {
            return ExportValueText{platform::jet::formatDatePattern(
                QDateTime(QDate(1900, 1, 1), QTime(0, 0)), exportDatePattern())};
        }
        return ExportValueText{QStringLiteral("0")};
    }
    if (isTextType(type)) {
        return ExportValueText{value.toString(), true};
    }
    if (type == platform::ado::adBoolean) {
        return ExportValueText{booleanValue(value) ? QStringLiteral("-1") : QStringLiteral("0")};
    }
    if (isDateType(type)) {
        // A date the source keeps as text in the export's own form goes as it is.
        if (value.typeId() == QMetaType::QString) {
            QString text = value.toString();
            if (platform::jet::storedDateParts(text)) {
                return ExportValueText{std::move(text)};
            }
        }
        const auto when = platform::jet::dateTimeFromValue(value);
        if (!when) {
            return std::nullopt;
        }
        return ExportValueText{platform::jet::formatDatePattern(*when, exportDatePattern())};
    }
    // A number column can hold text (a database file keeps what it is given): text that
    // would split its line in the file, or read back as a quoted field, cannot go as a number.
    QString text = numberText(value);
    if (text.startsWith(QLatin1Char('"')) || text.contains(QLatin1Char('\t')) ||
        text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        return std::nullopt;
    }
    return ExportValueText{std::move(text)};
}

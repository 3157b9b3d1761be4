/*
 * Finds the local copy's form of a value by taking it through the export's text and back: the
 * value is spelled as the export spells it, then read by the text-table rules of the export's own
 * schema section. The constructor parses that schema once; ofField first converts a recordset
 * field to its exported value and then relies on of.
 */
#include "corvane/engine/stored_form.h"

#include "corvane/engine/export_value.h"
#include "corvane/engine/source_export.h"
#include "corvane/shared/globals.h"
#include "platform/codec/cp1252.h"
#include "platform/jet/text_table.h"

StoredForm::StoredForm(const QList<SyncColumn>& columns, const QList<bool>& isKey)
    : columns_(columns),
      isKey_(isKey),
      schema_(platform::jet::parseSchemaSection(
          exportSchemaSection(columns, TMP_DB_FILE).join(QStringLiteral("\r\n")), TMP_DB_FILE)) {
    // Fields and columns are paired by position, so a differing count would read values by another
    // column's rules. Without a schema, of answers nullopt for every column.
    if (schema_ && schema_->fields.size() != columns_.size()) {
        schema_.reset();
    }
}

std::optional<QVariant> StoredForm::of(qsizetype column, const QVariant& sourceValue) const {
    if (!schema_ || column < 0 || column >= columns_.size()) {
        return std::nullopt;
    }
    const auto spelled = exportValueText(columns_[column].type, isKey_.value(column), sourceValue);
    if (!spelled) {
        return std::nullopt;
    }
    return platform::jet::textFieldValue(*schema_, schema_->fields[column],
                                         platform::toAnsi(spelled->text), spelled->quoted);
}

std::optional<QVariant> StoredForm::ofField(qsizetype column, int fieldType,
                                            const QVariant& fieldValue) const {
    const std::optional<QVariant> exported =
        exportedFieldValue(static_cast<platform::ado::DataType>(fieldType), fieldValue);
    return exported ? of(column, *exported) : std::nullopt;
}

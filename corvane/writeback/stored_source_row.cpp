#include "corvane/writeback/stored_source_row.h"

#include "corvane/shared/errors.h"
#include "platform/ado/ado_error.h"
#include "platform/ado/recordset.h"

namespace {

StoredForm storedFormOf(const QList<WriteBackColumn>& columns) {
    QList<SyncColumn> stored;
    QList<bool> isKey;
    for (const WriteBackColumn& c : columns) {
        stored.append(SyncColumn{c.webName, static_cast<int>(c.type), c.definedSize});
        isKey.append(c.isKey);
    }
    return StoredForm(stored, isKey);
}

}  // namespace

StoredSourceRow::StoredSourceRow(const RowStatementContext& context)
    : context_(context), form_(storedFormOf(context.columns)) {}

std::optional<QVariantList> StoredSourceRow::read(const QSqlDatabase& source,
                                                  const QVariantList& values) const {
    QString sql;
    try {
        // The key as literals: the recordset runs its statement as it is, as the
        // exploration's does.
        sql = buildRowRead(context_, values).text;
    } catch (const CorvaneError&) {
        return std::nullopt;
    }
    platform::ado::Recordset rows;
    if (!rows.Open(sql, source) || rows.Eof() ||
        rows.FieldCount() != static_cast<int>(context_.columns.size())) {
        return std::nullopt;
    }
    QVariantList stored;
    try {
        for (int i = 0; i < rows.FieldCount(); ++i) {
            const platform::ado::Field& field = rows.Fields(i);
            const std::optional<QVariant> value = form_.ofField(i, field.Type(), field.Value());
            if (!value) {
                return std::nullopt;
            }
            stored.append(*value);
        }
    } catch (const platform::ado::Error&) {
        return std::nullopt;
    }
    return stored;
}

#include "corvane/engine/sync_table.h"

#include <algorithm>

#include "platform/ado/ado_types.h"
#include "platform/ado/field_types.h"
#include "platform/jet/catalog.h"

using namespace platform::ado;

const SyncColumn* SyncTableDefinition::column(const QString& columnName) const {
    for (const SyncColumn& c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0) {
            return &c;
        }
    }
    return nullptr;
}

QStringList SyncSettings::primaryKeyColumns() const {
    for (const SyncKey& key : Tabella.keys) {
        if (key.type == 1 && (primaryKeyName.isEmpty() ||
                              key.name.compare(primaryKeyName, Qt::CaseInsensitive) == 0)) {
            return key.columns;
        }
    }
    return {};
}

std::optional<SyncTableDefinition> describeSyncTable(const QSqlDatabase& store,
                                                     const QString& table, QString* error) {
    const auto described = platform::jet::describeTable(store, table, error);
    if (!described) {
        return std::nullopt;
    }
    SyncTableDefinition definition;
    definition.name = described->name;
    for (const auto& c : described->columns) {
        definition.columns.append({c.name, static_cast<int>(c.type.adoType), c.type.definedSize});
    }
    std::stable_sort(definition.columns.begin(), definition.columns.end(),
                     [](const SyncColumn& a, const SyncColumn& b) {
                         return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                     });
    if (described->primaryKey) {
        definition.keys.append({described->primaryKey->name, 1, described->primaryKey->columns});
    }
    return definition;
}

bool isTextType(int t) {
    return t == adBSTR || t == adChar || t == adWChar || t == adVarChar || t == adLongVarChar ||
           t == adVarWChar || t == adLongVarWChar;
}

bool isNumberType(int t) {
    return platform::ado::isNumberType(static_cast<platform::ado::DataType>(t));
}

bool isDateType(int t) {
    return t == adDate || t == adDBDate || t == adDBTime || t == adDBTimeStamp;
}

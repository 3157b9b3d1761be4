/*
 * Builds the line that tells which source value stopped a sync. For a text file,
 * refusedRecordText() puts the row's key together from the refused record's own texts, adds the
 * file and line as the place, and hands over to unreadSourceValueText(). That one fills the
 * sentence and picks its ending by the column's field type.
 */
#include "corvane/engine/unread_value.h"

#include <QStringList>

#include "corvane/shared/translation.h"

using platform::jet::TextFieldType;

namespace {

QString text(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           QString::fromUtf8(italian));
}

// What a column read as `type` takes, as the line says it.
QString whatTheColumnTakes(TextFieldType type, const QString& datePattern) {
    switch (type) {
        case TextFieldType::Short:
        case TextFieldType::Long:
        case TextFieldType::Byte:
            return text("strattesointero", "un numero intero");
        case TextFieldType::Single:
        case TextFieldType::Double:
        case TextFieldType::Currency:
            return text("strattesonumero", "un numero");
        case TextFieldType::DateTime:
            return datePattern.isEmpty()
                       ? text("strattesodata", "una data")
                       : text("strattesodataforma", "una data della forma %1").arg(datePattern);
        case TextFieldType::Bit:
            return text("strattesosino", "un valore sì/no");
        // Both text types leave the switch for the return at the end. There is no default case, so
        // a compiler that checks switches over enumerations can report a type added later.
        case TextFieldType::Text:
        case TextFieldType::Memo:
            break;
    }
    return text("strattesotesto", "un testo");
}

}  // namespace

QString unreadSourceValueText(const QString& sync, const QString& key, const QString& column,
                              const QString& value, TextFieldType type,
                              const QString& datePattern, const QString& place) {
    const QString row = place.isEmpty() ? key : key + QStringLiteral(" (") + place + u')';
    // All five parts go into a single arg() call: a source value that itself contains "%5" is
    // shown as it stands and not filled in.
    return text("strvalorenonletto",
                "Sync %1, %2, colonna %3: il valore “%4” della fonte non è %5: la sync non è "
                "eseguita finché la fonte non lo corregge.")
        .arg(sync, row, column, value, whatTheColumnTakes(type, datePattern));
}

QString refusedRecordText(const SyncSettings& sync, const platform::jet::TextTableSchema& schema,
                          const platform::jet::TextTableReader::RefusedValue& refused,
                          const QString& fileName) {
    QStringList key;
    for (const QString& k : sync.primaryKeyColumns()) {
        QString value = QStringLiteral("Null");
        // The record may hold fewer texts than the schema has fields, hence both bounds. A key
        // column that is not found, or whose text is empty, keeps "Null": Id with "7" and Year
        // with "" give "Id = 7, Year = Null".
        for (qsizetype f = 0; f < schema.fields.size() && f < refused.texts.size(); ++f) {
            if (schema.fields[f].name.compare(k, Qt::CaseInsensitive) == 0 &&
                !refused.texts[f].isEmpty()) {
                value = refused.texts[f];
            }
        }
        key.append(k + QStringLiteral(" = ") + value);
    }
    // refused.field must be a valid index into the schema, as at() requires; a missing text, in
    // contrast, is shown as empty by value().
    const platform::jet::TextField& field = schema.fields.at(refused.field);
    const QString place = text("strvalorefileriga", "file %1, riga %2")
                              .arg(fileName, QString::number(refused.line));
    return unreadSourceValueText(sync.ID_Specifica, key.join(QStringLiteral(", ")), field.name,
                                 refused.texts.value(refused.field), field.type,
                                 schema.dateTimeFormat, place);
}

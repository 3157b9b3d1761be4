/*
 * Builds column lists with generic type words and integer sizes from two kinds of source. For a
 * web table, LoadWebTableStructure posts a request and ParseWebTableStructure reads the XML
 * answer; for a statement, ReadSourceColumns opens the data source, runs the text and describes
 * the columns of its result. Failures come back as nullopt with the reason in `error`, which is
 * written without a null test, so callers must pass a valid pointer.
 */
#include "corvane/zkeditor/table_columns.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QXmlStreamReader>

#include "corvane/shared/errors.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/type_converters.h"
#include "corvane/shared/ui.h"
#include "corvane/web/envelope.h"
#include "corvane/web/product_request.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/column_description.h"
#include "platform/ado/connection.h"
#include "platform/ado/field_types.h"

namespace {

QString ColumnsSupportText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

// A text column declared without a length: a long text (SQLite's and PostgreSQL's `text`,
// a memo) or one whose driver gives it no size.
bool IsUnsizedText(const platform::ado::FieldType& type) {
    using namespace platform::ado;
    // The size counts only for text types: a numeric column with size 0 is not unsized text, a
    // text column with size 0 or below is. The two long types count as unsized whatever size they
    // report.
    return isTextType(type.type) &&
           (type.type == adLongVarChar || type.type == adLongVarWChar || type.definedSize <= 0);
}

}  // namespace

std::optional<QList<WebColumnInfo>> ParseWebTableStructure(const QByteArray& body, bool siteWords,
                                                           QString* error) {
    QXmlStreamReader reader(body);
    // An empty body has no start element, so it is refused here too.
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("response")) {
        *error = ColumnsSupportText("strmsg6", "Risposta HTTP invalida:") + QString::fromUtf8(body);
        return std::nullopt;
    }
    QList<WebColumnInfo> columns;
    QString description;
    try {
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("description")) {
                description = reader.readElementText();
                continue;
            }
            if (reader.name() != QLatin1String("field")) {
                reader.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes a = reader.attributes();
            WebColumnInfo column;
            column.name = a.value(QLatin1String("name")).toString();
            const QString typ = a.value(QLatin1String("typ")).toString();
            const QString len = a.value(QLatin1String("len")).toString();
            // The comparison ignores case, and a field without the attribute yields an empty text,
            // so it is no key.
            column.isKey =
                a.value(QLatin1String("key")).toString().toLower() == QLatin1String("yes");
            QString generic;
            QString size;
            // Runs even when `siteWords` discards its results, so a CorvaneError raised by the
            // conversion refuses the whole answer in either mode.
            ConvertMySqlToAccesDataType(typ, len, true, generic, size);
            column.type = siteWords ? typ : generic;
            // toInt gives 0 for an empty or non-numeric length, so such a column is kept with size
            // 0.
            column.size = (siteWords ? len : size).trimmed().toInt();
            columns.append(column);
            // Moves past the field's end tag. Without this the next readNextStartElement would
            // meet that end tag, return false and end the loop after the first field.
            reader.skipCurrentElement();
        }
    } catch (const CorvaneError& failure) {
        *error = failure.description;
        return std::nullopt;
    }
    // The loop also ends when the XML breaks off or is malformed, so this test keeps the fields
    // read up to that point from passing as the whole structure.
    if (reader.hasError()) {
        *error = ColumnsSupportText("strmsg6", "Risposta HTTP invalida:") + QString::fromUtf8(body);
        return std::nullopt;
    }
    if (columns.isEmpty()) {
        *error = ColumnsSupportText("strmsg2", "Errore database WEB :") + description;
        return std::nullopt;
    }
    return columns;
}

std::optional<QList<WebColumnInfo>> LoadWebTableStructure(int database, const QString& table,
                                                          QString* error) {
    const auto body = PostProductRequest(
        QStringLiteral("/sync/zkGetTableStruct.php"),
        corvane::web::FormBody().login(database).encoded(QStringLiteral("table"), table).bytes(),
        error);
    std::optional<QList<WebColumnInfo>> columns;
    if (body) {
        columns = ParseWebTableStructure(*body, false, error);
        if (!columns) {
            // Reached only when an answer came but could not be used; after a failed request the
            // reason is the one PostProductRequest was given `error` for.
            SetStatusBar(QString(), 0);
        }
    }
    return columns;
}

std::optional<QList<LocalColumnInfo>> ReadSourceColumns(const QString& connection,
                                                        const QString& user,
                                                        const QString& password,
                                                        const QString& statement, QString* error,
                                                        bool* unreachable) {
    platform::ado::Connection source;
    if (!source.Open(connection, user, password)) {
        // The flag is raised here and never lowered, so a caller that passes it must start it as
        // false, as CheckSourceQuery does.
        if (unreachable) {
            *unreachable = true;
        }
        *error = QStringLiteral("Connessione database invalida!\r\n") + source.LastError();
        return std::nullopt;
    }
    // The operator's text runs on the source only to learn its columns: a single select,
    // inside a transaction that is always undone.
    if (!statement.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
        *error = TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                                 QStringLiteral("strquery1"),
                                 QStringLiteral("La query non comincia con Select."));
        return std::nullopt;
    }
    const bool undo = source.BeginTrans();
    // Declared after `source`, so it runs before the connection is destroyed, on every return
    // below. It rolls back only a transaction that BeginTrans reported as started.
    const auto rollback = qScopeGuard([&] {
        if (undo) {
            source.RollbackTrans();
        }
    });
    QList<LocalColumnInfo> columns;
    {
        // The inner block ends the query's life before the rollback guard runs, on the failed
        // return as well, so no result set is still open on the connection when the transaction is
        // undone.
        QSqlQuery q(source.Database());
        q.setForwardOnly(true);
        if (!q.exec(statement)) {
            *error = TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                                     QStringLiteral("strmsg5"), QStringLiteral("Query invalida!")) +
                     QStringLiteral("\r\n") + q.lastError().text();
            return std::nullopt;
        }
        for (const platform::ado::ColumnDescription& c :
             platform::ado::describeColumns(q, source.DriverName())) {
            QString generic;
            QString size;
            ConvertADOFieldToAccess(
                AdoColumn{c.name, static_cast<int>(c.type.type), c.type.definedSize}, generic,
                size);
            columns.append({c.name, generic, size.trimmed().toInt(), IsUnsizedText(c.type)});
        }
    }
    return columns;
}

/*
 * Finds out how many characters the text columns of a web table hold. Remote_GetTextColumnLengths
 * posts the table name, has ReadWebTableAnswer check the reply and passes the fields on to
 * TextColumnLengths, which keeps the usable lengths.
 */
#include "corvane/web/web_table_lengths.h"

#include <limits>

#include "corvane/web/envelope.h"
#include "corvane/web/product_request.h"

QList<QPair<QString, int>> TextColumnLengths(const QList<WebTableField>& fields) {
    QList<QPair<QString, int>> lengths;
    for (const WebTableField& field : fields) {
        const QString type = field.type.trimmed().toLower();
        // The endings cover varchar as well as char, and tinytext, mediumtext and longtext as well
        // as text.
        if (!type.endsWith(QLatin1String("char")) && !type.endsWith(QLatin1String("text"))) {
            continue;
        }
        bool ok = false;
        // Read as 64 bits so that a length such as 4294967295 still parses; it then exceeds the
        // int limit of 2147483647 and the column is left out.
        const qint64 length = field.length.trimmed().toLongLong(&ok);
        if (ok && length > 0 && length <= std::numeric_limits<int>::max()) {
            lengths.append({field.name, static_cast<int>(length)});
        }
    }
    return lengths;
}

std::optional<QList<QPair<QString, int>>> Remote_GetTextColumnLengths(long database,
                                                                      const QString& table,
                                                                      QString* error) {
    const auto body = PostProductRequest(
        QStringLiteral("/sync/zkGetTableStruct.php"),
        corvane::web::FormBody().login(database).encoded(QStringLiteral("table"), table).bytes(),
        error);
    if (!body) {
        return std::nullopt;
    }
    const WebTableAnswer answer = ReadWebTableAnswer(*body);
    // The detail is written through `error` unchecked, so callers must pass a valid pointer.
    if (answer.fault != StructFault::None) {
        *error = answer.detail;
        return std::nullopt;
    }
    return TextColumnLengths(answer.fields);
}

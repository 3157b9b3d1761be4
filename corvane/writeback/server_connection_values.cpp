/*
 * Picks the server, database and user out of a connection string by searching for their keys. A
 * null string stands for a missing key and an empty one for a key without a value, and the early
 * returns depend on that difference. Results are written as they are found, so the order of the
 * searches decides what is already set when a later key is missing.
 */
#include "corvane/writeback/server_connection_values.h"

#include "corvane/shared/config_queries.h"
#include "corvane/shared/registry.h"

namespace {

// The text after `key` and the one character after it ("="), trimmed; null when absent.
QString valueAfter(const QString& text, const QString& key) {
    const qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0) {
        return {};
    }
    // The one character passed over is "=", which is why the blanks around it must be gone first.
    // In "Data Source=SRV1;..." the key is 11 long, so the value starts at 12. When the text ends
    // right after the key, mid() gives a null string; it is made empty so that null keeps meaning
    // "absent".
    QString value = text.mid(at + key.size() + 1).trimmed();
    if (value.isNull()) {
        value = QStringLiteral("");
    }
    return value;
}

QString beforeSemicolon(const QString& value) {
    const qsizetype cut = value.indexOf(QLatin1Char(';'));
    return cut < 0 ? value : value.left(cut);
}

}  // namespace

bool FillTheseVariables(const QString& connectionString, QString& server, QString& database,
                        QString& user, bool jet) {
    if (connectionString.trimmed().isEmpty()) {
        return false;
    }
    QString text = connectionString;
    CompactEquals(text);

    const QString dataSource = valueAfter(text, QStringLiteral("Data Source"));
    if (dataSource.isNull()) {
        return false;
    }
    server = beforeSemicolon(dataSource);
    if (jet) {
        return true;
    }
    const QString catalog = valueAfter(text, QStringLiteral("Initial Catalog"));
    if (catalog.isNull()) {
        return false;
    }
    database = beforeSemicolon(catalog);
    QString found = valueAfter(text, QStringLiteral("User Id"));
    if (found.isNull()) {
        // A server that knows the user from the operating system needs none written.
        return text.contains(QLatin1String("Integrated Security="), Qt::CaseInsensitive) ||
               text.contains(QLatin1String("Trusted_Connection="), Qt::CaseInsensitive);
    }
    // Both cuts are needed, since the first blank may lie beyond the semicolon: "usr1;Connect
    // Timeout=5" is cut to "usr1;Connect" here and to "usr1" below.
    const qsizetype blank = found.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        found = found.left(blank).trimmed();
    }
    if (user.trimmed().isEmpty()) {
        user = beforeSemicolon(found);
    }
    return true;
}

bool FillServerVariables(const QString& connectionString, QString& server, QString& database,
                         QString& user) {
    // The lookup gets a copy, so the string as given is still there to be read when it names no
    // data source or one of another kind.
    QString named = connectionString;
    QString direct;
    QString kind;
    if (GetConnStringFromDSN(named, direct, kind) && kind == QLatin1String("SQL SERVER")) {
        return FillTheseVariables(direct, server, database, user, false);
    }
    return FillTheseVariables(connectionString, server, database, user, false);
}

/*
 * Runs SQL on the configuration database and on other connections, turning a failed call into a
 * CorvaneError that carries the driver's text. Locale() guards the shared gcnnLocale connection,
 * and both the DDL helper and LocaleTransaction go through it, so that connection must be open
 * first. The remaining helpers build error texts, quote literals and show or log messages.
 */
#include "corvane/model/config_sql.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/jet/ddl.h"

namespace corvane::model {

platform::ado::Connection& Locale() {
    if (!gcnnLocale || !gcnnLocale->IsOpen()) {
        throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"),
                           QStringLiteral("Il database di configurazione non è aperto."));
    }
    return *gcnnLocale;
}

// Makes text fit inside a single-quoted SQL literal: dell'anno becomes dell''anno. The caller
// still adds the outer quotes.
QString Doubled(const QString& text) {
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return doubled;
}

QString ErrorText(const CorvaneError& error) {
    return error.source + QStringLiteral(" - ") + error.description + QStringLiteral(" (") +
           QString::number(error.number) + u')';
}

QString ErrorText(const std::exception& error) {
    // A CorvaneError caught as a plain std::exception keeps its own source and number; other
    // exceptions get the general database number.
    if (const auto* own = dynamic_cast<const CorvaneError*>(&error)) {
        return ErrorText(*own);
    }
    return QStringLiteral("Corvane - ") + QString::fromUtf8(error.what()) + QStringLiteral(" (") +
           QString::number(kDatabaseErrorNumber) + u')';
}

// Call it only from inside a catch block: the bare throw passes on the exception being handled,
// and with none it ends the program. An error already under this source goes on unchanged, so its
// text is not wrapped twice.
void RethrowAs(const QString& source, const CorvaneError& error) {
    if (error.source == source) {
        throw;
    }
    throw CorvaneError(source, ErrorText(error));
}

CorvaneError DatabaseError(const platform::ado::Connection& connection) {
    const QString source = connection.DatabaseKind() == QLatin1String("ACCESS")
                               ? QStringLiteral("Locale.mdb")
                               : QStringLiteral("ODBC");
    return CorvaneError(kDatabaseErrorNumber, source, connection.LastError());
}

qint64 ExecuteCounted(platform::ado::Connection& connection, const QString& sql) {
    qint64 affected = 0;
    if (!connection.Execute(sql, &affected)) {
        throw DatabaseError(connection);
    }
    return affected;
}

// A null or closed connection gives false, just as a failed statement does.
bool ExecuteIgnoringErrors(platform::ado::Connection* connection, const QString& sql) {
    return connection != nullptr && connection->IsOpen() && connection->Execute(sql);
}

void ExecuteLocaleDdl(const QString& jetStatement) {
    QString error;
    if (!platform::jet::executeDdl(Locale().Database(), jetStatement, &error)) {
        throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"), error);
    }
}

// An empty optional means no row was found; a row whose first column is null still gives a filled
// optional.
std::optional<QVariant> FirstValue(platform::ado::Connection& connection, const QString& sql) {
    platform::ado::Recordset rst;
    if (!rst.Open(sql, connection)) {
        throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"), rst.LastError());
    }
    if (rst.Eof()) {
        return std::nullopt;
    }
    return rst.Value(0);
}

QStringList FirstColumn(platform::ado::Connection& connection, const QString& sql) {
    platform::ado::Recordset rst;
    if (!rst.Open(sql, connection)) {
        throw DatabaseError(connection);
    }
    QStringList values;
    for (; !rst.Eof(); rst.MoveNext()) {
        values.append(rst.Value(0).toString());
    }
    return values;
}

bool IsKeyViolation(const QString& failure) {
    return failure.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive) ||
           failure.contains(QLatin1String("constraint"), Qt::CaseInsensitive);
}

void ShowOrLog(const QString& text, int style) {
    // In silent mode no dialog opens to wait for an answer, and the style is dropped.
    if (gblnSilentMode) {
        WriteLog(text);
    } else {
        shellUi().showMessage(text, style, AppTitle());
    }
}

QString Message(const QString& form, const QString& key, const QString& italianDefault) {
    return TranslateString(form, QStringLiteral("vars"), key, italianDefault);
}

LocaleTransaction::LocaleTransaction() {
    platform::ado::Connection& locale = Locale();
    if (!locale.BeginTrans()) {
        throw DatabaseError(locale);
    }
    open_ = true;
}

LocaleTransaction::~LocaleTransaction() {
    // Tests the pointer rather than calling Locale(), whose exception would end the program if it
    // left a destructor.
    if (open_ && gcnnLocale) {
        gcnnLocale->RollbackTrans();
    }
}

void LocaleTransaction::commit() {
    platform::ado::Connection& locale = Locale();
    if (!locale.CommitTrans()) {
        throw DatabaseError(locale);
    }
    // Reached only after a successful commit; if it fails, open_ stays true and the destructor
    // rolls back.
    open_ = false;
}

}  // namespace corvane::model

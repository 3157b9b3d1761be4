#include "corvane/ecommerce/ecommerce_queries.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include "corvane/model/config_sql.h"
#include "corvane/shared/errors.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

using corvane::model::Locale;

namespace {

// The field names a query gives, read without fetching a row.
std::optional<QStringList> fieldsOf(const QString& query, const platform::ado::Connection& source,
                                    QString& error) {
    QString inner = query.trimmed();
    while (inner.endsWith(u';')) {
        inner.chop(1);
    }
    platform::ado::Recordset rst;
    if (!rst.Open(
            QStringLiteral("SELECT * FROM (") + inner + QStringLiteral(") q_test WHERE 1 = 0"),
            source)) {
        error = rst.LastError();
        return std::nullopt;
    }
    QStringList names;
    for (const auto& field : rst.Fields()) {
        names.append(field.Name().toLower());
    }
    return names;
}

bool isSingleSelect(const QString& query) {
    QString text = query.trimmed();
    while (text.endsWith(u';')) {
        text.chop(1);
    }
    static const QRegularExpression select(QStringLiteral("^select\\s"),
                                           QRegularExpression::CaseInsensitiveOption);
    return select.match(text).hasMatch() && !text.contains(u';');
}

}  // namespace

QStringList ECommerceSyncNames() {
    try {
        return corvane::model::FirstColumn(
            Locale(), QStringLiteral("Select ID_Oggetto from PRG_Specifiche where TypeS <> 0"));
    } catch (const CorvaneError&) {
        return {};
    }
}

std::optional<QString> ECommerceSyncQuery(const QString& name) {
    QSqlQuery query(Locale().Database());
    query.prepare(QStringLiteral(
        "Select StringaSql from PRG_Specifiche where TypeS <> 0 and ID_Oggetto = ?"));
    query.addBindValue(name);
    if (!query.exec()) {
        throw corvane::model::DatabaseError(Locale());
    }
    if (!query.next()) {
        return std::nullopt;
    }
    if (query.isNull(0)) {
        throw CorvaneError(QStringLiteral("frmECommerce"),
                           QStringLiteral("The sync ") + name + QStringLiteral(" has no query."));
    }
    return query.value(0).toString();
}

QuerySave SaveECommerceQuery(const QString& name, const QString& query) {
    try {
        QSqlQuery lookUp(Locale().Database());
        lookUp.prepare(QStringLiteral(
            "Select f.Stringa, f.Utente, f.Pass, s.StringaSql from PRG_Specifiche s inner "
            "join PRG_Fonti f on f.ID_Fonte = s.COD_Fonte where s.ID_Oggetto = ?"));
        lookUp.addBindValue(name);
        if (name.isEmpty() || !lookUp.exec() || !lookUp.next()) {
            return {};
        }
        const QString connectionString = lookUp.value(0).toString();
        const QString stored = lookUp.value(3).toString();
        platform::ado::Connection source;
        if (connectionString.trimmed().compare(QStringLiteral("Generic"), Qt::CaseInsensitive) ==
                0 ||
            !source.Open(connectionString, lookUp.value(1).toString(),
                         lookUp.value(2).toString())) {
            return {};
        }
        const QString invalid = QStringLiteral("Query invalid!\r\n");
        if (!isSingleSelect(query)) {
            // The test runs on the ERP's own database: nothing but a query may reach it.
            return {false, invalid + QStringLiteral("Only one SELECT query can be stored.")};
        }
        QString error;
        const auto fields = fieldsOf(query, source, error);
        if (!fields) {
            return {false, invalid + error};
        }
        QString storedError;
        const auto storedFields = fieldsOf(stored, source, storedError);
        if (storedFields && *storedFields != *fields) {
            return {false, invalid +
                               QStringLiteral("The fields must stay as they are, in this order: ") +
                               storedFields->join(QStringLiteral(", "))};
        }
        QSqlQuery update(Locale().Database());
        update.prepare(
            QStringLiteral("Update prg_Specifiche Set StringaSQl = ? where Id_Oggetto = ?"));
        update.addBindValue(query);
        update.addBindValue(name);
        if (!update.exec() || update.numRowsAffected() != 1) {
            return {};
        }
        return {true, QString()};
    } catch (const CorvaneError&) {
        return {};
    }
}

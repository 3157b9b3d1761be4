/*
 * Keeps the unfinished resets of syncs in a table of the configuration database, keyed by sync
 * name. Recording and forgetting exist both as a call that runs at once and as SQL text for a
 * transaction of the caller's. The table is created when a reset is first recorded, so the calls
 * that read or forget on their own check for it and take its absence as nothing pending. Failures
 * come back as a result plus a text in `error`, not as exceptions.
 */
#include "corvane/model/pending_reset.h"

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/model/config_sql.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"

namespace {

const QString kPendingResets = QStringLiteral("SyncResetInSospeso");

// Made by the first reset that needs it: a configuration that never reset a sync has none.
QString createPendingResetsStatement() {
    // The key ignores the case of ASCII letters, so "Ordini" and "ORDINI" share one row and INSERT
    // OR REPLACE overwrites it instead of adding a second.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kPendingResets +
           QStringLiteral(" (ID_Specifica text(255) COLLATE NOCASE NOT NULL PRIMARY KEY, "
                          "Passo text(1) NOT NULL, SyncDatabase short NOT NULL)");
}

QString notOpenText() {
    return QStringLiteral("The configuration database is not open.");
}

}  // namespace

bool RecordPendingReset(const QString& sync, const PendingReset& reset, QString* error) {
    if (!gcnnLocale) {
        *error = notOpenText();
        return false;
    }
    QSqlQuery q(gcnnLocale->Database());
    if (!q.exec(createPendingResetsStatement())) {
        *error = q.lastError().text();
        return false;
    }
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO ") + kPendingResets +
              QStringLiteral(" (ID_Specifica, Passo, SyncDatabase) VALUES (?, ?, ?)"));
    q.addBindValue(sync);
    // The enum's value is the stored letter, DeleteWebRows being written as "C". PendingResetOf
    // maps the letters back one by one, so a new step needs a branch there too.
    q.addBindValue(QString(QChar::fromLatin1(static_cast<char>(reset.step))));
    q.addBindValue(static_cast<int>(reset.webDatabase));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

QStringList RecordPendingResetStatements(const QString& sync, const PendingReset& reset) {
    // The order matters: the insert needs the table that the first statement makes. The name sits
    // inside a quoted literal here, hence Doubled, where RecordPendingReset binds it.
    return {createPendingResetsStatement(),
            QStringLiteral("INSERT OR REPLACE INTO ") + kPendingResets +
                QStringLiteral(" (ID_Specifica, Passo, SyncDatabase) VALUES ('") +
                corvane::model::Doubled(sync) + QStringLiteral("', '") +
                QChar::fromLatin1(static_cast<char>(reset.step)) + QStringLiteral("', ") +
                QString::number(reset.webDatabase) + QLatin1Char(')')};
}

std::optional<PendingReset> PendingResetOf(const QString& sync, QString* error) {
    // Cleared first, so that nullopt with an empty `error` means no reset is pending, and nullopt
    // with a text means the answer is unknown.
    error->clear();
    if (!gcnnLocale) {
        *error = notOpenText();
        return std::nullopt;
    }
    const QSqlDatabase configuration = gcnnLocale->Database();
    if (!platform::jet::tableExists(configuration, kPendingResets)) {
        return std::nullopt;
    }
    QSqlQuery q(configuration);
    q.prepare(QStringLiteral("SELECT Passo, SyncDatabase FROM ") + kPendingResets +
              QStringLiteral(" WHERE ID_Specifica = ?"));
    q.addBindValue(sync);
    if (!q.exec()) {
        *error = q.lastError().text();
        return std::nullopt;
    }
    if (!q.next()) {
        return std::nullopt;
    }
    const QString step = q.value(0).toString();
    PendingReset reset;
    reset.webDatabase = static_cast<short>(q.value(1).toInt());
    // An unknown letter is reported, not replaced by the default SendEveryRow, which would pass
    // over a deletion that may still be due.
    if (step == QLatin1String("C")) {
        reset.step = ResetStep::DeleteWebRows;
    } else if (step == QLatin1String("L")) {
        reset.step = ResetStep::EmptyLocalCopy;
    } else if (step == QLatin1String("T")) {
        reset.step = ResetStep::SendEveryRow;
    } else {
        *error = QStringLiteral("%1: unknown step \"%2\" of the sync %3")
                     .arg(kPendingResets, step, sync);
        return std::nullopt;
    }
    return reset;
}

QString ForgetPendingResetStatement(const QString& sync) {
    return QStringLiteral("DELETE FROM ") + kPendingResets +
           QStringLiteral(" WHERE ID_Specifica = '") + corvane::model::Doubled(sync) +
           QLatin1Char('\'');
}

bool ForgetPendingReset(const QString& sync, QString* error) {
    if (!gcnnLocale) {
        *error = notOpenText();
        return false;
    }
    const QSqlDatabase configuration = gcnnLocale->Database();
    // Without the table there is nothing to forget, which counts as success, as does a DELETE that
    // matches no row. The bare statement from ForgetPendingResetStatement has no such check and
    // fails when the table does not exist.
    if (!platform::jet::tableExists(configuration, kPendingResets)) {
        return true;
    }
    QSqlQuery q(configuration);
    if (!q.exec(ForgetPendingResetStatement(sync))) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

/*
 * Reads single columns of a profile's stored transformations and deletes the rows no longer kept,
 * all through the shared gcnnSyncDB connection, which has to be open first. The readers go through
 * one query helper whose empty result has two meanings, no row or a failure, told apart only by
 * the error text. A script is turned into editor form on its way out.
 */
#include "corvane/transfer_ui/script_store.h"

#include <QStringList>

#include "corvane/shared/globals.h"
#include "corvane/shared/text_colouring.h"
#include "corvane/transfer_ui/script_naming.h"
#include "platform/ado/recordset.h"

namespace {

// The first row's value of `column` of transformation `id`; nullopt when there is no row.
std::optional<QVariant> transformationValue(qint32 profile, qint32 id, const QString& column,
                                            QString& error) {
    if (!gcnnSyncDB) {
        error = QStringLiteral("No normal-sync database is open");
        return std::nullopt;
    }
    platform::ado::Recordset rst;
    if (!rst.Open(QStringLiteral("Select %1 from App_Transformations where tra_Profile = %2 "
                                 "AND tra_Id = %3")
                      .arg(column)
                      .arg(profile)
                      .arg(id),
                  *gcnnSyncDB)) {
        error = rst.LastError();
        return std::nullopt;
    }
    // No row leaves the error untouched, so a caller that needs to tell this from a failure must
    // pass in an empty error.
    if (rst.Eof()) {
        return std::nullopt;
    }
    // A database NULL still comes back as a value, so callers test isNull() separately.
    return rst.Value(0);
}

}  // namespace

std::optional<QString> OpenScript(qint32 profile, qint32 id, bool forward, QString& error) {
    error.clear();
    const auto script = transformationValue(profile, id, QStringLiteral("tra_ScriptSource"), error);
    if (!error.isEmpty()) {
        return std::nullopt;
    }
    // A missing row and a NULL script both give an empty string inside the optional; nullopt is
    // left for failures.
    if (!script || script->isNull()) {
        return QString();
    }
    return ToEditorNaming(BoxLineEnds(script->toString()), forward);
}

std::optional<int> TransformationKind(qint32 profile, qint32 id) {
    QString error;
    const auto kind = transformationValue(profile, id, QStringLiteral("tra_Using"), error);
    // The error text is dropped here, so a failed read looks the same as a missing row. A NULL
    // tra_Using gives 0.
    if (!kind) {
        return std::nullopt;
    }
    return kind->toInt();
}

QString GeneralScriptOf(qint32 profile, qint32 id) {
    QString error;
    const auto name =
        transformationValue(profile, id, QStringLiteral("tra_GeneralFunction"), error);
    return name && !name->isNull() ? name->toString() : QString();
}

bool DeleteOtherTransformations(qint32 profile, const QList<qint32>& kept, QString& error) {
    // An empty list would produce "not in ()", which is not valid SQL; it counts as success with
    // nothing deleted.
    if (kept.isEmpty()) {
        return true;
    }
    if (!gcnnSyncDB) {
        error = QStringLiteral("No normal-sync database is open");
        return false;
    }
    QStringList ids;
    for (const qint32 id : kept) {
        ids.append(QString::number(id));
    }
    // Kept ids 3 and 7 give "tra_Id not in (3,7)". The ids are integers, so the joined list needs
    // no quoting.
    if (!gcnnSyncDB->Execute(QStringLiteral("Delete from App_Transformations where tra_profile = "
                                            "%1 and tra_Id not in (%2)")
                                 .arg(profile)
                                 .arg(ids.join(u',')))) {
        error = gcnnSyncDB->LastError();
        return false;
    }
    return true;
}

/*
 * Compares what the operator entered in the wizard with plain rules, without touching a database.
 * The two checks stop at the first refusal, so the order of their tests decides which message
 * appears. The other two functions serve the save: one lists the mapped destination fields, the
 * other compares such a list with the stored one.
 */
#include "corvane/transfer_ui/profile_checks.h"

#include <QSet>

QString CheckDestinationPage(const DestinationChoice& choice) {
    if (choice.destinationConnection.isEmpty() || choice.destinationTable.isEmpty()) {
        return QStringLiteral("str2");
    }
    // Both parts must match: a table of the same name on another connection is accepted.
    if (choice.sourceConnectionId == choice.destinationConnectionId &&
        choice.sourceTable.compare(choice.destinationTable, Qt::CaseInsensitive) == 0) {
        return QStringLiteral("str3");
    }
    if (!choice.anyKeyField) {
        return QStringLiteral("str4");
    }
    return {};
}

RelationCheck CheckRelations(const QList<ProfileRelationRow>& rows, const QStringList& offered,
                             bool twoWay) {
    if (rows.isEmpty()) {
        return {QStringLiteral("str9"), -1};
    }
    QSet<QString> names;
    for (const QString& name : offered) {
        names.insert(name.trimmed().toLower());
    }
    for (int i = 0; i < rows.size(); ++i) {
        const QString source = rows[i].source.trimmed().toLower();
        // A row without a source field passes, as it may be fed by a transformation alone.
        if (!source.isEmpty() && !names.contains(source)) {
            return {QStringLiteral("str10"), i};
        }
    }
    // On the way back, two destination fields paired with one source field would both write it.
    // Rows with the sources A, B and a are refused at row 2.
    if (twoWay) {
        QSet<QString> used;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].source.trimmed().isEmpty()) {
                continue;
            }
            const QString source = rows[i].source.toLower();
            if (used.contains(source)) {
                return {QStringLiteral("str12"), i};
            }
            used.insert(source);
        }
    }
    return {};
}

QStringList MappedDestinations(const QList<ProfileRelationRow>& rows) {
    QStringList mapped;
    for (const ProfileRelationRow& row : rows) {
        if (!row.source.isEmpty() || row.transf) {
            mapped << row.dest;
        }
    }
    return mapped;
}

bool MappedFieldsChanged(const QStringList& mapped, const QStringList& stored) {
    // With equal counts, finding each mapped name among the stored ones proves the lists equal,
    // provided neither repeats a name. {B, a} against {A, b} is unchanged; {A, C} against {A, B}
    // is changed.
    if (mapped.size() != stored.size()) {
        return true;
    }
    QSet<QString> storedNames;
    for (const QString& name : stored) {
        storedNames.insert(name.trimmed().toLower());
    }
    for (const QString& name : mapped) {
        if (!storedNames.contains(name.trimmed().toLower())) {
            return true;
        }
    }
    return false;
}

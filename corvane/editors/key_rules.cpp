/*
 * Decides from the source table's own key columns and the editor's field list whether a sync may
 * write back, and words the refusal when it may not. DefaultKeys proposes the ticks,
 * CheckAllKeysChosen tests a finished choice, and both stop at the first missing column. Column
 * names are compared without letter case, and nothing is kept between calls: each answer travels
 * in the returned KeyOutcome, so the caller has to apply its ticks, message and change of kind.
 */
#include "corvane/editors/key_rules.h"

#include "corvane/editors/sync_editor_texts.h"

namespace {

bool Contains(const QStringList& list, const QString& column) {
    return list.contains(column, Qt::CaseInsensitive);
}

// The chosen column's own spelling, as the list shows it.
QString ListName(const QStringList& chosen, const QString& column) {
    for (const QString& name : chosen) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    // Reached only when the column is not in the list; DefaultKeys tests that first, so there the
    // list's spelling is what comes back.
    return column;
}

}  // namespace

QString MissingPrimaryKeyMessage() {
    return SpecificaMessage(
        QStringLiteral("strmsg6"),
        QStringLiteral("Impossibile sincronizzare questa query indietro sul server perchè almeno "
                       "una colonna che compone la chiave primaria non è stata selezionata!"));
}

QString MissingKeyColumnMessage(const QString& column, bool foreignKey) {
    QString message = SpecificaMessage(
        QStringLiteral("strmsg7"),
        QStringLiteral("Impossibile sincronizzare questa query indietro sul server"));
    // The shipped texts end their sentence themselves.
    if (!message.endsWith(u'.')) {
        message += u'.';
    }
    return message +
           SpecificaMessage(QStringLiteral("strmsg8"),
                            QStringLiteral("Deve essere selezionata e colonna :")) +
           column +
           (foreignKey ? QStringLiteral(" (foreign key)") : QStringLiteral(" (unique index)"));
}

KeyOutcome DefaultKeys(const SourceKeys& source, const QStringList& chosen, int syncType) {
    KeyOutcome outcome;
    const bool writesBack = syncType != 0;
    // Ticks collect in key order until a column refuses: with key (A, B), only A chosen and kind
    // 1, the refused outcome still carries the tick for A.
    for (const QString& column : source.keys.primaryKey) {
        if (Contains(chosen, column)) {
            outcome.tick.append(ListName(chosen, column));
        } else if (writesBack) {
            outcome.accepted = false;
            outcome.message = MissingPrimaryKeyMessage();
            // Oracle's refusal leaves the kind as chosen.
            outcome.publishOnly = source.kind != KeySourceKind::Oracle;
            return outcome;
        }
    }
    // An empty key gives the loop nothing to refuse, so it needs its own test. publishOnly stays
    // false here, whatever the source kind.
    if (source.keys.primaryKey.isEmpty() && writesBack) {
        outcome.accepted = false;
        outcome.message = SpecificaMessage(
            QStringLiteral("strmsg9"),
            QStringLiteral("Impossibile sincronizzare questa query indietro sul server perché "
                           "questa tabella non ha chiave primaria!"));
    }
    return outcome;
}

KeyOutcome CheckAllKeysChosen(const SourceKeys& source, const QStringList& chosen,
                              const QStringList& ticked, int syncType, bool requireTicks) {
    KeyOutcome outcome;
    // Kind 0 only publishes, so no row has to be found again in the source and missing key columns
    // do not matter.
    if (syncType == 0) {
        return outcome;
    }
    // Only a source read through its catalogue falls back to publishing only.
    const bool publishOnly = source.kind == KeySourceKind::Catalogue;
    auto refuse = [&outcome](const QString& message, bool backToPublishing) {
        outcome.accepted = false;
        outcome.message = message;
        outcome.publishOnly = backToPublishing;
        return outcome;
    };
    for (const QString& column : source.keys.primaryKey) {
        if (!Contains(chosen, column)) {
            return refuse(source.kind == KeySourceKind::Oracle
                              ? MissingPrimaryKeyMessage() + QStringLiteral("( ") + column +
                                    QStringLiteral(" )")
                              : MissingPrimaryKeyMessage(),
                          publishOnly);
        }
        // A column that is chosen but not ticked can still be ticked, so this refusal leaves the
        // sync kind alone for a catalogue source too.
        if (requireTicks && source.kind != KeySourceKind::Oracle && !Contains(ticked, column)) {
            return refuse(MissingPrimaryKeyMessage(), false);
        }
    }
    // Foreign keys come before unique indexes: a missing column that belongs to both is reported
    // as a foreign key.
    for (const QStringList& key : source.keys.foreignKeys) {
        for (const QString& column : key) {
            if (!Contains(chosen, column)) {
                return refuse(MissingKeyColumnMessage(column, true), publishOnly);
            }
        }
    }
    for (const QStringList& index : source.keys.uniqueIndexes) {
        for (const QString& column : index) {
            if (!Contains(chosen, column)) {
                return refuse(MissingKeyColumnMessage(column, false), publishOnly);
            }
        }
    }
    return outcome;
}

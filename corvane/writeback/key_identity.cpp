#include "corvane/writeback/key_identity.h"

#include <QSqlQuery>

#include "corvane/engine/duplicated_keys.h"
#include "corvane/engine/key_cleanup.h"
#include "corvane/engine/web_changes_replaced.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/translation.h"
#include "corvane/writeback/writeback_run.h"

namespace {

QString text(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

QString withoutTrailingBlanks(QString value) {
    while (value.endsWith(u' ')) {
        value.chop(1);
    }
    return value;
}

}  // namespace

KeyIdentity::KeyIdentity(const QList<WriteBackColumn>& columns) {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].isKey) {
            keyAt_.append(i);
            textKey_.append(typeGroup(columns[i].type) == TypeGroup::Text);
            keyNames_.append(columns[i].webName);
        }
    }
}

QVariantList KeyIdentity::keyOf(const QVariantList& values) const {
    QVariantList key;
    for (const int at : keyAt_) {
        key.append(values.value(at));
    }
    return key;
}

QByteArray KeyIdentity::foldOfKey(const QVariantList& key) const {
    return WebFoldOfKey(key, textKey_);
}

QByteArray KeyIdentity::webFold(const QVariantList& values) const {
    return foldOfKey(keyOf(values));
}

QString KeyIdentity::spellingOfKey(const QVariantList& key) {
    QString out;
    for (const QVariant& part : key) {
        out += part.isNull() ? QStringLiteral("\x01") : part.toString();
        out += QChar(0x1f);
    }
    return out;
}

QString KeyIdentity::spelling(const QVariantList& values) const {
    return spellingOfKey(keyOf(values));
}

void KeyIdentity::matchToLocalCopy(const QSqlDatabase& localCopy, const QString& localTable,
                                   QList<WebRow>& rows) const {
    if (keyAt_.isEmpty()) {
        return;
    }
    QStringList names, terms;
    for (const QString& name : keyNames_) {
        names.append(QLatin1Char('[') + name + QLatin1Char(']'));
        terms.append(names.last() + QStringLiteral(" = ?"));
    }
    // The exact key first, through the key's index: the rows of most runs end there.
    QSqlQuery exact(localCopy);
    exact.setForwardOnly(true);
    if (!exact.prepare(QStringLiteral("SELECT 1 FROM ") + localTable + QStringLiteral(" WHERE ") +
                       terms.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 1"))) {
        return;
    }
    const bool anyText = textKey_.contains(true);
    QHash<QByteArray, QList<qsizetype>> unmatched;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        WebRow& row = rows[i];
        const QVariantList key = keyOf(row.values);
        if (!AsksTheSource(row) ||
            std::any_of(key.begin(), key.end(), [](const QVariant& v) { return v.isNull(); })) {
            continue;
        }
        for (const QVariant& part : key) {
            exact.addBindValue(part);
        }
        if (!exact.exec()) {
            continue;
        }
        row.localCopyHeld = exact.next();
        exact.finish();
        if (!row.localCopyHeld && anyText) {
            unmatched[webFold(row.values)].append(i);
        }
    }
    if (unmatched.isEmpty()) {
        return;
    }
    // The web's key in another spelling (trailing blanks, letter case, accents): the local
    // copy's keys the web takes for it, read in one pass for all such rows.
    QHash<QByteArray, QList<QVariantList>> spellings;
    QSqlQuery all(localCopy);
    all.setForwardOnly(true);
    if (!all.exec(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + localTable)) {
        return;
    }
    while (all.next()) {
        QVariantList key;
        for (qsizetype k = 0; k < keyAt_.size(); ++k) {
            key.append(all.value(static_cast<int>(k)));
        }
        const QByteArray fold = foldOfKey(key);
        if (unmatched.contains(fold)) {
            spellings[fold].append(key);
        }
    }
    for (auto it = unmatched.cbegin(); it != unmatched.cend(); ++it) {
        for (const qsizetype i : it.value()) {
            WebRow& row = rows[i];
            QList<QVariantList> found = spellings.value(it.key());
            if (row.status == QLatin1String("D")) {
                // A deletion meets only its own key without trailing blanks: a spelling of
                // another case or accent may be a row the source has just sent in place of
                // the deleted one, which the web's deletion never meant. (The deletion of a
                // row the web spelt anew comes in the local copy's spelling already: the
                // exchange gave it, WebKeySpellings.)
                const QVariantList own = keyOf(row.values);
                found.removeIf([&](const QVariantList& key) { return !sameTrimmed(key, own); });
            }
            row.localCopyHeld = !found.isEmpty();
            row.severalInLocalCopy = found.size() > 1;
            if (found.size() != 1) {
                continue;  // none: a row the local copy never held; several: no record says which
            }
            row.webKey = keyOf(row.values);
            for (qsizetype k = 0; k < keyAt_.size(); ++k) {
                row.values[keyAt_[k]] = found[0][k];
            }
        }
    }
}

KeyIdentity::Missing KeyIdentity::decideMissing(
    const WebRow& row, bool webWins, const std::function<QList<QVariantList>()>& sourceKeys) {
    if (!sourceFolds_) {
        sourceFolds_.emplace();
        for (const QVariantList& key : sourceKeys()) {
            sourceFolds_->insert(foldOfKey(key));
            sourceSpellings_.insert(spellingOfKey(key));
        }
    }
    if (sourceSpellings_.contains(spelling(row.values))) {
        return Missing::Unreachable;
    }
    // The source lacks the key's own spelling: a row of the same fold is another row, which a
    // new row of the web's would make two keys the web takes for one.
    const bool anotherSpelling = sourceFolds_->contains(webFold(row.values));
    if (!row.localCopyHeld) {
        // A row the web added, unless the source made its key another row's meanwhile.
        return anotherSpelling ? Missing::SourceRowWins : Missing::Insert;
    }
    if (!webWins) {
        return Missing::DeletionStands;
    }
    return anotherSpelling ? Missing::SourceRowWins : Missing::Insert;
}

bool KeyIdentity::sameTrimmed(const QVariantList& a, const QVariantList& b) {
    for (qsizetype k = 0; k < a.size(); ++k) {
        if (withoutTrailingBlanks(a[k].toString()) !=
            withoutTrailingBlanks(b.value(k).toString())) {
            return false;
        }
    }
    return true;
}

bool KeyIdentity::metAnotherSpelling(const WebRow& row) const {
    return row.webKey && !sameTrimmed(keyOf(row.values), *row.webKey);
}

void KeyIdentity::nameDiscarded(const WebRow& row, Missing decision) {
    QString key;
    const QVariantList values = keyOf(row.values);
    for (qsizetype k = 0; k < values.size(); ++k) {
        key += keyNames_[k] + QStringLiteral(" = ") +
               (values[k].isNull() ? QStringLiteral("Null") : values[k].toString()) +
               QLatin1Char(';');
    }
    const QString changesLost =
        key + QLatin1Char(' ') +
        text("strmodifichescartate", QStringLiteral("modifiche scartate, il record è cancellato"));
    switch (decision) {
        case Missing::DeletionStands:
            webLost_.append(changesLost);
            break;
        case Missing::SourceRowWins:
            spellingLost_.append(key);
            break;
        case Missing::Unreachable:
            break;
        case Missing::GoneSinceRead:
            webWaiting_.append(key);
            break;
        case Missing::Insert:
            // A deletion the exchange could not set against the web's change, the web having
            // spelt the key its own way: the rule discards it here.
            if (row.localCopyHeld && metAnotherSpelling(row)) {
                sourceLost_.append(key + QLatin1Char(' ') +
                                   text("strcancellazionescartata",
                                        QStringLiteral("cancellazione scartata, il record resta")));
            }
            break;
    }
}

void KeyIdentity::writeNames() const {
    if (!webLost_.isEmpty()) {
        WriteLeftOutRows(text("strscartataweb", QStringLiteral("Modifiche del WEB scartate dalla "
                                                               "regola dei conflitti (vince la "
                                                               "fonte):")),
                         webLost_);
    }
    NameWebChangesReplaced(spellingLost_);
    if (!sourceLost_.isEmpty()) {
        WriteLeftOutRows(text("strscartatafonte",
                              QStringLiteral("Modifiche della fonte scartate dalla regola dei "
                                             "conflitti (vince il WEB):")),
                         sourceLost_);
    }
    if (!webWaiting_.isEmpty()) {
        WriteLeftOutRows(text("strmodificainattesa",
                              QStringLiteral("Modifiche del WEB in attesa: la fonte non ha più "
                                             "questi record, che la sincronizzazione aveva letto "
                                             "(tabella in corso di ricaricamento?); le modifiche "
                                             "restano sul WEB e tornano alla prossima "
                                             "esecuzione:")),
                         webWaiting_);
    }
    TallyEditsDiscarded(webLost_.size() + spellingLost_.size() + sourceLost_.size());
}

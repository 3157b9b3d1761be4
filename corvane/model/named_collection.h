#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "corvane/shared/errors.h"

// The dictionary behind Gruppi, FontiDati and Specifiche: keys are names compared without
// regard to letter case, entries keep the order in which they were added, and the
// collection owns its members.
template <typename T>
class NamedCollection {
  public:
    // The numbers a keyed collection reports for a key it does not hold and for a key it
    // holds already.
    static constexpr long kMissingKey = 5;
    static constexpr long kDuplicateKey = 457;

    explicit NamedCollection(QString owner) : owner_(std::move(owner)) {}

    T* find(const QString& key) const {
        const auto it = locate(key);
        return it == entries_.end() ? nullptr : it->second.get();
    }

    // The member under `key`; a key that is not held is an error and changes nothing.
    T& item(const QString& key) const {
        if (T* found = find(key)) {
            return *found;
        }
        throw CorvaneError(kMissingKey, owner_ + QStringLiteral(": Item"),
                           QStringLiteral("Chiave non trovata: ") + key);
    }

    T& add(const QString& key, std::unique_ptr<T> member) {
        if (find(key) != nullptr) {
            throw CorvaneError(kDuplicateKey, owner_ + QStringLiteral(": Add"),
                               QStringLiteral("Chiave già presente: ") + key);
        }
        entries_.emplace_back(key, std::move(member));
        return *entries_.back().second;
    }

    std::unique_ptr<T> take(const QString& key) {
        auto it = locate(key);
        if (it == entries_.end()) {
            return nullptr;
        }
        std::unique_ptr<T> member = std::move(it->second);
        entries_.erase(it);
        return member;
    }

    // The member under `oldKey` is held under `newKey` from now on, in the same place of the
    // enumeration. Two keys that differ only in letter case change the key's spelling.
    void rekey(const QString& oldKey, const QString& newKey) {
        auto it = locate(oldKey);
        if (it == entries_.end()) {
            item(oldKey);  // raises the missing key
        }
        const auto other = locate(newKey);
        if (other != entries_.end() && other != it) {
            throw CorvaneError(kDuplicateKey, owner_ + QStringLiteral(": CambiaChiave"),
                               QStringLiteral("Chiave già presente: ") + newKey);
        }
        it->first = newKey;
    }

    int count() const { return static_cast<int>(entries_.size()); }

    QStringList keys() const {
        QStringList names;
        names.reserve(count());
        for (const auto& entry : entries_) {
            names.append(entry.first);
        }
        return names;
    }

  private:
    using Entry = std::pair<QString, std::unique_ptr<T>>;

    typename std::vector<Entry>::iterator locate(const QString& key) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first.compare(key, Qt::CaseInsensitive) == 0) {
                return it;
            }
        }
        return entries_.end();
    }
    typename std::vector<Entry>::const_iterator locate(const QString& key) const {
        return const_cast<NamedCollection*>(this)->locate(key);
    }

    QString owner_;
    std::vector<Entry> entries_;
};

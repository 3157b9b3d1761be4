#include "corvane/folders/exact_names.h"

namespace corvane::folders {

// Both kinds are named for the table of a run's changes, whose key begins with the kind.
QString AtOrBelowCondition() {
    return QStringLiteral(
        " (dtype in (0, 1) and fname >= ? and fname < ? and (substr(fname, 1, "
        "?) = ? COLLATE BINARY or fname = ? COLLATE BINARY))");
}

QString BelowCondition() {
    return QStringLiteral(
        " (dtype in (0, 1) and fname >= ? and fname < ? and substr(fname, 1, ?) "
        "= ? COLLATE BINARY)");
}

QVariantList BelowBinds(const QString& name, QChar separator) {
    const QString prefix = name + separator;
    // Every name that begins with `name` and the separator, in any letter case, sorts before
    // the name followed by the character after the separator ("/" → "0", "\" → "]").
    const QString end = name + QChar(separator.unicode() + 1);
    return {name, end, prefix.size(), prefix};
}

QVariantList AtOrBelowBinds(const QString& name, QChar separator) {
    return BelowBinds(name, separator) << name;
}

}  // namespace corvane::folders

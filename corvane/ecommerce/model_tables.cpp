/*
 * Looks up a module's tables and a table's statements in the shared model gxmlEBusiness. Both
 * readers fetch the entries through ModelEntries and compare names trimmed and in lower case.
 * ReadEbussTablesFromXML supplies the table names that are later passed one at a time to
 * ReadXMLTablesForCreateHim. Errors are thrown as CorvaneError inside each reader and caught in
 * the same reader, so callers see a message box and a false result instead of an exception.
 */
#include "corvane/ecommerce/model_tables.h"

#include "corvane/ecommerce/model_entries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/web_globals.h"

namespace {

// Doubles single quotes for use inside an SQL literal: d'or becomes d''or. The caller adds the
// outer quotes.
QString quoted(const QString& name) {
    return QString(name).replace(u'\'', QStringLiteral("''"));
}

void showError(const CorvaneError& error) {
    ShowMessage(error.source + QStringLiteral(" - ") + error.description + QStringLiteral(" (") +
                    QString::number(error.number) + u')',
                16);
}

}  // namespace

bool ReadEbussTablesFromXML(bool textModel, const QString& module, int& count, QStringList& tables,
                            QString& filter) {
    count = 0;
    // The list starts with one empty entry, so a caller that takes the first element finds one
    // even when the module has no tables.
    tables = QStringList{QString()};
    filter.clear();
    const QString entryName = textModel ? QStringLiteral("ebusstable") : QStringLiteral("table");
    const QString moduleAttribute =
        textModel ? QStringLiteral("module") : QStringLiteral("grupname");
    const QString wanted = module.trimmed().toLower();
    try {
        QString error;
        const auto entries = ModelEntries(gxmlEBusiness, entryName, &error);
        // A missing root without a parse error means that no model is loaded, which gives false
        // without a message; only malformed XML is shown.
        if (!entries) {
            if (!error.isEmpty()) {
                throw CorvaneError(QStringLiteral("ReadEbussTablesFromXML"), error);
            }
            return false;
        }
        QStringList terms;
        for (const ModelElement& entry : *entries) {
            // The attribute is demanded of each entry before the module is compared, so an entry
            // of another module that lacks it also stops the read.
            const auto key = entry.attribute(moduleAttribute);
            if (!key) {
                throw CorvaneError(
                    QStringLiteral("ReadEbussTablesFromXML"),
                    QStringLiteral("Table entry without the attribute ") + moduleAttribute);
            }
            if (key->trimmed().toLower() != wanted) {
                continue;
            }
            const QString name = entry.firstAttribute().value_or(QString()).trimmed().toLower();
            // The first match replaces the empty placeholder and later ones are appended, which
            // keeps the list as long as count.
            if (count == 0) {
                tables[0] = name;
            } else {
                tables.append(name);
            }
            ++count;
            // The names come from the site: a quote in one must not end the literal.
            terms.append(QStringLiteral("id_oggetto = '") + quoted(name) + u'\'');
            // Rebuilt after each match rather than once at the end, so that filter agrees with
            // count and tables if a later entry throws.
            filter = terms.join(QStringLiteral(" or "));
        }
        return count > 0;
    } catch (const CorvaneError& error) {
        showError(error);
        return false;
    }
}

bool ReadXMLTablesForCreateHim(const QString& module, const QString& table, QString& create,
                               QString& createsync, QString& select, QStringList& keys) {
    // The module plays no part in the search: the table name alone picks the entry.
    Q_UNUSED(module);
    const QString wanted = table.trimmed().toLower();
    try {
        QString error;
        const auto entries = ModelEntries(gxmlEBusiness, QStringLiteral("table"), &error);
        if (!entries) {
            if (!error.isEmpty()) {
                throw CorvaneError(QStringLiteral("ReadXMLTablesForCreateHim"), error);
            }
            // No model is treated like a table that is not found: the outputs stay as they were
            // and the result is true, so true does not prove that create or select was filled.
            return true;
        }
        for (const ModelElement& entry : *entries) {
            const auto name = entry.firstAttribute();
            if (!name) {
                throw CorvaneError(QStringLiteral("ReadXMLTablesForCreateHim"),
                                   QStringLiteral("Table entry without attributes"));
            }
            if (name->trimmed().toLower() != wanted) {
                continue;
            }
            for (const ModelElement& child : entry.children) {
                const QString kind = child.name.trimmed().toLower();
                // Children of other kinds are passed over before their attributes are looked at,
                // so only these four must have one.
                if (kind != QStringLiteral("create") && kind != QStringLiteral("createsync") &&
                    kind != QStringLiteral("select") && kind != QStringLiteral("primarykey")) {
                    continue;
                }
                const auto value = child.firstAttribute();
                if (!value) {
                    throw CorvaneError(QStringLiteral("ReadXMLTablesForCreateHim"),
                                       QStringLiteral("Element ") + child.name +
                                           QStringLiteral(" without attributes"));
                }
                // Each output is assigned as its child is met, so a repeated child overrides the
                // earlier one, and values set before an error remain.
                if (kind == QStringLiteral("create")) {
                    create = *value;
                } else if (kind == QStringLiteral("createsync")) {
                    createsync = *value;
                } else if (kind == QStringLiteral("select")) {
                    select = *value;
                } else {
                    // "a, b" names the column b: a blank after the comma is layout, not name.
                    keys.clear();
                    // The value "id, code" gives the two keys "id" and "code"; an empty value
                    // gives one empty key, because split keeps empty parts.
                    for (const QString& key : value->split(u',')) {
                        keys.append(key.trimmed());
                    }
                }
            }
            // Returning here makes the first entry win when the model lists the same table twice.
            return true;
        }
        return true;
    } catch (const CorvaneError& error) {
        showError(error);
        WriteLog(error.source + QStringLiteral(" - ") +
                 QStringLiteral("ReadXMLTablesForCreateHim:") + error.description +
                 QStringLiteral(" (") + QString::number(error.number) + u')');
        return false;
    }
}

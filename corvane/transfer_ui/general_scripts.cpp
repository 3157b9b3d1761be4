/*
 * Reads the script library of the normal-sync database and turns one of its entries into a
 * complete script function for a pair of fields. ReadGeneralScripts keeps a Null column apart from
 * an empty text, and GenerateGeneralScript depends on that: a Null body yields no function, Null
 * declarations yield no leading line. Body and declarations go through the same substitution with
 * the same function name, so a variable declared above the function is spelt as it is inside it.
 */
#include "corvane/transfer_ui/general_scripts.h"

#include "corvane/shared/globals.h"
#include "corvane/transfer_ui/script_naming.h"
#include "platform/ado/recordset.h"

namespace {

const QString kSource = QStringLiteral("??source??");
const QString kDestination = QStringLiteral("??destination??");

std::optional<QString> textOrNull(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

// `text` with each placeholder filled: inside "..." by the field it stands for (a double
// quote doubled), elsewhere by `variablePart`.
QString filled(const QString& text, const QString& read, const QString& written,
               const QString& variablePart) {
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // Near the end of the text mid() returns fewer characters, which compare unequal, so no
        // range check is needed.
        const bool isSource =
            text.mid(i, kSource.size()).compare(kSource, Qt::CaseInsensitive) == 0;
        const bool isDestination =
            text.mid(i, kDestination.size()).compare(kDestination, Qt::CaseInsensitive) == 0;
        if (isSource || isDestination) {
            const QString field = isSource ? read : written;
            result += quoted ? QString(field).replace(u'"', QStringLiteral("\"\"")) : variablePart;
            // Jumping over the placeholder leaves the inserted name unscanned: a quote in a field
            // name cannot flip the quote state.
            i += isSource ? kSource.size() : kDestination.size();
            continue;
        }
        if (c == u'"') {
            quoted = !quoted;
        }
        result += c;
        ++i;
    }
    return result;
}

}  // namespace

std::optional<QList<GeneralScript>> ReadGeneralScripts(QString& error) {
    if (!gcnnSyncDB) {
        error = QStringLiteral("No normal-sync database is open");
        return std::nullopt;
    }
    platform::ado::Recordset rst;
    if (!rst.Open(QStringLiteral("Select * from App_GenTransformations"), *gcnnSyncDB)) {
        error = rst.LastError();
        return std::nullopt;
    }
    QList<GeneralScript> scripts;
    for (; !rst.Eof(); rst.MoveNext()) {
        // The values are matched to the members of GeneralScript by position, so this order must
        // follow the struct.
        scripts.append({rst.Value(QStringLiteral("tra_Id")).toInt(),
                        rst.Value(QStringLiteral("tra_Name")).toString(),
                        textOrNull(rst.Value(QStringLiteral("tra_Script"))),
                        textOrNull(rst.Value(QStringLiteral("tra_PublicVar")))});
    }
    return scripts;
}

QString GenerateGeneralScript(const GeneralScript& script, const QString& destField,
                              const QString& sourceField, bool forward) {
    if (!script.body) {
        return {};
    }
    const QString function = ScriptFunctionName(destField, forward);
    // Only the roles swap with the direction. For destination Total and source Amount, the way
    // back reads Total and writes Amount, while the function is still named from Total.
    const QString& read = forward ? sourceField : destField;
    const QString& written = forward ? destField : sourceField;
    QString text = QStringLiteral("Function ") + function + QStringLiteral("()\r\n") +
                   filled(*script.body, read, written, function) +
                   QStringLiteral("\r\nEnd Function");
    if (script.declarations) {
        text =
            filled(*script.declarations, read, written, function) + QStringLiteral("\r\n") + text;
    }
    return text;
}

/*
 * Tests a transformation script in two independent ways: a text search for the function and field
 * it must name, and a parse as VBScript. It also joins the editor's text with the stored scripts
 * of the same profile and direction, so that a caller can parse them as one. An empty result means
 * "passed" from the two tests, but "could not be read" from the joining function.
 */
#include "corvane/transfer_ui/script_checks.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/text_colouring.h"
#include "corvane/shared/translation.h"
#include "corvane/transfer_ui/script_naming.h"
#include "platform/ado/recordset.h"
#include "platform/vbscript/script.h"

namespace {

QString vars(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("frmscript"), QStringLiteral("vars"),
                           QString::fromLatin1(key), italian);
}

QString mustContain() {
    return vars("str6", QStringLiteral("Lo script deve contenere la seguente riga:"));
}

}  // namespace

std::optional<ScriptRuleRefusal> CheckScriptRules(const QString& text, const QString& field,
                                                  bool forward) {
    const QString function = ScriptFunctionName(field, forward);
    // The parentheses must follow the name directly, as the search is for the exact text apart
    // from letter case.
    if (!text.contains(function + QStringLiteral("()"), Qt::CaseInsensitive)) {
        return ScriptRuleRefusal{
            mustContain() + u'\n' + QStringLiteral("Function ") + function + QStringLiteral("()"),
            true};
    }
    if (!forward) {
        return std::nullopt;
    }
    // The whole quoted name: the reference to Price is not one to PriceList.
    const QString opening = QStringLiteral("DestinationField(\"");
    const QString own = opening + field + QStringLiteral("\")");
    const qsizetype first = text.indexOf(own, 0, Qt::CaseInsensitive);
    if (first < 0) {
        return ScriptRuleRefusal{mustContain() + u'\n' + own + QStringLiteral(" = "), false};
    }
    // The search resumes behind the opening just found, so it cannot find that one again. The
    // opening has 18 characters: a match at 20 continues from 38, and a reference to any field
    // after it, the script's own included, is refused.
    if (text.indexOf(opening, first + opening.size(), Qt::CaseInsensitive) >= 0) {
        return ScriptRuleRefusal{
            vars("str7", QStringLiteral("Lo script non puo' contenere più di una riga con:  ")) +
                opening +
                vars("str8", QStringLiteral(" per la trasformazione applicata alla destinazione.")),
            false};
    }
    return std::nullopt;
}

std::optional<QString> ScriptSyntaxError(const QString& text) {
    platform::vbscript::ScriptError error;
    if (platform::vbscript::Script::parse(text, error)) {
        return std::nullopt;
    }
    const QStringList lines = text.split(u'\n');
    const QString lineText = error.line >= 1 && error.line <= lines.size()
                                 ? QString(lines.at(error.line - 1)).remove(u'\r')
                                 : QString();
    return QStringLiteral("VBScript - ") + vars("str5", QStringLiteral("Errore di sintassi:")) +
           u'\n' + error.message + u'\n' + QStringLiteral("Line: ") + QString::number(error.line) +
           u'\n' + QStringLiteral("Column: ") + QString::number(error.column) + u'\n' +
           QStringLiteral("Text:") + lineText;
}

std::optional<QString> ScriptsOfDirection(qint32 profile, bool forward, qint32 exceptId,
                                          const QString& editorText) {
    try {
        if (!gcnnSyncDB) {
            return std::nullopt;
        }
        QString sql = QStringLiteral(
                          "Select tra_ScriptSource from App_Transformations where "
                          "tra_Profile = %1 AND tra_ForDest = %2")
                          .arg(profile)
                          .arg(forward ? 1 : 0);
        // The stored version of the script being edited is left out, or the joined text would hold
        // both its old and its new form.
        if (exceptId != 0) {
            sql += QStringLiteral(" and tra_Id <> %1").arg(exceptId);
        }
        sql += QStringLiteral(" order by tra_Id");
        platform::ado::Recordset rst;
        if (!rst.Open(sql, *gcnnSyncDB)) {
            return std::nullopt;
        }
        // The editor's text first, so that an error in it is reported at its own line.
        QString all = editorText;
        for (; !rst.Eof(); rst.MoveNext()) {
            const QVariant script = rst.Value(0);
            if (!script.isNull()) {
                // The line feed keeps the last line of one script from running into the first line
                // of the next.
                all += u'\n' + BoxLineEnds(script.toString());
            }
        }
        return all;
    } catch (...) {
        // An exception gives the same answer as a failed query, so callers have one case to
        // handle.
        return std::nullopt;
    }
}

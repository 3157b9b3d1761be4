/*
 * Translates script text between editor naming and stored naming, and builds the function name and
 * empty skeleton for a field. The translations are plain text substitutions on a copy, so one
 * undoes the other only when both get the same direction flag, and the letter case of a replaced
 * name is not kept.
 */
#include "corvane/transfer_ui/script_naming.h"

#include "corvane/shared/text_colouring.h"

namespace {

const QString kDestinationField = QStringLiteral("DestinationField(\"");
const QString kSourceField = QStringLiteral("SourceField(\"");
const QString kTaskDestination = QStringLiteral("DTSDestination(\"");
const QString kTaskSource = QStringLiteral("DTSSource(\"");

QString replaced(QString text, const QString& from, const QString& to) {
    return text.replace(from, to, Qt::CaseInsensitive);
}

}  // namespace

QString ScriptFunctionName(const QString& field, bool forward) {
    QString name = field;
    for (QChar& c : name) {
        if (!c.isLetterOrNumber() && c != u'_') {
            c = u'_';
        }
    }
    return forward ? name : name + QStringLiteral("_Back");
}

QString ScriptSkeleton(const QString& field, bool forward) {
    return QStringLiteral("Function ") + ScriptFunctionName(field, forward) +
           QStringLiteral("()\n\nEnd Function");
}

QString ToStoredNaming(const QString& editorText, bool forward) {
    if (forward) {
        return replaced(replaced(editorText, kDestinationField, kTaskDestination), kSourceField,
                        kTaskSource);
    }
    // Backwards the pairs cross over: SourceField("Qty") becomes DTSDestination("Qty"). Neither
    // pass writes text that the other looks for, so their order does not matter.
    return replaced(replaced(editorText, kSourceField, kTaskDestination), kDestinationField,
                    kTaskSource);
}

QString ToEditorNaming(const QString& storedText, bool forward) {
    if (forward) {
        return replaced(replaced(storedText, kTaskDestination, kDestinationField), kTaskSource,
                        kSourceField);
    }
    return replaced(replaced(storedText, kTaskDestination, kSourceField), kTaskSource,
                    kDestinationField);
}

QString StoredLineEnds(const QString& text) {
    // The replacement counts on bare LF from BoxLineEnds; a CR LF still present would become CR CR
    // LF.
    return BoxLineEnds(text).replace(u'\n', QStringLiteral("\r\n"));
}

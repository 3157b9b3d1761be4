/*
 * Cuts a script into statements in one pass over its characters, collecting text in `current`
 * until a semicolon outside quotes and brackets ends it. `closing` is the whole parser state: null
 * outside, otherwise the character being waited for.
 */
#include "corvane/resources/tools/script_file.h"

namespace resources::tools {

QStringList splitStatements(const QString& script) {
    QStringList statements;
    QString current;
    QChar closing;  // the character that ends the quoted name or literal we are in
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!closing.isNull()) {
            current += c;
            if (c == closing)
                closing = QChar();  // a doubled quote simply reopens at once
            continue;
        }
        if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            // Stops on the line feed, which the for loop then steps over. The one added below
            // replaces it, so the words on both sides of a comment stay apart.
            while (i < script.size() && script[i] != '\n')
                ++i;
            current += '\n';
            continue;
        }
        if (c == ';') {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        if (c == '\'' || c == '"')
            closing = c;
        if (c == '[')
            closing = ']';
        current += c;
    }
    // The last statement may lack its semicolon.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

}  // namespace resources::tools

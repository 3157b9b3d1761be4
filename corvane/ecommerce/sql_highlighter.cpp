/*
 * Colours SQL text one block at a time with three patterns built once in the constructor. No state
 * passes from one block to the next, so a quoted text that runs over a line break is not followed
 * into the next block.
 */
#include "corvane/ecommerce/sql_highlighter.h"

#include <QTextCharFormat>

SqlHighlighter::SqlHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      keywords_(
          QStringLiteral(
              "\\b(select|from|where|and|or|not|in|is|null|as|order|by|group|having|inner|left|"
              "right|outer|join|on|like|between|distinct|top|asc|desc|union|case|when|then|"
              "else|end)\\b"),
          QRegularExpression::CaseInsensitiveOption),
      texts_(QStringLiteral("'[^']*'?")),
      numbers_(QStringLiteral("\\b\\d+(\\.\\d+)?\\b")) {}

void SqlHighlighter::highlightBlock(const QString& text) {
    QTextCharFormat keyword;
    keyword.setForeground(QColor(0, 0, 192));
    keyword.setFontWeight(QFont::Bold);
    QTextCharFormat literal;
    literal.setForeground(QColor(160, 0, 0));
    QTextCharFormat number;
    number.setForeground(QColor(0, 128, 0));
    // Later rules overwrite earlier ones, so quoted texts must stay last: in 'order 66' the word
    // and the number are first coloured as such, then the whole match becomes a literal.
    const std::pair<const QRegularExpression*, const QTextCharFormat*> rules[] = {
        {&keywords_, &keyword}, {&numbers_, &number}, {&texts_, &literal}};
    for (const auto& [pattern, format] : rules) {
        for (auto it = pattern->globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            setFormat(static_cast<int>(match.capturedStart()),
                      static_cast<int>(match.capturedLength()), *format);
        }
    }
}

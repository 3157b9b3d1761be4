#pragma once

#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>

// The colouring of every SQL and script box of the program. Keywords are coloured as whole
// words only: a word counts when each side is the start or end of the line, a blank, a tab,
// a parenthesis or a comma, so a keyword inside a longer name, after a dot or next to an
// equals sign or a quote stays black. Letter case plays no part. Quoted texts and comments
// are coloured as such, and the keywords inside them are not.
class QueryHighlighter : public QSyntaxHighlighter {
  public:
    // The colours of the word lists.
    static QColor keywordColour() { return QColor(0, 0, 255); }
    static QColor functionColour() { return QColor(236, 0, 230); }
    static QColor operatorColour();  // the desktop's workspace colour
    static QColor fieldColour() { return QColor(0, 128, 0); }
    static QColor textColour() { return QColor(160, 0, 0); }
    static QColor commentColour() { return QColor(0, 128, 128); }

    // Adds a word with its colour; false when the word is already in the table (it keeps its
    // first colour).
    bool AddWord(const QString& word, const QColor& colour);

  protected:
    struct Syntax {
        QChar quote;                 // delimits a text; doubled inside it
        QStringList lineComments;    // each starts a comment that runs to the line's end
        bool blockComments = false;  // /* ... */, over several lines
        bool remComments = false;    // Rem as the first word of a statement
    };
    QueryHighlighter(QTextDocument* document, Syntax syntax);

    void highlightBlock(const QString& text) override;
    // Adds a word without recolouring: the word lists, before the pattern is built.
    bool addWordQuietly(const QString& word, const QColor& colour);
    void rebuildPattern();

  private:
    Syntax syntax_;
    QHash<QString, QColor> colours_;  // by lower-cased word
    QStringList words_;               // in the order added
    QRegularExpression pattern_;
};

// SQL: the keywords, functions and operators of the dialects the program speaks, '...'
// texts, -- and /* */ comments.
class SqlHighlighter : public QueryHighlighter {
  public:
    explicit SqlHighlighter(QTextDocument* document);
};

// The transformation scripts: the language's keywords and functions, the two field words
// DestinationField and SourceField, "..." texts, ' and Rem comments.
class ScriptHighlighter : public QueryHighlighter {
  public:
    explicit ScriptHighlighter(QTextDocument* document);
};

// A text with every line ending (CR LF, CR alone or LF alone) made a line feed, as the text
// boxes hold it.
QString BoxLineEnds(const QString& text);

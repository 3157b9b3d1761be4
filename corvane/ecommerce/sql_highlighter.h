#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>

// Colours the words of SQL in a text box: keywords, quoted texts and numbers.
class SqlHighlighter : public QSyntaxHighlighter {
  public:
    explicit SqlHighlighter(QTextDocument* document);

  protected:
    void highlightBlock(const QString& text) override;

  private:
    QRegularExpression keywords_;
    QRegularExpression texts_;
    QRegularExpression numbers_;
};

#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <optional>

// Reads an exchange file in the layout both sides write (the upload file and the site's
// download file): every field is either \N (Null) or text in double quotes with backslash
// escapes, followed by a TAB; a line ends with CR LF after its last field's TAB; line
// breaks inside quotes are data. Bytes are Windows-1252. The file is read block by block,
// never whole.
class ExchangeFileReader {
  public:
    explicit ExchangeFileReader(QString path) : path_(std::move(path)) {}

    bool open(QString* error);
    // The next line's fields (Null as nullopt, the text decoded). False at the end (error
    // empty) or on a damaged line (error names the line).
    bool next(QList<std::optional<QString>>& fields, QString* error);
    qint64 lineNumber() const { return line_; }

  private:
    bool fill();
    int peek();
    int take();

    QString path_;
    QFile file_;
    QByteArray buffer_;
    qsizetype position_ = 0;
    qint64 line_ = 0;
};

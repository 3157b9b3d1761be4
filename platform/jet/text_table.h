#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/jet/schema_ini.h"

// Text tables: a text file described by a schema.ini section, read record by record (never
// the whole file at once) and loaded into a table in one transaction with one prepared
// statement; and a buffered writer for the files the engine produces.
namespace platform::jet {

// Reads the records of a text file as its schema describes them. Delimited fields may be
// quoted with double quotes (a doubled quote stands for one; delimiters and line breaks
// inside quotes are data); an empty unquoted field is Null. Fixed-length fields are cut by
// their widths and trimmed; a blank field is Null. The header line, when declared, is
// skipped; blank lines are skipped. A file that begins with a UTF-8 byte-order mark is read
// as UTF-8 whatever the declared character set. Values come back typed by the schema: texts as
// QString, Short/Long/Byte as qint64, Single/Double/Currency as double (the declared
// decimal symbol, or "."), DateTime as text in the stored form "yyyy-MM-dd HH:mm:ss", Bit
// as qint64 1 or 0. A value that does not fit its type is an error that names the file,
// line and field, never a silent Null.
class TextTableReader {
  public:
    TextTableReader(TextTableSchema schema, QString filePath);
    ~TextTableReader();
    TextTableReader(const TextTableReader&) = delete;
    TextTableReader& operator=(const TextTableReader&) = delete;

    bool open(QString* error = nullptr);
    // The next record's values, one per schema field. False at the end (error empty) or on
    // a failure (error set).
    bool next(QList<QVariant>& values, QString* error = nullptr);
    // The line the last record started on, from 1.
    qint64 lineNumber() const { return recordLine_; }
    const TextTableSchema& schema() const { return schema_; }
    // Records that hold more than the schema's fields: what is beyond the last field is not
    // read, and a reader that keeps a log names it there.
    struct ExtraFields {
        qint64 records = 0;
        qint64 firstLine = 0;  // the line of the first such record
        qsizetype mostFields = 0;
    };
    const ExtraFields& extraFields() const { return extra_; }
    // The value that stopped the read because it does not fit its field's type: its record's
    // line, the field (from 0), and every field's text as the file spells it (its quotes taken
    // off), for a reader that names the record in its own words.
    struct RefusedValue {
        qint64 line = 0;
        qsizetype field = 0;
        QStringList texts;
    };
    const std::optional<RefusedValue>& refusedValue() const { return refused_; }

  private:
    bool readRawFields(QList<QByteArray>& raw, QList<bool>& quoted, QString* error);
    // The next line with its line end (LF, CR LF or CR alone); false at the end of the file.
    bool readLine(QByteArray& line);
    bool fillBuffer();
    void noteExtraFields(qsizetype fields);
    // True, with `error`, once a line of a file marked as UTF-8 was not UTF-8.
    bool refusedAsNotUtf8(QString* error) const;
    bool convert(const QList<QByteArray>& raw, const QList<bool>& quoted, QList<QVariant>& values,
                 QString* error);
    // A field's bytes as text, in the file's character set.
    QString fieldText(const QByteArray& bytes) const;

    TextTableSchema schema_;
    QString filePath_;
    QFile file_;
    QByteArray buffer_;  // read ahead of the lines taken: [bufferAt_, end) is still to come
    qsizetype bufferAt_ = 0;
    bool fileEnded_ = false;
    ExtraFields extra_;
    qint64 line_ = 0;
    qint64 recordLine_ = 0;
    bool headerSkipped_ = false;
    // The most bytes a value of the file can have (-1: no limit, the file has a memo).
    qint64 longestValue_ = -1;
    // A file that begins with a UTF-8 byte-order mark says it is UTF-8: it is read so, and a
    // line of other bytes (the first such line, from 1) stops the read.
    bool markedUtf8_ = false;
    qint64 notUtf8Line_ = 0;
    std::optional<RefusedValue> refused_;
};

// The value of one field as the reader gives it, from the field's bytes as the file holds
// them (its quotes taken off, doubled quotes made single): an empty unquoted field is
// Null. nullopt when the text does not fit the field's type; `expected` then says what
// it should have been ("a whole number").
std::optional<QVariant> textFieldValue(const TextTableSchema& schema, const TextField& field,
                                       const QByteArray& bytes, bool quoted,
                                       QString* expected = nullptr);

// Where the fields of a text file go: one target column per schema field (an empty name
// leaves the field out), and columns set to the same value in every row.
struct TextTableTarget {
    QString table;  // as it may stand in SQL: "[__tmp_tmp_tmp__]"
    QStringList columns;
    QList<std::pair<QString, QVariant>> constants;
};

// Appends every record of the file to the target table of db (an SQLite connection) in one
// transaction through one prepared statement. All rows or none: on any failure the
// transaction is rolled back and error tells why. `rows` gets the number appended (when a
// value does not fit its field, the number of records before the one holding it);
// `extraFields`, when given, what the reader found beyond the schema's last field.
// `beforeInsert`, when set, sees each record's values (one per schema field) before they are
// inserted, with the record's number (from 1), and may change them. `refused`, when given,
// gets the value that stopped the load because it does not fit its field, if one did.
using TextRecordHook = std::function<void(qint64 record, QList<QVariant>& values)>;
bool loadTextTable(const QSqlDatabase& db, const TextTableSchema& schema, const QString& filePath,
                   const TextTableTarget& target, qint64* rows = nullptr, QString* error = nullptr,
                   TextTableReader::ExtraFields* extraFields = nullptr,
                   const TextRecordHook& beforeInsert = {},
                   std::optional<TextTableReader::RefusedValue>* refused = nullptr);

// A text file written line by line through a buffer, in Windows-1252; the file is
// replaced when opened. Every write is checked: after a failure the writer stays failed and
// close() reports it.
class TextFileWriter {
  public:
    TextFileWriter() = default;
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    bool open(const QString& path, QString* error = nullptr);
    // Appends text (encoded) or bytes (as they are) to the current line buffer. False when
    // the file's code page could not hold a character of `text`, which is written as '?'.
    bool write(const QString& text);
    void writeBytes(QByteArrayView bytes);
    // Flushes the buffer when it is large; false after a failed write.
    bool flushIfFull(QString* error = nullptr);
    bool close(QString* error = nullptr);
    bool isOpen() const { return file_.isOpen(); }

  private:
    bool flush(QString* error);

    QFile file_;
    QByteArray buffer_;
    bool failed_ = false;
};

}  // namespace platform::jet

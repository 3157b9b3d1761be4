#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Texts of a source that the web's code page (Windows-1252) cannot hold whole: each such
// character travels as '?', so the web gets another text than the source has. The source's
// read notes every such value as it meets it; once the exploration knows which rows the run
// sends (new and changed ones), the run names those values in the log and counts them. A
// value of a row that does not travel changes nothing on the web and is not named: a run
// with nothing changed names nothing.

// Values named so in the current run; the run driver clears it when a sync starts.
extern qint64 glngTextsNotHeld;

// How many values the current run has named so: the count its end reports.
qint64 UnheldTextsCount();

// The values of one read of the source that the code page cannot hold, in the order read.
// Their texts are kept end to end in one buffer: a source with many such values costs the
// run little memory and few allocations, also when none of them travels.
class UnheldTextNotes {
  public:
    // The value `value` of `column` in the row of `key` ("k = v, ..."), both UTF-8, which is
    // the row `row` of the work table the read fills (its rowid).
    void note(qint64 row, const QString& column, std::string_view key, std::string_view value);
    bool isEmpty() const { return notes_.empty(); }
    void clear();

    // The work-table rows that have a value noted, each once, rising.
    std::vector<qint64> rows() const;

    // Logs and counts, for the sync `sync`, the values of the rows `sent` says the run
    // sends, with the text the web gets; the others are forgotten.
    void nameSent(const QString& sync, const std::function<bool(qint64)>& sent);
    // The same for every value noted.
    void nameAll(const QString& sync);

    // The source's own text of `column` in each row noted for it, by row: what the web and
    // the work table hold only with '?'.
    QHash<qint64, QString> sourceTextsOf(const QString& column) const;

  private:
    struct Note {
        qint64 row;
        qsizetype column;  // in columns_
        std::size_t at;    // the key's text in texts_, the value's right after it
        std::size_t keySize;
        std::size_t valueSize;
    };
    std::vector<Note> notes_;
    QStringList columns_;
    std::string texts_;
};

// The run's closing line on such values, in the current language.
QString UnheldTextsSummary();
// The run's closing status when it had some, in the current language.
QString UnheldTextsWarning();

#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// Reading the rows of a statement on an SQLite connection straight from SQLite, as the
// recordset over the same connection would read them.

// One prepared statement, finalized when it goes.
class SqliteStatement {
  public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // True when `sql` is one statement (blanks may follow it) and it is prepared.
    bool prepare(sqlite3* db, const QByteArray& sql);
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The recordset's name of a result column: the driver's name without double quotes.
// nullopt for a name with a quote or a dot, which is left to the recordset itself.
std::optional<QString> recordsetColumnName(sqlite3_stmt* row, int column);

// The value the recordset gives for a column of the row `row` stands on: Null, a whole
// number, a double, a text or bytes.
QVariant recordsetValue(sqlite3_stmt* row, int column);

// True when every byte is ASCII: such a text is the same in UTF-8, Latin-1 and Windows-1252.
bool isPlainAscii(const unsigned char* text, int size);

// The affinity SQLite gives a column of that declared type, by its own rules in their
// order; none given (blanks only too) is "blob".
enum class SqliteAffinity { Integer, Text, Blob, Real, Numeric };
SqliteAffinity sqliteAffinity(const QString& declared);

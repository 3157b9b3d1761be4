#pragma once

#include <QList>
#include <QString>

// Connection strings as the configuration stores them: "Key=Value" properties separated
// by ";", keys compared without regard to case, values that may be quoted ("..." or
// '...', the quote doubled inside) or braced ({...}, "}}" inside).
namespace platform::ado {

struct ConnectionProperty {
    QString key;    // as written, blanks trimmed
    QString value;  // unquoted; blanks trimmed unless they were inside the quotes
};

class ConnectionString {
  public:
    ConnectionString() = default;
    static ConnectionString parse(const QString& text);

    // The value of `key` (case-insensitive); empty when absent. When a key is repeated,
    // the last one counts.
    QString value(const QString& key) const;
    bool contains(const QString& key) const;

    // Replaces every occurrence of `key` by one with `value` (appended when absent).
    void set(const QString& key, const QString& value);
    void remove(const QString& key);

    const QList<ConnectionProperty>& properties() const { return properties_; }

    // "Key=Value;Key=Value" with values braced where ODBC needs it (";", braces, leading
    // or trailing blanks, "=").
    QString toOdbcString() const;

  private:
    QList<ConnectionProperty> properties_;
};

// The text with every password value (Password, PWD, Jet OLEDB:Database Password, also
// inside a quoted Extended Properties value) replaced by asterisks; everything else stays
// as written. For messages and logs.
QString maskPasswords(const QString& connectionString);

// The kind of database a connection string names, by the words it contains (letter case
// ignored): "SQL SERVER" for "SQLOLEDB.", "ACCESS" for "Microsoft.Jet.OLEDB.4",
// "ORACLE" for "Provider=MSDAORA", else "OTHER". Resolving an ODBC data-source name to
// its kind is the caller's first step; this is the answer when there is none.
QString databaseKindOf(const QString& connectionString);

}  // namespace platform::ado

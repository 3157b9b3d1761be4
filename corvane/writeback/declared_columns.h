#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "corvane/writeback/row_statements.h"

// What a source table declares of its own columns that the statements writing web rows into
// it must heed, read from the source's catalogue: the columns it computes itself (a web
// value written there is refused), the columns that take no Null but have a default of their
// own, and the types whose values cannot go as the bare value (PostgreSQL's Boolean, which
// takes no number, and its money, whose text follows the server's monetary locale).
struct DeclaredColumn {
    QString name;
    bool computed = false;
    bool notNullWithDefault = false;
    QString dataType;  // the catalogue's word, in lower case ("boolean", "money")
    // PostgreSQL: a collation other than the database's, which may take other spellings
    // of a text for the same (KeyCollation).
    bool ownCollation = false;
    // PostgreSQL: a type whose "=" ignores letter case whatever the collation (citext, or a
    // domain over it).
    bool foldingType = false;
};

// The catalogue a source keeps, by its driver and, through ODBC, by the name the database
// gives itself.
enum class SourceCatalogue { None, Sqlite, MariaDb, Postgres };
SourceCatalogue sourceCatalogueOf(const QSqlDatabase& source);

// The columns of `table` as the source's catalogue declares them: SQLite (its own driver or
// ODBC), MariaDB and MySQL, PostgreSQL. Empty for another database, or when the catalogue
// cannot be read: the statements then write every column as before.
QList<DeclaredColumn> readDeclaredColumns(const QSqlDatabase& source, const QString& table);

// The write-back's columns with what their source columns declare (matched by source name,
// without letter case).
void heedDeclaredColumns(QList<WriteBackColumn>& columns, const QList<DeclaredColumn>& declared);

// Whether the source is a PostgreSQL database (through its ODBC driver).
bool IsPostgresSource(const QSqlDatabase& source);

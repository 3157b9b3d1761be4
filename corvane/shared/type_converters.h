#pragma once

#include <QString>
#include <QtGlobal>

// Column types between the four dialects Corvane copies table structures across: the
// source databases (ADO data type numbers, see platform/ado/ado_types.h), the Jet dialect
// of the configuration database, SQL Server (the optional store of the sync tables) and
// the web site's MySQL. Every function is pure; a type it does not know raises a
// CorvaneError (corvane/shared/errors.h). Callers join the results into CREATE TABLE and
// ALTER TABLE statements, so every literal (blanks and letter case included) matters.

// One column of a catalog table or one field of an open result, as far as the
// converters need it.
struct AdoColumn {
    QString name;
    int type = 0;            // ADO data type number
    qint32 definedSize = 0;  // defined size, 0 for the unsized and the unlimited types
};

// MySQL column definition of a catalog column: " `name` " followed by the MySQL type.
QString PreparaCampoPerMySql(const AdoColumn& column);

// Jet column definition of a catalog column: "[name] " followed by the Jet type and " null".
QString ReadTypeSizeForAcces(const AdoColumn& column);

// Jet type of a result field (ending in " null"); also its generic type name ("Text",
// "Memo", "Long" ...) and its size text for the editors' field lists.
QString ConvertADOFieldToAccess(const AdoColumn& field, QString& strGenericType, QString& strSize);

// SQL Server type of a result field (ending in " null"); also the SQL Server type word
// and size text that the key helpers put into "Alter column [k] <type> not null".
QString ConvertAdoFieldToSQLOLEDB(const AdoColumn& field, QString& strTypeName, QString& strSize);

// Jet type of a MySQL type word with its size text (as the site's table descriptions give
// them). The generic type and the size are written for "varchar" and "char" only when
// blnGetGeneric is true, for every other word always. Unknown or empty words raise error 1.
QString ConvertMySqlToAccesDataType(const QString& strMySqlType, const QString& strMySqlSize,
                                    bool blnGetGeneric, QString& strGenericType, QString& strSize);

// A Jet column list rewritten with SQL Server type words (a type word is only rewritten
// when blanks surround it; every comma gets a blank on both sides first).
QString ConvertAccessDDLToSQL(const QString& text);

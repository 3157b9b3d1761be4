#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "platform/ado/ado_types.h"

// SQL literals of the values of a web row, written the way each kind of source reads them.
// The row statements that reach a source are sent with bound values; these literals are
// the statements' logged and written form, and the form sent where no binding exists.

// How a literal is written for one kind of source.
struct LiteralStyle {
    enum class Kind { Oracle, Odbc, Brackets };
    Kind kind = Kind::Brackets;
    QString dateFormat = QStringLiteral("yyyy-mm-dd");  // the sync's pattern (VB tokens)
    QString sepString = QStringLiteral("'");            // ODBC: the data source's text mark
    QString sepDate = QStringLiteral("'");              // ODBC: the data source's date mark
    QString dLeft;                                      // ODBC: marks around column names
    QString dRight;

    static LiteralStyle oracle(const QString& dateFormat);
    static LiteralStyle odbc(const QString& dateFormat, const QString& dLeft, const QString& dRight,
                             const QString& sepString, const QString& sepDate);
    // SQL Server and Jet sources: names in brackets, dates as quoted ISO text.
    static LiteralStyle brackets();

    // A column name as the source's statements write it.
    QString columnName(const QString& name) const;
};

enum class TypeGroup { Number, Date, Text, Binary, Other };
TypeGroup typeGroup(platform::ado::DataType type);

// A sync's date pattern, in VB tokens ("yyyy-mm-dd hh:nn:ss"), as a Qt date-time pattern:
// "mm" is the month except right after "hh", "nn" the minutes.
QString qtDatePattern(const QString& vbPattern);

// The literal of `value` of a column of `type`: NULL for a Null; numbers with a decimal
// point; dates in the sync's pattern (Oracle: inside TO_DATE); text with its text mark
// doubled, and, for ODBC sources whose mark is not the apostrophe, the apostrophe doubled as
// well; binary values (a picture, a document) in hexadecimal, X'0A1B'. Throws CorvaneError (source
// "QuerySyntax") for a type without literal, and for a number column whose value is no number,
// but for a yes/no column's word ('true', 'no'), written in apostrophes as the text it is.
QString QuerySyntax(const QVariant& value, platform::ado::DataType type, const LiteralStyle& style);

// The date-time of a stored date value (a QDateTime, or text in ISO form); invalid when
// the value holds none.
QDateTime dateTimeOf(const QVariant& value);

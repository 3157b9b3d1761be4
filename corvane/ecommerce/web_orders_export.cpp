/*
 * Writes the new web orders from the shadow tables to a tab-separated text file, each head line
 * followed by the lines of its rows. WriteTxtWithOrders first checks that there are heads and that
 * the rows can be read, and only then creates the file, named after the current time by
 * WebOrdersFileName. Each field passes through OrderFileValue, which applies the regional formats
 * and keeps a value inside its field.
 */
#include "corvane/ecommerce/web_orders_export.h"

#include <QFile>
#include <QLocale>

#include <cmath>
#include <optional>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/regional_format.h"
#include "corvane/shared/ui.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/connection.h"
#include "platform/ado/field_types.h"
#include "platform/ado/recordset.h"
#include "platform/clock/clock.h"
#include "platform/codec/cp1252.h"
#include "platform/jet/text_table_dates.h"

namespace {

// The order of the columns here is the order of the fields in the head line, so adding or moving
// one shifts the positions a reader of the file relies on.
const QString kHeadsQuery = QStringLiteral(
    "Select [ordernumber],[order_datetime], [anno], [serie], [tipork],[agent_code], "
    "[code_payment], [completed], [cust_code],[data_cons], [note], "
    "[payc_discount],[payc_expenses], "
    "[payc_percexpenses], [price_list],[Validate] from [Sync_tbl_orders_heads] where "
    "SyncDove='Rem' "
    "and SyncStatus = 'A'");

// The column order fixes the row line in the same way. The text must end inside its where clause,
// because the export appends " and ordernumber=" to it.
const QString kRowsQuery = QStringLiteral(
    "Select [anno],[riga],[serie],[tipork],[code],[price],[quantity],[completed],[discount1],"
    "[discount2],[discount3],[discount4],[discount5],[flag_appr],[flag2_int],[ordernumber],"
    "[qty_approved],[qty_evasa],[unit] from Sync_tbl_orders_details where SyncDove='Rem' and "
    "SyncStatus = 'A'");

bool isDateType(int type) {
    using namespace platform::ado;
    return type == adDate || type == adDBDate || type == adDBTimeStamp;
}

// Each value is followed by a tab, the last one too, so a line of two fields ends in a tab before
// the line break.
QString lineOf(const platform::ado::Recordset& rst, const QString& prefix) {
    QString line = prefix;
    for (const auto& field : rst.Fields()) {
        line += OrderFileValue(field.Value(), field.Type()) + u'\t';
    }
    return line + QStringLiteral("\r\n");
}

// The regional short date with a four-digit year, as the program's required regional
// settings write it (Qt's short formats keep two digits).
QString shortDate(const QDate& date) {
    QString pattern = QLocale().dateFormat(QLocale::ShortFormat);
    // The check is needed because replacing "yy" inside "yyyy" would double it to eight letters. A
    // pattern such as "dd/MM/yy" becomes "dd/MM/yyyy".
    if (!pattern.contains(QStringLiteral("yyyy"))) {
        pattern.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    }
    return QLocale().toString(date, pattern);
}

// A number in plain decimals with up to 15 significant digits, in the regional format: the
// ERP reads no exponent form, however large or small the number.
QString plainNumber(double number, const QLocale& locale) {
    if (!std::isfinite(number)) {
        return locale.toString(number);
    }
    if (number == 0) {
        return QStringLiteral("0");
    }
    // One digit before the point and 14 after it make 15 significant digits. 1234.5 gives the
    // digits "12345" once the zeros are trimmed and exponent 3, so the whole part is "1234" and
    // the fraction "5".
    const QString scientific = QString::number(std::abs(number), 'e', 14);
    const qsizetype e = scientific.indexOf(u'e');
    QString digits = scientific.left(e).remove(u'.');
    const int exponent = scientific.mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0')) {
        digits.chop(1);
    }
    QString whole;
    QString fraction;
    // 0.00025 has digits "25" and exponent -4: three zeros go in front, and the fraction is
    // "00025".
    if (exponent < 0) {
        whole = QStringLiteral("0");
        fraction = QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
        // 1500000 has digits "15" and exponent 6: five zeros are appended to reach seven places.
        whole = digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        whole = digits.left(exponent + 1);
        fraction = digits.mid(exponent + 1);
    }
    QString text = number < 0 ? locale.negativeSign() + whole : whole;
    if (!fraction.isEmpty()) {
        text += locale.decimalPoint() + fraction;
    }
    return text;
}

// Tells by the type the value is held in, not by the column's type. A bool is not listed, so it
// goes through the double path and true is written as 1.
bool isWholeNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString OrderFileValue(const QVariant& value, int adoType) {
    // A null becomes an empty text, which still takes its place between two tabs.
    if (value.isNull() || !value.isValid()) {
        return {};
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text;
    // A value held as a date and time is treated as one even when the column reports another type.
    if (isDateType(adoType) || value.metaType().id() == QMetaType::QDateTime) {
        // Web dates carry no time zone: read as they stand, a time that the machine's clock
        // change skips is still written.
        const std::optional<QDateTime> moment = platform::jet::dateTimeFromValue(value);
        if (moment && moment->isValid()) {
            text = shortDate(moment->date());
            // Midnight counts as "no time given", so only the date is written.
            if (moment->time() != QTime(0, 0)) {
                text += u' ' + RegionalTimeText(moment->time());
            }
        } else {
            text = value.toString();
        }
    } else if (platform::ado::isNumberType(static_cast<platform::ado::DataType>(adoType)) ||
               adoType == platform::ado::adBoolean) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (isWholeNumber(value)) {
            // Every digit of a whole number, however many a double would keep.
            text = locale.toString(value.toLongLong());
        } else {
            // Text in a numeric column that does not parse as a number is written as it stands.
            text = ok ? plainNumber(number, locale) : value.toString();
        }
    } else {
        text = value.toString();
    }
    // The file is read by position: a value must not open a field or a line of its own.
    for (QChar& c : text) {
        // Each character is replaced by one blank, so a line break of two characters leaves two
        // blanks.
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            c = u' ';
        }
    }
    return text;
}

// Slashes and colons cannot stand in a Windows file name, so the separators of the regional
// formats become underscores: a time of 14:05:09 gives "14_05_09".
QString WebOrdersFileName(const QDateTime& now) {
    QString date = shortDate(now.date());
    for (const QChar separator : {u'\\', u'/', u'-', u'.'}) {
        date.replace(separator, u'_');
    }
    QString time = RegionalTimeText(now.time());
    for (const QChar separator : {u'.', u',', u':'}) {
        time.replace(separator, u'_');
    }
    return QStringLiteral("WebOrd_") + date + QStringLiteral("__") + time + QStringLiteral(".txt");
}

bool WriteTxtWithOrders(const QString& folder, QString& errorText) {
    const QString fileName = WebOrdersFileName(platform::clock::now());
    auto fail = [&errorText](const QString& description) {
        errorText = QStringLiteral("Corvane - WriteTxtWithOrders \r\n") + description;
        ShowMessage(QStringLiteral("Corvane - ") + description, 16);
        WriteLog(errorText);
        return false;
    };
    if (gcnnLocale == nullptr) {
        return fail(QStringLiteral("the configuration database is not open"));
    }
    {
        // Only a look ahead: without new heads the function returns true and no file is created.
        platform::ado::Recordset heads;
        if (!heads.Open(kHeadsQuery, *gcnnLocale)) {
            // No orders table yet: the orders syncs have not run, so there is nothing new.
            errorText = QStringLiteral("Corvane - WriteTxtWithOrders \r\n") + heads.LastError();
            // The result is true although errorText is filled, so callers must judge by the return
            // value and not by the text.
            return true;
        }
        if (heads.Eof()) {
            return true;
        }
    }
    {
        platform::ado::Recordset rows;
        if (!rows.Open(kRowsQuery, *gcnnLocale)) {
            // Heads without their rows would hand the ERP orders with nothing ordered.
            return fail(rows.LastError());
        }
    }
    QFile file(folder + u'/' + fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return fail(file.fileName() + QStringLiteral(": ") + file.errorString());
    }
    platform::ado::Recordset heads;
    if (!heads.Open(kHeadsQuery, *gcnnLocale)) {
        return fail(heads.LastError());
    }
    while (!heads.Eof()) {
        if (file.write(platform::toAnsi(lineOf(heads, QString()))) < 0) {
            return fail(file.errorString());
        }
        const QVariant number = heads.Value(QStringLiteral("ordernumber"));
        platform::ado::Recordset rows;
        // The order number goes into the statement as a plain integer, so it needs no quotes.
        if (!rows.Open(kRowsQuery + QStringLiteral(" and ordernumber=") +
                           QString::number(number.toLongLong()),
                       *gcnnLocale)) {
            return fail(rows.LastError());
        }
        // Each row line starts with its order's number, which ties it to the head line; the number
        // appears again at its own place among the row's columns.
        const QString prefix = OrderFileValue(number, platform::ado::adInteger) + u'\t';
        while (!rows.Eof()) {
            if (file.write(platform::toAnsi(lineOf(rows, prefix))) < 0) {
                return fail(file.errorString());
            }
            rows.MoveNext();
        }
        heads.MoveNext();
    }
    // Writes are buffered, so a full disk may only show up here; without this check such a failure
    // would be returned as success.
    if (!file.flush()) {
        return fail(file.errorString());
    }
    return true;
}

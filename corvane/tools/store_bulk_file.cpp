/*
 * Turns column values into the text of a bulk load file and writes that file to disk.
 * BulkFieldText picks a converter by ADO type, BulkLine joins the resulting fields into a row, and
 * BulkFile encodes each row as Windows-1252 into a temporary file. A value the converters cannot
 * express raises CorvaneError instead of being written altered. All write calls must come before
 * finish; an object destroyed without a successful finish removes its temporary file, and nothing
 * new appears under the final name.
 */
#include "corvane/tools/store_bulk_file.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "corvane/shared/errors.h"
#include "corvane/shared/ui.h"
#include "platform/ado/ado_types.h"
#include "platform/appfolder/appfolder.h"
#include "platform/codec/cp1252.h"

namespace corvane::tools {

namespace {

using namespace platform::ado;

const QString kSource = QStringLiteral("CreateTheTextFile");

// Being noreturn, it lets a converter end in a refusal with no return value after it.
[[noreturn]] void refuse(const QString& description) {
    throw CorvaneError(kSource, description);
}

// A floating value passes only when it is whole and below 1e18 in size, which keeps the cast to
// qint64 in range: 3.0 gives "3", 3.5 is refused. Any other type is read through its text, so "
// 007 " gives "7" and the text "3.0" is refused.
QString integerText(const QVariant& value) {
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e18) {
            return QString::number(static_cast<qint64>(number));
        }
    } else {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok) {
            return QString::number(number);
        }
    }
    refuse(QStringLiteral("\"%1\" is not a whole number.").arg(value.toString()));
}

// The number as the regional settings write it (up to 15 significant digits, no grouping,
// no exponent) with a point for the decimal separator, as the server reads it.
QString decimalText(const QVariant& value) {
    // At most one separator can match, so the comma replacement below never has a grouping mark to
    // confuse with it: "12,5" becomes "12.5", while "1.234,5" and ".5" are refused.
    static const QRegularExpression exact(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString().trimmed();
        if (!exact.match(text).hasMatch()) {
            refuse(QStringLiteral("\"%1\" is not a number.").arg(value.toString()));
        }
        return text.replace(u',', u'.');
    }
    // Whole-number types keep their own digits. Through the double below, a value of more than 15
    // digits would be rounded.
    switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::ULongLong:
        case QMetaType::UInt:
            return value.toString();
        default:
            break;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        refuse(QStringLiteral("\"%1\" is not a number.").arg(value.toString()));
    }
    // Rounding to 15 digits and reading the number back drops binary noise: 0.30000000000000004
    // becomes 0.3. The 'f' form then keeps an exponent out, so 1e-7 is written as 0.0000001.
    const double shown = QString::number(number, 'g', 15).toDouble();
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    return c.toString(shown, 'f', QLocale::FloatingPointShortest);
}

std::optional<QDateTime> dateTimeOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime) {
        return value.toDateTime();
    }
    if (value.typeId() == QMetaType::QDate) {
        return value.toDate().startOfDay();
    }
    const QString text = value.toString().trimmed();
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime moment = QDateTime::fromString(text, QString::fromLatin1(format));
        if (moment.isValid()) {
            return moment;
        }
    }
    // A time alone is placed on 30 December 1899, day zero of OLE Automation dates: "08:30:00"
    // leaves dateText as "1899-12-30T08:30:00".
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (time.isValid()) {
        return QDateTime(QDate(1899, 12, 30), time);
    }
    return std::nullopt;
}

// The day as "yyyy-mm-dd"; a time of day other than midnight follows in ISO form, so that
// it reaches the store too and the server reads it the same in every language.
QString dateText(const QVariant& value) {
    const std::optional<QDateTime> moment = dateTimeOf(value);
    if (!moment) {
        refuse(QStringLiteral("\"%1\" is not a date.").arg(value.toString()));
    }
    if (moment->time() == QTime(0, 0)) {
        return moment->toString(QStringLiteral("yyyy-MM-dd"));
    }
    return moment->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The text as it is, when the file can carry it so: the server would split a field at a
// separator, and a letter outside the code page would arrive as "?".
QString plainText(const QString& text) {
    // The row end counts only together with its CR LF, so "a#$@b" passes.
    if (text.contains(QLatin1String(kBulkFieldSeparator)) ||
        text.contains(QLatin1String(kBulkRowEnd) + QStringLiteral("\r\n"))) {
        refuse(QStringLiteral("The text \"%1\" holds a separator of the bulk file.").arg(text));
    }
    // The round trip finds a letter that the code page lacks, because it comes back different.
    if (platform::fromAnsi(platform::toAnsi(text)) != text) {
        refuse(QStringLiteral("The text \"%1\" holds a character outside the Windows-1252 code "
                              "page.")
                   .arg(text));
    }
    return text;
}

// Text counts as true when it reads "true" in any case or is a number other than zero, such as
// "-1". Anything else, an empty text included, is false; unlike the other converters this one
// refuses nothing.
bool isTrue(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && number != 0;
}

}  // namespace

QString BulkFileFolder(const QString& configured) {
    if (configured.isEmpty()) {
        const QString temp = GetAppPath() + QStringLiteral("/Temp");
        if (!platform::makeOwnerOnlyFolder(temp)) {
            refuse(QStringLiteral("The folder %1 cannot be created.").arg(temp));
        }
        return temp + u'/';
    }
    // The slashes are unified for this check alone. Splitting into steps refuses ".." only as a
    // whole step: "/data/../x" is refused, "/data/a..b" is not.
    const QStringList steps = QString(configured).replace(u'\\', u'/').split(u'/');
    if (QDir::isRelativePath(configured) || steps.contains(QStringLiteral(".."))) {
        refuse(QStringLiteral("The shared folder \"%1\" must be an absolute path that does not "
                              "climb out with \"..\".")
                   .arg(configured));
    }
    // A folder that already ends in "/" comes back unchanged, so a resolved folder can be passed
    // in again.
    return configured.endsWith(u'/') ? configured : configured + u'/';
}

// The store makes key columns not null, so a null number or truth in a key is written as 0 and a
// null date as 1900-01-01. Outside the key, null becomes an empty field.
std::optional<QString> BulkFieldText(const QVariant& value, int adoType, bool key) {
    const bool null = value.isNull();
    switch (adoType) {
        case adSmallInt:
        case adInteger:
        case adTinyInt:
        case adUnsignedTinyInt:
        case adUnsignedSmallInt:
            return null ? (key ? QStringLiteral("0") : QString()) : integerText(value);
        case adSingle:
        case adDouble:
        case adCurrency:
        case adDecimal:
        // The wide integer types take the decimal route because its whole-number branch also
        // writes unsigned 64-bit values, which would not fit the qint64 of integerText.
        case adUnsignedInt:
        case adBigInt:
        case adUnsignedBigInt:
        case adNumeric:
            return null ? (key ? QStringLiteral("0") : QString()) : decimalText(value);
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            return null ? (key ? QStringLiteral("1900-01-01") : QString()) : dateText(value);
        case adBSTR:
        case adChar:
        case adWChar:
        case adVarChar:
        case adLongVarChar:
        case adVarWChar:
        case adLongVarWChar:
            return null ? QString() : plainText(value.toString());
        case adBoolean:
            // An unknown truth stays unknown on the store; only a key needs a value.
            if (null) {
                return key ? QStringLiteral("0") : QString();
            }
            return isTrue(value) ? QStringLiteral("-1") : QStringLiteral("0");
        default:
            return std::nullopt;
    }
}

// The separator stands before every field, so an empty field still holds its place: status "A"
// with the fields "1" and "" gives "A~a.#%1~a.#%#$@" and CR LF.
QString BulkLine(const QString& syncStatus, const QStringList& fields) {
    QString line = syncStatus;
    for (const QString& field : fields) {
        line += QLatin1String(kBulkFieldSeparator) + field;
    }
    return line + QLatin1String(kBulkRowEnd) + QStringLiteral("\r\n");
}

// The folder must end in a separator, since the name is appended directly. The temporary file
// stands in the same folder as the final one, so finish can rename it without crossing file
// systems.
BulkFile::BulkFile(const QString& folder)
    : folder_(folder),
      file_(std::make_unique<QTemporaryFile>(folder + QLatin1String(kBulkFileName) +
                                             QStringLiteral(".XXXXXX"))) {
    if (!file_->open()) {
        refuse(folder + QLatin1String(kBulkFileName) + QStringLiteral(": ") + file_->errorString());
    }
}

// Defined here because the header only declares QTemporaryFile, and unique_ptr needs the complete
// type to delete it.
BulkFile::~BulkFile() = default;

void BulkFile::write(const QString& line) {
    const QByteArray bytes = platform::toAnsi(line);
    if (file_->write(bytes) != bytes.size()) {
        refuse(file_->errorString());
    }
}

void BulkFile::finish() {
    // The server reads the file as another user.
    file_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Written bytes may still sit in the buffer, so a full disk can show up only here. Checking
    // before the rename keeps an earlier file under the final name in place.
    if (!file_->flush()) {
        refuse(file_->errorString());
    }
    file_->close();
    // A rename replaces whatever stands under the name, a link included, without following
    // it; the name appears only with the whole file behind it.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(file_->fileName()).toStdString(),
                            QFile::encodeName(folder_ + QLatin1String(kBulkFileName)).toStdString(),
                            error);
    if (error) {
        refuse(folder_ + QLatin1String(kBulkFileName) + QStringLiteral(": ") +
               QString::fromLocal8Bit(error.message().c_str()));
    }
    // Switched off only after the rename has worked; until then every failure leaves the temporary
    // file to be removed with the object.
    file_->setAutoRemove(false);
}

}  // namespace corvane::tools

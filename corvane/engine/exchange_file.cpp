/*
 * Writes the rows of an open recordset to a text file, one line per row, turning each value into
 * quoted text by its column type. saveRecordsetIntoFile finds the fields once, then builds each
 * row in a single string through appendExchangeValue and hands it to the buffered writer. A value
 * that cannot be written is thrown as ExchangeValueFailure and comes back to the caller as an
 * error text, like the other failures.
 */
#include "corvane/engine/exchange_file.h"

#include "corvane/engine/value_text.h"
#include "corvane/shared/errors.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/recordset.h"
#include "platform/jet/text_table.h"
#include "platform/jet/text_table_dates.h"

using namespace platform::ado;

namespace {

const QString kSource = QStringLiteral("Corvane");

// The text with a backslash before each backslash, tab and double quote, in one pass.
void appendEscapedText(QString& out, const QString& text) {
    const QChar* chars = text.constData();
    // Start of the stretch not copied yet; plain characters are appended in whole stretches, not
    // one by one.
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = chars[i];
        if (c == QLatin1Char('\\') || c == QLatin1Char('\t') || c == QLatin1Char('"')) {
            out.append(chars + from, i - from);
            out += QLatin1Char('\\');
            // The special character itself opens the next stretch, so it is copied right after its
            // backslash: a"b gives a, then the backslash, then "b.
            from = i;
        }
    }
    out.append(chars + from, text.size() - from);
}

void appendNumber(QString& out, int n) {
    if (n < 0) {
        out += QLatin1Char('-');
        n = -n;
    }
    // The higher digits go out first: 305 recurses with 30 and then 3, and the digits are appended
    // as 3, 0, 5.
    if (n >= 10) {
        appendNumber(out, n / 10);
    }
    out += QLatin1Char(static_cast<char>('0' + n % 10));
}

// Year-month-day hour:minute:second, each number without leading zeros.
QString exchangeDateText(const QVariant& value, bool* ok) {
    platform::jet::DateParts p;
    // Text is first tried as a stored date, whose parts are used as they are; text not recognised
    // so, and values of other types, go through a QDateTime.
    if (const auto stored = value.typeId() == QMetaType::QString
                                ? platform::jet::storedDateParts(value.toString())
                                : std::nullopt) {
        p = *stored;
    } else {
        const auto when = platform::jet::dateTimeFromValue(value);
        if (!when) {
            *ok = false;
            return {};
        }
        const QDate d = when->date();
        const QTime t = when->time();
        p = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
    }
    *ok = true;
    QString out;
    // Room for the longest usual date: 14 digits and 5 separators.
    out.reserve(19);
    const int parts[] = {p.year, p.month, p.day, p.hour, p.minute, p.second};
    const char separators[] = {'-', '-', ' ', ':', ':'};
    // 5 March 2024 at 07:08:09 becomes 2024-3-5 7:8:9.
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            out += QLatin1Char(separators[i - 1]);
        }
        appendNumber(out, parts[i]);
    }
    return out;
}

}  // namespace

// The field's value in quotes, followed by a tab; Null as \N.
void appendExchangeValue(QString& line, const QVariant& value, int type, const QString& name) {
    // Null is settled before the type is looked at, so a Null date is written as \N and does not
    // count as a failure.
    if (value.isNull()) {
        line += QLatin1String("\\N\t");
        return;
    }
    line += QLatin1Char('"');
    if (type == adBoolean) {
        line += booleanValue(value) ? QLatin1String("-1") : QLatin1String("0");
    } else if (isNumberType(type)) {
        // Every number type, currency and the wide integers included, with a point: the
        // site reads the file whatever the locale of this machine.
        line += numberText(value);
    } else if (isDateType(type)) {
        bool ok = false;
        line += exchangeDateText(value, &ok);
        if (!ok) {
            // Thrown while the row is still only in `line`, so no part of the failing row reaches
            // the file.
            throw ExchangeValueFailure{
                QStringLiteral("the value \"%1\" of the column %2 is not a date")
                    .arg(value.toString(), name)};
        }
    } else if (isTextType(type)) {
        appendEscapedText(line, value.toString());
    } else {
        line += value.toString();
    }
    line += QLatin1String("\"\t");
}

QString saveRecordsetIntoFile(const SyncTableDefinition& Tabella, Recordset& rows,
                              const QString& path) {
    platform::jet::TextFileWriter file;
    QString error;
    // Every error return after this point goes through here, so the file is closed before the text
    // is handed back.
    auto failed = [&](const QString& description) {
        file.close();
        return kSource + QStringLiteral(" - saveRecordsetIntoFile() - ") + description +
               QStringLiteral(" (") + QString::number(kDefaultErrorNumber) + QLatin1Char(')');
    };
    if (!file.open(path, &error)) {
        return failed(error);
    }
    if (rows.State() != adStateOpen || rows.Eof()) {
        return failed(
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    }
    try {
        QList<const Field*> fields;
        for (const SyncColumn& column : Tabella.columns) {
            const Field* field = rows.FindField(column.name);
            if (!field) {
                return failed(
                    QStringLiteral("Item cannot be found in the collection corresponding to the "
                                   "requested name or ordinal: ") +
                    column.name);
            }
            // Kept in the definition's order, so an index into Tabella.columns also serves for
            // `fields`. The pointers are used for every row: after MoveNext the same Field gives
            // the new row's value.
            fields.append(field);
        }
        // Stays -1 when the definition has no SyncStatus column; each line then starts with an
        // empty quoted field, so the other fields keep their places.
        qsizetype statusColumn = -1;
        for (qsizetype c = 0; c < Tabella.columns.size(); ++c) {
            if (Tabella.columns[c].name == QLatin1String("SyncStatus")) {
                statusColumn = c;
            }
        }
        QString line;
        while (!rows.Eof()) {
            // The status first, then the other columns in the definition's order.
            line.clear();
            line += QLatin1Char('"');
            if (statusColumn >= 0) {
                // A Null status is written as an empty quoted field, not as \N, since it does not
                // pass through appendExchangeValue.
                line += fields[statusColumn]->Value().toString();
            }
            line += QLatin1String("\"\t");
            for (qsizetype c = 0; c < Tabella.columns.size(); ++c) {
                if (c != statusColumn) {
                    appendExchangeValue(line, fields[c]->Value(), fields[c]->Type(),
                                        fields[c]->Name());
                }
            }
            file.write(line);
            file.writeBytes("\r\n");
            if (!file.flushIfFull(&error)) {
                return failed(error);
            }
            // MoveNext may also return false at the ordinary end of the rows; only an error text
            // beside it makes that a failure.
            if (!rows.MoveNext() && !rows.LastError().isEmpty()) {
                return failed(rows.LastError());
            }
        }
    } catch (const ExchangeValueFailure& failure) {
        return failed(failure.description);
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    // Rows may still be waiting in the writer's buffer, so success is reported only once the close
    // has succeeded.
    if (!file.close(&error)) {
        return failed(error);
    }
    return {};
}

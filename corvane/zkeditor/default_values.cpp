/*
 * Loads, edits, checks and saves the default values of one sync, held in memory as an ordered list
 * of fields. load must succeed before save, because save deletes the sync's rows and writes the
 * list in their place; loaded_ keeps a failed read from wiping the stored values. The checking
 * functions stand apart from the list: a column's type is reduced to a family, and
 * CheckDefaultValue tests the text against it. set does no checking, so callers run the check
 * first.
 */
#include "corvane/zkeditor/default_values.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "corvane/model/config_sql.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/writeback/column_map.h"
#include "platform/ado/connection.h"

namespace {

QString EditorText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmsoloprelievo"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

void Report(const QString& text) {
    WriteLog(text);
    ShowMessage(text, 16);
}

}  // namespace

bool DefaultValues::load(const QString& syncId) {
    // Everything from an earlier load is dropped before the first test that can fail, so a failed
    // load leaves an empty list that save refuses, not the values of another sync.
    syncId_ = syncId;
    loaded_ = false;
    awaitsReview_ = false;
    fields_.clear();
    if (!gcnnLocale || !gcnnLocale->IsOpen()) {
        Report(QStringLiteral("SetSpecifica: the configuration database is not open."));
        return false;
    }
    QSqlQuery q(gcnnLocale->Database());
    // A table that is missing or damaged fails the prepare, which says why.
    bool read = q.prepare(QStringLiteral("Select CampoDest, DefValue from PRG_SoloPrelievo where "
                                         "ID_Oggetto = ? order by rowid"));
    // `read` carries the outcome of both prepare and exec, so one message below serves either
    // failure.
    if (read) {
        q.addBindValue(syncId);
        read = q.exec();
    }
    if (!read) {
        Report(DefaultValuesUnreadText(syncId, platform::ado::errorText(q.lastError())));
        return false;
    }
    while (q.next()) {
        fields_.append({q.value(0).toString(), q.value(1).toString()});
    }
    loaded_ = true;
    awaitsReview_ = DefaultValuesAwaitReview(syncId);
    return true;
}

void DefaultValues::set(const QString& name, const QString& value) {
    // A field already present keeps its place and its stored spelling; only the value changes. The
    // editor relies on this, as its grid rows are matched to fields by position.
    for (Field& field : fields_) {
        if (field.name.compare(name, Qt::CaseInsensitive) == 0) {
            field.value = value;
            return;
        }
    }
    fields_.append({name, value});
}

bool DefaultValues::hasDefault(const QString& name) const {
    for (const Field& field : fields_) {
        if (field.name.compare(name, Qt::CaseInsensitive) == 0) {
            // A field with an empty value answers the same as a field that is not in the list.
            return !field.value.isEmpty();
        }
    }
    return false;
}

bool DefaultValues::anyDefault() const {
    for (const Field& field : fields_) {
        if (!field.value.isEmpty()) {
            return true;
        }
    }
    return false;
}

// Delete and inserts share one transaction, and every failure up to the inserts throws, which
// leaves the block before commit is reached. Fields without a value are written too, so the list
// comes back complete and in the same order at the next load.
bool DefaultValues::save(bool reviewed) {
    if (!loaded_) {
        Report(QStringLiteral("clsDefvalues.savevalues: the stored values were not read."));
        return false;
    }
    try {
        corvane::model::LocaleTransaction transaction;
        QSqlQuery q(gcnnLocale->Database());
        q.prepare(QStringLiteral("Delete from PRG_SoloPrelievo where ID_Oggetto = ?"));
        q.addBindValue(syncId_);
        if (!q.exec()) {
            throw std::runtime_error(q.lastError().text().toStdString());
        }
        for (const Field& field : fields_) {
            // The column holds 200 characters: a longer value would be cut, not stored.
            if (field.value.size() > 200) {
                throw std::runtime_error(
                    QStringLiteral("The default value of %1 is longer than 200 characters.")
                        .arg(field.name)
                        .toStdString());
            }
            // Prepared again for each field, because `q` last held another statement or the
            // previous row's values.
            q.prepare(
                QStringLiteral("Insert into PRG_SoloPrelievo (ID_Oggetto, CampoDest, "
                               "DefValue) values (?, ?, ?)"));
            q.addBindValue(syncId_);
            q.addBindValue(field.name);
            // "No default" is an empty text: the column takes no Null.
            q.addBindValue(field.value.isNull() ? QStringLiteral("") : field.value);
            if (!q.exec()) {
                throw std::runtime_error(q.lastError().text().toStdString());
            }
        }
        // A configuration older than the note has none to take away.
        if (reviewed) {
            // Removed in the same transaction as the new values are stored, so the write-back is
            // not released without them.
            q.prepare(QStringLiteral("Delete from PRG_SoloPrelievoDaRivedere where ID_Oggetto = ?"));
            q.addBindValue(syncId_);
            q.exec();
        }
        transaction.commit();
    } catch (const std::exception& failure) {
        Report(QStringLiteral("clsDefvalues.savevalues \r\n") + QString::fromUtf8(failure.what()));
        return false;
    }
    return true;
}

bool ClearDefaultValue(const QString& syncId, const QString& column) {
    DefaultValues values;
    if (!values.load(syncId)) {
        return false;
    }
    // Without a default there is nothing to change, and the stored rows are not rewritten.
    if (!values.hasDefault(column)) {
        return true;
    }
    // The field stays in the list with an empty value, so its row and position survive. Saving
    // without `reviewed` leaves a pending review in place, since the user has not looked at the
    // values.
    values.set(column, QString());
    return values.save();
}

// Works on ADO's numeric type codes, while DefaultValueKindOfType does the same for type words.
// Any code not listed falls into Other, whose values CheckDefaultValue accepts without a test.
DefaultValueKind DefaultValueKindOf(int adoType) {
    switch (adoType) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 14:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 131:
            return DefaultValueKind::Number;
        case 7:
        case 133:
        case 134:
        case 135:
            return DefaultValueKind::Date;
        case 11:
            return DefaultValueKind::Boolean;
        default:
            return DefaultValueKind::Other;
    }
}

// Case and surrounding spaces do not count: " Long " is a Number. Text, memo and unknown words
// give Other.
DefaultValueKind DefaultValueKindOfType(const QString& genericType) {
    const QString type = genericType.trimmed().toLower();
    static const QStringList numbers = {"double", "single", "long",     "int",
                                        "short",  "byte",   "currency", "decimal"};
    if (numbers.contains(type)) {
        return DefaultValueKind::Number;
    }
    if (type == QLatin1String("datetime") || type == QLatin1String("date")) {
        return DefaultValueKind::Date;
    }
    if (type == QLatin1String("boolean") || type == QLatin1String("bit")) {
        return DefaultValueKind::Boolean;
    }
    return DefaultValueKind::Other;
}

QString CheckDefaultValue(DefaultValueKind kind, const QString& value) {
    if (value.isEmpty()) {
        return {};  // no default
    }
    switch (kind) {
        case DefaultValueKind::Number: {
            // Accepts "12", "-3.5", "12." and ".5". Refuses "1,5", "1e3" and " 5": the value is
            // not trimmed, because it reaches SQL exactly as typed.
            static const QRegularExpression number(
                QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
            if (number.match(value).hasMatch()) {
                return {};
            }
            return EditorText("strmsg2", "Imposta un valore numerico per questo campo!");
        }
        case DefaultValueKind::Date: {
            const QChar first = value.isEmpty() ? QChar() : value.front();
            // At least two characters are required, so that a lone quote is not taken as both its
            // opening and its closing delimiter. Mixed delimiters, as in '21/12/2003#, do not
            // count.
            const bool delimited = value.size() >= 2 &&
                                   (first == QLatin1Char('\'') || first == QLatin1Char('#')) &&
                                   value.back() == first;
            const QString inner = delimited ? value.mid(1, value.size() - 2).trimmed() : QString();
            // The first format that fits the whole inner text decides. #21/12/2003# passes by
            // "d/M/yyyy", while '31/2/2003' fits none because the day does not exist. With slashes
            // the day comes first, so 3/4/2003 is the third of April.
            for (const char* format : {"d/M/yyyy", "yyyy-MM-dd", "d/M/yyyy H:mm", "yyyy-MM-dd H:mm",
                                       "yyyy-MM-dd H:mm:ss"}) {
                if (delimited &&
                    QDateTime::fromString(inner, QString::fromLatin1(format)).isValid()) {
                    return {};
                }
                if (delimited && QDate::fromString(inner, QString::fromLatin1(format)).isValid()) {
                    return {};
                }
            }
            return EditorText("strmsg3", "Imposta una data valida!");
        }
        case DefaultValueKind::Boolean:
            // Only these two exact texts pass; "1", "True" and "-1 " are refused.
            if (value == QLatin1String("-1") || value == QLatin1String("0")) {
                return {};
            }
            return EditorText("strmsg1",
                              "Questo campo è un campo booleano! Imposta valore -1 per Vero "
                              "oppure 0 per Falso !");
        // Texts and unknown types are not checked: the operator must write a valid SQL expression,
        // quotes included.
        case DefaultValueKind::Other:
            break;
    }
    return {};
}

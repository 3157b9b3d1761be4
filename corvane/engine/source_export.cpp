#include "corvane/engine/source_export.h"

#include <QDir>
#include <QRegularExpression>
#include <QTime>

#include "corvane/engine/export_value.h"
#include "corvane/engine/text_layout.h"
#include "corvane/engine/unheld_texts.h"
#include "corvane/engine/unread_value.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shared/web_column_names.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/appfolder/appfolder.h"
#include "platform/codec/cp1252.h"
#include "platform/jet/schema_ini.h"
#include "platform/jet/text_table.h"

using namespace platform::ado;

void reportUntypedColumn(const QString& column) {
    const QString message =
        QStringLiteral("saveRecordsetSourceIntoTextFile1() - tip necunoscut - ") + column;
    ShowMessage(message, 16);
    WriteLog(message);
}

void reportUnknownFieldType(const QString& column) {
    const QString message =
        QStringLiteral("saveRecordsetSourceIntoTextFile2() - unknown field type - ") + column;
    ShowMessage(message, 16);
    WriteLog(message);
}

namespace {

// Whether the load reads `spelled`, the export's spelling of the source value `value`, back
// as a value of `field`. Only a text, or a fraction in a whole-number field, may be refused:
// every other value is spelled as its field reads it.
bool loadReadsBack(const platform::jet::TextTableSchema& schema,
                   const platform::jet::TextField& field, const ExportValueText& spelled,
                   const QVariant& value) {
    using platform::jet::TextFieldType;
    const bool wholeNumber = field.type == TextFieldType::Short ||
                             field.type == TextFieldType::Long || field.type == TextFieldType::Byte;
    if (spelled.quoted || (value.typeId() != QMetaType::QString &&
                           !(wholeNumber && value.typeId() == QMetaType::Double))) {
        return true;
    }
    return platform::jet::textFieldValue(schema, field, platform::toAnsi(spelled.text), false)
        .has_value();
}

}  // namespace

QString unheldTimeText(const QString& sync, const QString& key, const QString& column,
                       const QString& value) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                           QStringLiteral("strorafuori"),
                           QStringLiteral("Sync %1, %2, colonna %3: il WEB non può tenere il "
                                          "valore “%4”, che non è un'ora del giorno (da 00:00:00 "
                                          "a 23:59:59): la sync non è eseguita finché la fonte "
                                          "non lo corregge."))
        .arg(sync, key, column, value);
}

QTime timeOfDayToTheSecond(const QString& text) {
    static const QRegularExpression ofDay(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)(\\.\\d+)?$"));
    const QRegularExpressionMatch match = ofDay.match(text);
    if (!match.hasMatch()) {
        return {};
    }
    return QTime(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

std::optional<QVariant> exportedFieldValue(platform::ado::DataType fieldType,
                                           const QVariant& value) {
    if (fieldType != adDBTime || value.typeId() != QMetaType::QString) {
        return value;
    }
    // A time of day with a fraction of a second goes to the second, as the web's DATETIME
    // holds it.
    const QTime ofDay = timeOfDayToTheSecond(value.toString());
    return ofDay.isValid() ? std::optional<QVariant>(ofDay) : std::nullopt;
}

QString exportDatePattern() {
    // The file is the program's own: a pattern that carries every part of a date and time
    // unambiguously, whatever pattern the sync declares ("yy", "d" or no seconds would
    // lose or change values on the way back).
    return QStringLiteral("yyyy-mm-dd hh:nn:ss");
}

QStringList exportSchemaSection(const QList<SyncColumn>& columns, const QString& exportFile) {
    QStringList schema = tabDelimitedSchemaHead(exportFile, exportDatePattern());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        schema.append(QStringLiteral("Col%1=\"%2\"").arg(i + 1).arg(columns[i].name) +
                      schemaType(columns[i]));
    }
    return schema;
}

QString saveRecordsetSourceIntoTextFile(const SyncSettings& sync, Connection& source,
                                        const QString& runFolder, const QString& exportFile,
                                        const QString& schemaFile, UnheldTextNotes* unheld) {
    if (unheld) {
        unheld->clear();
    }
    const QString where = QStringLiteral(" - saveRecordsetSourceIntoTextFile");
    auto failed = [&](const QString& description) {
        WriteLog(QStringLiteral("Corvane") + where + QLatin1Char(':') + description +
                 QLatin1Char('(') + QString::number(kDefaultErrorNumber) + QLatin1Char(')'));
        return QStringLiteral("Corvane") + where + QStringLiteral("() - ") + description +
               QStringLiteral(" (") + QString::number(kDefaultErrorNumber) + QLatin1Char(')');
    };
    const QList<SyncColumn> columns = columnsWithoutStatus(sync.Tabella);
    const QStringList keys = sync.primaryKeyColumns();
    auto isKey = [&](const QString& name) { return keys.contains(name, Qt::CaseInsensitive); };

    platform::makeOwnerOnlyFolder(runFolder);
    const QStringList schema = exportSchemaSection(columns, exportFile);
    for (const SyncColumn& c : columns) {
        if (schemaType(c).isEmpty()) {
            reportUntypedColumn(c.name);
        }
    }
    QString error;
    platform::jet::TextFileWriter file;
    if (!file.open(QDir(runFolder).filePath(exportFile), &error)) {
        return failed(error);
    }
    if (!platform::jet::writeSchemaSection(QDir(runFolder).filePath(schemaFile), schema,
                                           platform::jet::SchemaWrite::ReplaceFile, &error)) {
        return failed(error);
    }
    Recordset rows;
    if (!rows.Open(sync.StringaSql, source)) {
        return failed(rows.LastError());
    }
    // A saved sync may name a column that cannot reach the web: its changes would never
    // come back. The run stops, naming it.
    for (const Field& field : rows.Fields()) {
        if (const auto refusal = WebColumnNameRefusal(field.Name())) {
            return failed(*refusal);
        }
    }
    QList<const Field*> fields;
    for (const SyncColumn& c : columns) {
        const Field* field = rows.FindField(c.name);
        if (!field) {
            return failed(
                QStringLiteral(
                    "Item cannot be found in the collection corresponding to the requested "
                    "name or ordinal: ") +
                c.name);
        }
        fields.append(field);
    }
    QList<bool> keyColumn;
    for (const SyncColumn& c : columns) {
        keyColumn.append(isKey(c.name));
    }
    // How the load reads each field back: a source value whose spelling it would refuse (a
    // text in a number column, "1.234,5" spelled "1.234.5") stops the export here, where the
    // value is still as the source holds it.
    const auto readBack =
        platform::jet::parseSchemaSection(schema.join(QStringLiteral("\r\n")), exportFile);
    auto fieldType = [&](qsizetype i) {
        if (readBack && i < readBack->fields.size()) {
            return readBack->fields[i].type;
        }
        return isDateType(columns[i].type) ? platform::jet::TextFieldType::DateTime
                                           : platform::jet::TextFieldType::Double;
    };
    auto readsBack = [&](const ExportValueText& spelled, const QVariant& value, qsizetype i) {
        return !readBack || i >= readBack->fields.size() ||
               loadReadsBack(*readBack, readBack->fields[i], spelled, value);
    };
    QList<bool> reported(columns.size(), false);
    // The current row's key, as the log names a row.
    auto rowKey = [&] {
        QStringList parts;
        for (qsizetype k = 0; k < columns.size(); ++k) {
            if (keyColumn[k]) {
                parts.append(columns[k].name + QStringLiteral(" = ") +
                             fields[k]->Value().toString());
            }
        }
        return parts.join(QStringLiteral(", "));
    };
    qint64 line = 0;  // the row's place in the file, its rowid in a table loaded from it
    try {
        while (!rows.Eof()) {
            ++line;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                if (i > 0) {
                    file.writeBytes("\t");
                }
                if (!isExportedType(columns[i].type)) {
                    if (!reported[i]) {
                        reported[i] = true;
                        reportUnknownFieldType(columns[i].name);
                    }
                    continue;
                }
                QVariant value = fields[i]->Value();
                // A time the recordset could not make a time of day (838:59:59, -00:00:01,
                // 24:00:00) has no web DATETIME to hold it: the run stops rather than send
                // another value.
                const std::optional<QVariant> exported =
                    exportedFieldValue(fields[i]->Type(), value);
                if (!exported) {
                    return failed(unheldTimeText(sync.ID_Specifica, rowKey(), columns[i].name,
                                                 value.toString()));
                }
                value = *exported;
                const auto spelled = exportValueText(columns[i].type, keyColumn[i], value);
                if (!spelled || !readsBack(*spelled, value, i)) {
                    // The row named by its key, which the person can find in the source.
                    return unreadSourceValueText(sync.ID_Specifica, rowKey(), columns[i].name,
                                                 fields[i]->Value().toString(), fieldType(i));
                }
                if (!spelled->quoted) {
                    file.write(spelled->text);
                    continue;
                }
                file.writeBytes("\"");
                const bool held =
                    spelled->text.contains(QLatin1Char('"'))
                        ? file.write(QString(spelled->text)
                                         .replace(QLatin1Char('"'), QLatin1String("\"\"")))
                        : file.write(spelled->text);
                if (!held && unheld) {
                    unheld->note(line, columns[i].name, rowKey().toStdString(),
                                 spelled->text.toStdString());
                }
                file.writeBytes("\"");
            }
            file.writeBytes("\r\n");
            if (!file.flushIfFull(&error)) {
                return failed(error);
            }
            if (!rows.MoveNext() && !rows.LastError().isEmpty()) {
                return failed(rows.LastError());
            }
        }
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    rows.Close();
    if (!file.close(&error)) {
        return failed(error);
    }
    return {};
}

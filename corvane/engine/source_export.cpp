#include "corvane/engine/source_export.h"

#include <QDir>

#include "corvane/engine/text_layout.h"
#include "corvane/engine/value_text.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/appfolder/appfolder.h"
#include "platform/jet/schema_ini.h"
#include "platform/jet/text_table.h"
#include "platform/jet/text_table_dates.h"

using namespace platform::ado;

namespace {

bool isKnownType(int t) {
    return isNumberType(t) || isDateType(t) || isTextType(t) || t == adBoolean;
}

}  // namespace

QString exportDatePattern() {
    // The file is the program's own: a pattern that carries every part of a date and time
    // unambiguously, whatever pattern the sync declares ("yy", "d" or no seconds would
    // lose or change values on the way back).
    return QStringLiteral("yyyy-mm-dd hh:nn:ss");
}

QString saveRecordsetSourceIntoTextFile(const SyncSettings& sync, Connection& source,
                                        const QString& runFolder, const QString& exportFile,
                                        const QString& schemaFile) {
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
    const QString pattern = exportDatePattern();

    platform::makeOwnerOnlyFolder(runFolder);
    QStringList schema = tabDelimitedSchemaHead(exportFile, pattern);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString type = schemaType(columns[i]);
        if (type.isEmpty()) {
            const QString message =
                QStringLiteral("saveRecordsetSourceIntoTextFile1() - tip necunoscut - ") +
                columns[i].name;
            ShowMessage(message, 16);
            WriteLog(message);
        }
        schema.append(QStringLiteral("Col%1=\"%2\"").arg(i + 1).arg(columns[i].name) + type);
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
    const QDateTime nullDateKey(QDate(1900, 1, 1), QTime(0, 0));
    QList<bool> reported(columns.size(), false);
    try {
        while (!rows.Eof()) {
            for (qsizetype i = 0; i < columns.size(); ++i) {
                if (i > 0) {
                    file.writeBytes("\t");
                }
                const int type = columns[i].type;
                const QVariant value = fields[i]->Value();
                if (!isKnownType(type)) {
                    if (!reported[i]) {
                        reported[i] = true;
                        const QString message =
                            QStringLiteral(
                                "saveRecordsetSourceIntoTextFile2() - unknown field type - ") +
                            columns[i].name;
                        ShowMessage(message, 16);
                        WriteLog(message);
                    }
                    continue;
                }
                if (value.isNull()) {
                    if (!keyColumn[i]) {
                        continue;
                    }
                    if (isTextType(type)) {
                        file.writeBytes("\" \"");
                    } else if (isDateType(type)) {
                        file.write(platform::jet::formatDatePattern(nullDateKey, pattern));
                    } else {
                        file.writeBytes("0");
                    }
                    continue;
                }
                if (isTextType(type)) {
                    QString text = value.toString();
                    if (text.contains(QLatin1Char('"'))) {
                        text.replace(QLatin1Char('"'), QLatin1String("\"\""));
                    }
                    file.writeBytes("\"");
                    file.write(text);
                    file.writeBytes("\"");
                } else if (type == adBoolean) {
                    file.writeBytes(booleanValue(value) ? "-1" : "0");
                } else if (isDateType(type)) {
                    // A date the source keeps as text in the export's own form goes as it is.
                    if (value.typeId() == QMetaType::QString) {
                        const QString text = value.toString();
                        if (platform::jet::storedDateParts(text)) {
                            file.write(text);
                            continue;
                        }
                    }
                    const auto when = platform::jet::dateTimeFromValue(value);
                    if (!when) {
                        return failed(
                            QStringLiteral("the value \"%1\" of the column %2 is not a date")
                                .arg(value.toString(), columns[i].name));
                    }
                    file.write(platform::jet::formatDatePattern(*when, pattern));
                } else {
                    file.write(numberText(value));
                }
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

/*
 * Gets a text-file source ready for reading: checks its settings, finds the file and describes its
 * columns in schema.ini. The general settings come from Prg_TxtSpecification and the columns from
 * PRG_TxtCampi; the first failure ends the work with errorText set. A silent run reads a fresh
 * copy in the run folder, other runs read the file in place. readFolder and fileName are filled
 * before the columns are checked, so they count only when the result is true.
 */
#include "corvane/engine/text_source.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include "corvane/engine/engine_globals.h"
#include "corvane/engine/temp_table_load.h"
#include "corvane/shared/translation.h"
#include "platform/appfolder/appfolder.h"
#include "platform/jet/schema_ini.h"

namespace {

QString sourceMessage(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modlibsyncstepa_optimized"), QStringLiteral("vars"),
                           QLatin1String(key), italian);
}

QString invalidSettings(const QString& T) {
    return sourceMessage(
               "strmsg1",
               QStringLiteral(
                   "Impostazioni invalide nella tabella Prg_TxtSpecification per la sync ")) +
           QLatin1Char(' ') + T;
}

// One column of the file. Start and end are character positions counted from 1, both inclusive,
// and serve fixed-length files; order, and size for text, serve the other formats.
struct Layout {
    QString name;
    QString type;
    int size = 0;
    double start = 0;
    double end = 0;
    int order = 0;
};

}  // namespace

bool prepareTextFileSource(const SyncSettings& sync, const QSqlDatabase& configuration,
                           const QString& runFolder, bool silent, QString& errorText,
                           QString& readFolder, QString& fileName) {
    const QString T = sync.ID_Specifica;
    auto fail = [&](const QString& text) {
        errorText = text;
        return false;
    };
    QSqlQuery query(configuration);
    query.setForwardOnly(true);
    // The name is bound, not pasted: an apostrophe in it needs nothing.
    query.prepare(QStringLiteral("Select * from Prg_TxtSpecification where ID_OGGETTO = ?"));
    query.addBindValue(T);
    if (!query.exec()) {
        return fail(QStringLiteral("Corvane - prepareTextFileSource() - ") +
                    query.lastError().text());
    }
    if (!query.next()) {
        return fail(invalidSettings(T));
    }
    const QString format = query.value(QStringLiteral("TxtFormat")).toString();
    const QString path = query.value(QStringLiteral("TxtPath")).toString();
    const QString decimal = query.value(QStringLiteral("TxtDecimal")).toString();
    const int header = query.value(QStringLiteral("TxtHeader")).toInt();
    const QString dates = query.value(QStringLiteral("TxtDate")).toString();
    // The same query object is prepared again for the columns, so everything needed from this row
    // is read before here.
    query.finish();
    const bool fixed =
        format.trimmed().compare(QLatin1String("fixedlength"), Qt::CaseInsensitive) == 0;

    const QDir folder(path);
    // The empty path needs its own test, because QDir takes it as the current folder, which
    // exists.
    if (path.isEmpty() || !folder.exists()) {
        return fail(invalidSettings(T));
    }
    const QString wanted = (T + QStringLiteral(".txt")).trimmed();
    QString found;
    for (const QString& entry : folder.entryList(QDir::Files)) {
        // Letter case and outer blanks are ignored and the first match wins; the name is kept as
        // it is on disk.
        if (entry.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            found = entry;
            break;
        }
    }
    if (found.isEmpty()) {
        return fail(sourceMessage("strmsg2", QStringLiteral("Il file non esiste nel percorso ")) +
                    QStringLiteral(" '") + path + QLatin1Char('\''));
    }
    readFolder = path;
    fileName = found;
    if (silent) {
        // A failed copy must not let an older copy of the file be read as today's.
        platform::makeOwnerOnlyFolder(runFolder);
        const QString copy = QDir(runFolder).filePath(wanted);
        // QFile::copy does not overwrite, so an earlier copy has to be removed first.
        if ((QFile::exists(copy) && !QFile::remove(copy)) ||
            !QFile::copy(folder.filePath(found), copy)) {
            return fail(QStringLiteral("Corvane - prepareTextFileSource() - cannot copy %1 to %2")
                            .arg(folder.filePath(found), copy));
        }
        readFolder = runFolder;
        fileName = wanted;
    }

    // The loop below finds gaps and overlaps by comparing each column with the one before, so it
    // needs them in ascending order.
    query.prepare(
        QStringLiteral("Select * from PRG_TxtCampi where ID_OGGETTO = ?") +
        (fixed ? QStringLiteral(" order by tStart") : QStringLiteral(" order by tCrtOrder")));
    query.addBindValue(T);
    if (!query.exec()) {
        return fail(QStringLiteral("Corvane - prepareTextFileSource() - ") +
                    query.lastError().text());
    }
    QList<Layout> layout;
    while (query.next()) {
        Layout l;
        l.name = query.value(QStringLiteral("tColName")).toString();
        l.type = query.value(QStringLiteral("tColType")).toString().trimmed();
        l.size = query.value(QStringLiteral("tColSize")).toInt();
        l.start = query.value(QStringLiteral("tStart")).toDouble();
        l.end = query.value(QStringLiteral("tEnd")).toDouble();
        l.order = query.value(QStringLiteral("tCrtOrder")).toInt();
        // A Null position reads as 0, so columns without a position are left out here.
        if ((fixed ? l.start : l.order) > 0) {
            layout.append(l);
        }
    }
    query.finish();
    if (layout.isEmpty()) {
        return fail(invalidSettings(T));
    }

    QStringList section{QLatin1Char('[') + fileName + QLatin1Char(']'),
                        QStringLiteral("ColNameHeader=") +
                            (header > 0 ? QStringLiteral("True") : QStringLiteral("False")),
                        QStringLiteral("Format=") + format,
                        QStringLiteral("CharacterSet=ANSI"),
                        QStringLiteral("DecimalSymbol=") + decimal,
                        QStringLiteral("DateTimeFormat=") + dates};
    // Number of the last Col line written, gap fields included.
    int number = 0;
    auto gap = [&](int width) {
        ++number;
        const QString n = QString::number(number);
        section.append(QStringLiteral("Col") + n + QStringLiteral("=\"") +
                       QLatin1String(kGapFieldPrefix) + n + QStringLiteral("\" Text") +
                       (width > 0 ? QStringLiteral(" Width %1").arg(width) : QString()));
    };
    // First character not yet covered. With fields at 1-10 and 16-20, it is 11 after the first;
    // the second starts at 16, so a gap of 5 becomes Col2 and the field becomes Col3 with width 5.
    int nextPosition = 1;
    for (const Layout& l : layout) {
        const bool textWidth = l.type == QLatin1String("Text Width");
        QString line;
        if (fixed) {
            const int start = static_cast<int>(l.start);
            const int width = static_cast<int>(l.end - l.start + 1);
            // Refuses a field that overlaps the one before or ends before it starts.
            if (start < nextPosition || width <= 0) {
                return fail(invalidSettings(T) + QStringLiteral(" (") + l.name + QLatin1Char(')'));
            }
            if (start > nextPosition) {
                gap(start - nextPosition);
            }
            nextPosition = start + width;
            // The type "Text Width" already ends in the keyword and needs just the number; another
            // type, such as Double with width 8, becomes "Double WIDTH 8".
            line = QStringLiteral("\"%1\" ").arg(l.name) + l.type +
                   (textWidth ? QStringLiteral(" %1").arg(width)
                              : QStringLiteral(" WIDTH %1").arg(width));
        } else {
            // After the sort this means a repeated order number. Orders 1 and 4 are fine: Col2 and
            // Col3 are filled with gaps.
            if (l.order <= number) {
                return fail(invalidSettings(T) + QStringLiteral(" (") + l.name + QLatin1Char(')'));
            }
            while (number + 1 < l.order) {
                gap(0);
            }
            line = QStringLiteral("\"%1\" ").arg(l.name) + l.type +
                   (textWidth ? QStringLiteral(" %1").arg(l.size) : QString());
        }
        ++number;
        // The number is put in before the line is joined on, so a "%1" in a column name stays
        // untouched.
        section.append(QStringLiteral("Col%1=").arg(number) + line);
    }
    QString error;
    // Written last, so a layout refused above leaves schema.ini as it was.
    if (!platform::jet::writeSchemaSection(QDir(readFolder).filePath(SCHEMA_FILE), section,
                                           platform::jet::SchemaWrite::ReplaceSection, &error)) {
        return fail(QStringLiteral("Corvane - prepareTextFileSource() - ") + error);
    }
    return true;
}

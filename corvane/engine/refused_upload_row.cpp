#include "corvane/engine/refused_upload_row.h"

#include <QFile>
#include <QRegularExpression>

#include "corvane/engine/compression.h"
#include "corvane/engine/exchange_reader.h"
#include "corvane/engine/text_layout.h"
#include "corvane/shared/translation.h"

namespace {

// The key of row `row` of the exchange file at `path` ("a = 1, b = x"); empty when the
// file has no such row. The site counts rows, not lines: a text with a line break spans
// two lines of the file.
QString keyOfRow(const QString& path, qint64 row, const SyncTableDefinition& table,
                 const QStringList& keys) {
    ExchangeFileReader reader(path);
    QString error;
    if (!reader.open(&error)) {
        return {};
    }
    QList<std::optional<QString>> fields;
    for (qint64 read = 1; reader.next(fields, &error); ++read) {
        if (read < row) {
            continue;
        }
        // The state first, then the columns in the local copy's order.
        const QList<SyncColumn> columns = columnsWithoutStatus(table);
        QStringList parts;
        for (qsizetype i = 0; i < columns.size() && i + 1 < fields.size(); ++i) {
            if (keys.contains(columns[i].name, Qt::CaseInsensitive)) {
                parts.append(columns[i].name + QStringLiteral(" = ") +
                             fields[i + 1].value_or(QStringLiteral("Null")));
            }
        }
        return parts.join(QStringLiteral(", "));
    }
    return {};
}

// A value past its web column's range is what a web table made by an earlier version gives
// (an INT for a SQLite integer, an unsigned TINYINT for a signed one): the way out is said.
QString withWayOut(const QString& err) {
    if (!err.contains(QLatin1String("Out of range value"), Qt::CaseInsensitive)) {
        return err;
    }
    return err + QStringLiteral("\r\n") +
           TranslateString(
               QStringLiteral("modsync"), QStringLiteral("vars"), QStringLiteral("strnarrowweb"),
               QStringLiteral("La colonna della tabella WEB non può contenere questo valore. Se "
                              "la sync è stata verificata da una versione precedente, "
                              "\"Verifica\" nell'editor della sync ricrea la tabella WEB con "
                              "colonne che contengono ogni valore della fonte (i cambiamenti del "
                              "WEB non ancora riportati nella fonte vanno persi)."));
}

}  // namespace

QString withRefusedRowKey(const QString& err, const QString& upload,
                          const SyncTableDefinition& table, const QStringList& keys) {
    static const QRegularExpression atRow(QStringLiteral("\\bat row (\\d+)\\b"));
    const QRegularExpressionMatch found = atRow.match(err);
    if (!found.hasMatch() || !QFile::exists(upload + QStringLiteral(".gz"))) {
        return withWayOut(err);
    }
    // The compressed file is the one the site refused; once opened it is read where it is.
    if (!do_gunzip(upload).isEmpty()) {
        return withWayOut(err);
    }
    const QString key = keyOfRow(upload, found.captured(1).toLongLong(), table, keys);
    if (key.isEmpty()) {
        return withWayOut(err);
    }
    return withWayOut(err + QStringLiteral("\r\n") +
                      TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                                      QStringLiteral("strrefusedrow"),
                                      QStringLiteral("La riga rifiutata dal WEB ha la chiave: %1"))
                          .arg(key));
}

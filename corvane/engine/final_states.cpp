/*
 * Settles the web table by sending SQL that deletes rows in the deleted states and turns rows in
 * the new or changed states into 'S'. It works either on the whole table or on the rows listed in
 * a file, which a run fills beforehand through create, the add calls and close, in that order.
 * Conditions read from the file are joined into statements of bounded size. Errors come back as
 * text, empty meaning success; the first one ends the work, and nothing here undoes the statements
 * sent before it.
 */
#include "corvane/engine/final_states.h"

#include <QTextStream>

#include "corvane/engine/remote_sync.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/web/remote_sql.h"
#include "corvane/web/web_marks.h"

namespace {

// Conditions of at most this many rows, or about this many characters, per statement.
constexpr int kRowsPerStatement = 200;
// Checked after a condition is added and without counting the head, so a statement can pass it by
// one condition: a body of 59,990 characters still takes one of 500.
constexpr qsizetype kCharactersPerStatement = 60000;

// Callers look only at the returned text, so a request that failed without a message must be given
// one here.
QString send(const QString& statement, bool isEBussines) {
    QString err;
    if (!Remote_DoSqlCmd(statement, err, -1, -1, isEBussines, false, 0) && err.isEmpty()) {
        // Ended by the program's end: no settlement may pass for done.
        err = QStringLiteral("Remote_DoSqlCmd: the request was stopped");
    }
    return err;
}

// Sends `head` + " AND (" + conditions joined by OR + ")" in statements of bounded size.
QString sendInChunks(const QString& head, const QStringList& conditions, bool isEBussines) {
    QString body;
    int rows = 0;
    // With no rows pending nothing is sent, since " AND ()" is not valid SQL. This happens for an
    // empty list and when the last chunk was just full: 400 short conditions make two statements,
    // and the closing flush finds nothing.
    auto flush = [&]() -> QString {
        if (rows == 0) {
            return {};
        }
        const QString err =
            send(head + QStringLiteral(" AND (") + body + QLatin1Char(')'), isEBussines);
        body.clear();
        rows = 0;
        return err;
    };
    for (const QString& condition : conditions) {
        if (rows > 0) {
            body += QStringLiteral(" OR ");
        }
        // Each condition has its own parentheses, so that an AND or OR inside it cannot mix with
        // the OR that joins the rows.
        body += QLatin1Char('(') + condition + QLatin1Char(')');
        if (++rows >= kRowsPerStatement || body.size() >= kCharactersPerStatement) {
            if (const QString err = flush(); !err.isEmpty()) {
                return err;
            }
        }
    }
    return flush();
}

}  // namespace

QString fetchedWebRowsPath(const QString& runFolder) {
    return runFolder + QStringLiteral("/webrows.txt");
}

// Truncates, so rows left in the file by an earlier use of the same path cannot be settled again.
bool FetchedWebRows::create(QString* error) {
    file_.setFileName(path_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = path_ + QStringLiteral(": ") + file_.errorString();
        return false;
    }
    return true;
}

// The reader works line by line and cuts the first two characters, so the condition must hold no
// raw line break; webLiteral writes those as escapes.
void FetchedWebRows::addDeleted(const QString& keyCondition) {
    file_.write("D\t" + keyCondition.toUtf8() + '\n');
}

void FetchedWebRows::addKept(const QString& rowCondition) {
    file_.write("K\t" + rowCondition.toUtf8() + '\n');
}

// Flushes first, so that a failure of the buffered writes shows in the result. The error text is
// taken before the file is closed, because closing can reset it.
bool FetchedWebRows::close(QString* error) {
    const bool ok = file_.error() == QFileDevice::NoError && file_.flush();
    if (!ok) {
        *error = path_ + QStringLiteral(": ") + file_.errorString();
    }
    file_.close();
    return ok;
}

// For example, the text O'Neil becomes 'O\'Neil', outer quotes included. The backslash is itself
// doubled, or a text ending in one would escape the closing quote.
QString webLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\'':
                out += QStringLiteral("\\'");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            case 0:
                out += QStringLiteral("\\0");
                break;
            case 0x1a:
                out += QStringLiteral("\\Z");
                break;
            default:
                out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QString SincronizzazionePosterioreWeb(const RemoteSyncSettings& sync, bool markNew,
                                      bool markChanged, bool doDelete, bool quiet,
                                      const QString& fetchedRows) {
    if (!quiet) {
        WriteLog(TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                                 QStringLiteral("strmsg13"),
                                 QStringLiteral("Sincronizzazione posteriore di WEB...")));
    }
    const WebMarks marks = SiteWebMarks();
    QStringList settled;
    if (markNew) {
        settled += marks.newRow;
    }
    if (markChanged) {
        settled += marks.changed;
    }
    const QString states = SqlMarks(settled);
    const QString table = webName(sync.webTable());
    // The contacts table holds the rows of every series; only the sync's own are its to
    // settle. Its name is recognised whatever its letter case, as everywhere else. A code
    // may name a series of companies and one of persons: the kind tells them apart.
    QString seriesCondition;
    if (sync.isContactsSync()) {
        seriesCondition = QStringLiteral(" and c_serie = ") +
                          webStandardLiteral(sync.ContactsSerie) +
                          QStringLiteral(" and c_gentype = ") +
                          (sync.TipoSerie == QLatin1String("C") ? QStringLiteral("'company'")
                                                                : QStringLiteral("'person'"));
    }
    const bool users = sync.local.ID_Specifica.trimmed().toLower() == QLatin1String("tbl_users") &&
                       sync.GeneralFlag > 0;
    // Both heads end inside their WHERE clause, so that sendInChunks can append its " AND (...)"
    // to narrow them to the listed rows.
    const QString deleteHead = QStringLiteral("delete from ") + table +
                               QStringLiteral(" where SyncStatus IN (") + SqlMarks(marks.deleted) +
                               QLatin1Char(')') +
                               seriesCondition;
    QString updateHead = QStringLiteral("update ") + table +
                         QStringLiteral(" set SyncStatus = 'S' where SyncStatus IN (") + states +
                         QLatin1Char(')') + seriesCondition;
    // Rows whose u_sync_order is 0 or NULL keep their mark. The delete has no such condition.
    if (users && seriesCondition.isEmpty()) {
        updateHead += QStringLiteral(" and u_sync_order <> 0");
    }

    if (fetchedRows.isEmpty()) {
        if (doDelete) {
            if (const QString err = send(deleteHead, sync.IsEBussines); !err.isEmpty()) {
                return err;
            }
        }
        // No state to settle: the update would carry an empty IN list, so it is not sent.
        if (states.isEmpty()) {
            return {};
        }
        return send(updateHead, sync.IsEBussines);
    }

    // Only the fetched rows, read from their file in portions.
    QFile file(fetchedRows);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("Corvane - SincronizzazionePosterioreWeb() - ") + fetchedRows +
               QStringLiteral(": ") + file.errorString();
    }
    // One pass over the file per kind of line, deletions first as in the whole-table case, because
    // the two kinds go under different heads.
    for (const bool deletedPass : {true, false}) {
        if ((deletedPass && !doDelete) || (!deletedPass && states.isEmpty())) {
            continue;
        }
        // The first pass leaves the file at its end; without this the second would read nothing.
        file.seek(0);
        QStringList conditions;
        const char wanted = deletedPass ? 'D' : 'K';
        const QString& head = deletedPass ? deleteHead : updateHead;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (line.size() < 3 || line[0] != wanted) {
                continue;
            }
            // Drops the letter and the tab in front and the line break behind, if there is one:
            // "D\tid = 7\n" gives "id = 7".
            conditions.append(QString::fromUtf8(line.mid(2).chopped(line.endsWith('\n') ? 1 : 0)));
            // Hands over 2000 conditions at a time, so a long file is never held whole in memory;
            // sendInChunks splits them into ten statements, or more when they are long.
            if (conditions.size() >= kRowsPerStatement * 10) {
                if (const QString err = sendInChunks(head, conditions, sync.IsEBussines);
                    !err.isEmpty()) {
                    return err;
                }
                conditions.clear();
            }
        }
        if (const QString err = sendInChunks(head, conditions, sync.IsEBussines); !err.isEmpty()) {
            return err;
        }
    }
    return {};
}

// Copies the fields by hand and passes no file, so the whole table is settled. A further field
// read by the other overload must be copied here too, or it would keep its default.
QString SincronizzazionePosterioreWeb(const Specifica& sync, bool markNew, bool markChanged,
                                      bool doDelete, bool quiet) {
    RemoteSyncSettings settings;
    settings.local.ID_Specifica = sync.ID_Specifica();
    settings.AliasSync = sync.AliasSync();
    settings.ContactsSerie = sync.ContactsSerie();
    settings.TipoSerie = sync.TipoSerie();
    settings.GeneralFlag = sync.GeneralFlag();
    settings.IsEBussines = sync.IsEBussines();
    return SincronizzazionePosterioreWeb(settings, markNew, markChanged, doDelete, quiet);
}

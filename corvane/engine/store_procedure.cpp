/*
 * Finds changed long texts on the SQL Server store and makes exchange files ready for it to read.
 * For the texts it writes a T-SQL procedure as a list of lines, then drops the old procedure,
 * creates the new one and executes it, in that order. For the files it either points to the local
 * file or puts a copy into a shared folder, which can be removed again afterwards. Errors come
 * back as a result or a log entry.
 */
#include "corvane/engine/store_procedure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "corvane/model/config_sql.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "platform/ado/server_session.h"
#include "platform/clock/clock.h"

namespace {

const QString kProcedureCrLf = QStringLiteral("\r\n");
const QString TAB = QStringLiteral("\t");
// Kept as text because it is pasted into the SQL. SQL Server cannot compare ntext values with <>,
// but substring turns a piece into nvarchar, which holds at most 4000 characters.
const QString kSlice = QStringLiteral("4000");

QString now() {
    return platform::clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

}  // namespace

// Blanks are replaced because the name is used without brackets: "Clienti Nord" gives
// "velmor_Clienti_Nord".
QString largeTextProcedureName(const QString& T) {
    return QStringLiteral("velmor_") + QString(T).replace(QLatin1Char(' '), QLatin1Char('_'));
}

// T is bracketed here, while W, the text columns and keyJoin go into the SQL as they are given, so
// they must already be valid there. At least one text column is needed, or the inner Select and
// the SET list would be incomplete.
QString largeTextProcedureText(const QString& T, const QString& W, const QStringList& largeTexts,
                               const QString& keyJoin, const QString& statusList) {
    const QString t = QLatin1Char('[') + T + QLatin1Char(']');
    // The quotes are part of the search: "'S','W'" widens the test to both states, while "'S'"
    // keeps it to S alone.
    const QString examined = statusList.contains(QLatin1String("'W'"), Qt::CaseInsensitive)
                                 ? QStringLiteral(" IN ('S','W')")
                                 : QStringLiteral(" = 'S'");
    // datalength counts bytes and ntext takes two per character, so the maximum is halved: 18000
    // bytes make 9000 characters, and the loop runs with @intit at 1, 4001 and 8001. A Null
    // maximum, from empty tables or texts that are all Null, becomes 0 and skips the loop.
    QStringList lines{
        QStringLiteral(" Create procedure ") + largeTextProcedureName(T) + QStringLiteral(" AS "),
        QStringLiteral(" DECLARE "),
        QStringLiteral("-- this variable will store the maximum length of all "
                       "ntext fields"),
        QStringLiteral(" @maxlength int, "),
        QStringLiteral("-- this variable is used for the iteration "),
        QStringLiteral(" @intit int "),
        QStringLiteral("-- main begin"),
        QStringLiteral(" BEGIN  "),
        QStringLiteral(" Select @intit = 1  -- default value"),
        QStringLiteral(" -- find the bigest ntext field"),
        TAB + QStringLiteral(" Select @maxlength = Case when max(M) is null then 0 "
                             "else max(M)/2 end from (")};
    // Both tables are measured for each text. With the work table alone, a text that is longer in
    // the local copy could differ beyond the last slice examined.
    for (qsizetype i = 0; i < largeTexts.size(); ++i) {
        const QString& c = largeTexts[i];
        if (i > 0) {
            lines.append(QStringLiteral(" UNION "));
        }
        lines.append(TAB + TAB + QStringLiteral("Select max(datalength(") + W + QLatin1Char('.') +
                     c + QStringLiteral(")) as M from ") + W);
        lines.append(TAB + TAB + QStringLiteral(" UNION "));
        lines.append(TAB + TAB + QStringLiteral("Select max(datalength(") + t + QLatin1Char('.') +
                     c + QStringLiteral(")) as M from ") + t);
    }
    lines << QString() << TAB + QStringLiteral(") b ")
          << QStringLiteral(" -- if the fields are all empty then EXIT from procedure")
          << QStringLiteral(" If (@maxlength = 0) Goto Fine ")
          << QStringLiteral(" WHILE (@intit <= @maxlength)") << TAB + QStringLiteral(" Begin")
          << TAB + TAB + QStringLiteral(" Update ") + t + QStringLiteral(" SET ") + t +
                 QStringLiteral(".[SyncStatus]='U' ");
    // All long texts are copied whole, not just the slice that differs, so a row is complete after
    // one update.
    for (qsizetype i = 0; i < largeTexts.size(); ++i) {
        const QString& c = largeTexts[i];
        lines.append((i == 0 ? TAB + TAB : QString()) + TAB + TAB + QStringLiteral(", ") + t +
                     QLatin1Char('.') + c + QLatin1Char('=') + W + QLatin1Char('.') + c);
    }
    // A row marked U in one slice no longer has an examined state, so later passes of the loop
    // leave it alone.
    lines << TAB + TAB + QStringLiteral(" FROM ") + t + QLatin1Char(',') + W +
                 QStringLiteral(" where ") + t + QStringLiteral(".[SyncStatus] ") + examined
          << TAB + TAB + QStringLiteral(" AND ")
          << TAB + TAB + QStringLiteral(" ( ") + keyJoin + QStringLiteral(" )");
    // One differing text is enough, hence the OR inside its own brackets. IsNull is needed because
    // a comparison with NULL is never true; it also makes a Null text and an empty one count as
    // equal.
    for (qsizetype i = 0; i < largeTexts.size(); ++i) {
        const QString& c = largeTexts[i];
        const QString slice = QStringLiteral(" substring(IsNull(") + t + QLatin1Char('.') + c +
                              QStringLiteral(",'')") + QStringLiteral(",@intit,") + kSlice +
                              QLatin1Char(')') + QStringLiteral("<> substring(IsNull(") + W +
                              QLatin1Char('.') + c + QStringLiteral(",'')") +
                              QStringLiteral(", @intit,") + kSlice + QStringLiteral(") ");
        lines.append(
            (i == 0 ? TAB + TAB + QStringLiteral(" AND (") : QStringLiteral(" OR ") + TAB + TAB) +
            slice);
    }
    lines << TAB + TAB + QStringLiteral(")")
          << TAB + TAB + QStringLiteral(" -- Checking for error ---")
          << TAB + TAB + QStringLiteral("IF @@ERROR <> 0 ")
          << TAB + TAB + TAB + QStringLiteral("BEGIN")
          << TAB + TAB + TAB +
                 QStringLiteral(
                     "RAISERROR ('Error at execution of the update containing "
                     "SubString function',16,-1)")
          << TAB + TAB + TAB + QStringLiteral("RETURN (@@ERROR)")
          << TAB + TAB + QStringLiteral("END")
          << QStringLiteral(" Select @intit =  @intit + ") + kSlice << TAB + QStringLiteral(" End")
          << QString() << QStringLiteral("Fine:") << QStringLiteral(" END ")
          << QStringLiteral("-- end main begin");
    return lines.join(kProcedureCrLf) + kProcedureCrLf;
}

bool CreateAndExecuteStoredProc(ServerSession& store, const QStringList& largeTexts,
                                const QString& T, const QString& W, const QString& keyJoin,
                                const QString& statusList) {
    const QString name = largeTextProcedureName(T);
    QString error;
    // Logs the reason and returns false, so that an error exit can be a single return statement.
    auto failed = [&](const QString& description) {
        WriteLog(QStringLiteral("THE NTEXT AND TEXT FIELDS WAS NOT SYNCHRONIZED BECAUSE OF THE "
                                "FOLLOWING ERROR:") +
                 kProcedureCrLf + QStringLiteral("SQL Server - ") + description +
                 QStringLiteral("  (") + QString::number(corvane::model::kDatabaseErrorNumber) +
                 QLatin1Char(')'));
        return false;
    };
    // The name stands unquoted in the statements: a sync name that would make it anything but
    // one plain name is refused rather than sent.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    // For example "velmor_Clienti_Nord" passes, while a hyphen, as in "velmor_Ordini-2", stops the
    // work before any statement is sent.
    if (!plain.match(name).hasMatch()) {
        return failed(QStringLiteral("the procedure name ") + name +
                      QStringLiteral(" is not a plain name"));
    }
    // On the first run there is no procedure to drop, so a failure here does not stop the work and
    // is logged only when tracing.
    const QString drop = QStringLiteral("DROP PROCEDURE ") + name;
    if (!store.execute(drop, nullptr, &error) && gblnTrace) {
        WriteLog(QStringLiteral("Error deleting stored procedure:") + drop + kProcedureCrLf +
                 QStringLiteral("SQL Server - ") + error + QStringLiteral(" (") +
                 QString::number(corvane::model::kDatabaseErrorNumber) + QLatin1Char(')'));
    }
    // Clears what the failed drop may have left, so that it is not reported as the reason for a
    // later failure.
    error.clear();
    if (!store.execute(largeTextProcedureText(T, W, largeTexts, keyJoin, statusList), nullptr,
                       &error)) {
        return failed(error);
    }
    if (gblnTrace) {
        WriteLog(QStringLiteral("The time before executing CreateAndExecuteStoredProc is ") +
                 now());
    }
    if (!store.execute(QStringLiteral("EXEC ") + name, nullptr, &error)) {
        return failed(error);
    }
    if (gblnTrace) {
        WriteLog(QStringLiteral("The time AFTER executing CreateAndExecuteStoredProc is ") + now());
    }
    return true;
}

// Callers must look at `error` before `path`: an empty file and a failure both leave `path` empty.
SharedCopy FindPath(const QString& localFile, const QString& sharedFolder, int runSlot,
                    bool unattended) {
    SharedCopy result;
    QString folder = sharedFolder.trimmed();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString path = localFile;
    if (!folder.isEmpty()) {
        const QFileInfo place(folder);
        if (!place.isDir()) {
            result.error = QStringLiteral("FindPath: the shared folder ") + folder +
                           QStringLiteral(" does not exist");
            return result;
        }
        // The slot keeps unattended runs apart: slot 3 uses tmpdb3.txt.
        const QString name =
            unattended ? QStringLiteral("tmpdb%1.txt").arg(runSlot) : QStringLiteral("tmpdb.txt");
        const QDir dir(place.absoluteFilePath());
        path = dir.filePath(name);
        const QString partial = dir.filePath(QLatin1Char('.') + name + QStringLiteral(".part"));
        // QFile::copy does not overwrite, so a partial file left by an earlier run would make the
        // copy fail. QFile::rename does not overwrite either, which is why the old target is
        // removed before the rename.
        QFile::remove(partial);
        // The copy is put in place only when whole: the store never reads half a file.
        if (!QFile::copy(localFile, partial) || (QFile::exists(path) && !QFile::remove(path)) ||
            !QFile::rename(partial, path)) {
            QFile::remove(partial);
            result.error = QStringLiteral("FindPath: the file ") + localFile +
                           QStringLiteral(" cannot be copied to ") + path;
            return result;
        }
        // Set before the size is checked, so an empty copy can be removed later too.
        result.copy = path;
    }
    const QFileInfo file(path);
    if (!file.exists()) {
        result.error =
            QStringLiteral("FindPath: the file ") + path + QStringLiteral(" does not exist");
        return result;
    }
    if (file.size() > 0) {
        result.path = path;
    }
    return result;
}

// `copy` is filled only when a shared folder was used, so without one the local file itself is
// left in place.
void SharedCopy::removeCopy() const {
    if (!copy.isEmpty()) {
        QFile::remove(copy);
    }
}

/*
 * Answers small questions for its callers from the configuration tables, and converts dates,
 * quoted text and lists. Rows are read with plain SQL on gcnnLocale, while creating, loading and
 * saving a data source goes through the one installed ConfigurationModel, so
 * InstallConfigurationModel has to run before the functions that call model(). The private helpers
 * report trouble by throwing; the public look-ups catch that at their own border and turn it into
 * a return value, some after writing a log line. StoreDataSourceConnection has no such border and
 * lets the error through.
 */
#include "corvane/shared/lookups.h"

#include <QComboBox>
#include <QDateTime>
#include <QWidget>
#include <chrono>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/registry.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/clock/clock.h"

namespace {

const QString kLookupCrLf = QStringLiteral("\r\n");
// The number ADO gives the errors a database reports.
constexpr long kDatabaseErrorNumber = -2147467259;

// Hands out a reference to the pointer itself, so that the reading in model() and the assignment
// in InstallConfigurationModel work on the same variable. It starts as nullptr, which means that
// nothing is installed.
ConfigurationModel*& installedModel() {
    static ConfigurationModel* model = nullptr;
    return model;
}

// Turns a missing model into a CorvaneError, so that callers can use the result without testing
// it; inside a look-up's try block this becomes the ordinary failure result.
ConfigurationModel& model() {
    ConfigurationModel* installed = installedModel();
    if (installed == nullptr) {
        throw CorvaneError(AppTitle(), QStringLiteral("The configuration is not loaded."));
    }
    return *installed;
}

CorvaneError databaseError(const QString& description) {
    return CorvaneError(kDatabaseErrorNumber, AppTitle(), description);
}

// The connection stays owned by gcnnLocale; the reference is good only as long as gcnnLocale holds
// that connection, so it is fetched anew for each statement and not kept.
platform::ado::Connection& configuration() {
    if (gcnnLocale == nullptr) {
        throw databaseError(QStringLiteral("The configuration database is not open."));
    }
    return *gcnnLocale;
}

// Runs `sql` and stands on its first row; throws what the database answered.
void openOrThrow(platform::ado::Recordset& rst, const QString& sql,
                 const platform::ado::Connection& connection) {
    if (!rst.Open(sql, connection)) {
        throw databaseError(rst.LastError());
    }
}

// Any failure as an error with source, description and number.
CorvaneError asError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CorvaneError& error) {
        return error;
    } catch (const std::exception& error) {
        return databaseError(QString::fromUtf8(error.what()));
    } catch (...) {
        return CorvaneError(AppTitle(), QStringLiteral("Unexpected failure"));
    }
}

QString numberText(const CorvaneError& error) {
    return QStringLiteral(" (") + QString::number(error.number) + QStringLiteral(")");
}

// The group of `source` from its row; nullopt when it has none.
std::optional<QString> storedGroupOf(const QString& source) {
    platform::ado::Recordset rst;
    openOrThrow(rst, QStringLiteral("Select * from Prg_Fonti where ID_fonte = ") + SqlText(source),
                configuration());
    if (rst.Eof()) {
        return std::nullopt;
    }
    return rst.Value("Cod_gruppo").toString();
}

// SyncDatabase of the sync named `name`; nullopt when it has no row.
std::optional<long> syncDatabaseOf(const QString& name) {
    platform::ado::Recordset rst;
    openOrThrow(rst,
                QStringLiteral("Select Id_Oggetto ,SyncDatabase from PRG_Specifiche ") +
                    QStringLiteral(" where ID_oggetto = ") + SqlText(name),
                configuration());
    if (rst.Eof()) {
        return std::nullopt;
    }
    return rst.Value("SyncDatabase").toLongLong();
}

// Reads a date out of a database value or a typed text. Date and time types are converted
// directly, texts go on to the parsing below the switch, and nullopt stands for everything that
// gives no valid moment.
std::optional<QDateTime> readDate(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDateTime:
            return value.toDateTime().isValid() ? std::optional(value.toDateTime()) : std::nullopt;
        case QMetaType::QDate:
            return value.toDate().isValid() ? std::optional(value.toDate().startOfDay())
                                            : std::nullopt;
        case QMetaType::QTime:
            // A time alone is a time of Jet's day zero.
            return value.toTime().isValid()
                       ? std::optional(QDateTime(QDate(1899, 12, 30), value.toTime()))
                       : std::nullopt;
        case QMetaType::QString:
        case QMetaType::QByteArray:
            break;
        // Numbers end here too: 45000 is not taken as a count of days but gives nullopt, which
        // DateToSQL writes as Null.
        default:
            return std::nullopt;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // The ISO form goes first because it leaves no doubt about which part is the day; the regional
    // forms are tried only when it does not fit.
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
    if (iso.isValid()) {
        return iso;
    }
    // The first pattern that fits the whole text wins, and day stands before month: "3/4/2024
    // 9.15" fails as "yyyy-M-d", then fits "d/M/yyyy" with " H.m" and gives 3 April 2024, 09:15.
    static const char* const kDates[] = {"yyyy-M-d", "d/M/yyyy", "d-M-yyyy", "d.M.yyyy"};
    static const char* const kTimes[] = {"", " H:m:s", " H:m", " H.m.s", " H.m"};
    for (const char* date : kDates) {
        for (const char* time : kTimes) {
            const QString format = QString::fromLatin1(date) + QString::fromLatin1(time);
            const QDateTime parsed = QDateTime::fromString(text, format);
            if (parsed.isValid()) {
                return parsed;
            }
        }
    }
    return std::nullopt;
}

// Pads to two digits but never cuts: 7 becomes "07" and 2024 stays "2024", which is why DateToSQL
// can send the year through it as well.
QString twoDigits(int number) {
    return QStringLiteral("%1").arg(number, 2, 10, QChar(u'0'));
}

}  // namespace

// The parameter hides the helper model() in here, so the pointer is reached through
// installedModel(). Handing back the previous model lets a caller put it back later.
ConfigurationModel* InstallConfigurationModel(ConfigurationModel* model) {
    ConfigurationModel* previous = installedModel();
    installedModel() = model;
    return previous;
}

bool FillGroupsCombo(QComboBox* list) {
    try {
        if (list == nullptr) {
            return false;
        }
        // Cleared before the model is asked, so a missing or failing model leaves an empty list
        // and not the old names.
        list->clear();
        for (const QString& group : model().GroupNames()) {
            list->addItem(group);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// `groupOut` is set only after the reading or the creation has succeeded; when the result is False
// it still holds what the caller had in it.
bool GetFonteGroup(const QString& source, const QString& group, QString& groupOut,
                   bool lookupOnly) {
    try {
        // Looked up under the very name it is created under, so that a second call finds it.
        if (const std::optional<QString> stored = storedGroupOf(source)) {
            groupOut = *stored;
            return true;
        }
        if (!lookupOnly) {
            NewDataSource placeholder;
            placeholder.NomeFonte = source;
            placeholder.NomeGruppo = group;
            placeholder.StringaConnessione = QStringLiteral("Generic");
            placeholder.blnIsGenericFonte = true;
            placeholder.blnCreateinSyncDB = false;
            model().CreateDataSource(placeholder);
        }
        groupOut = group;
        return true;
    } catch (...) {
        return false;
    }
}

// A stored row wins: its group is returned, and `group` and `connection` are then ignored, so an
// existing source is never pointed at another file from here. Only a source without a row is
// created with them.
bool GetJetFonteGroup(const QString& source, const QString& group, QString& groupOut,
                      const QString& connection) {
    try {
        if (const std::optional<QString> stored = storedGroupOf(source)) {
            groupOut = *stored;
            return true;
        }
        NewDataSource access;
        access.NomeFonte = source;
        access.NomeGruppo = group;
        access.StringaConnessione = connection;
        access.blnIsGenericFonte = false;
        access.strLeft = QStringLiteral("[");
        access.strRight = QStringLiteral("]");
        access.strSepDate = QStringLiteral("#");
        access.strSepString = QStringLiteral("'");
        access.strConType = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
        access.blnCreateinSyncDB = true;
        model().CreateDataSource(access);
        groupOut = group;
        return true;
    } catch (...) {
        return false;
    }
}

// Both quotes are assigned after the source has loaded, so a failure leaves the caller's `left`
// and `right` as they were.
bool GiveMeSeparators(const QString& sourceName, QString& left, QString& right) {
    try {
        const DataSourceRecord source = model().LoadDataSource(sourceName);
        left = source.dLeft;
        right = source.dRight;
        return true;
    } catch (...) {
        const CorvaneError error = asError(std::current_exception());
        // The operator and the log get the same text: error source and function name on the first
        // line, then the description with its number, such as " (-2147467259)" for a database
        // error.
        const QString text = error.source + QStringLiteral(" - ") +
                             QStringLiteral("GiveMeSeparators") + kLookupCrLf + error.description +
                             numberText(error);
        ShowMessage(text, 16);
        WriteLog(text);
        return false;
    }
}

bool CanBeSyncInBothDirections(const QString& first, const QString& second) {
    try {
        const std::optional<long> firstDatabase = syncDatabaseOf(first);
        if (!firstDatabase) {
            return true;
        }
        const std::optional<long> secondDatabase = syncDatabaseOf(second);
        if (!secondDatabase) {
            return true;
        }
        // Databases 4 and 7 give True, 4 and 4 give False. A sync compared with itself therefore
        // gives False as soon as it has a row.
        return *secondDatabase != *firstDatabase;
    } catch (...) {
        const CorvaneError error = asError(std::current_exception());
        WriteLog(error.source + QStringLiteral(" - ") +
                     QStringLiteral("CanBeSyncInBothDirections:") + kLookupCrLf +
                     error.description + numberText(error),
                 true);
        return false;
    }
}

void ClearAliasReference(const QString& alias) {
    try {
        qint64 holders = 0;
        {
            // The inner block ends the recordset's life before the Update below runs on the same
            // connection and table.
            platform::ado::Recordset rst;
            openOrThrow(rst,
                        QStringLiteral("Select count(*) from prg_specifiche where ID_OGGETTOA = ") +
                            SqlText(alias),
                        configuration());
            holders = rst.Eof() ? 0 : rst.Value(0).toLongLong();
        }
        // Only a reference that one sync alone holds is cleared.
        if (holders == 1) {
            configuration().Execute(
                QStringLiteral("Update PRG_Specifiche Set ID_OGGETTOA = '' where ID_OGGETTOA = ") +
                SqlText(alias));
        }
    } catch (...) {
        // Silent by design: the caller goes on with its own deletion.
    }
}

long TableCount(const QString& table, platform::ado::Connection* connection) {
    try {
        platform::ado::Connection* chosen = connection;
        if (chosen == nullptr) {
            chosen = gblnUseSQLServer ? gcnnSQLServer.get() : gcnnLocale.get();
        }
        if (chosen == nullptr) {
            // Thrown inside the try block on purpose of the flow below: a database that is not
            // open ends as a log line and a count of 0, like a failing query. A caller cannot tell
            // that 0 from an empty table.
            throw databaseError(QStringLiteral("The database is not open."));
        }
        platform::ado::Recordset rst;
        openOrThrow(rst, QStringLiteral("Select count(*) from ") + table, *chosen);
        return rst.Eof() ? 0 : static_cast<long>(rst.Value(0).toLongLong());
    } catch (...) {
        const CorvaneError error = asError(std::current_exception());
        WriteLog(QStringLiteral("Function TableCount ") + kLookupCrLf + error.source +
                 QStringLiteral(" - ") + error.description + QStringLiteral("(") +
                 QString::number(error.number) + QStringLiteral(")"));
        return 0;
    }
}

QString DateToSQL(const QVariant& value) {
    const std::optional<QDateTime> date = readDate(value);
    if (!date) {
        return QStringLiteral("Null");
    }
    // Seconds are dropped, not rounded: 5 March 2024, 07:08:59 becomes '2024-03-05 07:08:00'. The
    // quotes are part of the result, so the caller puts it into the statement as it is.
    const QDate day = date->date();
    const QTime time = date->time();
    return u'\'' + twoDigits(day.year()) + u'-' + twoDigits(day.month()) + u'-' +
           twoDigits(day.day()) + u' ' + twoDigits(time.hour()) + u':' + twoDigits(time.minute()) +
           QStringLiteral(":00'");
}

// Quotes are taken in pairs from left to right, and each search starts behind the pair just
// handled. With "a,'b,c',d" the pair stands at 2 and 6: `protect` gives "a,'bôc',d", otherwise the
// result is "a,'',d".
bool RemoveApice(QString& text, QString& quote, bool protect) {
    if (quote.isEmpty()) {
        quote = QStringLiteral("'");
    }
    qsizetype open = text.indexOf(quote, 0, Qt::CaseInsensitive);
    while (open >= 0) {
        const qsizetype close = text.indexOf(quote, open + 1, Qt::CaseInsensitive);
        if (close < 0) {
            break;  // an unpaired quote stays, with everything after it
        }
        if (protect) {
            QString inside = text.mid(open + 1, close - open - 1);
            inside.replace(u',', QChar(0x00F4));
            text = text.left(open + 1) + inside + text.mid(close);
            // One character replaces one character, so the text keeps its length and `close` still
            // points at the closing quote after the change.
            open = text.indexOf(quote, close + 1, Qt::CaseInsensitive);
        } else {
            text = text.left(open + 1) + text.mid(close);
            // With the inside gone the closing quote has moved to open + 1. Searching from open +
            // 2 steps over it; starting earlier would take it for the opening quote of a next
            // pair.
            open = text.indexOf(quote, open + 2, Qt::CaseInsensitive);
        }
    }
    return true;
}

bool FillArrayWithAnother(const QStringList& source, QStringList& target) {
    target = source;
    return true;
}

// Asks for the first key's columns, and between two attempts pauses a second and reads the keys
// again. The caller is held up meanwhile: 100 pauses when no answer comes, and one more when the
// first refresh failed.
bool RefreshCollectionCount(CatalogTableKeys* table) {
    using Refresh = CatalogTableKeys::Refresh;
    constexpr int kAttempts = 100;
    constexpr std::chrono::seconds kPause{1};
    try {
        if (table == nullptr) {
            return false;
        }
        Refresh refreshed = table->RefreshKeys();
        if (refreshed == Refresh::TableGone || table->KeyCount() == 0) {
            return false;
        }
        // A failed first refresh gets one retry after a pause. Only a vanished table ends the wait
        // here; a second failure passes, since the loop refreshes again anyway.
        if (refreshed == Refresh::Failed) {
            platform::clock::sleep(kPause);
            if (table->RefreshKeys() == Refresh::TableGone) {
                return false;
            }
        }
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (table->FirstKeyColumnCount().has_value()) {
                return true;
            }
            platform::clock::sleep(kPause);
            // A refresh that merely failed does not stop the loop; a table that is gone or has no
            // keys left does, because waiting longer could not bring an answer.
            if (table->RefreshKeys() == Refresh::TableGone || table->KeyCount() == 0) {
                return false;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

// Nothing is caught here: a missing model or a failed save reaches the caller as a CorvaneError,
// so the caller needs its own handling.
void StoreDataSourceConnection(const QString& source, const QString& connection) {
    model().SaveDataSourceConnection(source, connection);
}

// The checks run from cheap to costly: the editor's mode, the text of the connection, the name
// look-up, a trial connection, and only then the question to the operator. Each early True leaves
// the stored source untouched.
bool CheckProviderForWriteBack(const QWidget* editor, QString& connection, const QString& source,
                               bool storeNow) {
    try {
        const QComboBox* writeBackMode =
            editor == nullptr ? nullptr : editor->findChild<QComboBox*>(QStringLiteral("cboType"));
        if (writeBackMode == nullptr) {
            return false;
        }
        // 0 publish only, 1 write back manually: nothing is written to the source.
        if (writeBackMode->currentIndex() < 2) {
            return true;
        }
        // Changes the caller's string in place, and it stays changed even when the result is
        // False. The test below looks for "Provider=MSDASQL" without blanks around the equals
        // sign.
        CompactEquals(connection);
        if (!connection.contains(QStringLiteral("Provider=MSDASQL"), Qt::CaseInsensitive)) {
            return true;
        }
        QString oleDb;
        QString kind;
        // The look-up ends the string it reads with ";": a source that keeps its provider
        // keeps its string as it was.
        QString looked = connection;
        if (!GetConnStringFromDSN(looked, oleDb, kind)) {
            return false;
        }
        // For these two kinds the sync may be saved with the ODBC connection it has; no direct
        // string is tried or offered.
        if (kind == QStringLiteral("ORACLE") || kind == QStringLiteral("OTHER")) {
            return true;
        }
        const DataSourceRecord record = model().LoadDataSource(source);
        {
            // The direct string is tried with the source's stored user and password before the
            // operator is asked, so a string that does not open is never offered. The block ends
            // the trial connection before the question is shown.
            platform::ado::Connection test;
            if (!test.Open(oleDb, record.Utente, record.Password)) {
                return false;
            }
        }
        const QString question =
            TranslateString("utilfunctions", "vars", "strmsg7",
                            "Per sincronizzare indietro sul server, la connessione al database "
                            "deve utilizzare 'Microsoft Jet 4.0 OLE DB Provider' "
                            "per database Access oppure 'Microsoft OLE DB Provider for SQL "
                            "Server' per database SQL Server. Vuoi cambiare il provider?");
        if (!AskYesNo(question, kQuestionNoByDefault)) {
            return false;
        }
        // Stored first, handed back second: when saving throws, `connection` does not receive the
        // direct string and the result is False.
        if (storeNow) {
            model().SaveDataSourceConnection(source, oleDb);
        }
        connection = oleDb;
        return true;
    } catch (...) {
        return false;
    }
}

/*
 * Builds and keeps up the work database's tables: the copies of both sides, their fresh copies,
 * the conflict table, and the delivery tables in a separately attached file. EnsureWorkTables
 * creates the tables from the destination's column types when the source copy has no columns, and
 * otherwise brings existing ones up to date. Fresh and delivery tables borrow their columns from
 * the stored definition of a persistent table, so that table must exist first. The delivery file
 * has to be attached before its tables are created or emptied.
 */
#include "corvane/transfer/work_tables.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer/transfer_profile.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/jet/catalog.h"
#include "platform/jet/database.h"
#include "platform/jet/ddl.h"

namespace {

// A size of 0 counts as long too, since it gives no length to declare. 255 still becomes
// text(255); 256 becomes memo.
bool IsLong(int definedSize) {
    return definedSize == 0 || definedSize > 255;
}

QString Sized(const char* word, int definedSize) {
    return QString::fromLatin1(word) + QLatin1Char('(') + QString::number(definedSize) +
           QStringLiteral(") null");
}

// The digits of the largest unsigned 64-bit integer.
constexpr int kUnsignedBigIntDigits = 20;

// Most digits a double carries exactly.
constexpr int kExactDoubleDigits = 15;

// The tables that hold whole rows and have the key as their primary key. The conflict table is not
// among them, as it takes the key columns only.
const char* const kCopyTables[] = {kTblDestination, kTblDestTmp, kTblSource, kTblSourceTmp};

}  // namespace

// CreateTables leaves columns of these types out of the work tables, and KeepWorkColumnsOnly then
// takes their fields out of the profile. A type removed from this list needs a case in
// ConvertiTipoPerAccess, or CreateTables raises on it.
bool IsUnkeptType(int adoType) {
    switch (adoType) {
        case 0:
        case 13:
        case 64:
        case 72:
        case 128:
        case 204:
        case 205:
        case 132:
        case 136:
        case 138:
            return true;
        default:
            return false;
    }
}

// Declares the types that WorkColumnDefinition does not settle itself. The words matter after
// creation too: KeepWholeNumbersWhole finds the columns that may round by a declared type
// beginning with "double". An unlisted type raises CorvaneError instead of getting some default
// column.
QString ConvertiTipoPerAccess(int adoType, int definedSize) {
    switch (adoType) {
        case 2:
            return QStringLiteral("short null");
        case 3:
        case 18:
            return QStringLiteral("long null");
        case 4:
            return QStringLiteral("single null");
        case 5:
        case 6:
        case 14:
        case 19:
        case 20:
        case 21:
        case 131:
        case 139:
            return QStringLiteral("double null");
        case 7:
        case 133:
        case 134:
        case 135:
            return QStringLiteral("datetime null");
        case 8:
        case 129:
        case 201:
        case 203:
            return IsLong(definedSize) ? QStringLiteral("memo null") : Sized("text", definedSize);
        case 130:
        case 202:
            return IsLong(definedSize) ? QStringLiteral("memo null") : Sized("Text", definedSize);
        case 200:
            return IsLong(definedSize) ? QStringLiteral("memo null")
                                       : Sized("varchar", definedSize);
        case 128:
        case 204:
            return IsLong(definedSize) ? QStringLiteral("memo null")
                                       : Sized("varbinary", definedSize);
        case 11:
            return QStringLiteral("bit null");
        case 16:
        case 17:
            return QStringLiteral("byte null");
        case 205:
            return QStringLiteral("longbinary null");
        default:
            throw CorvaneError(
                QStringLiteral("Specifica: ConvertiTipoPerAccess"),
                QStringLiteral("ConvertiTipoPerAccess:\r\nTipo dati ADODB sconosciuto : ") +
                    QString::number(adoType));
    }
}

// The scale plays no part in the choice: numeric(15,2) stays a double, numeric(16,0) goes to text.
// KeepWholeNumbersWhole and FindDigitColumns ask here too, so a change alters which existing work
// tables are made again as well as how new ones are declared.
bool KeepsDigitsAsText(const platform::ado::FieldType& type) {
    switch (type.type) {
        case platform::ado::adUnsignedBigInt:
            return true;
        case platform::ado::adNumeric:
        case platform::ado::adDecimal:
        case platform::ado::adVarNumeric:
            // with or without a scale: a double would round 123456789012345678.91 too
            return type.precision > kExactDoubleDigits;
        default:
            return false;
    }
}

QString WorkColumnDefinition(const platform::ado::FieldType& type) {
    const int adoType = type.type;
    // A "double" column turns every whole number it is given into a double, exact only up to
    // 2^53: the copies of a 64-bit integer column would compare and send 9007199254740993 as
    // 9007199254740992. A decimal column keeps a whole number whole.
    if (adoType == platform::ado::adBigInt) {
        // KeepWholeNumbersWhole takes a 64-bit column declared as double for one that rounds and
        // makes the tables again. Declared as decimal, the column is left alone on later runs.
        return QStringLiteral("decimal null");
    }
    // An unsigned one runs to 18446744073709551615, past the work database's integers, where
    // a decimal column too would keep the nearest double: its copies keep the digits as text.
    // So do those of a decimal (numeric(20,0), decimal(30,10)) whose digits a double would
    // round.
    if (KeepsDigitsAsText(type)) {
        // numeric(20,0) gives varchar(21), its digits and a sign; decimal(30,10) gives
        // varchar(32), with room for the point as well. An unsigned integer has no sign and gets
        // varchar(20). FindDigitColumns looks for declared types beginning with "varchar" before
        // it asks the destination, so another word here could make it miss these columns.
        return QStringLiteral("varchar(%1) null")
            .arg(adoType == platform::ado::adUnsignedBigInt
                     ? kUnsignedBigIntDigits
                     : type.precision + (type.numericScale > 0 ? 2 : 1));  // a sign, a point
    }
    return ConvertiTipoPerAccess(adoType, type.definedSize);
}

// Existing work tables go, with their rows. False means that no column was left to synchronise,
// which the user has then been shown; an unknown type, a missing key or a failed creation raises
// CorvaneError. A caller has to handle both, as EnsureWorkTables does.
bool CreateTables(clsGeneralData& profile,
                  const std::vector<platform::ado::ColumnDescription>& columns,
                  const QStringList& keyNames) {
    QString error;
    platform::ado::Connection* local = profile.cnnLocal(&error);
    if (local == nullptr) {
        throw CorvaneError(QStringLiteral("Specifica: Createtables"), error);
    }
    // The result of a drop is not looked at: a new work database has nothing to drop, and
    // KeepWholeNumbersWhole has already renamed the old tables when it calls here.
    for (const char* table :
         {kTblDestination, kTblDestTmp, kTblSource, kTblSourceTmp, kTblConflict}) {
        local->Execute(QStringLiteral("drop table ") + QLatin1String(table));
    }
    QStringList definitions;
    QStringList keyDefinitions;
    QStringList keys;
    try {
        for (const auto& column : columns) {
            // Tested before the definition is asked for, because ConvertiTipoPerAccess raises on
            // some of these types. A key column of such a type is skipped as well and does not
            // count among the keys.
            if (IsUnkeptType(column.type.type)) {
                continue;
            }
            const QString definition = QLatin1Char('[') + column.name + QStringLiteral("] ") +
                                       WorkColumnDefinition(column.type);
            definitions << definition;
            // Key names may differ in case from the destination's own spelling; the tables take
            // the destination's.
            if (keyNames.contains(column.name, Qt::CaseInsensitive)) {
                keyDefinitions << definition;
                keys << QLatin1Char('[') + column.name + QLatin1Char(']');
            }
        }
    } catch (const CorvaneError& e) {
        throw CorvaneError(QStringLiteral("Specifica: Createtables"),
                           e.source + QStringLiteral(" - ") + e.description + QStringLiteral(" (") +
                               QString::number(e.number) + QLatin1Char(')'));
    }
    if (definitions.isEmpty()) {
        const QString text = QStringLiteral("Questa tabella ha nessun campo da sincronizzare!");
        ShowMessage(text, 64);
        WriteLog(QStringLiteral("CreateTables:") + text, true);
        return false;
    }
    const auto fail = [](const QString& source, const QString& description, long number) {
        return CorvaneError(QStringLiteral("Specifica: Createtables"),
                            source + QStringLiteral(" - ") + description + QStringLiteral(" (") +
                                QString::number(number) + QLatin1Char(')'));
    };
    // Reached when no key name matches a kept column. The primary key clause below would be empty,
    // which is not valid SQL.
    if (keys.isEmpty()) {
        throw fail(QStringLiteral("CreateTables"),
                   QStringLiteral("Invalid procedure call or argument"), 5);
    }
    const QSqlDatabase db = local->Database();
    // The key goes into the table's definition: the engine's look-ups by key (every
    // comparison between a side and its fresh copy) need its index from the start.
    for (const char* table : kCopyTables) {
        // With a key Id and a column Name this reads: Create table T (SyncStatus char(1) null,
        // [Id] long null, [Name] text(50) null, CONSTRAINT [PrimaryKey] PRIMARY KEY ([Id])).
        // SyncStatus is added here and is not one of the described columns, which is why
        // WorkColumns leaves it out.
        const QString ddl = QStringLiteral("Create table ") + QLatin1String(table) +
                            QStringLiteral(" (SyncStatus char(1) null, ") +
                            definitions.join(QStringLiteral(", ")) +
                            QStringLiteral(", CONSTRAINT [PrimaryKey] PRIMARY KEY (") +
                            keys.join(QStringLiteral(", ")) + QStringLiteral("))");
        QString ddlError;
        if (!platform::jet::executeDdl(db, ddl, &ddlError)) {
            throw fail(QStringLiteral("CreateTables"), ddlError, kDefaultErrorNumber);
        }
    }
    QString ddlError;
    // Runs after the loop, since both side tables must exist before they can be indexed.
    if (!CreateStateIndexes(*local, &ddlError)) {
        throw fail(QStringLiteral("CreateTables"), ddlError, kDefaultErrorNumber);
    }
    // The state and the key columns only, without a primary key: the same key may stand here more
    // than once.
    if (!platform::jet::executeDdl(db,
                                   QStringLiteral("Create table ") + QLatin1String(kTblConflict) +
                                       QStringLiteral(" (SyncStatus char(1) null, ") +
                                       keyDefinitions.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                   &ddlError)) {
        throw fail(QStringLiteral("CreateTables"), ddlError, kDefaultErrorNumber);
    }
    for (const char* table : kCopyTables) {
        ADD_allow_zero_length(QLatin1String(table), profile);
    }
    return true;
}

// Work columns bear the destination's names, hence the match on strFieldDest. Call it only once
// the work tables exist: WorkColumns gives an empty list for a table it cannot read, and every
// field would then leave the profile. The result names the fields removed.
QStringList KeepWorkColumnsOnly(clsGeneralData& profile) {
    const QStringList kept = WorkColumns(profile, QString::fromLatin1(kTblSource));
    QStringList leftOut;
    std::erase_if(profile.obFields, [&](const TransferField& field) {
        if (kept.contains(field.strFieldDest, Qt::CaseInsensitive)) {
            return false;
        }
        leftOut << field.strFieldDest;
        return true;
    });
    return leftOut;
}

// Opens a query that can return no row, just to read its field names. False also stands for a
// table that could not be opened, which only the log tells apart. The table name goes into the
// statement as given, so a name that needs quoting must come quoted.
bool TheFieldIsInTable(const QString& table, const QString& column,
                       platform::ado::Connection& connection) {
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select * from ") + table + QStringLiteral(" where 1 = 0"),
                 connection)) {
        WriteLog(QStringLiteral("TheFieldIsInTable - TheFieldIsInTable:") + rs.LastError());
        return false;
    }
    for (const auto& field : rs.Fields()) {
        if (field.Name().compare(column, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Alters nothing: it checks that the table is in the work database and shows a message when it is
// not. The caller gets no result, so CreateTables goes on either way.
void ADD_allow_zero_length(const QString& table, clsGeneralData& profile) {
    QString error;
    platform::ado::Connection* local = profile.cnnLocal(&error);
    if (local != nullptr && !platform::jet::tableExists(local->Database(), table)) {
        error = QStringLiteral("The table ") + table + QStringLiteral(" is missing.");
    }
    if (!error.isEmpty()) {
        ShowMessage(QStringLiteral("Jet - ADD_allow_zero_length:") + error, 16);
    }
}

// Lists the columns in table order, without SyncStatus. An empty list can mean a missing table, a
// failed query or no work database; EnsureWorkTables takes it as the sign that the tables have yet
// to be made.
QStringList WorkColumns(clsGeneralData& profile, const QString& table) {
    QStringList names;
    platform::ado::Connection* local = profile.cnnLocal();
    if (local == nullptr) {
        return names;
    }
    QSqlQuery query(local->Database());
    if (!query.exec(QStringLiteral("PRAGMA table_info([") + table + QStringLiteral("])"))) {
        return names;
    }
    while (query.next()) {
        const QString name = query.value(1).toString();
        if (name.compare(QLatin1String("SyncStatus"), Qt::CaseInsensitive) != 0) {
            names << name;
        }
    }
    return names;
}

// Writes "none of these states" as ranges, which SQLite can look up in the SyncStatus index,
// unlike a <> test. For D and A it gives (SyncStatus < 'A' OR (SyncStatus > 'A' AND SyncStatus <
// 'D') OR SyncStatus > 'D'). `kept` must hold at least one state. Rows whose SyncStatus is null
// match none of the ranges.
QString StateOtherThan(QStringList kept) {
    // The gaps are built between neighbours, so the states must be in ascending order; unsorted, a
    // range could be empty or let a kept state through.
    kept.sort();
    const auto quoted = [](const QString& state) {
        return QLatin1Char('\'') + state + QLatin1Char('\'');
    };
    QStringList ranges{QStringLiteral("SyncStatus < ") + quoted(kept.first())};
    for (qsizetype i = 1; i < kept.size(); ++i) {
        ranges << QStringLiteral("(SyncStatus > %1 AND SyncStatus < %2)")
                      .arg(quoted(kept[i - 1]), quoted(kept[i]));
    }
    ranges << QStringLiteral("SyncStatus > ") + quoted(kept.last());
    return QLatin1Char('(') + ranges.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// Can be repeated on every run, as an index that exists is left alone. An index keeps its name
// when its table is renamed, so KeepWholeNumbersWhole drops these by name first; otherwise IF NOT
// EXISTS would find the old ones and leave the new tables without.
bool CreateStateIndexes(platform::ado::Connection& local, QString* error) {
    for (const char* side : {kTblSource, kTblDestination}) {
        const QString table = QLatin1String(side);
        if (!local.Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS [%1_SyncStatus] ON [%1] "
                                          "(SyncStatus)")
                               .arg(table))) {
            *error = local.LastError();
            return false;
        }
    }
    return true;
}

// Reads the column types from the destination itself, through a connection of its own. Only the
// profile's fields are asked for, in their order, and the condition keeps rows from being fetched.
// `described` is replaced only on success.
bool DescribeDestination(clsGeneralData& profile,
                         std::vector<platform::ado::ColumnDescription>& described, QString* error) {
    platform::ado::Connection destination;
    if (!destination.Open(profile.conD.strConnect, profile.conD.strUser, profile.conD.strPass)) {
        *error = destination.LastError();
        return false;
    }
    QStringList columns;
    for (const TransferField& field : profile.obFields) {
        columns << QuotedName(profile.conD, field.strFieldDest);
    }
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select ") + columns.join(QStringLiteral(", ")) +
                     QStringLiteral(" from ") + QuotedName(profile.conD, profile.strTableDest) +
                     QStringLiteral(" where 1 = 0"),
                 destination)) {
        *error = rs.LastError();
        return false;
    }
    described.clear();
    for (const auto& field : rs.Fields()) {
        described.push_back({field.Name(), field.TypeInfo()});
    }
    return true;
}

// Brings the work tables to a usable state whatever they were before. CreateTables can fail in two
// ways, by returning false or by raising, and both are turned here into false with a reason in
// `error`.
bool EnsureWorkTables(clsGeneralData& profile, QString* error) {
    if (!WorkColumns(profile, QString::fromLatin1(kTblSource)).isEmpty()) {
        // Work databases made before the sides had a state index get it on their next run,
        // and those whose big-integer columns round their values get columns that do not.
        platform::ado::Connection* local = profile.cnnLocal(error);
        // The order counts: the indexes come first, and KeepWholeNumbersWhole, if it has to make
        // the tables again, drops them and has CreateTables make new ones.
        return local != nullptr && CreateStateIndexes(*local, error) &&
               KeepWholeNumbersWhole(profile, error);
    }
    std::vector<platform::ado::ColumnDescription> described;
    if (!DescribeDestination(profile, described, error)) {
        return false;
    }
    try {
        if (!CreateTables(profile, described, profile.KeyFields())) {
            *error = QStringLiteral("CreateTables");
            return false;
        }
    } catch (const CorvaneError& e) {
        *error = e.source + QStringLiteral(" - ") + e.description;
        return false;
    }
    return true;
}

namespace {

// The columns and constraints of the persistent work table `model` as the work database
// keeps its definition: "(...)". Empty with `error` when it cannot be read.
QString DefinitionBody(platform::ado::Connection& local, const QString& model, QString* error) {
    QSqlQuery definition(local.Database());
    // Asks main by name, because CreateFreshCopy makes a temporary table with the same name as its
    // persistent one, and the definition must come from the latter.
    definition.prepare(QStringLiteral(
        "SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    definition.addBindValue(model);
    if (!definition.exec() || !definition.next()) {
        *error = QStringLiteral("The work table ") + model + QStringLiteral(" is missing.");
        return {};
    }
    // SQLite keeps the statement as written: the name, then the columns in parentheses.
    const QString persistent = definition.value(0).toString();
    const qsizetype open = persistent.indexOf(QLatin1Char('('));
    if (!persistent.startsWith(QLatin1String("CREATE TABLE ")) || open < 0) {
        *error = QStringLiteral("The work table ") + model + QStringLiteral(" cannot be copied.");
        return {};
    }
    // CREATE TABLE T ([Id] long, [Name] text) gives "([Id] long, [Name] text)", ready to follow
    // another table name. The primary key comes along as part of the text; indexes made by
    // separate statements do not.
    return persistent.mid(open);
}

}  // namespace

// The copy is a temporary table under the persistent table's own name. On this connection SQLite
// looks in temp first, so statements that give the bare name reach the copy until DropFreshCopies
// removes it.
bool CreateFreshCopy(platform::ado::Connection& local, const QString& fresh, QString* error) {
    const QString body = DefinitionBody(local, fresh, error);
    if (body.isEmpty()) {
        return false;
    }
    if (!local.Execute(QStringLiteral("DROP TABLE IF EXISTS temp.[") + fresh + QLatin1Char(']')) ||
        !local.Execute(QStringLiteral("CREATE TEMP TABLE [") + fresh + QStringLiteral("] ") +
                       body)) {
        *error = local.LastError();
        return false;
    }
    return true;
}

// Makes an empty persistent table with the model's columns and key, replacing one already called
// `name`. The definition is read before the drop, so a missing model leaves the old table in
// place.
bool CreateTableLike(platform::ado::Connection& local, const QString& model, const QString& name,
                     QString* error) {
    const QString body = DefinitionBody(local, model, error);
    if (body.isEmpty()) {
        return false;
    }
    if (!local.Execute(QStringLiteral("DROP TABLE IF EXISTS main.[") + name + QLatin1Char(']')) ||
        !local.Execute(QStringLiteral("CREATE TABLE main.[") + name + QStringLiteral("] ") +
                       body)) {
        *error = local.LastError();
        return false;
    }
    return true;
}

namespace {

// The file, its write-ahead log and its shared-memory index: a log left beside a file made
// anew would be replayed into it.
const char* const kDeliveryFileEnds[] = {"", "-wal", "-shm"};

// False can leave the file attached, when the attach worked and the switch of journal did not;
// AttachDeliveryFile therefore detaches before it moves anything. Quotes in the path are doubled,
// as the path stands inside an SQL string.
bool AttachAs(platform::ado::Connection& local, const QString& path) {
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // Its own write-ahead log, as the work file has: one left empty by an interrupted
    // creation is switched here.
    return local.Execute(QStringLiteral("ATTACH DATABASE '%1' AS %2")
                             .arg(quoted, QLatin1String(kDeliverySchema))) &&
           local.Execute(
               QStringLiteral("PRAGMA %1.journal_mode = WAL").arg(QLatin1String(kDeliverySchema)));
}

// Whether the attached file reads whole: a file cut short or garbled fails its check.
bool ReadsWhole(platform::ado::Connection& local) {
    // quick_check answers with the single row "ok" when it finds nothing wrong, and with
    // descriptions of the problems otherwise, so the first row decides.
    QSqlQuery check(local.Database());
    return check.exec(
               QStringLiteral("PRAGMA %1.quick_check").arg(QLatin1String(kDeliverySchema))) &&
           check.next() && check.value(0).toString() == QLatin1String("ok");
}

// Expects the file itself to be gone already: it clears away only the log and the index left
// beside it, and the empty end, which stands for the file, is passed over.
bool MakeDeliveryFile(const QString& path, QString* error) {
    for (const char* end : kDeliveryFileEnds) {
        if (*end != '\0') {
            QFile::remove(path + QLatin1String(end));
        }
    }
    return platform::jet::createDatabase(path, error);
}

}  // namespace

// On success the file is attached under kDeliverySchema, whether it was found good or made anew.
// False means that the run has no delivery file to work with, with the reason in `error`.
bool AttachDeliveryFile(platform::ado::Connection& local, const QString& path, QString* error) {
    if (!QFile::exists(path) && !MakeDeliveryFile(path, error)) {
        return false;
    }
    const bool writable = QFileInfo(path).isWritable();
    if (writable && AttachAs(local, path) && ReadsWhole(local)) {
        return true;
    }
    // A file the run cannot read whole or write is set aside, named, and made anew: what it
    // recorded is then judged as lost (TakeRowsAStoppedRunDelivered).
    local.Execute(QStringLiteral("DETACH DATABASE ") + QLatin1String(kDeliverySchema));
    const QString aside = path + QStringLiteral(".damaged");
    QString notMoved;
    for (const char* end : kDeliveryFileEnds) {
        // QFile::rename does not overwrite, so an earlier set-aside file is removed first; only
        // the latest one is kept.
        QFile::remove(aside + QLatin1String(end));
        QFile file(path + QLatin1String(end));
        // The remaining ends are still tried after a failure, but the message names the first one
        // that would not move.
        if (file.exists() && !file.rename(aside + QLatin1String(end)) && notMoved.isEmpty()) {
            notMoved = file.fileName() + QStringLiteral(": ") + file.errorString();
        }
    }
    if (!notMoved.isEmpty()) {
        // Left where it is: the run stops here, and every run after it until the file is
        // made writable or taken away, which the log says.
        *error = TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                                 QStringLiteral("strconsegnafermo"),
                                 QStringLiteral("Il file %1 non si legge per intero o non si "
                                                "può scrivere, e non si è potuto mettere da "
                                                "parte come %2 (%3): la sync non parte finché "
                                                "non lo si rende scrivibile o non lo si toglie"))
                     .arg(path, aside, notMoved);
        WriteLog(*error);
        return false;
    }
    WriteLog(TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                             QStringLiteral("strconsegnadanneggiata"),
                             QStringLiteral("Il file %1 non si legge per intero o non si può "
                                            "scrivere: messo da parte come %2 e rifatto"))
                 .arg(path, aside));
    QString made;
    // The path must be free by now, since createDatabase is meant to start from nothing. `made`
    // stays empty when the making worked and the attach failed, and the connection then holds the
    // reason.
    if (QFile::exists(path) || !MakeDeliveryFile(path, &made) || !AttachAs(local, path)) {
        *error = path + QStringLiteral(": ") + (made.isEmpty() ? local.LastError() : made);
        return false;
    }
    return true;
}

// Needs the delivery file attached. The table takes its columns from a model in the work database
// but is created in the delivery file.
bool CreateDeliveryTable(platform::ado::Connection& local, const QString& model,
                         const QString& name, QString* error) {
    const QString body = DefinitionBody(local, model, error);
    if (body.isEmpty()) {
        return false;
    }
    const QString schema = QLatin1String(kDeliverySchema);
    // A table of this name in main would hide the delivery one, because SQLite searches main
    // before attached databases when a statement gives no schema. Both are dropped, so the bare
    // name then leads to the new table.
    if (!local.Execute(QStringLiteral("DROP TABLE IF EXISTS main.[") + name + QLatin1Char(']')) ||
        !local.Execute(QStringLiteral("DROP TABLE IF EXISTS %1.[%2]").arg(schema, name)) ||
        !local.Execute(QStringLiteral("CREATE TABLE %1.[%2] ").arg(schema, name) + body)) {
        *error = local.LastError();
        return false;
    }
    return true;
}

// A query that fails, as it does when no delivery file is attached, counts as "not there".
// Temporary tables are not looked at.
bool WorkOrDeliveryTableExists(platform::ado::Connection& local, const QString& name) {
    for (const QString& schema : {QStringLiteral("main"), QString::fromLatin1(kDeliverySchema)}) {
        QSqlQuery query(local.Database());
        query.prepare(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND "
                                     "name = ? COLLATE NOCASE")
                          .arg(schema));
        query.addBindValue(name);
        if (query.exec() && query.next()) {
            return true;
        }
    }
    return false;
}

// Call it outside a transaction: SQLite refuses VACUUM inside one. A name that exists nowhere is
// passed over.
void EmptyDeliveryTables(platform::ado::Connection& local, const QStringList& names) {
    for (const QString& name : names) {
        if (WorkOrDeliveryTableExists(local, name)) {
            local.Execute(QStringLiteral("DELETE FROM [") + name + QLatin1Char(']'));
        }
    }
    // What is left is a few pages: rewriting the file costs no more.
    local.Execute(QStringLiteral("VACUUM ") + QLatin1String(kDeliverySchema));
}

// The temp prefix is needed: without it, and with no temporary copy there, SQLite would go on to
// main and drop the persistent table of the same name.
void DropFreshCopies(platform::ado::Connection& local) {
    for (const char* fresh : {kTblSourceTmp, kTblDestTmp}) {
        local.Execute(QStringLiteral("DROP TABLE IF EXISTS temp.[") + QLatin1String(fresh) +
                      QLatin1Char(']'));
    }
}

// Either all the statements take effect or, when one fails, none does. They run in list order, so
// a later one sees what the earlier ones changed. An empty list succeeds.
bool ApplyInOneTransaction(platform::ado::Connection& local, const QStringList& statements,
                           QString* error) {
    if (!local.BeginTrans()) {
        *error = local.LastError();
        return false;
    }
    for (const QString& statement : statements) {
        if (!local.Execute(statement)) {
            *error = local.LastError() + QStringLiteral("\r\n") + statement;
            // Comes after the error text is taken, since the rollback is another operation on the
            // same connection and could replace it.
            local.RollbackTrans();
            return false;
        }
    }
    if (local.CommitTrans()) {
        return true;
    }
    *error = local.LastError();
    return false;
}

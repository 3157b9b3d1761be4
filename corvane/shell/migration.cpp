/*
 * Upgrades the SQLite configuration database in place by asking, for a table or column, whether it
 * is there and running the statement that adds it when it is not. No version number is read: the
 * schema itself tells what is left to do, so an up-to-date database passes through the probes
 * unchanged. CreateTable_ForOptions builds a Migration on the open gcnnLocale connection and calls
 * run, whose order matters because later steps read or alter tables that earlier ones make. A
 * failing required step throws MigrationFailure, which becomes a log line, a message and a false
 * result. ImportFontes works apart from this, on the loaded configuration model.
 */
#include "corvane/shell/migration.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/schedule_numbers.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"
#include "platform/jet/ddl.h"

#ifdef CORVANE_HAVE_MODEL
#include "corvane/model/gruppi.h"
#endif

namespace {

// Carries the database's error text from the steps to the catch in CreateTable_ForOptions. QString
// converts to and from std::string as UTF-8, so accented text survives the trip.
struct MigrationFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The methods are const because they change the database, not the object; the one thing they share
// is the connection.
class Migration {
  public:
    explicit Migration(QSqlDatabase db) : db_(std::move(db)) {}

    // Tests by execution: SQLite refuses a select that names a missing table or column, so exec
    // returns false. No row is fetched, so an empty table still counts as present. The reason for
    // a failure is dropped here; if it was something other than a missing object, the creating
    // statement that follows meets it and reports it.
    bool probe(const QString& sql) const {
        QSqlQuery query(db_);
        return query.exec(sql);
    }

    // Reads the table's description instead of running a select. A missing table also gives false,
    // so the caller then tries its alter statement on it.
    bool hasColumn(const QString& table, const QString& column) const {
        const auto description = platform::jet::describeTable(db_, table);
        return description && description->column(column) != nullptr;
    }

    // A creating statement: a failure stops the migration.
    void ddl(const QString& statement) const {
        QString error;
        if (!platform::jet::executeDdl(db_, statement, &error)) {
            throw MigrationFailure(error.toStdString());
        }
    }

    // For statements that change rows. They go straight to the SQLite driver and not through
    // executeDdl, so they have to be written in SQLite's own SQL.
    void dml(const QString& statement) const {
        QSqlQuery query(db_);
        if (!query.exec(statement)) {
            throw MigrationFailure(query.lastError().text().toStdString());
        }
    }

    void run() const;

  private:
    void defaultValuesLost() const;
    void defaultValuesKey() const;
    void widenSyncNames() const;
    void uniqueRunSlots() const;

    // Copying a QSqlDatabase copies a handle, so this works on the caller's connection and not on
    // a second one.
    QSqlDatabase db_;
};

// Each block repeats its own test, so a start that follows a failed one skips what is done and
// goes on from the first missing piece. The method opens no transaction: what ran before a failure
// stays in the database. A column that a later version adds needs its own test after the table's,
// since an existing table never reaches the create statement.
void Migration::run() const {
    if (!probe(QStringLiteral("Select * from Prg_MainOptions"))) {
        ddl(
            QStringLiteral("Create table Prg_MainOptions (Id_Oggetto varchar(30),DateType "
                           "varchar(30),Option1 varchar(30),Option2 varchar(30))"));
        ddl(
            QStringLiteral("Alter table Prg_MainOptions ADD CONSTRAINT PRIMARIA PRIMARY KEY "
                           "(ID_Oggetto)"));
    }
    // The default gives existing rows a value; a not null column could not be added to a filled
    // table without one.
    if (!hasColumn(QStringLiteral("PRG_Specifiche"), QStringLiteral("GeneralFlag"))) {
        ddl(
            QStringLiteral("Alter table PRG_specifiche add column GeneralFlag byte not null "
                           "default 0"));
    }
    if (!hasColumn(QStringLiteral("PRG_Specifiche"), QStringLiteral("SoloR"))) {
        ddl(QStringLiteral("Alter table PRG_specifiche add column SoloR byte null default 0"));
    }
    if (!probe(QStringLiteral("Select * from PRG_Eseguibile"))) {
        ddl(
            QStringLiteral("Create table PRG_Eseguibile(Id_Oggetto varchar(30),Eseg "
                           "varchar(255),DopoEseg varchar(255),Option1 varchar(100),WaitTo Byte "
                           "null default 0)"));
        ddl(
            QStringLiteral("Alter table PRG_Eseguibile ADD CONSTRAINT PRIMARIA PRIMARY KEY "
                           "(ID_Oggetto)"));
    }
    // For tables older than these two columns. A table created just above has both, so the test
    // passes; DopoEseg stands for WaitTo as well.
    if (!probe(QStringLiteral("Select DopoEseg from PRG_Eseguibile"))) {
        ddl(QStringLiteral("Alter table PRG_Eseguibile ADD DopoEseg varchar(255)"));
        ddl(QStringLiteral("Alter table PRG_Eseguibile ADD WaitTo byte "));
    }
    // Has to exist before the next block, where defaultValuesLost inserts into it.
    if (!probe(QStringLiteral("Select ID_Oggetto from PRG_SoloPrelievoDaRivedere"))) {
        ddl(QStringLiteral("Create table PRG_SoloPrelievoDaRivedere (ID_Oggetto varchar(55) "
                           "COLLATE NOCASE not null, constraint PRIMARIA primary key "
                           "(ID_Oggetto))"));
    }
    if (!probe(QStringLiteral("Select * from PRG_SoloPrelievo"))) {
        defaultValuesLost();
        // As a new configuration has it, key included, in one statement: a start stopped here
        // leaves the table either missing or whole. Zero-length texts are allowed in every
        // text column here.
        ddl(QStringLiteral("Create table PRG_SoloPrelievo (ID_Oggetto varchar(55) COLLATE NOCASE "
                           "not null default '', CampoDest varchar(100) COLLATE NOCASE not null, "
                           "DefValue varchar(200) not null, constraint PRIMARIA primary key "
                           "(ID_Oggetto, CampoDest))"));
    }
    // Called whether or not the table was just made, because it is an existing table that can lack
    // the key. One created above has it, and the call returns at once.
    defaultValuesKey();
    if (!probe(QStringLiteral("Select dLeft,dRight,con_Type  from PRG_Fonti"))) {
        ddl(QStringLiteral("Alter table PRG_Fonti ADD COLUMN dLeft char(1)"));
        ddl(QStringLiteral("Alter table PRG_Fonti ADD COLUMN dRight char(1)"));
        ddl(QStringLiteral("Alter table PRG_Fonti ADD COLUMN con_Type varchar(50)"));
    }
    if (!probe(QStringLiteral("Select * from PRG_CommandID"))) {
        ddl(QStringLiteral("Create table PRG_CommandID(CommId int not null default 0)"));
    }
    // Needs the table from the step above, since it deletes from PRG_CommandID and then indexes
    // it.
    uniqueRunSlots();
    if (!probe(QStringLiteral("Select * from Prg_ExcludeFolders"))) {
        ddl(
            QStringLiteral("Create table Prg_ExcludeFolders (NomeCartella "
                           "varchar(50),NomeSubFolder varchar(100))"));
        ddl(
            QStringLiteral("Alter table Prg_ExcludeFolders  ADD CONSTRAINT PRIMARIA PRIMARY KEY "
                           "(NomeCartella,NomeSubFolder)"));
    }
    if (!probe(QStringLiteral("Select * from PRG_CartelliInvii"))) {
        ddl(QStringLiteral(
            "Create table PRG_CartelliInvii (NomeCartella varchar(50) COLLATE NOCASE not null, "
            "fname varchar(255) COLLATE NOCASE not null, fsize long not null, last_modif long "
            "not null, hash varchar(64) not null, parti memo, constraint PRIMARIA primary "
            "key (NomeCartella, fname))"));
    }
    // The create statement above already includes parti, so this adds it only to tables made
    // before the column existed.
    if (!probe(QStringLiteral("Select parti from PRG_CartelliInvii"))) {
        ddl(QStringLiteral("Alter table PRG_CartelliInvii ADD COLUMN parti memo"));
    }
    if (!probe(QStringLiteral("Select * from PRG_CartelliRicevuti"))) {
        ddl(QStringLiteral(
            "Create table PRG_CartelliRicevuti (NomeCartella varchar(50) COLLATE NOCASE not "
            "null, fname varchar(255) COLLATE NOCASE not null, web_modif long not null, fsize "
            "long not null, local_modif long not null, hash varchar(64) not null, prior_modif "
            "long, constraint PRIMARIA primary key (NomeCartella, fname))"));
    }
    // The create statement above does not include local_name, so a table made a moment ago gets
    // the column here too. Adding it to that statement as well would be harmless, as the test
    // would then pass.
    if (!probe(QStringLiteral("Select local_name from PRG_CartelliRicevuti"))) {
        ddl(QStringLiteral("Alter table PRG_CartelliRicevuti ADD COLUMN local_name text(255)"));
    }
    // The key includes lato, so one file of a folder can have a row for each lato. fname ignores
    // case for ASCII letters: with the same folder and lato, Foto.JPG and foto.jpg are one key.
    if (!probe(QStringLiteral("Select * from PRG_CartelliLasciate"))) {
        ddl(QStringLiteral(
            "Create table PRG_CartelliLasciate (NomeCartella varchar(50) COLLATE NOCASE not "
            "null, lato varchar(1) not null, fname varchar(255) COLLATE NOCASE not null, "
            "last_modif long not null, fsize long, constraint PRIMARIA primary key "
            "(NomeCartella, lato, fname))"));
    }
    if (!probe(QStringLiteral("Select TxtDate from PRG_TxtSpecification"))) {
        ddl(
            QStringLiteral("Alter table PRG_TxtSpecification ADD Column TxtDate varchar(30) "
                           "default 'yyyy-mm-dd'"));
        // Writes the literal into the rows that were there before the column; the default serves
        // rows inserted later without a value.
        dml(QStringLiteral("Update PRG_TxtSpecification Set TxtDate = 'yyyy-mm-dd'"));
    }
    if (!probe(QStringLiteral("Select dString,dDate from PRG_Fonti"))) {
        ddl(QStringLiteral("Alter table PRG_Fonti ADD Column dDate text(1)"));
        ddl(QStringLiteral("Alter table PRG_Fonti ADD Column dString text(1)"));
        // Inside an SQL text a doubled quote means one quote, so the four quotes store a single '
        // in dString. Both values are one character long, which fits text(1).
        dml(QStringLiteral("Update PRG_Fonti Set dString = '''',dDate = '#'"));
        // Reached only when the three statements above succeeded, since a failure throws past it.
        // No other step of the migration sets this flag.
        gblnUpgraded = true;
    }
    if (!probe(QStringLiteral("Select * from PRG_Mail"))) {
        ddl(
            QStringLiteral("Create table PRG_Mail (fSMTPServer varchar(100),fPort varchar(10) not "
                           "null default '25',fTo varchar(100),fFrom varchar(100),fFromName "
                           "varchar(100),fSubject varchar(200),fMessage Memo,fCorvane Byte "
                           "default 0,fScheduler byte default 0,fServer byte default 0)"));
    }
    if (!probe(QStringLiteral("Select * from PRG_SQL"))) {
        ddl(
            QStringLiteral("Create table PRG_SQL (prg_Server varchar(100),prg_user varchar(250) "
                           ",prg_Pass varchar(250),prg_Catalog varchar(250),prg_Folder "
                           "varchar(255) not null default '')"));
    }
    // The create statement for PRG_SQL has neither column, so new and old tables both get them
    // here.
    if (!probe(QStringLiteral("Select prg_SharedFolder from PRG_SQL"))) {
        ddl(QStringLiteral("Alter table PRG_SQL ADD column  [prg_SharedFolder] text(255)   null "));
        ddl(QStringLiteral("Alter table PRG_SQL ADD column  [prg_PathFolder] text(255)   null "));
    }
    if (!probe(QStringLiteral("Select * from PRG_UpDw_Daroder"))) {
        ddl(QStringLiteral("Create table PRG_UpDw_Daroder (prg_Size decimal not null default 0)"));
        // Inserted only together with the table, so a size changed later is not put back to 2048
        // at the next start.
        dml(QStringLiteral("Insert into PRG_UpDw_Daroder (prg_Size) values (2048) "));
    }
    // Has to follow the creating steps. Prg_MainOptions and PRG_Eseguibile are made above with
    // names 30 wide, and the widening passes over tables it does not find; run earlier, it would
    // miss them, and the next start would no longer try.
    widenSyncNames();
    // The schedule keeps the highest task number given from now on: existing tasks keep
    // theirs, and their units' older names are remembered.
    if (!schedule_numbers::setUpNumbering(db_)) {
        throw MigrationFailure(db_.lastError().text().toStdString());
    }
}

// Two runs must never hold the same slot: the slot numbers are a unique key (duplicates
// left by older versions go first).
void Migration::uniqueRunSlots() const {
    QSqlQuery query(db_);
    // The index's entry in sqlite_master marks this step as done. Without the return, creating the
    // index again would fail on its name and stop the migration at each later start.
    if (query.exec(QStringLiteral("Select 1 from sqlite_master where type = 'index' and name = "
                                  "'PRG_CommandID_CommId'")) &&
        query.next()) {
        return;
    }
    // Keeps the lowest rowid of each CommId. With rows 1 and 2 both holding CommId 4 and row 3
    // holding 7, row 2 goes and rows 1 and 3 stay. The unique index cannot be built while
    // duplicates remain. A start stopped between the two statements simply repeats the delete.
    dml(
        QStringLiteral("Delete from PRG_CommandID where rowid not in (select min(rowid) from "
                       "PRG_CommandID group by CommId)"));
    dml(QStringLiteral("Create unique index PRG_CommandID_CommId on PRG_CommandID (CommId)"));
}

// The default values are made again, empty: the values each web-product sync's write-back
// was bounded by are gone (only those syncs have an editor for them, so only they can have
// had any), and a write-back without them would reach rows the sync never owned. Each such
// sync waits for its user to look at its default values again (its write-back stops, named,
// until then). Noted before the table is made, so that a start stopped in between notes
// them again.
void Migration::defaultValuesLost() const {
    // A configuration older than web-product syncs has none.
    if (!hasColumn(QStringLiteral("PRG_Specifiche"), QStringLiteral("IsZIDuru"))) {
        return;
    }
    // Distinct is needed because ID_Oggetto is the target's primary key, and a name found twice
    // would break the insert. The last condition skips names noted by an earlier, interrupted
    // start. Its subquery cannot return null, which would make "not in" reject every row, because
    // the target column is not null. Rows whose IsZIDuru is null fail the comparison and are left
    // out.
    dml(QStringLiteral("Insert into PRG_SoloPrelievoDaRivedere (ID_Oggetto) Select distinct "
                       "ID_Oggetto from PRG_Specifiche where IsZIDuru <> 0 and ID_Oggetto is not "
                       "null and ID_Oggetto not in (Select ID_Oggetto from "
                       "PRG_SoloPrelievoDaRivedere)"));
}

// A start of an earlier version stopped between making the default-values table and adding
// its key left it without one: the key is added back, so that a sync has one value a column.
void Migration::defaultValuesKey() const {
    const auto table = platform::jet::describeTable(db_, QStringLiteral("PRG_SoloPrelievo"));
    // A missing table is no error here; there is simply nothing to give a key to.
    if (!table || table->primaryKey) {
        return;
    }
    ddl(QStringLiteral("Alter table PRG_SoloPrelievo ADD CONSTRAINT PRIMARIA PRIMARY KEY "
                       "(ID_Oggetto,CampoDest)"));
}

// Sync names were 30 characters wide in old databases and are 55 wide now. The foreign
// keys of the sync tables are kept (the table rebuild keeps them).
void Migration::widenSyncNames() const {
    const auto table = platform::jet::describeTable(db_, QStringLiteral("PRG_Specifiche"));
    const platform::jet::Column* column =
        table ? table->column(QStringLiteral("ID_Oggetto")) : nullptr;
    // The width of this one column decides for the whole list below. At 30 the statements run and
    // leave it at 55, so the next start returns here; a database without the table or the column
    // returns as well.
    if (column == nullptr || column->type.definedSize != 30) {
        return;
    }
    const QStringList statements = {
        QStringLiteral("Alter table PRG_Specifiche alter column ID_Oggetto varchar(55) not null "
                       "default ''"),
        QStringLiteral("Alter table PRG_Specifiche alter column ID_Oggettoa varchar(55) not null "
                       "default ''"),
        QStringLiteral("Alter table PRG_Specifiche alter column Id_OggettoParent varchar(55) null "
                       "DEFAULT '' "),
        QStringLiteral(
            "Alter table PRG_As alter column ID_Oggetto varchar(55) not null default ''"),
        QStringLiteral("Alter table PRG_As_Q alter column ID_Oggetto varchar(55) not null default "
                       "''"),
        QStringLiteral("Alter table PRG_Eseguibile alter column ID_Oggetto varchar(55) not null "
                       "default ''"),
        QStringLiteral("Alter table Prg_MainOptions alter column ID_Oggetto varchar(55) not null "
                       "default ''"),
        QStringLiteral("Alter table PRG_SoloPrelievo alter column ID_Oggetto varchar(55) not null "
                       "default ''"),
        QStringLiteral("Alter table PRG_TxtCampi alter column ID_Oggetto varchar(55) not null "
                       "default ''"),
        QStringLiteral("Alter table PRG_TxtSpecification alter column ID_Oggetto varchar(55) not "
                       "null default ''"),
    };
    for (const QString& statement : statements) {
        QString error;
        // A table or column an old database never had is passed over, as before.
        platform::jet::executeDdl(db_, statement, &error);
    }
}

}  // namespace

bool CreateTable_ForOptions() {
    // Checked before Database() is called on the pointer, which may be null when no connection was
    // set up.
    if (!gcnnLocale || !gcnnLocale->IsOpen()) {
        ShowMessage(
            QStringLiteral("Corvane - CreateTable_ForOptions:\r\nThe connection is closed."), 16);
        return false;
    }
    try {
        Migration(gcnnLocale->Database()).run();
    } catch (const MigrationFailure& failure) {
        const QString message = QStringLiteral("Corvane - CreateTable_ForOptions:\r\n") +
                                QString::fromStdString(failure.what());
        WriteLog(message);
        ShowMessage(message, 16);
        return false;
    }
    return true;
}

// Goes through the groups and, within each, its sources, calling CreaInSyncDB on every one. The
// first CorvaneError ends both loops: sources handled before it are not undone here, and those
// after it are not reached.
bool ImportFontes() {
#ifdef CORVANE_HAVE_MODEL
    // Without a loaded model there is nothing to copy; this returns false with neither a message
    // nor a log line.
    if (!gobjGruppi) {
        return false;
    }
    try {
        for (const QString& group : gobjGruppi->Elenco()) {
            FontiDati& sources = gobjGruppi->Item(group).FontiDati();
            for (const QString& source : sources.Elenco()) {
                sources.Item(source).CreaInSyncDB();
            }
        }
    } catch (const CorvaneError& error) {
        const QString message = error.source + QStringLiteral(" - ImportFontes:\r\n") +
                                error.description + QStringLiteral(" (") +
                                QString::number(error.number) + QStringLiteral(")");
        WriteLog(message);
        ShowMessage(message, 16);
        return false;
    }
    return true;
#else
    WriteLog(QStringLiteral("ImportFontes: the configuration model is not available."));
    return false;
#endif
}

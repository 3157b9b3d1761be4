/*
 * Moves a sync's tables from the local configuration database to the SQL Server store.
 * ImportSpecifiche runs the steps in a fixed order: create the store tables, write the local rows
 * to a bulk file, load it, then link both table names. A step that fails returns false, which ends
 * the move before any link is made. The steps share strFolderDestination, which CreateTheTextFile
 * resolves and BulkCopyTable reads, and they show their progress through view_. ListMovableSyncs
 * supplies the candidates, leaving out syncs that are linked already.
 */
#include "corvane/tools/store_move.h"

#include <cmath>

#include "corvane/model/config_sql.h"
#include "corvane/model/linked_tables.h"
#include "corvane/model/specifica.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/tools/store_bulk_file.h"
#include "corvane/tools/store_columns.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/jet/catalog.h"

namespace corvane::tools {

namespace {

using corvane::model::kDatabaseErrorNumber;
using corvane::model::Locale;

constexpr int kMoveCritical = 16;
constexpr int kMoveInformation = 64;

// The keys are plain ASCII, while the Italian text is decoded as UTF-8 so that accented letters
// survive.
QString text(const char* form, const char* object, const char* child, const char* italian) {
    return TranslateString(QString::fromLatin1(form), QString::fromLatin1(object),
                           QString::fromLatin1(child), QString::fromUtf8(italian));
}

// Any failure of a step as the error the step reports: ours as raised, the layers' with
// their text.
CorvaneError asError(const std::exception& error) {
    // An error of our own keeps its source and number; any other exception has only its text, so
    // its source stays empty.
    if (const auto* ours = dynamic_cast<const CorvaneError*>(&error)) {
        return *ours;
    }
    return CorvaneError(QString(), QString::fromUtf8(error.what()));
}

// "(number)" after a description, as every report of the move writes it.
QString numbered(const CorvaneError& error) {
    return error.description + u'(' + QString::number(error.number) + u')';
}

// Reads the connection's last error, so it must be called right after the refused statement,
// before another one can change that text. With no connection, or no text, the general sentence is
// used.
CorvaneError storeRefusal() {
    const QString said = gcnnSQLServer ? gcnnSQLServer->LastError() : QString();
    return CorvaneError(kDatabaseErrorNumber, QStringLiteral("SQL Server"),
                        said.isEmpty() ? QStringLiteral("The SQL Server store refused the "
                                                        "statement.")
                                       : said);
}

// The move's own failures: shown and logged under "ImportSpecifiche:".
void reportMoveFailure(const QString& subject, const CorvaneError& error) {
    ShowMessage(
        QStringLiteral("ImportSpecifiche:") + subject + QStringLiteral("\r\n") + numbered(error),
        kMoveCritical);
    WriteLog(error.source + QStringLiteral(" ImportSpecifiche:") + numbered(error));
}

// A null or a text that is no number counts as zero.
bool nonZero(const QVariant& value) {
    return !value.isNull() && value.toDouble() != 0;
}

// TypeS is tested first and wins: a row with TypeS 1 and IsZIDuru 5 is ECommerce. IsZIDuru must be
// above zero, so null, 0 and -1 all fall through to Database.
MovableSyncKind kindOf(const platform::ado::Recordset& row) {
    if (nonZero(row.Value(QStringLiteral("TypeS")))) {
        return MovableSyncKind::ECommerce;
    }
    if (row.Value(QStringLiteral("IsZIDuru")).toDouble() > 0) {
        return MovableSyncKind::WebProduct;
    }
    return MovableSyncKind::Database;
}

// Both tables of the sync linked to the store, or neither: the configuration keeps its
// tables until the two links stand.
bool linkBoth(const QString& sync) {
    // The commit is reached only when both AddLink calls succeed, so a failure of the second does
    // not commit the first.
    model::LocaleTransaction transaction;
    Specifica links;
    if (!links.AddLink(sync, true) || !links.AddLink(QStringLiteral("Sync_") + sync, true)) {
        return false;
    }
    transaction.commit();
    return true;
}

}  // namespace

// A step is about one hundredth of the rows: 250 gives 2 and 350 gives 4, both halves going to the
// even number. Up to 50 rows the result is 0, which a caller must test before dividing by it.
int ProgressStep(qint64 rows) {
    // lrint rounds half to even in the default rounding mode.
    return static_cast<int>(std::lrint(static_cast<double>(rows) / 100.0));
}

QList<MovableSync> ListMovableSyncs() {
    QList<MovableSync> syncs;
    try {
        platform::ado::Connection& locale = Locale();
        platform::ado::Recordset rows;
        if (!rows.Open(QStringLiteral("Select * from prg_Specifiche"), locale)) {
            throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"),
                               rows.LastError());
        }
        while (!rows.Eof()) {
            const QString name = rows.Value(QStringLiteral("ID_Oggetto")).toString();
            // A sync qualifies while its table is in the configuration database and no link
            // definition carries its name. ImportSpecifiche tests the link again, since the list
            // may be out of date by then.
            if (platform::jet::tableExists(locale.Database(), name) &&
                !model::LinkDefinitionExists(name)) {
                syncs.append({name, kindOf(rows)});
            }
            // MoveNext can return false at the end of the rows as well as on an error; only the
            // error text tells them apart.
            if (!rows.MoveNext() && !rows.LastError().isEmpty()) {
                throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"),
                                   rows.LastError());
            }
        }
    } catch (const std::exception& error) {
        // The failure is shown and logged, and the syncs gathered before it are still returned.
        reportMoveFailure(QString(), asError(error));
    }
    return syncs;
}

bool StoreMove::ImportSpecifiche(const QString& strSpecifica) {
    try {
        // The statements put the name between square brackets, and a bracket inside it would end
        // the name early. Tested first, before anything is dropped on the store.
        if (strSpecifica.contains(u'[') || strSpecifica.contains(u']')) {
            throw CorvaneError(QStringLiteral("ImportSpecifiche"),
                               QStringLiteral("A table name with square brackets cannot be "
                                              "moved to the SQL Server store."));
        }
        // Its rows are on the store already: moving it again would drop them there.
        if (model::LinkDefinitionExists(strSpecifica)) {
            throw CorvaneError(QStringLiteral("ImportSpecifiche"),
                               QStringLiteral("The tables of this sync are on the SQL Server "
                                              "store already."));
        }
        QString error;
        const std::optional<platform::jet::Table> tbl =
            platform::jet::describeTable(Locale().Database(), strSpecifica, &error);
        // The local description is needed by every later step, so a table that cannot be described
        // ends the move while the store is still untouched.
        if (!tbl) {
            throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"), error);
        }
        if (!CreateTablesAtSQL(*tbl, strSpecifica)) {
            return false;
        }
        bool blnContinue = false;
        if (!CreateTheTextFile(*tbl, blnContinue)) {
            return false;
        }
        // An empty table has nothing to load but is still linked. Only the sync's own table is
        // loaded; its Sync_ companion starts empty on the store.
        if (blnContinue && !BulkCopyTable(strSpecifica)) {
            return false;
        }
        return linkBoth(strSpecifica);
    } catch (const std::exception& error) {
        reportMoveFailure(strSpecifica, asError(error));
        return false;
    }
}

bool StoreMove::CreateTablesAtSQL(const platform::jet::Table& tbl,
                                  const QString& strSpecificaName) {
    // Declared outside the try so that the message can show the statement that failed. It is still
    // empty when the failure comes before the first create.
    QString statement;
    try {
        // Asked for before the drops, so a table without a primary key fails while the store's
        // tables are still there.
        const QStringList keys = StoreKeyColumns(tbl);
        view_.showProgressText(text("frmimportmdb_to_sql", "vars", "strmsg2",
                                    "Creazione delle tabelle corrispondenti su fonte dati SQL "
                                    "Server ..."));
        view_.hideRowBar();
        // The results are ignored because on a first move neither table exists. If a drop fails
        // and leaves its table standing, the create of the same name is refused and reported.
        for (const QString& drop : StoreDropStatements(strSpecificaName)) {
            ::ExecuteOnStore(drop);
        }
        const QList<StoreColumn> columns = StoreColumns(tbl);
        // This happens when the local table has nothing besides SyncStatus and the column kinds
        // the store leaves out.
        if (columns.isEmpty()) {
            ShowMessage(text("specifica", "vars", "strmsg4",
                             "Questa tabella ha nessun campo da sincronizzare!"),
                        kMoveInformation);
            return false;
        }
        for (const QString& create : StoreCreateStatements(strSpecificaName, columns, keys)) {
            statement = create;
            if (!::ExecuteOnStore(statement)) {
                throw storeRefusal();
            }
        }
        return true;
    } catch (const std::exception& failure) {
        const CorvaneError error = asError(failure);
        ShowMessage(error.source + QStringLiteral(" - ") + QStringLiteral("CreateTablesAtSQL -") +
                        error.description + QStringLiteral(" (") + QString::number(error.number) +
                        u')' + QStringLiteral("\r\n") + QStringLiteral("SQL:") + statement,
                    kMoveCritical);
        return false;
    }
}

bool StoreMove::CreateTheTextFile(const platform::jet::Table& tbl, bool& blnContinue) {
    try {
        // Called only for the exception it raises: a table without a key gets no file.
        StoreKeyColumns(tbl);
        // The resolved folder is stored back because BulkCopyTable builds the server's path from
        // it. An empty setting thus becomes the application's Temp folder, and a later sync
        // resolves that to the same text.
        strFolderDestination = BulkFileFolder(strFolderDestination);
        BulkFile file(strFolderDestination);
        const std::optional<QVariant> count =
            model::FirstValue(Locale(), QStringLiteral("Select count(*) from [") + tbl.name + u']');
        const qint64 rows = count ? count->toLongLong() : 0;
        // Tells the caller whether there is anything to load. With no rows the file is still
        // finished, only empty.
        blnContinue = rows > 0;
        if (blnContinue) {
            writeRows(tbl, rows, file);
        }
        // Reached only when every row has been written. If writeRows throws, `file` goes out of
        // scope unfinished and takes its temporary file with it.
        file.finish();
        return true;
    } catch (const std::exception& failure) {
        const CorvaneError error = asError(failure);
        ShowMessage(QStringLiteral("CreateTheTextFile:") + QStringLiteral("\r\n") + numbered(error),
                    kMoveCritical);
        WriteLog(error.source + QStringLiteral(" CreateTheTextFile:") + numbered(error) +
                 QStringLiteral("\r\n") + QStringLiteral("Destination folder is ") +
                 strFolderDestination);
        return false;
    }
}

void StoreMove::writeRows(const platform::jet::Table& tbl, qint64 count, BulkFile& file) {
    // The fields follow the store's columns, whatever the local table's order: the load
    // puts the n-th field into the n-th column.
    const QList<StoreColumn> columns = StoreColumns(tbl);
    platform::ado::Recordset rows;
    if (!rows.Open(QStringLiteral("Select * from [") + tbl.name + u']', Locale())) {
        throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"), rows.LastError());
    }
    const int maximum = static_cast<int>(count);
    // With 1000 rows the text changes every 10 rows; with 50 or fewer the step is 0 and only the
    // closing message after the loop appears.
    const int step = ProgressStep(count);
    view_.showRowBar(maximum);
    const QString preparing = text("frmimportmdb_to_sql", "lblprogress", "1",
                                   "Preparazione record per importazione ...") +
                              QStringLiteral("  ");
    int counter = 0;
    while (!rows.Eof()) {
        QStringList fields;
        for (const StoreColumn& column : columns) {
            const std::optional<QString> field =
                BulkFieldText(rows.Value(column.name), column.adoType, column.key);
            // Written empty, the column's values would be lost on the store: the sync stays
            // where it is instead.
            if (!field) {
                throw CorvaneError(
                    QStringLiteral("CreateTheTextFile"),
                    QStringLiteral("CreateTheTextFile() - unknown field type - ") + column.name);
            }
            fields << *field;
        }
        // SyncStatus is read apart because StoreColumns leaves it out, and BulkLine puts it first,
        // where the store table has its own SyncStatus column.
        const QString status = BulkFieldText(rows.Value(QStringLiteral("SyncStatus")),
                                             platform::ado::adVarWChar, false)
                                   .value_or(QString());
        file.write(BulkLine(status, fields));
        ++counter;
        // The zero test must come first, as the remainder by zero is undefined.
        if (step != 0 && counter % step == 0) {
            view_.showProgressText(preparing + QString::number(counter) + QStringLiteral(" / ") +
                                   QString::number(maximum));
            // The last value is left to the call after the loop, which fills the bar whatever the
            // step was.
            if (maximum > counter) {
                view_.setRowBarValue(counter);
            }
        }
        // A read that breaks off must raise here, or a file with part of the rows could be loaded
        // as if it were the whole table.
        if (!rows.MoveNext() && !rows.LastError().isEmpty()) {
            throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"),
                               rows.LastError());
        }
    }
    view_.setRowBarValue(maximum);
    view_.showProgressText(preparing + QString::number(maximum) + QStringLiteral(" / ") +
                           QString::number(maximum));
}

// Runs only after the file is finished, because the server opens it by its final name in
// strFolderDestination. A refused load leaves the new tables on the store, but the sync is not
// linked, so it can be moved again and the drops clear them first.
bool StoreMove::BulkCopyTable(const QString& table) {
    const QString statement = BulkInsertStatement(table, strFolderDestination);
    view_.showProgressText(text("frmimportmdb_to_sql", "vars", "strmsg3",
                                "Trasferimento dei dati su fonte dati SQL Server ..."));
    if (!::ExecuteOnStore(statement)) {
        ShowMessage(QStringLiteral("BulkCopyTable:") + table + QStringLiteral("\r\n") +
                        numbered(storeRefusal()),
                    kMoveCritical);
        return false;
    }
    return true;
}

}  // namespace corvane::tools

// Verifying a sync's query, running a sync, and the import statement of its exchange file.

#include <QCursor>
#include <QGuiApplication>

#include "corvane/model/config_sql.h"
#include "corvane/model/engine_services.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/ui.h"
#include "corvane/shared/web_column_names.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/connection.h"
#include "platform/ado/field_types.h"
#include "platform/ado/recordset.h"
#include "platform/clock/clock.h"

using namespace corvane::model;

namespace {

// Reads a sync's source query, has its tables built from the result, runs the sync and composes
// the statement that imports its exchange file. Verifica and LeggiQuery both go through readQuery,
// which opens the data source and turns the query's fields into column descriptions and sample
// rows. Verifica then creates the local table and, unless told to skip it, the web table, and
// keeps the outcome in verificata_. LeggiQuery calls neither creation step and leaves that flag
// alone. The import statement is built from tabella_ and its primary key, so both must exist
// before it is asked for.
constexpr int kVerifiedRows = 100;

// The hourglass for the length of the verification.
class BusyCursor {
  public:
    BusyCursor() {
        // Override cursors need a QGuiApplication. Under a plain QCoreApplication, or with no
        // application object at all, the cast gives null and the cursor is left alone.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            active_ = true;
        }
    }
    ~BusyCursor() {
        // Qt keeps override cursors on a stack, so only a cursor set by this object is popped. An
        // unmatched restore would take away one set elsewhere.
        if (active_) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    bool active_ = false;
};

// The type a column of the query gets in the local copy and on the web, which holds every
// value the source keeps there. SQLite keeps any whole number of 64 bits in a column or
// expression it reads as a whole number, whatever word declares it ("tinyint", "long" ...),
// which only a 64-bit column holds. A signed tinyint (MariaDB's, a boolean holding -1) would
// be a byte in the local copy, which the web makes an unsigned TINYINT: it is a short.
platform::ado::FieldType verifiedType(const platform::ado::Field& field) {
    using namespace platform::ado;
    // Tested before the tinyint case, so that a 64-bit SQLite column becomes adBigInt even if its
    // declared type reads as adTinyInt.
    if (field.WholeNumbersOf64Bits()) {
        return FieldType{adBigInt, fixedDefinedSize(adBigInt), 0, 0};
    }
    if (field.Type() == adTinyInt) {
        return FieldType{adSmallInt, fixedDefinedSize(adSmallInt), 0, 0};
    }
    return field.TypeInfo();
}

void showVerificationFailure(const CorvaneError& error) {
    ShowMessage(error.description + QStringLiteral(" (") + error.source + QStringLiteral(") (") +
                    QString::number(error.number) + u')',
                16);
}

}  // namespace

// Ends in one of three ways: it throws when the data source cannot be opened, returns false once
// the user has been told why the query or a column name is refused, or returns true with columns
// and rows filled. After false the two may be partly filled, so callers must not use them.
bool Specifica::readQuery(std::vector<platform::ado::ColumnDescription>& columns,
                          VerifiedRows& rows, bool& opened) {
    QString connectionString;
    QString user;
    QString password;
    {
        // The three values are copied out, so the data source object is gone before the connection
        // is opened.
        FonteDati fonte;
        fonte.setID_Fonte(nomeFonte_);
        connectionString = fonte.StringaConnessione();
        user = fonte.Utente();
        password = fonte.Password();
    }
    CompactEquals(connectionString);
    platform::ado::Connection connection;
    if (!connection.Open(connectionString, user, password)) {
        // Verifica and LeggiQuery show this text in a message box, so passwords are masked out of
        // it here.
        throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Connection"),
                           platform::ado::maskPasswords(connection.LastError()));
    }
    platform::ado::Recordset rst;
    if (!rst.Open(stringaSql_, connection)) {
        QString message = Message(QStringLiteral("specifica"), QStringLiteral("1"),
                                  QStringLiteral("Questa query non è valida."));
        if (!rst.LastError().trimmed().isEmpty()) {
            message += QStringLiteral("\r\n") + rst.LastError();
        }
        ShowMessage(message, 16);
        return false;
    }
    // Set as soon as the query runs, before the columns are checked, so a caller can tell a query
    // that did not open from one whose columns were refused.
    opened = true;
    int counter = 1;
    for (const auto& field : rst.Fields()) {
        // A query can return a column without a name, as SQL Server does for an expression with no
        // alias. The message gives its position counted from 1, so a nameless third column is
        // reported as 3.
        if (field.Name().trimmed().isEmpty()) {
            ShowMessage(Message(QStringLiteral("frmzkdatabase"), QStringLiteral("strmsg16"),
                                QStringLiteral("Campo nomero ")) +
                            u' ' + QString::number(counter) + u' ' +
                            Message(QStringLiteral("frmzkdatabase"), QStringLiteral("strmsg17"),
                                    QStringLiteral("non ha nome!")),
                        64);
            return false;
        }
        if (const auto refusal = WebColumnNameRefusal(field.Name())) {
            ShowMessage(*refusal, 64);
            return false;
        }
        // Both lists grow together, so the value at index i of a sample row belongs to the column
        // at index i of either list.
        columns.push_back({field.Name(), verifiedType(field)});
        rows.columns.append(field.Name());
        ++counter;
    }
    // A query of 250 rows yields the first 100 and one of 30 yields them all. An empty result
    // still counts as read, with its columns and no rows.
    for (; !rst.Eof() && rows.rows.size() < kVerifiedRows; rst.MoveNext()) {
        QList<QVariant> row;
        for (int i = 0; i < rst.FieldCount(); ++i) {
            row.append(rst.Value(i));
        }
        rows.rows.append(row);
    }
    return true;
}

// Each step runs only if the one before it held. The caller's rows are emptied at the start and
// filled only on full success, so false never comes with rows of a failed or earlier verification.
// Errors raised on the way end as a message and false.
bool Specifica::Verifica(bool blnSkipCreateStructuraRemota, VerifiedRows* oRsDatiRet) {
    BusyCursor busy;
    if (oRsDatiRet != nullptr) {
        *oRsDatiRet = {};
    }
    try {
        std::vector<platform::ado::ColumnDescription> columns;
        VerifiedRows rows;
        bool opened = false;
        const bool read = readQuery(columns, rows, opened);
        verificata_ = verificata_ || opened;
        if (!read) {
            return false;
        }
        // A true result from readQuery implies that the query opened, so verificata_ is true here
        // and the local table is created even when an earlier verification had failed.
        verificata_ = verificata_ && CreaStrutturaLocale(columns);
        if (!gblnAppRunning) {
            return false;
        }
        if (verificata_ && !blnSkipCreateStructuraRemota) {
            // CreaStrutturaRemota returns false only when the program is closing. Its other
            // failures arrive as a CorvaneError in the catch below.
            verificata_ = CreaStrutturaRemota() && verificata_;
            if (!gblnAppRunning) {
                return false;
            }
        }
        if (verificata_ && oRsDatiRet != nullptr) {
            *oRsDatiRet = std::move(rows);
        }
        return verificata_;
    } catch (const CorvaneError& error) {
        verificata_ = false;
        showVerificationFailure(error);
        return false;
    } catch (const std::exception& error) {
        verificata_ = false;
        ShowMessage(QString::fromUtf8(error.what()), 16);
        return false;
    }
}

// On false localColumns is empty and the caller's rows are too, since both are cleared first and
// filled only once the query has been read.
bool Specifica::LeggiQuery(QStringList& localColumns, VerifiedRows* oRsDatiRet) {
    BusyCursor busy;
    localColumns.clear();
    if (oRsDatiRet != nullptr) {
        *oRsDatiRet = {};
    }
    try {
        std::vector<platform::ado::ColumnDescription> columns;
        VerifiedRows rows;
        bool opened = false;
        if (!readQuery(columns, rows, opened)) {
            return false;
        }
        localColumns = LocalColumnNames(columns);
        if (localColumns.isEmpty()) {
            ShowMessage(Message(QStringLiteral("specifica"), QStringLiteral("strmsg4"),
                                QStringLiteral("Questa tabella ha nessun campo da sincronizzare!")),
                        64);
            return false;
        }
        if (oRsDatiRet != nullptr) {
            *oRsDatiRet = std::move(rows);
        }
        return true;
    } catch (const CorvaneError& error) {
        showVerificationFailure(error);
        return false;
    } catch (const std::exception& error) {
        ShowMessage(QString::fromUtf8(error.what()), 16);
        return false;
    }
}

bool Specifica::Sincronizza(bool blnIsESync, qint32 PrioritàSpecifica,
                            const QVariant& blnShowResultMsg) {
    if (gblnSaveSyncLogs) {
        shellUi().setLogText(QString());
    }
    // The run gets its own variables, so the test after it still reads the value the caller passed
    // in blnShowResultMsg.
    qint32 priority = PrioritàSpecifica;
    bool isESync = blnIsESync;
    QVariant showResult = blnShowResultMsg;
    const bool succeeded = EseguiSincronizzazione(*this, priority, isESync, showResult);
    if (succeeded) {
        // Only a successful run moves the date; a failed one leaves the date of the last success.
        ExecuteCounted(Locale(), QStringLiteral("Update PRG_Specifiche Set LAstDate = ") +
                                     DateToSQL(platform::clock::now()) +
                                     QStringLiteral(" where ID_Oggetto = '") +
                                     Doubled(idSpecifica_) + u'\'');
        bool numeric = false;
        // True or 1 refreshes the tree. False, 0, a null value or text that is no number does not.
        const double shown = blnShowResultMsg.toDouble(&numeric);
        if (numeric && shown > 0 && !gblnSilentMode) {
            RefreshConfigurationTree();
        }
    }
    // The log is saved for failed runs too. In silent mode its text is then emptied, otherwise it
    // stays for the user to read.
    if (gblnSaveSyncLogs) {
        SaveLogToFile();
        if (gblnSilentMode) {
            shellUi().setLogText(QString());
        }
    }
    return succeeded;
}

namespace {

// The value a key column takes when the imported file leaves it empty, by ADO type; empty
// for a type that has none (the column is then taken as it is).
QString emptyValueOfType(int adoType) {
    using namespace platform::ado;
    switch (adoType) {
        case adSmallInt:
        case adInteger:
        case adSingle:
        case adDouble:
        case adCurrency:
        case adBoolean:
        case adDecimal:
        case adTinyInt:
        case adUnsignedTinyInt:
        case adUnsignedSmallInt:
        case adUnsignedInt:
        case adBigInt:
        case adUnsignedBigInt:
        case adNumeric:
            return QStringLiteral("0");
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            return QStringLiteral("#1900-01-01#");
        case adBSTR:
        case adChar:
        case adWChar:
        case adVarChar:
        case adLongVarChar:
        case adVarWChar:
        case adLongVarWChar:
            return QStringLiteral("''");
        // Binary types and GUIDs, among others, end here, so a key column of such a type is
        // selected without a replacement.
        default:
            return {};
    }
}

}  // namespace

QString Specifica::GiveSQL_ToImport_TxtInTable(const QString& strTempTable,
                                               bool blnAddSyncStatusEmpty, bool blnTxt) const {
    const QString source = QStringLiteral("Specifica.GiveSQL_ToImport_TxtInTable");
    try {
        if (!tabella_) {
            throw CorvaneError(1, source, QStringLiteral("Error because of the primary key"));
        }
        const QString insertList = GetFieldsList(*tabella_, true).trimmed();
        // Null also when the table has a key under another name than expected in Locale.mdb, so
        // such a key raises the same error as none.
        const platform::jet::PrimaryKey* key = LocalPrimaryKey(*this);
        if (key == nullptr) {
            throw CorvaneError(1, source, QStringLiteral("Error because of the primary key"));
        }
        // The loop below looks for key columns among the table's own. One missing there would
        // never match, and its replacement would be left out without notice.
        for (const QString& c : key->columns) {
            if (tabella_->column(c) == nullptr) {
                throw CorvaneError(1, source, QStringLiteral("Error because of the primary key"));
            }
        }
        // One term per column, in the insert list's order: a key column missing from the file
        // takes its type's empty value, and SyncStatus may be given as empty.
        QStringList terms;
        // With an integer key Code, a text column Name and SyncStatus asked for as empty, the
        // terms are iif(IsNull([Code]),0,[Code]), then [Name], then '' as SyncStatus.
        for (const platform::jet::Column& column : tabella_->columns) {
            const QString name = u'[' + column.name + u']';
            const bool isKey = key->columns.contains(column.name, Qt::CaseInsensitive);
            const QString empty = isKey ? emptyValueOfType(column.type.adoType) : QString();
            // Tested first, so an empty SyncStatus wins even if that column belongs to the key.
            if (blnAddSyncStatusEmpty &&
                column.name.compare(QLatin1String("SyncStatus"), Qt::CaseInsensitive) == 0) {
                terms.append(QStringLiteral(" '' as SyncStatus "));
            } else if (!empty.isEmpty()) {
                terms.append(QStringLiteral("iif(IsNull(") + name + u')' + u',' + empty + u',' +
                             name + u')');
            } else {
                terms.append(name);
            }
        }
        const QString selectList = terms.join(QStringLiteral(", "));
        const QString begin = QStringLiteral("INSERT INTO ") + strTempTable + QStringLiteral(" (") +
                              insertList + QStringLiteral(") IN '") + GetAppPath() +
                              QStringLiteral("/locale.mdb' ");
        // The Jet text driver writes the dot of a file name as #, so for a sync named Clienti the
        // source Clienti#txt is the file Clienti.txt.
        const QString from = blnTxt ? idSpecifica_ + QStringLiteral("#txt") : TMP_DB_FILE;
        return begin + QStringLiteral(" SELECT ") + selectList + QStringLiteral(" from  ") + from;
    } catch (const CorvaneError& error) {
        throw CorvaneError(1, source, ErrorText(error));
    }
}

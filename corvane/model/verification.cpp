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
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/clock/clock.h"

using namespace corvane::model;

namespace {

constexpr int kVerifiedRows = 100;

// The hourglass for the length of the verification.
class BusyCursor {
  public:
    BusyCursor() {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            active_ = true;
        }
    }
    ~BusyCursor() {
        if (active_) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    bool active_ = false;
};

}  // namespace

bool Specifica::Verifica(bool blnSkipCreateStructuraRemota, VerifiedRows* oRsDatiRet) {
    BusyCursor busy;
    if (oRsDatiRet != nullptr) {
        *oRsDatiRet = {};
    }
    try {
        QString connectionString;
        QString user;
        QString password;
        {
            FonteDati fonte;
            fonte.setID_Fonte(nomeFonte_);
            connectionString = fonte.StringaConnessione();
            user = fonte.Utente();
            password = fonte.Password();
        }
        CompactEquals(connectionString);
        platform::ado::Connection connection;
        if (!connection.Open(connectionString, user, password)) {
            throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Connection"),
                               platform::ado::maskPasswords(connection.LastError()));
        }
        std::vector<platform::ado::ColumnDescription> columns;
        VerifiedRows rows;
        {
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
            verificata_ = true;
            int counter = 1;
            for (const auto& field : rst.Fields()) {
                if (field.Name().trimmed().isEmpty()) {
                    ShowMessage(
                        Message(QStringLiteral("frmzkdatabase"), QStringLiteral("strmsg16"),
                                QStringLiteral("Campo nomero ")) +
                            u' ' + QString::number(counter) + u' ' +
                            Message(QStringLiteral("frmzkdatabase"), QStringLiteral("strmsg17"),
                                    QStringLiteral("non ha nome!")),
                        64);
                    return false;
                }
                columns.push_back({field.Name(), field.TypeInfo()});
                rows.columns.append(field.Name());
                ++counter;
            }
            for (; !rst.Eof() && rows.rows.size() < kVerifiedRows; rst.MoveNext()) {
                QList<QVariant> row;
                for (int i = 0; i < rst.FieldCount(); ++i) {
                    row.append(rst.Value(i));
                }
                rows.rows.append(row);
            }
        }
        connection.Close();
        verificata_ = verificata_ && CreaStrutturaLocale(columns);
        if (!gblnAppRunning) {
            return false;
        }
        if (verificata_ && !blnSkipCreateStructuraRemota) {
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
        ShowMessage(error.description + QStringLiteral(" (") + error.source +
                        QStringLiteral(") (") + QString::number(error.number) + u')',
                    16);
        return false;
    } catch (const std::exception& error) {
        verificata_ = false;
        ShowMessage(QString::fromUtf8(error.what()), 16);
        return false;
    }
}

bool Specifica::Sincronizza(bool blnIsESync, qint32 PrioritàSpecifica,
                            const QVariant& blnShowResultMsg) {
    if (gblnSaveSyncLogs) {
        shellUi().setLogText(QString());
    }
    qint32 priority = PrioritàSpecifica;
    bool isESync = blnIsESync;
    QVariant showResult = blnShowResultMsg;
    const bool succeeded = EseguiSincronizzazione(*this, priority, isESync, showResult);
    if (succeeded) {
        ExecuteCounted(Locale(), QStringLiteral("Update PRG_Specifiche Set LAstDate = ") +
                                     DateToSQL(platform::clock::now()) +
                                     QStringLiteral(" where ID_Oggetto = '") +
                                     Doubled(idSpecifica_) + u'\'');
        bool numeric = false;
        const double shown = blnShowResultMsg.toDouble(&numeric);
        if (numeric && shown > 0 && !gblnSilentMode) {
            RefreshConfigurationTree();
        }
    }
    if (gblnSaveSyncLogs) {
        SaveLogToFile();
        if (gblnSilentMode) {
            shellUi().setLogText(QString());
        }
    }
    return succeeded;
}

QString Specifica::GiveSQL_ToImport_TxtInTable(const QString& strTempTable,
                                               bool blnAddSyncStatusEmpty, bool blnTxt) const {
    const QString source = QStringLiteral("Specifica.GiveSQL_ToImport_TxtInTable");
    try {
        if (!tabella_) {
            throw CorvaneError(1, source, QStringLiteral("Error because of the primary key"));
        }
        const QString insertList = GetFieldsList(*tabella_, true).trimmed();
        QString selectList = insertList;
        const auto& key = tabella_->primaryKey;
        if (!key || key->name.compare(GetPrimaryKeyName(false), Qt::CaseInsensitive) != 0) {
            throw CorvaneError(1, source, QStringLiteral("Error because of the primary key"));
        }
        for (const QString& c : key->columns) {
            const platform::jet::Column* column = tabella_->column(c);
            if (column == nullptr) {
                throw CorvaneError(1, source, QStringLiteral("Error because of the primary key"));
            }
            QString replacement;
            switch (static_cast<int>(column->type.adoType)) {
                case 2:
                case 3:
                case 4:
                case 5:
                case 6:
                case 14:
                case 16:
                case 17:
                case 18:
                case 19:
                case 20:
                case 21:
                case 131:
                case 11:
                    replacement = QStringLiteral("iif(IsNull(") + u'[' + c +
                                  QStringLiteral("]),0,[") + c + QStringLiteral("])");
                    break;
                case 7:
                case 133:
                case 134:
                case 135:
                    replacement = QStringLiteral("iif(IsNull(") + u'[' + c +
                                  QStringLiteral("]),#1900-01-01#,[") + c + QStringLiteral("])");
                    break;
                case 8:
                case 129:
                case 130:
                case 200:
                case 201:
                case 202:
                case 203:
                    replacement = QStringLiteral("iif(IsNull(") + u'[' + c +
                                  QStringLiteral("]),'',[") + c + QStringLiteral("])");
                    break;
                default:
                    continue;
            }
            selectList.replace(u'[' + c + u']', replacement, Qt::CaseSensitive);
        }
        const QString begin = QStringLiteral("INSERT INTO ") + strTempTable + QStringLiteral(" (") +
                              insertList + QStringLiteral(") IN '") + GetAppPath() +
                              QStringLiteral("/locale.mdb' ");
        if (blnAddSyncStatusEmpty) {
            selectList.replace(QStringLiteral("[SyncStatus]"), QStringLiteral(" '' as SyncStatus "),
                               Qt::CaseInsensitive);
        }
        const QString from = blnTxt ? idSpecifica_ + QStringLiteral("#txt") : TMP_DB_FILE;
        return begin + QStringLiteral(" SELECT ") + selectList + QStringLiteral(" from  ") + from;
    } catch (const CorvaneError& error) {
        throw CorvaneError(1, source, ErrorText(error));
    }
}

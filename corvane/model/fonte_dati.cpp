/*
 * Holds one PRG_Fonti row in memory, writes it back, and opens connections to the database that
 * row describes. setID_Fonte fills the record, the connection setters mark it changed, and Salva
 * writes only a marked or renamed record. A rename reaches the row and its syncs in one
 * transaction, and after the commit the stored connection, the parent's key and the loaded syncs.
 * Syncs are read on first use. A cached connection keeps the string and credentials it was opened
 * with.
 */
#include "corvane/model/fonte_dati.h"

#include "corvane/model/config_sql.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/stored_connection.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/failure_for_user.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/recordset.h"
#include "platform/ado/schema.h"

using namespace corvane::model;

namespace {

const QString kForm = QStringLiteral("fontedati");

// NULL and an empty string both read as empty and cannot be told apart afterwards, so a later
// Salva writes '' where the row held NULL.
QString text(const platform::ado::Recordset& rst, const QString& column) {
    const QVariant value = rst.Value(column);
    return value.isNull() ? QString() : value.toString();
}

// Used for the columns a source cannot do without. Only NULL is refused; an empty string passes.
QString requiredText(const platform::ado::Recordset& rst, const QString& column) {
    const QVariant value = rst.Value(column);
    if (value.isNull()) {
        throw CorvaneError(13, QStringLiteral("FonteDati: ID_Fonte"),
                           QStringLiteral("Uso non valido di Null: ") + column);
    }
    return value.toString();
}

// The catalog named by "Initial Catalog=" up to the next ";"; nullopt without one.
std::optional<QString> initialCatalog(const QString& connection) {
    // For "Server=s;Initial Catalog= Sales ;UID=u" the text between the key and the next ";" is "
    // Sales ", returned as "SALES". Trimming and upper case let the caller compare two catalogs
    // with a plain ==.
    const QString key = QStringLiteral("Initial Catalog=");
    const qsizetype start = connection.indexOf(key, 0, Qt::CaseInsensitive);
    if (start < 0) {
        return std::nullopt;
    }
    const qsizetype from = start + key.size();
    const qsizetype end = connection.indexOf(u';', from);
    if (end < 0) {
        return std::nullopt;  // no ";" after the name: the comparison cannot be made
    }
    return connection.mid(from, end - from).trimmed().toUpper();
}

}  // namespace

FonteDati::FonteDati() = default;

FonteDati::~FonteDati() {
    // Closing the client connection also resets its pointer; connDB_ is only closed, because the
    // member is destroyed right after this body.
    CloseConnDBClientLocation();
    if (connDB_) {
        connDB_->Close();
    }
}

void FonteDati::setPassword(const QString& vData) {
    // The flag is only ever raised here. Setting a new password and then the old one again leaves
    // the record marked, and the next Salva writes it. The setters for user and connection string
    // follow the same rule.
    if (vData != password_) {
        necessitaSalvataggio_ = true;
    }
    password_ = vData;
}

void FonteDati::setUtente(const QString& vData) {
    if (vData != utente_) {
        necessitaSalvataggio_ = true;
    }
    utente_ = vData;
}

void FonteDati::setStringaConnessione(const QString& vData) {
    if (vData != stringaConnessione_) {
        necessitaSalvataggio_ = true;
    }
    stringaConnessione_ = vData;
}

void FonteDati::setID_Fonte(const QString& vData) {
    const QString source = QStringLiteral("FonteDati: ID_Fonte");
    try {
        // The errors load raises for a missing row or a NULL column already carry this source and
        // pass through unchanged. A CorvaneError from another source is raised again under this
        // one.
        load(vData);
    } catch (const CorvaneError& error) {
        RethrowAs(source, error);
    }
}

void FonteDati::load(const QString& vData) {
    bool found = false;
    {
        platform::ado::Recordset rst;
        if (!rst.Open(QStringLiteral(" SELECT * FROM PRG_Fonti") +
                          QStringLiteral("  WHERE ID_Fonte = '") + Doubled(vData) + u'\'',
                      Locale())) {
            throw DatabaseError(Locale());
        }
        if (!rst.Eof()) {
            // The fields are assigned directly and not through the setters, which would mark the
            // record changed. Without a matching row none of them is touched, so the record keeps
            // its earlier name and values.
            found = true;
            idFonte_ = vData;
            codGruppo_ = requiredText(rst, QStringLiteral("COD_Gruppo"));
            stringaConnessione_ = requiredText(rst, QStringLiteral("Stringa"));
            utente_ = text(rst, QStringLiteral("Utente"));
            password_ = text(rst, QStringLiteral("Pass"));
            const QVariant generic = rst.Value(QStringLiteral("IsGeneric"));
            isGeneric_ = !generic.isNull() && generic.toInt() != 0;
            dLeft_ = text(rst, QStringLiteral("dLeft")).trimmed();
            dRight_ = text(rst, QStringLiteral("dRight")).trimmed();
            conType_ = text(rst, QStringLiteral("con_Type"));
            sepDate_ = text(rst, QStringLiteral("dDate"));
            sepString_ = text(rst, QStringLiteral("dString"));
            necessitaSalvataggio_ = false;
        }
    }
    // The loaded syncs belong to the earlier state of the record. Dropping them makes Specifiche()
    // read them again when next asked, and ends the life of every reference it gave out before.
    // This happens even when the row was not found.
    specifiche_.reset();
    if (!found) {
        throw CorvaneError(
            QStringLiteral("FonteDati: ID_Fonte"),
            QStringLiteral("La fonte dati specificata non è stata trovata nel database."));
    }
}

::Specifiche& FonteDati::Specifiche() const {
    // The new object is stored only after Init has returned. If Init raises, specifiche_ stays
    // null and the next call tries again instead of handing out a half-filled list.
    if (!specifiche_) {
        auto syncs = std::make_unique<::Specifiche>();
        syncs->Init(this);
        specifiche_ = std::move(syncs);
    }
    return *specifiche_;
}

// Asks the operator only when the stored and current strings differ, both name a catalog, the
// catalogs differ and at least one sync uses the source. Going from "Initial Catalog=A;" to
// "Initial Catalog=B;" on a source with syncs asks; changing only the server name does not. In
// every other case, a failed query or an exception included, the answer is true and the save goes
// on.
bool FonteDati::databaseChangeAllowed() const {
    try {
        QString stored;
        {
            platform::ado::Recordset rst;
            // The row still holds the string as last saved, while stringaConnessione_ may already
            // hold the edited one; the check compares these two.
            if (!rst.Open(QStringLiteral("Select * from PRG_Fonti where ID_Fonte ='") +
                              Doubled(idFonte_) + u'\'',
                          Locale()) ||
                rst.Eof()) {
                return true;
            }
            stored = text(rst, QStringLiteral("stringa"));
        }
        // A copy is normalised for the comparison, so that the member goes into the UPDATE of
        // Salva exactly as it was set.
        QString current = stringaConnessione_;
        CompactEquals(stored);
        CompactEquals(current);
        if (stored.trimmed().toUpper() == current.trimmed().toUpper()) {
            return true;
        }
        const auto before = initialCatalog(stored);
        const auto after = initialCatalog(current);
        if (!before || !after || *before == *after) {
            return true;
        }
        // A source that no sync uses can change database without a question, since nothing depends
        // on the old tables.
        if (!FirstValue(Locale(),
                        QStringLiteral("Select * from PRG_Specifiche where Cod_fonte = '") +
                            Doubled(idFonte_) + u'\'')) {
            return true;
        }
        return AskYesNo(Message(kForm, QStringLiteral("strmsg3"),
                                QStringLiteral("Modificando il collegamento ad un altro database, "
                                               "nessuna tabella appartenendo al vecchio database "
                                               "non verrà sincronizzata! Procedi?")),
                        kQuestionNoByDefault);
    } catch (const std::exception&) {
        return true;
    }
}

bool FonteDati::Salva(const QString& NomeFonte) {
    const QString source = QStringLiteral("FonteDati: Salva");
    // An empty or identical name means a plain save. The comparison is case-sensitive, so going
    // from "Sales" to "SALES" is a rename.
    const bool rename = !NomeFonte.isEmpty() && NomeFonte != idFonte_;
    // Without this mark, a record whose only change is its name would leave at the next test with
    // nothing written.
    if (rename) {
        necessitaSalvataggio_ = true;
    }
    if (!necessitaSalvataggio_) {
        return true;
    }
    // The question comes before the transaction is opened. A refusal leaves the record marked as
    // changed, with the edited values still in memory.
    if (!databaseChangeAllowed()) {
        return false;
    }
    // A rename puts the new name in SET, while WHERE looks for the old one, which idFonte_ holds
    // until after the commit. Each text value goes through Doubled, so a quote in a password does
    // not end its literal.
    QString sql = QStringLiteral(" UPDATE PRG_Fonti ");
    if (rename) {
        sql += QStringLiteral("    SET ID_Fonte = '") + Doubled(NomeFonte) + QStringLiteral("',") +
               QStringLiteral("        COD_Gruppo = '");
    } else {
        sql += QStringLiteral("    SET COD_Gruppo = '");
    }
    sql += Doubled(codGruppo_) + QStringLiteral("',") + QStringLiteral("        Utente = '") +
           Doubled(utente_) + QStringLiteral("',") + QStringLiteral("        Pass = '") +
           Doubled(password_) + QStringLiteral("',") + QStringLiteral("        Stringa = '") +
           Doubled(stringaConnessione_) + QStringLiteral("',") +
           QStringLiteral("        dLeft = '") + Doubled(dLeft_) + QStringLiteral("',") +
           QStringLiteral("        dRight = '") + Doubled(dRight_) + QStringLiteral("',") +
           QStringLiteral("        dDate = '") + Doubled(sepDate_) + QStringLiteral("',") +
           QStringLiteral("        dString = '") + Doubled(sepString_) + QStringLiteral("',") +
           QStringLiteral("        con_Type = '") + Doubled(conType_) + u'\'' +
           QStringLiteral("  WHERE ID_Fonte = '") + Doubled(idFonte_) + u'\'';
    try {
        platform::ado::Connection& locale = Locale();
        // Each return or exception between here and commit() rolls the work back when this object
        // is destroyed.
        LocaleTransaction transaction;
        qint64 changed = 0;
        if (!locale.Execute(sql, &changed)) {
            // A name already taken is refused by the key: said in the source editor's words.
            const QString failure = locale.LastError();
            if (IsKeyViolation(failure)) {
                const QString taken =
                    Message(kForm, QStringLiteral("strmsg1"),
                            QStringLiteral(
                                "La fonte dati specificata da salvare esiste già. (-2147467259)"));
                ShowOrLog(taken, 16);
                return false;
            }
            throw CorvaneError(source, ErrorText(DatabaseError(locale)));
        }
        // A count of zero means that no row is stored under idFonte_ any longer. The statement
        // itself succeeded, so only the count reveals it.
        if (changed != 1) {
            throw CorvaneError(source, Message(kForm, QStringLiteral("strmsg0"),
                                               QStringLiteral("Procedura di salvataggio non "
                                                              "completata correttamente.")));
        }
        // This runs in the same transaction as the row's own rename: if it fails, neither table
        // keeps the new name. ExecuteCounted raises on failure, but its count is not checked,
        // because a source may have no syncs.
        if (rename) {
            // The syncs name their source: they follow it to its new name.
            ExecuteCounted(locale, QStringLiteral("UPDATE PRG_Specifiche SET COD_Fonte = '") +
                                       Doubled(NomeFonte) +
                                       QStringLiteral("' WHERE COD_Fonte = '") + Doubled(idFonte_) +
                                       u'\'');
        }
        transaction.commit();
        // What follows lies outside the transaction and therefore waits for the commit. The stored
        // connection and the parent's key are both found by the old name, so idFonte_ may take the
        // new one only after them. A failure to rename the stored connection does not undo the
        // save.
        if (rename) {
            if (gcnnSyncDB && gcnnSyncDB->IsOpen()) {
                ExecuteIgnoringErrors(
                    gcnnSyncDB.get(),
                    QStringLiteral("UPDATE App_Connections SET con_Name = '") + Doubled(NomeFonte) +
                        QStringLiteral("' WHERE con_Name = '") + Doubled(idFonte_) + u'\'');
            }
            if (parent_ != nullptr) {
                parent_->CambiaChiave(idFonte_, NomeFonte);
            }
            idFonte_ = NomeFonte;
            // The loaded syncs keep their records; their source is now the new name. Syncs
            // not read yet will be read under it.
            if (specifiche_) {
                for (const QString& name : specifiche_->Elenco()) {
                    specifiche_->Item(name)->setNomeFonte(NomeFonte);
                }
            }
        }
        necessitaSalvataggio_ = false;
        return true;
    } catch (const CorvaneError& error) {
        RethrowAs(source, error);
    }
}

// Edits are dropped by loading the row again, and the loaded syncs go with them. The name still
// finds the row because idFonte_ changes only in a completed Salva. It raises when the row is
// gone.
bool FonteDati::AnnullaModifiche() {
    setID_Fonte(idFonte_);
    return true;
}

// Both getters share this code but pass their own slot, so they hold two separate connections to
// the same database. The slot keeps ownership of the returned pointer. A failed attempt leaves the
// slot empty, so the next call tries, and reports, again.
platform::ado::Connection* FonteDati::openCached(std::unique_ptr<platform::ado::Connection>& cache,
                                                 const QString& what) {
    if (cache) {
        return cache.get();
    }
    auto connection = std::make_unique<platform::ado::Connection>();
    if (!connection->Open(stringaConnessione_, utente_, password_)) {
        // The string is shown and logged with its passwords masked, and with the driver's
        // reason: a missing file and a refused password call for different remedies.
        const QString shown = platform::ado::maskPasswords(stringaConnessione_);
        const QString reason = platform::ado::maskPasswords(connection->LastError().trimmed());
        const QString message = Message(kForm, QStringLiteral("strmsg2"),
                                        QStringLiteral("Connessione database invalida:")) +
                                shown + QStringLiteral("\r\n") + reason;
        ShowMessage(message, 16);
        WriteLog(what + QStringLiteral(":\r\n") + message);
        // The three values go in through one arg call, which replaces the markers in a single
        // pass. With chained calls, a "%2" inside the connection string would be taken for a
        // marker.
        WriteFailureForUser(
            Message(kForm, QStringLiteral("strnotopen"),
                    QStringLiteral("La fonte dati %1 non può essere aperta (%2): %3"))
                .arg(idFonte_, shown, reason));
        return nullptr;
    }
    cache = std::move(connection);
    return cache.get();
}

platform::ado::Connection* FonteDati::ConnDB() {
    return openCached(connDB_, QStringLiteral("Get ConnDB"));
}

platform::ado::Connection* FonteDati::ConnDBClientLocation() {
    return openCached(connDBClient_, QStringLiteral("Get ConnDBClientLocation"));
}

void FonteDati::CloseConnDBClientLocation() {
    if (connDBClient_) {
        connDBClient_->Close();
        // Emptying the slot makes the next ConnDBClientLocation open a new connection. Pointers it
        // returned earlier are no longer valid.
        connDBClient_.reset();
    }
}

QStringList FonteDati::ElencoTabelle() {
    QStringList names;
    try {
        platform::ado::Connection* connection = ConnDB();
        if (connection == nullptr) {
            return names;
        }
        for (const auto& entry : platform::ado::listTables(*connection)) {
            // Of names that differ only in case, such as "Orders" and "ORDERS", the first one
            // listed is kept.
            if (!names.contains(entry.name, Qt::CaseInsensitive)) {
                names.append(entry.name);
            }
        }
    } catch (const std::exception&) {
    }
    return names;
}

QStringList FonteDati::ElencoCampi(const QString& nometabella) {
    QStringList names;
    try {
        // The catalog is opened on the connection string alone, as the editors expect.
        platform::ado::Connection connection;
        // This connection is separate from the cached ones and ends with the block. Unlike
        // ElencoTabelle, which goes through openCached, a failure to open shows no message here
        // and just gives an empty list.
        if (!connection.Open(stringaConnessione_)) {
            return names;
        }
        std::vector<platform::ado::ColumnDescription> columns;
        if (platform::ado::listColumns(connection, nometabella, columns)) {
            for (const auto& column : columns) {
                // This comparison is case-sensitive, so columns "Id" and "ID" would both be
                // listed, unlike table names.
                if (!names.contains(column.name)) {
                    names.append(column.name);
                }
            }
        }
    } catch (const std::exception&) {
    }
    return names;
}

// A failure is shown and logged but not passed on, so FontiDati::Crea still returns the new source
// when its stored connection could not be saved.
bool FonteDati::CreaInSyncDB() {
    try {
        clsConnections stored;
        stored.strName = idFonte_;
        stored.strConnect = stringaConnessione_;
        stored.strUser = utente_;
        stored.strPass = password_;
        stored.strLsep = dLeft_;
        stored.strRSep = dRight_;
        stored.strSepDate = sepDate_;
        stored.strSepString = sepString_;
        stored.strType = conType_;
        stored.SaveAsNew();
    } catch (const std::exception& error) {
        // A CorvaneError supplies its own source, text and number. For other exceptions the
        // message uses "FonteDati", what() and kDatabaseErrorNumber.
        const CorvaneError* own = dynamic_cast<const CorvaneError*>(&error);
        const QString message =
            (own ? own->source : QStringLiteral("FonteDati")) + QStringLiteral(" - ") +
            QStringLiteral("CreaInSyncDB:") + QStringLiteral("\r\n") +
            (own ? own->description : QString::fromUtf8(error.what())) + QStringLiteral(" (") +
            QString::number(own ? own->number : kDatabaseErrorNumber) + u')';
        ShowMessage(message, 16);
        WriteLog(message, true);
    }
    return false;
}

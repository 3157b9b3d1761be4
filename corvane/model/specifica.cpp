/*
 * Loads one sync's row of PRG_Specifiche into memory, writes it back and keeps track of whether it
 * needs saving. Loading also reads the date format from a second table and the description of the
 * local table, whose existence decides whether the sync counts as verified. Saving rewrites the
 * row as a whole, apart from LastDate, and is the place where a sync is renamed, in the database
 * first and then in the owning collection. Errors leave with the name of the public operation as
 * their source.
 */
#include "corvane/model/specifica.h"

#include <QDateTime>
#include <QLocale>

#include "corvane/model/config_sql.h"
#include "corvane/model/specifiche.h"
#include "corvane/model/sync_cascade.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

using namespace corvane::model;

namespace {

const QString kSpecificaModelForm = QStringLiteral("specifica");

QString notFoundText() {
    return Message(kSpecificaModelForm, QStringLiteral("strmsg0"),
                   QStringLiteral("La tabella indicata non è stata trovata nel database."));
}

// A column that must hold a value: a Null fails the load, as a conversion error would.
QVariant required(const platform::ado::Recordset& rst, const QString& column) {
    // Raises with the same source that setID_Specifica uses, so the error passes through there
    // unchanged and keeps its number 13.
    QVariant value = rst.Value(column);
    if (value.isNull()) {
        throw CorvaneError(13, QStringLiteral("Specifica: ID_Specifica"),
                           QStringLiteral("Uso non valido di Null: ") + column);
    }
    return value;
}

QVariant orDefault(const platform::ado::Recordset& rst, const QString& column,
                   const QVariant& fallback) {
    const QVariant value = rst.Value(column);
    return value.isNull() ? fallback : value;
}

// LastDate in the user's regional date and time format; the column keeps the text form
// "yyyy-mm-dd hh:nn:ss".
QString regionalDateTime(const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    QDateTime moment = value.toDateTime();
    if (!moment.isValid()) {
        moment = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // A text that cannot be read as a date is shown as it is stored.
    return moment.isValid() ? QLocale().toString(moment, QLocale::ShortFormat) : value.toString();
}

}  // namespace

void Specifica::setStringaSql(const QString& value) {
    // Setting the same text again keeps both the verified state and the save flag. The comparison
    // must come before the assignment below, which would make the two equal.
    if (stringaSql_ != value) {
        necessitaSalvataggio_ = true;
        verificata_ = false;
    }
    stringaSql_ = value;
}

void Specifica::setID_Specifica(const QString& vData) {
    try {
        load(vData);
    } catch (const CorvaneError& error) {
        // Errors that already carry this source go on untouched, number included. Others, such as
        // a database error, are raised again under this source with their text.
        if (error.source == QLatin1String("Specifica: ID_Specifica")) {
            throw;
        }
        throw CorvaneError(QStringLiteral("Specifica: ID_Specifica"), ErrorText(error));
    } catch (const std::exception& error) {
        throw CorvaneError(QStringLiteral("Specifica: ID_Specifica"), ErrorText(error));
    }
}

void Specifica::load(const QString& vData) {
    platform::ado::Connection& locale = Locale();
    {
        platform::ado::Recordset rst;
        if (!rst.Open(QStringLiteral(" SELECT * FROM PRG_Specifiche") +
                          QStringLiteral("  WHERE ID_Oggetto = '") + Doubled(vData) + u'\'',
                      locale)) {
            throw DatabaseError(locale);
        }
        // Tested before the first field is assigned, which is what leaves the record intact when
        // the name has no row.
        if (rst.Eof()) {
            throw CorvaneError(QStringLiteral("Specifica: ID_Specifica"), notFoundText());
        }
        // The name is taken from the row and not from vData, so the record holds the spelling the
        // database has.
        idSpecifica_ = required(rst, QStringLiteral("ID_Oggetto")).toString();
        stringaSql_ = required(rst, QStringLiteral("StringaSql")).toString();
        priorita_ = required(rst, QStringLiteral("Priorità")).toInt();
        nomeFonte_ = required(rst, QStringLiteral("COD_Fonte")).toString();
        maxRighe_ = required(rst, QStringLiteral("MaxRighe")).toInt();
        // The fields are assigned directly and not through the setters, so loading does not raise
        // the flag; clearing it here drops what earlier edits had set.
        necessitaSalvataggio_ = false;
        writeBack_ = orDefault(rst, QStringLiteral("WriteBack"), 0).toInt();
        // A Null here means web database 1, unlike the other optional numbers, which fall back to
        // 0.
        syncDatabase_ = orDefault(rst, QStringLiteral("SyncDatabase"), 1).toInt();
        // Any value other than 0 reads as true; Salva writes back 1 or 0.
        isEBussines_ = orDefault(rst, QStringLiteral("TypeS"), 0).toInt() != 0;
        isTxtSync_ = orDefault(rst, QStringLiteral("IsTxtSync"), 0).toInt();
        isZIDuru_ = orDefault(rst, QStringLiteral("IsZIDuru"), 0).toInt();
        aliasSync_ = orDefault(rst, QStringLiteral("ID_Oggettoa"), QString()).toString();
        contactsSerie_ = orDefault(rst, QStringLiteral("ContactSerie"), QString()).toString();
        tipoSerie_ = orDefault(rst, QStringLiteral("TipoSerie"), QString()).toString();
        idOggettoParent_ = orDefault(rst, QStringLiteral("Id_OggettoParent"), QString()).toString();
        linkFieldsParent_ =
            orDefault(rst, QStringLiteral("LinkFieldsParent"), QString()).toString();
        // Kept as display text in the user's locale. Salva leaves this column out, so the regional
        // form never reaches the row.
        lastDate_ = regionalDateTime(rst.Value(QStringLiteral("LastDate")));
        soloR_ = orDefault(rst, QStringLiteral("SoloR"), 0).toInt();
        generalFlag_ = orDefault(rst, QStringLiteral("GeneralFlag"), 0).toInt();
    }
    // The date format is an option of its own; no row (or no table) means the default.
    {
        platform::ado::Recordset options;
        if (options.Open(QStringLiteral("Select * from Prg_MainOptions ") +
                             QStringLiteral("  WHERE ID_Oggetto = '") + Doubled(vData) + u'\'',
                         locale) &&
            !options.Eof()) {
            const QVariant dateType = options.Value(QStringLiteral("DateType"));
            if (!dateType.isNull()) {
                dateFormat_ = dateType.toString();
            }
        } else {
            dateFormat_ = QStringLiteral("yyyy-mm-dd");
        }
    }
    readTabella(vData);
    // Verification is not stored: after a load, a sync is verified exactly when a local table of
    // its name could be described.
    verificata_ = tabella_.has_value();
}

void Specifica::readTabella(const QString& name) {
    // No error text is asked for, because a sync without a local table is a normal case here;
    // SetTabella treats the same result as a failure.
    tabella_ = platform::jet::describeTable(Locale().Database(), name);
}

bool Specifica::Salva(const QString& NomeSpecifica) {
    const QString source = QStringLiteral("Specifica: Salva");
    try {
        // The comparison respects letter case, so saving "Ordini" as "ORDINI" is a rename. An
        // empty name means the sync keeps its own.
        const bool rename = !NomeSpecifica.isEmpty() && NomeSpecifica != idSpecifica_;
        if (rename) {
            // Without this a rename of an otherwise unchanged record would stop at the test below
            // and never reach the database.
            necessitaSalvataggio_ = true;
        }
        if (!necessitaSalvataggio_) {
            // Nothing to write is success, with no statement run. setGeneralFlag, setSoloR and
            // setNomeFonte do not raise the flag, so an edit made through them alone is written
            // only after setNecessitaSalvataggio(true).
            return true;
        }
        const auto text = [](const QString& value) { return Doubled(value); };
        QString sql = QStringLiteral(" UPDATE PRG_Specifiche ");
        if (rename) {
            // The new name opens the SET list and COD_Fonte follows it, so both branches end at
            // the quote that nomeFonte_ continues. The WHERE clause still looks for the old name.
            sql += QStringLiteral("    SET ID_Oggetto = '") + text(NomeSpecifica) +
                   QStringLiteral("',") + QStringLiteral("        COD_Fonte = '");
        } else {
            sql += QStringLiteral("    SET COD_Fonte = '");
        }
        sql += text(nomeFonte_) + QStringLiteral("',") + QStringLiteral("        StringaSql = '") +
               text(stringaSql_) + QStringLiteral("',") + QStringLiteral("        MaxRighe = ") +
               QString::number(maxRighe_) + u',' + QStringLiteral("        [Priorità] = ") +
               QString::number(priorita_) + u',' + QStringLiteral("        WriteBack = ") +
               QString::number(writeBack_) + u',' + QStringLiteral("        SyncDatabase = ") +
               QString::number(syncDatabase_) + u',' + QStringLiteral("        TypeS = ") +
               QString::number(isEBussines_ ? 1 : 0) + u',' +
               QStringLiteral("        IsTxtSync = ") + QString::number(isTxtSync_) + u',' +
               QStringLiteral("        IsZiDuru = ") + QString::number(isZIDuru_) + u',' +
               QStringLiteral("        ID_OggettoA = '") + text(aliasSync_) + QStringLiteral("',") +
               QStringLiteral("        ContactSerie = '") + text(contactsSerie_) +
               QStringLiteral("',") + QStringLiteral("        TipoSerie = '") + text(tipoSerie_) +
               QStringLiteral("',") + QStringLiteral("        Id_OggettoParent = '") +
               text(idOggettoParent_) + QStringLiteral("',") +
               QStringLiteral("        LinkFieldsParent = '") + text(linkFieldsParent_) +
               QStringLiteral("',") + QStringLiteral("        SoloR = ") + QString::number(soloR_) +
               QStringLiteral(", ") + QStringLiteral("        GeneralFlag = ") +
               QString::number(generalFlag_) + u' ' + QStringLiteral("  WHERE ID_Oggetto = '") +
               text(idSpecifica_) + u'\'';
        // Exactly one row must be hit. A count of 0 means that the row is no longer there under
        // the held name, and the save is reported as failed.
        if (ExecuteCounted(Locale(), sql) != 1) {
            throw CorvaneError(source,
                               Message(kSpecificaModelForm, QStringLiteral("strmsg2"),
                                       QStringLiteral("Procedura di salvataggio non completata "
                                                      "correttamente.")));
        }
        if (rename) {
            // The collection is told only after the database has taken the new name, and before
            // idSpecifica_ changes, since the old name is the key to look up. A record outside a
            // collection has no parent.
            if (parent_ != nullptr) {
                parent_->CambiaChiave(idSpecifica_, NomeSpecifica);
            }
            idSpecifica_ = NomeSpecifica;
        }
        // Reached only when every step succeeded, so a failed save leaves the flag up and can be
        // tried again.
        necessitaSalvataggio_ = false;
        return true;
    } catch (const CorvaneError& error) {
        // Has to leave by throwing, as no return value follows. Exceptions of other types are not
        // caught and pass through as they are.
        RethrowAs(source, error);
    }
}

bool Specifica::AnnullaModifiche() {
    // A full load, so the save flag, the table description and the verified state are refreshed as
    // well; it raises if the row has gone.
    setID_Specifica(idSpecifica_);
    return true;
}

void Specifica::SetTabella(const QString& strName) {
    QString error;
    // The result is stored before it is checked, so after a failure the record has no table
    // description, not the previous one. The verified state is left alone.
    tabella_ = platform::jet::describeTable(Locale().Database(), strName, &error);
    if (!tabella_) {
        throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Specifica: SetTabella"), error);
    }
}

QString Specifica::WebTableName() const {
    // The qualification is needed: the bare name would find this member, which takes no arguments.
    // The name is worked out on each call, so it follows edits of the alias and the flags that are
    // not saved yet.
    return corvane::model::WebTableName(idSpecifica_, aliasSync_, isEBussines_, isZIDuru_);
}

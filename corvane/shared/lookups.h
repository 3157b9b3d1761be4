#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QComboBox;
class QWidget;

namespace platform::ado {
class Connection;
}

// Small look-ups that the editors, the sync engine and the write-back share, on the
// configuration tables PRG_Fonti and PRG_Specifiche (gcnnLocale) and on plain values. They
// keep no state and never throw to their callers.

// ---------------------------------------------------------------------------------------
// What the look-ups need of the configuration model (groups and data sources), which is
// built on these services: the model installs its implementation once gobjGruppi exists.
// Every operation throws CorvaneError on failure, as the model's own operations do.
// ---------------------------------------------------------------------------------------

// The arguments of a data source's creation (FontiDati: Crea of the group's sources).
struct NewDataSource {
    QString NomeFonte;
    QString NomeGruppo;
    QString StringaConnessione;
    QString Utente;
    QString Password;
    bool blnIsGenericFonte = false;
    QString strLeft;
    QString strRight;
    QString strSepDate;
    QString strSepString;
    QString strConType;
    bool blnCreateinSyncDB = false;
};

// What a loaded data source (FonteDati) tells the look-ups.
struct DataSourceRecord {
    QString Utente;
    QString Password;
    QString dLeft;
    QString dRight;
};

class ConfigurationModel {
  public:
    virtual ~ConfigurationModel() = default;
    // ID_Gruppo of every group of gobjGruppi, in the order of its Elenco.
    virtual QStringList GroupNames() = 0;
    // Creates the source in the group `source.NomeGruppo` of gobjGruppi.
    virtual void CreateDataSource(const NewDataSource& source) = 0;
    // The source named `name`, loaded from its row.
    virtual DataSourceRecord LoadDataSource(const QString& name) = 0;
    // Sets the source's StringaConnessione, marks it changed and saves it under its name.
    virtual void SaveDataSourceConnection(const QString& name, const QString& connection) = 0;
};

// Installs `model` (not owned; it must outlive its installation) and returns the previous
// one. nullptr uninstalls; the look-ups that need the model then fail.
ConfigurationModel* InstallConfigurationModel(ConfigurationModel* model);

// ---------------------------------------------------------------------------------------
// Look-ups
// ---------------------------------------------------------------------------------------

// Clears `list` and adds the name of every group, in the tree's order. False on a failure.
bool FillGroupsCombo(QComboBox* list);

// The group of the data source named `source` into `groupOut`. When the source has no row:
// unless `lookupOnly`, creates it in `group` as a placeholder ("Generic", no user or
// password, every quote empty, not in the normal-sync database); `groupOut` = `group` either
// way. False on a failure.
bool GetFonteGroup(const QString& source, const QString& group, QString& groupOut, bool lookupOnly);

// The same for an Access source: when it has no row it is always created in `group`, with
// `connection`, quotes "[" and "]", date delimiter "#", string delimiter "'", kind
// "Microsoft.Jet.OLEDB.4.0", and in the normal-sync database too.
bool GetJetFonteGroup(const QString& source, const QString& group, QString& groupOut,
                      const QString& connection);

// The identifier quote characters of the data source named `sourceName` (a sync's
// NomeFonte). On a failure: says so (critical), logs it and returns False.
bool GiveMeSeparators(const QString& sourceName, QString& left, QString& right);
inline bool GetFonteQuoteChars(const QString& sourceName, QString& left, QString& right) {
    return GiveMeSeparators(sourceName, left, right);
}

// Whether two syncs are on different web databases: True also when either has no row. False
// when they share one, and after a failure (logged).
bool CanBeSyncInBothDirections(const QString& first, const QString& second);
inline bool GetSyncDatabase(const QString& first, const QString& second) {
    return CanBeSyncInBothDirections(first, second);
}

// Clears the alias `alias` (ID_OGGETTOA) of the sync that holds it, when exactly one does.
// Failures are silent.
void ClearAliasReference(const QString& alias);

// "Select count(*) from " + `table` (written as given: the caller adds any brackets) on
// `connection`; without one on gcnnSQLServer while the SQL Server store is in use, else on
// gcnnLocale. 0 for Null and after a failure (logged).
long TableCount(const QString& table, platform::ado::Connection* connection = nullptr);
inline long CountRecords(const QString& table, platform::ado::Connection* connection = nullptr) {
    return TableCount(table, connection);
}

// A date for an SQL statement: "'yyyy-mm-dd hh:nn:00'" (the seconds always 00, every part at
// least two digits), or "Null" for a value that is not a date and cannot be read as one.
QString DateToSQL(const QVariant& value);

// Works on every quoted part of `text` (from a `quote` to the next one; an empty `quote`
// becomes "'", in the caller's variable too). With `protect`, every "," inside becomes "ô";
// without, the inside is removed and the two quotes stay side by side. An unpaired quote and
// what follows it stay as they are. Always True.
bool RemoveApice(QString& text, QString& quote, bool protect);
inline bool ProtectCommasInQuotes(QString& text, QString& quote, bool protect) {
    return RemoveApice(text, quote, protect);
}

// `target` becomes a copy of `source`, index by index. Always True.
bool FillArrayWithAnother(const QStringList& source, QStringList& target);
inline bool CopyStringArray(const QStringList& source, QStringList& target) {
    return FillArrayWithAnother(source, target);
}

// A table of a database catalog whose keys are read again on demand, as RefreshCollectionCount
// needs it: a catalog that has just changed may not answer for its keys at once.
class CatalogTableKeys {
  public:
    enum class Refresh { Done, Failed, TableGone };
    virtual ~CatalogTableKeys() = default;
    // Reads the table's keys again.
    virtual Refresh RefreshKeys() = 0;
    // The number of keys the last refresh found.
    virtual int KeyCount() const = 0;
    // The number of columns of the first key; nullopt when it cannot be read yet.
    virtual std::optional<int> FirstKeyColumnCount() = 0;
};

// Waits until the keys of `table` can be read: True once the first key's columns answer,
// within 100 attempts one second apart. False when the table is missing or gone, has no key,
// or never answered.
bool RefreshCollectionCount(CatalogTableKeys* table);

// Before a sync that writes back (the position of the editor's list "cboType" is 2 or more)
// is saved: a data source reached through an ODBC data-source name must be reached through
// the direct provider of its database (Access, SQL Server). Normalises `connection`
// (CompactEquals) and, when the operator agrees, stores the direct connection string as the
// source's and hands it back in `connection`. True when the sync may be saved; False when the
// name cannot be resolved, the direct connection does not open, the operator declines (also,
// unasked, in unattended runs) or anything fails. With `storeNow` false the direct string is
// only handed back: the caller stores it when its own changes are stored.
bool CheckProviderForWriteBack(const QWidget* editor, QString& connection, const QString& source,
                               bool storeNow = true);

// Stores `connection` as the connection of the data source named `source`, as
// CheckProviderForWriteBack does when it stores at once.
void StoreDataSourceConnection(const QString& source, const QString& connection);

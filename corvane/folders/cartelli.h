#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The folder syncs: each pairs a local directory with a folder of the site's file store and
// names the side that wins a conflict. Stored in PRG_Cartelli of the configuration
// database, each with three work tables: dir_<name> (last known local tree), web_<name>
// (last known web tree) and Dync_<name> (the changes of one run).

class Cartelli;

class Cartella {
  public:
    QString Name;
    // The local directory.
    QString Path;
    // The stored web path (column web_path), "aa" when none was given.
    QString WEBPath;
    // The side that wins a conflict: true the local side, false the web side.
    bool Priority = false;
    // The collection that holds this folder sync; null once deleted.
    Cartelli* Parent = nullptr;
    // The web folder, relative to the site's file store, levels joined by "/".
    QString WEBFolder;

    // Saves the definition named `name`: its path, priority and web folder (never its
    // web_path). Throws CorvaneError (source "Cartella: Salva") with the message of the
    // failure; `strError` receives the message only when the database refuses the update.
    void Salva(QString name, QString path, QString webPath, bool priority, QString& strError,
               const QString& strNewWEBFolder);

    // Runs the folder sync: `intType` 0 scans the local side only, 1 the web side only, any
    // other value both; then the kernel. Reports through messages, the log and the failure
    // mail, stamps LastDate; true when every step succeeded.
    bool Sincronizza(int intType);
};

class Cartelli {
  public:
    // Loads every folder sync of PRG_Cartelli (ascending name). A failure is logged and
    // keeps the folder syncs loaded before it.
    Cartelli();
    ~Cartelli();
    Cartelli(const Cartelli&) = delete;
    Cartelli& operator=(const Cartelli&) = delete;

    // Creates a folder sync with its three work tables and returns it. Throws CorvaneError
    // (source "Cartella: Crea") with the message of the failure; `strMsgError` receives the
    // message only when the database refuses the new row. Nothing stays behind after a
    // failure.
    Cartella* Crea(QString name, QString path, QString webPath, bool priority, QString& strMsgError,
                   const QString& strNewWebPath);

    // Deletes a folder sync: its work tables, exclusions, schedule rows and definition, then
    // the web folder `strFolderWebToBeDeleted` when it is not blank. Throws CorvaneError
    // (source "Cartella: Elimina") when no definition of that name was deleted.
    void Elimina(QString nomeCartella, const QString& strFolderWebToBeDeleted);

    // The folder sync of that name (letter case ignored), or nullptr.
    Cartella* Item(const QString& vntIndexKey) const;
    int Count() const;
    // Gives the element stored under `vOld` the key `vNew` (its Name does not change).
    void CambiaChiave(const QString& vOld, const QString& vNew);
    // The keys in the order they were added.
    QStringList Elenco() const;

  private:
    struct Entry {
        QString key;
        std::unique_ptr<Cartella> item;
    };
    int indexOf(const QString& key) const;
    Cartella* add(std::unique_ptr<Cartella> item);

    std::vector<Entry> entries_;
};

// The collection of the interactive program, from start-up to shutdown.
extern std::unique_ptr<Cartelli> gobjCartelli;

#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include "corvane/web/web_sql_text.h"

class Specifica;
struct RemoteSyncSettings;

// The web rows one run fetched, so that the run settles those rows and no other: a row
// the web application changes or deletes while the run is going keeps its mark and comes
// in the next run. One line per row in a file of the run folder: "D" and the row's key
// condition for a deleted row, "K" and a condition matching the key and every value as
// fetched for a new or changed row (a row changed again since the fetch no longer
// matches).
class FetchedWebRows {
  public:
    explicit FetchedWebRows(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    bool create(QString* error);
    void addDeleted(const QString& keyCondition);
    void addKept(const QString& rowCondition);
    bool close(QString* error);

  private:
    QString path_;
    QFile file_;
};

// The name of the fetched-rows file in a run folder.
QString fetchedWebRowsPath(const QString& runFolder);

// A MariaDB string literal of text (quotes and backslashes escaped, line breaks and NUL
// written as escapes, so a literal stays on one line).
QString webLiteral(const QString& text);

// Settles the sync's web table after an exchange: the rows in the deleted state are
// removed (with `doDelete`), the rows in the new and (or) changed states become "S". The
// letters are those of the site's version (B, V, E from version 5 on; A, U, D before).
// Without `fetchedRows` every row in those states is settled (the write-back's settlement);
// with it, only the rows the file lists. "" on success, else the failing request's text.
QString SincronizzazionePosterioreWeb(const RemoteSyncSettings& sync, bool markNew,
                                      bool markChanged, bool doDelete, bool quiet,
                                      const QString& fetchedRows = {});
QString SincronizzazionePosterioreWeb(const Specifica& sync, bool markNew, bool markChanged,
                                      bool doDelete, bool quiet);

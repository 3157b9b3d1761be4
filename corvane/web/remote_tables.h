#pragma once

#include <QString>

// The publish and the fetch of a web table's rows through the run's exchange file:
// Remote_GetData asks the site (/sync/getdata.php) to write the web table's changed rows
// into the exchange file, gzip-compressed, for the engine to download; Remote_Publish asks
// it (/sync/publish.php) to take the exchange file the engine has uploaded into the web
// table. Both return true when the site answered with the number "0"; `err` is emptied
// first and holds the reason of a failure. A call ended by the run flag (shutdown)
// returns false with an empty `err`: callers test the result, not only the text. Neither
// throws.

// What the two requests read of the running sync. The caller fills it from the sync
// (`Specifica`) and its data source.
struct SyncWebRequest {
    QString ID_Specifica;
    QString AliasSync;
    QString ContactsSerie;
    QString TipoSerie;
    QString Id_OggettoParent;
    QString LinkFieldsParent;
    QString DateFormat = QStringLiteral("yyyy-mm-dd");
    int IsZIDuru = 0;
    long GeneralFlag = 0;
    // The contact series of the company sync named by Id_OggettoParent ("" when none).
    QString ParentContactsSerie;
    // The data source's identifier quote characters, removed from the column list.
    QString QuoteOpen;
    QString QuoteClose;
};

// `table`: the web table's name without backquotes. `columns`: the cleaned column list, or
// "" for a plain sync. `isZK`: the sync is a web-product sync. `exchange`: the exchange
// file to publish, when not the run's own.
bool Remote_Publish(const SyncWebRequest& spec, const QString& table, QString& err,
                    const QString& columns, bool isZK, const QString& exchange = {});

// `table`: the web table's name already in backquotes. Sets glngWebDatabase to 0 for an
// e-commerce sync (`isESync`), else to `db`, before the request; the number stays there.
bool Remote_GetData(const SyncWebRequest& spec, const QString& table, QString& err, bool isESync,
                    short db, short isZK);

// Cleans a column list in place for a query string: the data source's quote characters,
// "[" and "]" removed, blanks around the commas dropped ("SyncStatus,code,name").
void CleanSyncColumns(QString& columns, const QString& quoteOpen, const QString& quoteClose);

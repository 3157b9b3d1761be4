// corvane_demo_setup SOURCE_DB WEB_ADDRESS ACCOUNT PASSWORD [QUERY]
//
// Prepares the application folder ($CORVANE_HOME) for the demo: the configuration
// database from its template, the web login, the group "Negozio" with the data source
// "Catalogo" on the SQLite file SOURCE_DB, and the sync "Articoli" of its table Articoli
// with the key Codice and automatic write-back, verified (local copy, shadow table and web
// table built). QUERY replaces the sync's query over the same table (the benchmarks sync
// other columns than the demo's).
#include <QApplication>
#include <QScopeGuard>
#include <QTextStream>
#include <cstdio>

#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "platform/ado/connection.h"

namespace {

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

QString quoted(const QString& text) {
    QString copy = text;
    return "'" + copy.replace("'", "''") + "'";
}

bool saveParameter(const QString& name, const QString& value) {
    qint64 changed = 0;
    return gcnnLocale->Execute("UPDATE PRG_Parametri SET Valore = " + quoted(value) +
                                   " WHERE ID_Proprietà = " + quoted(name),
                               &changed) &&
           changed == 1;
}

int setUp(const QStringList& args) {
    const QString sourceFile = args[1];
    gstrWebAddress = args[2];
    gstrWebAccount = args[3];
    gstrWebPasswd = args[4];
    glngWebDatabase = 1;
    gblnSilentMode = true;  // no boxes: a question is logged and answered No
    gblnAppRunning = true;

    QString error;
    if (!PrepareLocaleDatabase(&error) || !OpenLocaleConnection(&error)) {
        err() << "Locale.mdb: " << error << Qt::endl;
        return 1;
    }
    CreateTable_ForOptions();
    if (!saveParameter("ConRem", gstrWebAddress) || !saveParameter("Conto", gstrWebAccount) ||
        !saveParameter("Pass", EncodeDecodeText(gstrWebPasswd, true))) {
        err() << "PRG_Parametri: " << gcnnLocale->LastError() << Qt::endl;
        return 1;
    }

    gobjGruppi = std::make_unique<Gruppi>();
    Gruppo& group = gobjGruppi->Crea("Negozio");
    FonteDati& source =
        group.FontiDati().Crea("Catalogo", "Negozio",
                               "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + sourceFile +
                                   ";Persist Security Info=False",
                               {}, {}, false, "[", "]", "#", "'", {}, false);
    // Web database 1, no row limit, the source wins when both sides changed a row, and the
    // web's changes written back into the source database automatically, in every run.
    constexpr int kWriteBackAutomatically = 2;
    const QString query = args.size() > 5 ? args[5]
                                          : QStringLiteral(
                                                "SELECT Codice, Descrizione, Prezzo, Giacenza, "
                                                "Aggiornato, Note FROM Articoli");
    Specifica& sync = source.Specifiche().Crea(
        "Articoli", "Catalogo", query, kWriteBackAutomatically, 1, 0, 0, false, false, false);
    if (!sync.Verifica(false)) {
        err() << "the sync could not be verified (see the log)" << Qt::endl;
        return 1;
    }
    if (!sync.AggiungiIndice({"Codice"})) {
        err() << "the key could not be set (see the log)" << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "configured: group Negozio, data source Catalogo, sync Articoli (key "
                           "Codice) on web database 1, web changes written back automatically"
                        << Qt::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5 && args.size() != 6) {
        err() << "usage: corvane_demo_setup SOURCE_DB WEB_ADDRESS ACCOUNT PASSWORD [QUERY]"
              << Qt::endl;
        return 2;
    }
    // Every way out closes the configuration's connections and drops the groups while the
    // application still stands: left to the program's end, they would outlive the
    // application their database connections belong to.
    const auto closed = qScopeGuard([] {
        gobjGruppi.reset();
        CloseLocalConnections();
    });
    try {
        return setUp(args);
    } catch (const CorvaneError& e) {
        err() << e.source << ": " << e.description << " (" << e.number << ")" << Qt::endl;
        return 1;
    }
}

/*
 * Answers the shared look-ups from the loaded configuration. Group names and new data sources go
 * through the collection that gobjGruppi points to, while reading or changing one source works on
 * a temporary FonteDati, filled by giving it the source's name. The model holds no data of its
 * own.
 */
#include "corvane/model/lookups_model.h"

#include "corvane/model/gruppi.h"
#include "corvane/model/stored_connection.h"

namespace {

// Looks at gobjGruppi afresh on each call, so the model can exist before the configuration does,
// and raises instead of dereferencing null.
Gruppi& root() {
    if (!gobjGruppi) {
        throw CorvaneError(QStringLiteral("Gruppi"),
                           QStringLiteral("The configuration is not loaded."));
    }
    return *gobjGruppi;
}

class GruppiLookups : public ConfigurationModel {
  public:
    QStringList GroupNames() override { return root().Elenco(); }

    void CreateDataSource(const NewDataSource& s) override {
        root()
            .Item(s.NomeGruppo)
            .FontiDati()
            .Crea(s.NomeFonte, s.NomeGruppo, s.StringaConnessione, s.Utente, s.Password,
                  s.blnIsGenericFonte, s.strLeft, s.strRight, s.strSepDate, s.strSepString,
                  s.strConType, s.blnCreateinSyncDB);
    }

    DataSourceRecord LoadDataSource(const QString& name) override {
        FonteDati fonte;
        fonte.setID_Fonte(name);
        return DataSourceRecord{fonte.Utente(), fonte.Password(), fonte.dLeft(), fonte.dRight()};
    }

    void SaveDataSourceConnection(const QString& name, const QString& connection) override {
        FonteDati fonte;
        fonte.setID_Fonte(name);
        fonte.setStringaConnessione(connection);
        // The provider column names the provider the string now uses.
        if (const QString provider = clsConnections::GetServerType(connection);
            !provider.isEmpty()) {
            // An empty provider leaves the stored one in place.
            fonte.setConType(provider);
        }
        fonte.setNecessitaSalvataggio(true);
        fonte.Salva();
    }
};

}  // namespace

ConfigurationModel& LookupsModel() {
    // Built on the first call and kept until the program ends, so a pointer to it can be held.
    static GruppiLookups model;
    return model;
}

/*
 * Verifies the query string that a contacts sync sends when it publishes its table to the site.
 * Syncs are saved through the model, loaded again from the configuration database by
 * remoteSyncSettings, and published to a local HTTP server that records the requests. The model,
 * the connections and the web address are globals, so the fixture installs the first two before
 * any sync is saved and clears them afterwards.
 */
#include <gtest/gtest.h>

#include <QString>

#include "corvane/engine/remote_sync.h"
#include "corvane/model/engine_services.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/web/remote_tables.h"
#include "tests/support/template_databases.h"
#include "tests/web/transport/local_http_server.h"

namespace {

// The web-product contacts of a site: a company sync and a person sync of the same web
// table zk_contacts, saved in the configuration database the way the sync editor saves
// them, each with its local copy.
class ContactsPublish : public ::testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override {
        openConfigurationDatabases();
        previousModel_ = InstallConfigurationModel(&LookupsModel());
        gobjGruppi = std::make_unique<Gruppi>();
        gobjGruppi->Crea(QStringLiteral("Contatti"));
        source_ = &gobjGruppi->Item(QStringLiteral("Contatti"))
                       .FontiDati()
                       .Crea(QStringLiteral("Anagrafiche"), QStringLiteral("Contatti"),
                             QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                 scratchPath(QStringLiteral("anagrafiche.db")),
                             {}, {}, false, {}, {}, {}, {}, {}, false);
    }

    // The groups go first, while the model and the connections they were created with are still in
    // place. From then on source_ points to a destroyed object.
    void TearDown() override {
        gobjGruppi.reset();
        InstallConfigurationModel(previousModel_);
        gcnnLocale.reset();
        gcnnSyncDB.reset();
        gblnAppRunning = false;
    }

    // A contacts sync named `name` publishing to zk_contacts, saved with its series.
    void saveContactsSync(const QString& name, const QString& series, const QString& kind,
                          const QString& parent, const QString& parentKey) {
        // The name serves both as the table in the query and as the local copy's name, and
        // publishQuery later uses it as the ID that finds the row. The assertions below leave only
        // this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        Specifica& sync = source_->Specifiche().Crea(
            QStringLiteral("zk_contacts"), QStringLiteral("Anagrafiche"),
            QStringLiteral("SELECT * FROM ") + name, 0, 1, 0, 0, false, false, true, name);
        sync.setContactsSerie(series);
        sync.setTipoSerie(kind);
        sync.setId_OggettoParent(parent);
        sync.setLinkFieldsParent(parentKey);
        ASSERT_TRUE(sync.Salva());
        ASSERT_TRUE(gcnnLocale->Execute(QStringLiteral("CREATE TABLE [") + name +
                                        QStringLiteral("] ([SyncStatus] text(1), [cod] text(10), "
                                                       "[cod_az] text(10))")));
    }

    // The query of the publish request the run of the sync `name`, loaded afresh from its
    // row, sends to the site.
    QByteArray publishQuery(const QString& name) {
        // Only the ID is set; series, kind and parent must come from the database, so a value that
        // was not saved shows up as a wrong query.
        Specifica sync;
        sync.setID_Specifica(name);
        const RemoteSyncSettings settings = remoteSyncSettings(sync, gcnnLocale->Database());
        // The version request gets its own answer and every other request gets a success envelope.
        // The publish request is therefore looked for as the last one received.
        LocalHttpServer site([](const ReceivedRequest& request) {
            return request.path() == "/version" ? ScriptedAnswer::xml("4.0")
                                                : ScriptedAnswer::envelope("0", "");
        });
        gstrWebAddress = site.address();
        QString err;
        EXPECT_TRUE(Remote_Publish(settings.web, settings.webTable(), err,
                                   QStringLiteral("SyncStatus,cod,cod_az"), settings.IsZIDuru > 0))
            << err.toStdString();
        const QByteArray target =
            site.requests().isEmpty() ? QByteArray() : site.requests().last().target;
        // With no request the target is empty, indexOf gives -1 and mid(0) returns an empty query,
        // which fails the comparison instead of crashing.
        return target.mid(target.indexOf('?') + 1);
    }

    // Not owned: it points into gobjGruppi.
    FonteDati* source_ = nullptr;
    ConfigurationModel* previousModel_ = nullptr;
};

TEST_F(ContactsPublish, PersonSyncSendsTheSeriesOfItsCompanySync) {
    ASSERT_NO_FATAL_FAILURE(saveContactsSync("Aziende", "A01", "C", "", ""));
    ASSERT_NO_FATAL_FAILURE(saveContactsSync("Referenti", "P01", "P", "Aziende", "cod_az"));
    ASSERT_NO_FATAL_FAILURE(saveContactsSync("Privati", "P02", "P", "", "cod_az"));
    struct Case {
        const char* sync;
        QByteArray query;
    };
    // Referenti names Aziende as its parent, so c_compserie carries that sync's series, A01,
    // beside its own P01. Privati has no parent and still sends c_compserie, but empty. The
    // company sync sends neither c_compserie nor c_key.
    const Case cases[] = {
        {"Aziende", "sColumns=SyncStatus%2Ccod%2Ccod_az&zksync=1&c_serie=A01&c_type=company"},
        {"Referenti",
         "sColumns=SyncStatus%2Ccod%2Ccod_az&zksync=1&c_serie=P01&c_type=person&c_compserie=A01"
         "&c_key=cod_az"},
        {"Privati",
         "sColumns=SyncStatus%2Ccod%2Ccod_az&zksync=1&c_serie=P02&c_type=person&c_compserie="
         "&c_key=cod_az"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(publishQuery(QString::fromLatin1(c.sync)).toStdString(), c.query.toStdString())
            << c.sync;
    }
}

// The parent "Aziende" is named but never saved. Loading the settings has to throw, with the
// missing name in brackets at the end of the description; FAIL is reached only if it returns
// normally.
TEST_F(ContactsPublish, PersonSyncWhoseCompanySyncIsGoneStopsNamingIt) {
    ASSERT_NO_FATAL_FAILURE(saveContactsSync("Referenti", "P01", "P", "Aziende", "cod_az"));
    Specifica sync;
    sync.setID_Specifica(QStringLiteral("Referenti"));
    try {
        remoteSyncSettings(sync, gcnnLocale->Database());
        FAIL() << "a person sync without its company sync was read for a run";
    } catch (const CorvaneError& error) {
        EXPECT_TRUE(error.description.endsWith(QStringLiteral("(Aziende)")))
            << error.description.toStdString();
    }
}

}  // namespace

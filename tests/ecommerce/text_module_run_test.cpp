/*
 * Drives SyncExt for text-file modules with a recording callback in place of the wizard window,
 * and tests the folder page's checks directly. The fixture loads a text model and then installs
 * the callback, which notes its arguments and sets the global cancel flag as the test asks.
 * Results are read from the return value, the recorded calls, the message boxes and gblnSyncIdle.
 * The callback must be removed in TearDown, since it captures the fixture.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/sync_ext.h"
#include "corvane/ecommerce/text_folder_check.h"
#include "corvane/ecommerce/text_wizard.h"
#include "corvane/shell/shell_globals.h"
#include "tests/ecommerce/ecommerce_fixture.h"

namespace {

// The second table's module is written "ARTICLES " with a trailing space, yet it must count as
// part of "articles". Its name holds an apostrophe, so SQL built from table names has to double
// it.
const QByteArray kTextModel = R"xml(<tables name="GenericDatabase" model="text">
  <ebusstable name="tbl_objects" module="articles"><column name="code" type="varchar" size="30" key="1"/></ebusstable>
  <ebusstable name="l'extra" module="ARTICLES "><column name="code" type="varchar" size="30" key="1"/></ebusstable>
  <ebusstable name="tbl_customers" module="clients"><column name="code" type="varchar" size="30" key="1"/></ebusstable>
</tables>)xml";

class TextModuleRun : public ECommerceTest {
  protected:
    void SetUp() override {
        ECommerceTest::SetUp();
        useModel(kTextModel);
        SetTextSyncWizardForTesting(
            [this](const QString& module, const QString& caption, const QStringList& tables) {
                // One string per call, such as "articles|&Articoli|tbl_objects,l'extra", so a
                // single comparison covers module, caption and table order.
                wizardCalls << module + u'|' + caption + u'|' + tables.join(u',');
                gblnTxtSyncCancelled = cancelWizard;
            });
    }
    void TearDown() override {
        SetTextSyncWizardForTesting({});
        ECommerceTest::TearDown();
    }
    QStringList wizardCalls;
    bool cancelWizard = false;
};

TEST_F(TextModuleRun, RefusesWhileDatabaseSyncsOfItsTablesExist) {
    // The old sync belongs to the module's second table and has IsTxtSync 0; that one row is
    // enough to refuse the whole module before the wizard is called.
    exec(
        {"insert into PRG_Specifiche (ID_Oggetto, COD_Fonte, StringaSql, IsTxtSync, TypeS) values "
         "('l''extra', 'Gestionale', 'select 1', 0, 1)"});
    EXPECT_FALSE(SyncExt(QStringLiteral("articles"), QStringLiteral("&Articoli (12-dic-2026)")));
    EXPECT_TRUE(wizardCalls.isEmpty());
    // The caption loses its ampersand and bracketed date in the message; the text must match to
    // the letter, double space included.
    EXPECT_EQ(ui.messages,
              QStringList{"Prima di utilizzare i file testo da sicronizzare Articoli  è necessario "
                          "cancellare le vecchie sync che utilizzavano dei file provenienti da "
                          "database di Business!"});
}

TEST_F(TextModuleRun, EndsQuietlyWhenTheWizardIsCancelledOrBuiltNothing) {
    cancelWizard = true;
    gblnSyncIdle = true;
    EXPECT_FALSE(SyncExt(QStringLiteral("articles"), QStringLiteral("&Articoli (12-dic-2026)")));
    // The wizard's caption loses the date but keeps the ampersand, unlike the one in the refusal
    // message.
    EXPECT_EQ(wizardCalls, QStringList{"articles|&Articoli|tbl_objects,l'extra"});
    EXPECT_TRUE(gblnSyncIdle);
    // The wizard now finishes without cancelling but stores no layout, so there is nothing to
    // build and the run still returns false without a message.
    cancelWizard = false;
    EXPECT_FALSE(SyncExt(QStringLiteral("articles"), QString()));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
    EXPECT_TRUE(gblnSyncIdle);

    // No table of the model belongs to "prices", which is reported as invalid model data.
    EXPECT_FALSE(SyncExt(QStringLiteral("prices"), QString()));
    EXPECT_EQ(ui.messages, QStringList{"I dati del file EbusinessTxt.xml non sono validi!"});
}

TEST_F(TextModuleRun, TheFolderPageFindsTheTablesFilesWhateverTheirCase) {
    const QString folder = scratchPath(QStringLiteral("export"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // The files stay empty: the check goes by name alone.
    for (const char* name : {"ORDERS.TXT", "clients.txt.bak", "notes.txt"}) {
        QFile file(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString none =
        QStringLiteral("La cartella specificata non contiene nessuno dei file:\r\nclients.txt");
    struct Case {
        const char* what;
        QString path;
        QStringList tables;
        QString message;
        QStringList found;
    };
    // The last two cases fix the order of the checks. Neither path exists, but 255 characters get
    // as far as the "Percorso non valido" answer while 256 are stopped earlier by the length
    // message.
    const Case cases[] = {
        {"a file in capitals matches; a backup does not",
         folder,
         {"orders", "clients"},
         "",
         {"orders"}},
        {"none of the files", folder, {"clients"}, none, {}},
        {"a folder that is not there", folder + "/missing", {"orders"}, "Percorso non valido", {}},
        {"255 characters pass the length check",
         QString(255, u'x'),
         {"orders"},
         "Percorso non valido",
         {}},
        {"256 do not",
         QString(256, u'x'),
         {"orders"},
         "Il Path del cartella può essere lungo fino a 255 caratteri.",
         {}},
    };
    for (const Case& c : cases) {
        const TextFolderCheck check = CheckTextFolder(c.path, c.tables);
        EXPECT_EQ(check.message, c.message) << c.what;
        EXPECT_EQ(check.found, c.found) << c.what;
    }
    EXPECT_EQ(FolderOfChosenFile("/srv/erp/orders.txt", "/old"), "/srv/erp");
    EXPECT_EQ(FolderOfChosenFile("", "/old"), "/old") << "a cancelled dialog keeps the folder";
}

}  // namespace

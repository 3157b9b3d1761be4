/*
 * Checks the import of syncs from another configuration database through SyncImportWindow, and the
 * rule that sorts syncs into kinds. SetUp prepares both sides: gcnnLocale gets a group, a source
 * and one sync, and Other.mdb gets five syncs with their tables and extra rows. A test gives the
 * file to chooseFile, ticks entries of lvwSpec and calls importSyncs, then reads the outcome from
 * gcnnLocale by SQL. Prompts and questions are recorded by the base fixture, whose answerYes
 * decides whether the import goes ahead.
 */
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include "corvane/model/gruppi.h"
#include "corvane/tools/sync_import.h"
#include "corvane/tools/sync_import_window.h"
#include "tests/support/screens.h"
#include "tests/tools/windows/tools_fixture.h"

namespace {

using namespace corvane::tools;

class SyncImportTest : public ToolsWindows {
  protected:
    // The base must run first, because it opens the gcnnLocale that exec and addSync write to.
    void SetUp() override {
        ToolsWindows::SetUp();
        exec(QStringLiteral("Insert into PRG_Gruppi (ID_Gruppo) values ('Sede')"));
        exec(
            QStringLiteral("Insert into PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa) values "
                           "('L''Magazzino', 'Sede', 'Provider=Microsoft.Jet.OLEDB.4.0;Data "
                           "Source=/x/m.mdb')"));
        // The source's apostrophe is doubled here by hand, since addSync quotes only the sync's
        // name.
        addSync(QStringLiteral("Articoli"), QStringLiteral("L''Magazzino"));
        gobjGruppi = std::make_unique<Gruppi>();

        otherPath_ = writeTemplate(resources::Template::Locale, QStringLiteral("Other.mdb"));
        other_ = open(otherPath_);
        // A failing ASSERT leaves only this lambda, so SetUp goes on after the failure has been
        // recorded.
        const auto run = [this](const QString& sql) {
            ASSERT_TRUE(other_->Execute(sql))
                << sql.toStdString() << " " << other_->LastError().toStdString();
        };
        // The flags come as text because they are pasted into the statement as bare numbers. Every
        // sync gets the same COD_Fonte, 'Altrove', which the import has to replace.
        const auto sync = [&run](const QString& name, const QString& typeS, const QString& txt,
                                 const QString& zk) {
            run(QStringLiteral("Insert into PRG_Specifiche (ID_Oggetto, ID_Oggettoa, COD_Fonte, "
                               "StringaSql, Priorità, TypeS, IsTxtSync, IsZIDuru, GroupNr) values "
                               "('%1', 'web_%1', 'Altrove', 'select * from t', 2, %2, %3, %4, "
                               "'G7')")
                    .arg(name, typeS, txt, zk));
            QString table = name;
            table.replace(QLatin1Char('\''), QLatin1String("''"));
            // The table and its Sync_ twin get the same two rows. One carries an apostrophe,
            // accents and a fraction, the other nulls, so a copy that mishandles quoting, encoding
            // or nulls has something to trip over.
            for (const QString& t : {name, QStringLiteral("Sync_") + name}) {
                run(QStringLiteral("Create table [%1] (Codice text(20) not null, Riga long not "
                                   "null, Prezzo double, Nota memo, SyncStatus text(1), "
                                   "constraint PK primary key (Codice, Riga))")
                        .arg(t));
                run(QStringLiteral("Insert into [%1] values ('A''1', 1, 2.5, 'àè', 'S')").arg(t));
                run(QStringLiteral("Insert into [%1] values ('B', 2, Null, Null, 'N')").arg(t));
            }
        };
        // The flags are TypeS, IsTxtSync and IsZIDuru. Clienti is thus a plain database sync,
        // Contatti has only IsZIDuru set, and Ordini Web is a text sync of the e-commerce. Listini
        // has TypeS without IsTxtSync, the one combination that is refused.
        sync(QStringLiteral("Clienti"), "0", "0", "0");
        sync(QStringLiteral("Contatti"), "0", "0", "1");
        sync(QStringLiteral("Ordini Web"), "1", "1", "0");
        sync(QStringLiteral("Listini"), "1", "0", "0");   // not offered
        // Differs from the local Articoli in case only, so the check for syncs already present
        // must ignore case.
        sync(QStringLiteral("ARTICOLI"), "0", "0", "0");  // here already
        run(
            QStringLiteral("Insert into PRG_As (ID_Oggetto, WebCol, LocCol, IsPk) values "
                           "('Contatti', 'codice', 'Codice', 1)"));
        run(
            QStringLiteral("Insert into PRG_As_Q (ID_Oggetto, StringaZK) values ('Contatti', "
                           "'select * from anagra')"));
        run(
            QStringLiteral("Insert into PRG_TxtSpecification (ID_Oggetto, TxtPath) values "
                           "('Ordini Web', '/srv/ordini.txt')"));
        run(
            QStringLiteral("Insert into PRG_TxtCampi (ID_Oggetto, tColName, Pk) values ('Ordini "
                           "Web', 'Codice', 1)"));
        // Closed so that the window opens the file on its own. A test that wants to change the
        // file opens it again and closes it before the import.
        other_->Close();
    }
    void TearDown() override {
        // Goes before the base drops gcnnLocale, in the reverse order of SetUp.
        gobjGruppi.reset();
        ToolsWindows::TearDown();
    }

    // Gives the first column of the top-level entries in the order shown, so comparing it checks
    // the sorting as well as the content.
    QStringList listed(SyncImportWindow& window) {
        auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lvwSpec"));
        QStringList names;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            names << list->topLevelItem(i)->text(0);
        }
        return names;
    }

    QString otherPath_;
    std::unique_ptr<platform::ado::Connection> other_;
};

TEST_F(SyncImportTest, TickedSyncsArriveWholeBoundToTheChosenSource) {
    SyncImportWindow window;
    auto* fonte = window.findChild<QComboBox*>(QStringLiteral("cboFonte"));
    ASSERT_EQ(fonte->currentText(), "L'Magazzino");
    window.chooseFile(otherPath_);
    // Two of the file's five syncs are left out: Listini for its kind and ARTICOLI because it
    // exists here.
    EXPECT_EQ(listed(window), (QStringList{"Clienti", "Contatti", "Ordini Web"}));
    saveScreen(window, QStringLiteral("frmImportSync"), QStringLiteral("it"));
    window.findChild<QPushButton*>(QStringLiteral("cmdSelectAll"))->click();
    ASSERT_TRUE(window.importSyncs());
    // One question covers all three syncs, and the fixture answers it Yes.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(ui.messages.last().prompt, "Operazione riuscita!");
    EXPECT_TRUE(listed(window).isEmpty()) << "the imported syncs are gone from the list";

    // definition rows copied whole, bound to the chosen source (the e-commerce text sync to
    // the generic one, made in the chosen source's group)
    EXPECT_EQ(single("Select COD_Fonte from PRG_Specifiche where ID_Oggetto = 'Clienti'"),
              QVariant("L'Magazzino"));
    // Joins three columns to check them in one read: 'G7', 'web_Contatti' and 2 give
    // "G7web_Contatti2".
    EXPECT_EQ(single("Select GroupNr || ID_Oggettoa || Priorità from PRG_Specifiche where "
                     "ID_Oggetto = 'Contatti'"),
              QVariant("G7web_Contatti2"));
    EXPECT_EQ(single("Select COD_Fonte from PRG_Specifiche where ID_Oggetto = 'Ordini Web'"),
              QVariant("GenericDatabase"));
    EXPECT_EQ(single("Select COD_Gruppo from PRG_Fonti where ID_Fonte = 'GenericDatabase'"),
              QVariant("Sede"));
    // tables with their rows and keys
    for (const char* table : {"Clienti", "Sync_Clienti", "Ordini Web", "Sync_Ordini Web"}) {
        EXPECT_EQ(single(QStringLiteral("Select count(*) from [%1]").arg(table)).toInt(), 2)
            << table;
        EXPECT_EQ(single(QStringLiteral("Select Nota from [%1] where Codice = 'A''1'").arg(table)),
                  QVariant("àè"));
        // The pair ('B', 2) came in with the copied rows, so this insert can fail only if the
        // primary key was created too and not just the columns.
        EXPECT_FALSE(gcnnLocale->Execute(
            QStringLiteral("Insert into [%1] (Codice, Riga) values ('B', 2)").arg(table)))
            << table << ": its key came along";
    }
    // the rows each kind needs, and only those
    EXPECT_EQ(single("Select count(*) from PRG_As where ID_Oggetto = 'Contatti'").toInt(), 1);
    EXPECT_EQ(single("Select count(*) from PRG_As_Q where ID_Oggetto = 'Contatti'").toInt(), 1);
    EXPECT_EQ(single("Select TxtPath from PRG_TxtSpecification where ID_Oggetto = 'Ordini Web'"),
              QVariant("/srv/ordini.txt"));
    EXPECT_EQ(single("Select count(*) from PRG_TxtCampi").toInt(), 1);
    EXPECT_EQ(single("Select count(*) from PRG_As where ID_Oggetto <> 'Contatti'").toInt(), 0);
    // the other file was only read
    EXPECT_EQ(single("Select count(*) from PRG_Specifiche").toInt(), 4);
}

TEST_F(SyncImportTest, AFailureHalfWayOrAClashLeavesNothingOfThatSyncBehind) {
    // the mapping rows of the other file carry a column this database does not have
    other_ = open(otherPath_);
    ASSERT_TRUE(other_->Execute(QStringLiteral("Alter table PRG_As Add column Extra text(5)")));
    other_->Close();
    // and a table of the second sync's name is here already
    exec(QStringLiteral("Create table [Sync_Clienti] (x long)"));
    // Counts tables and indexes alike, so a table left behind by a failed import changes the
    // number.
    const QVariant before = single("Select count(*) from sqlite_schema");

    SyncImportWindow window;
    window.chooseFile(otherPath_);
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lvwSpec"));
    // The two ticked syncs fail for different reasons: Clienti because Sync_Clienti is taken,
    // although the name Clienti itself is free, and Contatti because its PRG_As row has the column
    // Extra.
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);  // Clienti
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);  // Contatti
    EXPECT_FALSE(window.importSyncs());
    EXPECT_TRUE(ui.messages.last().prompt.startsWith(
        "Le sync rimaste selezionate non sono state importate!"));
    EXPECT_TRUE(ui.messages.last().prompt.contains("Sync_Clienti"));
    // The one row left is Articoli from SetUp.
    EXPECT_EQ(single("Select count(*) from PRG_Specifiche").toInt(), 1);
    EXPECT_EQ(single("Select count(*) from PRG_As").toInt(), 0);
    EXPECT_EQ(single("Select count(*) from sqlite_schema"), before);
    EXPECT_EQ(single("Select count(*) from [Sync_Clienti]").toInt(), 0) << "never overwritten";
    // Failed syncs stay in the list, so the operator can try them again.
    EXPECT_EQ(listed(window), (QStringList{"Clienti", "Contatti", "Ordini Web"}));
}

TEST_F(SyncImportTest, TheChecksComeFirstAndNoStartsNothing) {
    SyncImportWindow window;
    // An empty combo box stands for no source chosen. Each later step satisfies one more check, so
    // the messages prove their order: source, file, selection, then the question.
    window.findChild<QComboBox*>(QStringLiteral("cboFonte"))->clear();
    EXPECT_FALSE(window.importSyncs());
    EXPECT_EQ(ui.messages.last().prompt, "Scegli prima una fonte dati!");
    window.fillDataSources();
    EXPECT_FALSE(window.importSyncs());
    EXPECT_EQ(ui.messages.last().prompt, "Scegli il file database per importare le syncs!");
    window.chooseFile(otherPath_);
    EXPECT_FALSE(window.importSyncs());
    EXPECT_EQ(ui.messages.last().prompt, "Prima di importare devi selezionare almeno una sync!");
    window.findChild<QPushButton*>(QStringLiteral("cmdSelectAll"))->click();
    // All checks pass now, so only the answer No stops the import.
    answerYes = false;
    EXPECT_FALSE(window.importSyncs());
    EXPECT_EQ(single("Select count(*) from PRG_Specifiche").toInt(), 1);
    // a file that is no configuration database leaves the list as it was
    window.chooseFile(scratchPath(QStringLiteral("missing.mdb")));
    EXPECT_EQ(listed(window).size(), 3);

    gstrLanguage = QStringLiteral("english");
    // A new window is built after the switch, since the first one was set up with the texts of the
    // earlier language.
    SyncImportWindow english;
    EXPECT_EQ(english.windowTitle(), "Import syncs");
    saveScreen(english, QStringLiteral("frmImportSync"), QStringLiteral("en"));
    // The global outlives this test, so it is set back for the tests that follow.
    gstrLanguage = QStringLiteral("italian");
}

TEST(ImportKinds, OnlyTextSyncsOfTheECommerceAreOffered) {
    // TypeS splits the table. Without it a sync is offered in any case shown, and either of the
    // other flags makes it TextOrWebProduct. With it IsTxtSync decides, and IsZIDuru alone is not
    // enough.
    const struct {
        bool typeS, txt, zk, offered;
        ImportKind kind;
    } cases[] = {
        {false, true, false, true, ImportKind::TextOrWebProduct},
        {false, false, true, true, ImportKind::TextOrWebProduct},
        {false, false, false, true, ImportKind::DatabaseSync},
        {true, true, true, true, ImportKind::ECommerceText},
        {true, false, true, false, ImportKind::ECommerceText},
    };
    for (const auto& c : cases) {
        ImportKind kind;
        EXPECT_EQ(KindOfImportableSync(c.typeS, c.txt, c.zk, kind), c.offered);
        // For a refused sync the kind has no meaning, so it is not compared and the last case's
        // kind is a mere filler.
        if (c.offered) {
            EXPECT_EQ(kind, c.kind);
        }
    }
}

}  // namespace

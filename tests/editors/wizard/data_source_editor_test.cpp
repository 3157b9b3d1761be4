/*
 * Drives the data source window and its connection builder as an operator would: fields are
 * filled, buttons clicked, and then the recorded messages, the window's visibility and the
 * database rows are compared. Two plain tests cover the quoting example and the reserved names
 * without a window. The others share a fixture whose global model, gobjGruppi, is filled before a
 * window loads a group or source from it. A source is kept both in PRG_Fonti and in
 * App_Connections, so saving, renaming and deleting are checked in both. ODBCINI is set just
 * around the steps that look up ODBC sources.
 */
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "corvane/editors/connection_builder.h"
#include "corvane/editors/data_source_editor.h"
#include "corvane/editors/data_source_rules.h"
#include "corvane/web/web_globals.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/site_run.h"

namespace {

// The delimiters are placed as they are, with no pairing or check. In the second case the left one
// is empty and the right one is "]", so Campo1 comes out as "Campo1]".
TEST(DataSourceRules, TheExampleShowsTheQuotesAndDelimitersAsTyped) {
    const struct {
        const char *left, *right, *text, *date, *example;
    } cases[] = {
        {"[", "]", "'", "#",
         "Insert into Tabella1 ([Campo1], [Campo2]) values ('aa' , #01/01/2000#)"},
        {"", "]", "'", "#", "Insert into Tabella1 (Campo1], Campo2]) values ('aa' , #01/01/2000#)"},
        {"\"", "\"", "'", "'",
         "Insert into Tabella1 (\"Campo1\", \"Campo2\") values ('aa' , '01/01/2000')"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuotingExample(QString::fromLatin1(c.left), QString::fromLatin1(c.right),
                                 QString::fromLatin1(c.text), QString::fromLatin1(c.date)),
                  QString::fromLatin1(c.example));
    }
}

// The comparison ignores letter case and surrounding blanks. The second argument adds one more
// reserved name, taken without its ampersand: with "Shop&Data", " SHOPDATA " is reserved but
// "Shop&Data" itself is not. The fixed name stays reserved whatever that argument is, and an empty
// name is not reserved even when the argument is empty too.
TEST(DataSourceRules, ReservedNamesAreTheProgramsOwnSources) {
    const struct {
        const char* name;
        const char* model;
        bool reserved;
    } cases[] = {
        {"velmor database", "", true},
        {"  VELMOR Database ", "", true},
        {"Negozio", "", false},
        {"", "", false},
        {"shopdata", "Shop&Data", true},
        {" SHOPDATA ", "Shop&Data", true},
        {"Shop&Data", "Shop&Data", false},
        {"velmor database", "Shop&Data", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsReservedSourceName(QString::fromLatin1(c.name), QString::fromLatin1(c.model)),
                  c.reserved);
    }
}

class DataSourceEditor : public EditorsTest {
  protected:
    // The business name is a global, so it would outlive the test that sets it and keep "shopdata"
    // reserved in later ones.
    void TearDown() override {
        gstrEBusinessName.clear();
        EditorsTest::TearDown();
    }

    // Gives each stored connection as name|string|left delimiter|type. Sorting by name keeps
    // comparisons independent of the order of insertion. A failed Open is reported by EXPECT_TRUE
    // and does not end the test by itself.
    static QStringList storedConnections() {
        QStringList rows;
        platform::ado::Recordset rst;
        EXPECT_TRUE(
            rst.Open(QStringLiteral("SELECT con_Name, con_ConnectionString, con_LSeparator, "
                                    "con_Type FROM App_Connections ORDER BY con_Name"),
                     *gcnnSyncDB));
        for (; !rst.Eof(); rst.MoveNext()) {
            rows << rst.Value(0).toString() + u'|' + rst.Value(1).toString() + u'|' +
                        rst.Value(2).toString() + u'|' + rst.Value(3).toString();
        }
        return rows;
    }
};

// A name longer than a source's name may be stops at the limit as it is typed, and the window
// says why.
TEST_F(DataSourceEditor, TypingStopsAtTheNamesLimitAndTheWindowSaysSo) {
    frmFonte editor;
    editor.show();
    const QLabel* limit = editor.findChild<QLabel*>(QStringLiteral("lblLimite"));
    ASSERT_NE(limit, nullptr);
    EXPECT_FALSE(limit->isVisible());
    editor.txtFonte->setFocus();
    // The characters arrive as key presses, because the limit is meant to act on typing. The text
    // has 16 characters and 15 fit, so the final "e" is dropped. The label must stay hidden up to
    // 14 characters; at 15 the loop checks nothing, and the label is required only after the
    // sixteenth key.
    for (const QChar c : QStringLiteral("Magazzino SQLite")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor.txtFonte, &press);
        if (editor.txtFonte->text().size() < 15) {
            EXPECT_FALSE(limit->isVisible()) << editor.txtFonte->text().toStdString();
        }
    }
    EXPECT_EQ(editor.txtFonte->text(), QStringLiteral("Magazzino SQLit"));
    EXPECT_TRUE(limit->isVisible());
    EXPECT_EQ(limit->text(),
              QStringLiteral("Il nome della fonte può essere lungo fino a 15 caratteri."));
    saveScreen(editor, "frmFonte_limit", "it");
    // One Backspace brings the text from 15 to 14 characters, which is enough for the label to go
    // away.
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(editor.txtFonte, &erase);
    EXPECT_FALSE(limit->isVisible());
}

TEST_F(DataSourceEditor, ANewSourceIsSavedOnlyWhenItsEntriesPassAndItConnects) {
    gobjGruppi->Crea(QStringLiteral("Vendite"));
    const QString file = makeSourceDatabase(QStringLiteral("negozio.db"));
    const QString good = jetString(file);
    // Makes "shopdata" a reserved name, which the fifth case needs.
    gstrEBusinessName = QStringLiteral("Shop&Data");
    const struct {
        const char* name;
        bool group;
        QString connection;
        const char* message;
        int style;
    } cases[] = {
        {"   ", true, good, "Nome fonte invalido!", 64},
        {"Negozio", false, good, "Nessun gruppo selezionato!", 64},
        {"Negozio", true, QStringLiteral("  "), "Stringa di connessione invalida!", 16},
        {"Negozio", true, jetString(scratchPath(QStringLiteral("assente.db"))),
         "Stringa di connessione invalida!", 16},
        {"shopdata", true, good, "Questo nome è riservato. Per favore cambiarlo!", 64},
        {"Negozio", true, good, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded messages belong to the fixture, not to the window, so they would pile up
        // from case to case.
        ui.messages.clear();
        ui.styles.clear();
        frmFonte editor;
        editor.show();
        editor.txtFonte->setText(QString::fromUtf8(c.name));
        // Index -1 clears the selection. The other cases pick no group themselves and rely on the
        // window opening with one selected, here the only one, "Vendite".
        if (!c.group) {
            editor.cboGruppo->setCurrentIndex(-1);
        }
        editor.txtStringa->setPlainText(c.connection);
        editor.txtLeft->setText(QStringLiteral("["));
        editor.txtRight->setText(QStringLiteral("]"));
        editor.cmdOk->click();
        const bool saved = QString::fromUtf8(c.message).isEmpty();
        EXPECT_EQ(ui.messages.join(u'|'), QString::fromUtf8(c.message));
        if (!saved) {
            EXPECT_EQ(ui.styles.value(0), c.style);
        }
        // A refusal leaves the window open so the entries can be corrected; a save closes it.
        EXPECT_EQ(editor.isVisible(), !saved);
        EXPECT_EQ(column(QStringLiteral("SELECT ID_Fonte || '/' || COD_Gruppo FROM PRG_Fonti")),
                  saved ? QStringList{QStringLiteral("Negozio/Vendite")} : QStringList{});
    }
    // No field of the window was set to the type, yet it is expected beside the connection string
    // here and in PRG_Fonti below.
    EXPECT_EQ(storedConnections(),
              QStringList{QStringLiteral("Negozio|") + good + "|[|Microsoft.Jet.OLEDB.4.0"});
    EXPECT_EQ(column(QStringLiteral("SELECT con_Type FROM PRG_Fonti")),
              QStringList{QStringLiteral("Microsoft.Jet.OLEDB.4.0")});
}

// An empty file chosen as the source is no database yet: Ok asks before making one of it, and
// No leaves the file as it is, with the window and what was typed.
TEST_F(DataSourceEditor, OkOnAnEmptyFileAsksBeforeMakingADatabaseOfIt) {
    gobjGruppi->Crea(QStringLiteral("Vendite"));
    const QString empty = scratchPath(QStringLiteral("vuota.db"));
    QFile::remove(empty);
    // Opening for writing creates a file of zero bytes, and the temporary QFile closes it at the
    // end of the statement, before the window looks at it.
    QFile(empty).open(QIODevice::WriteOnly);
    // No has to come first: Yes makes a database of the file, and a second pass would no longer
    // find it empty.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        answers = {yes};
        questions.clear();
        ui.messages.clear();
        frmFonte editor;
        editor.show();
        editor.txtFonte->setText(QStringLiteral("Vuota"));
        editor.txtStringa->setPlainText(jetString(empty));
        QTest::mouseClick(editor.cmdOk, Qt::LeftButton);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0], QStringLiteral("Il file ") + empty +
                                    QStringLiteral(" è vuoto, non è un database. Farne un "
                                                   "database nuovo, vuoto? Con No il file resta "
                                                   "com'è."));
        // After No the size is still 0; after Yes the file must have grown, which shows that a
        // database was written into it.
        EXPECT_EQ(QFileInfo(empty).size() == 0, !yes);
        EXPECT_EQ(editor.isVisible(), !yes);
        EXPECT_EQ(editor.txtStringa->toPlainText(), jetString(empty));
        EXPECT_EQ(column(QStringLiteral("SELECT ID_Fonte FROM PRG_Fonti")),
                  yes ? QStringList{QStringLiteral("Vuota")} : QStringList{});
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
    }
}

TEST_F(DataSourceEditor, LoadsASourceLockingItsGroupAndHidingItsPassword) {
    makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
    // With a second group in the list, "Vendite" can be the current text only if the window
    // selected the source's own group.
    gobjGruppi->Crea(QStringLiteral("Acquisti"));
    frmFonte editor;
    // Nothing is loaded yet, so there is nothing to delete; the button comes on once setFonteDati
    // has found the source.
    EXPECT_FALSE(editor.cmdElimina->isEnabled());
    editor.setFonteDati(QStringLiteral("Negozio"));
    EXPECT_EQ(editor.fonteDati(), QStringLiteral("Negozio"));
    EXPECT_EQ(editor.cboGruppo->currentText(), QStringLiteral("Vendite"));
    EXPECT_FALSE(editor.cboGruppo->isEnabled());
    EXPECT_TRUE(editor.cmdElimina->isEnabled());
    EXPECT_TRUE(editor.cmdGenera->isEnabled());
    EXPECT_EQ(editor.txtPassword->echoMode(), QLineEdit::Password);
    // The example follows the delimiters loaded with the source, with no typing in the fields.
    EXPECT_EQ(editor.lblEssempio->text(),
              QStringLiteral("Insert into Tabella1 ([Campo1], [Campo2]) values ('aa' , "
                             "#01/01/2000#)"));
}

// A single sync is enough to disable the builder button. The string itself can still be edited by
// hand, and the test before this one shows the button enabled for a source without syncs.
TEST_F(DataSourceEditor, ASourceWithSyncsKeepsItsStringBuilderClosed) {
    makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
    addSync(QStringLiteral("articoli"));
    frmFonte editor;
    editor.setFonteDati(QStringLiteral("Negozio"));
    EXPECT_FALSE(editor.cmdGenera->isEnabled());
    EXPECT_TRUE(editor.txtStringa->isEnabled());
}

TEST_F(DataSourceEditor, AGenericSourceIsReadOnlyAndOkSavesNothing) {
    gobjGruppi->Crea(QStringLiteral("Vendite"));
    gobjGruppi->Item(QStringLiteral("Vendite"))
        .FontiDati()
        .Crea(QStringLiteral("ZK_TxtSyncs"), QStringLiteral("Vendite"), QStringLiteral("Generic"),
              {}, {}, true, {}, {}, QStringLiteral("#"), QStringLiteral("'"), {}, false);
    // A new model replaces the one the source was created in, so the window has to work from what
    // was stored and not from the object still in memory.
    gobjGruppi = std::make_unique<Gruppi>();
    frmFonte editor;
    editor.show();
    editor.setFonteDati(QStringLiteral("ZK_TxtSyncs"));
    EXPECT_TRUE(editor.txtStringa->toPlainText().isEmpty());
    // The element type is spelled out because the controls are pointers to different classes, from
    // which a plain braced list could not deduce one type.
    for (QWidget* control :
         std::initializer_list<QWidget*>{editor.txtStringa, editor.txtUtente, editor.txtPassword,
                                         editor.txtFonte, editor.cmdGenera}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    EXPECT_TRUE(editor.cmdElimina->isEnabled());
    // The changed date delimiter is there to show that Ok writes nothing: the window closes
    // normally, but the row still reads "Generic#" and not "Generic'".
    editor.txtDate->setText(QStringLiteral("'"));
    editor.cmdOk->click();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(column(QStringLiteral("SELECT Stringa || dDate FROM PRG_Fonti")),
              QStringList{QStringLiteral("Generic#")});
}

TEST_F(DataSourceEditor, ChangingARenamedSourceTakesItsSyncsAndStoredConnectionAlong) {
    makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
    addSync(QStringLiteral("articoli"));
    const QString other = jetString(makeSourceDatabase(QStringLiteral("filiale.db")));
    frmFonte editor;
    editor.show();
    editor.setFonteDati(QStringLiteral("Negozio"));
    // Name, connection string and left delimiter change under a single Ok, so the stored row has
    // to be found by its old name while it receives the new values.
    editor.txtFonte->setText(QStringLiteral("Filiale"));
    editor.txtStringa->setPlainText(other);
    editor.txtLeft->setText(QStringLiteral("\""));
    answers = {true};  // the model asks before a source changes database
    editor.cmdOk->click();
    EXPECT_FALSE(editor.isVisible()) << ui.messages.join(u'|').toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Fonte || '|' || Stringa FROM PRG_Fonti")),
              QStringList{QStringLiteral("Filiale|") + other});
    // Syncs point to their source by name in COD_Fonte, so one left with "Negozio" would have lost
    // its source.
    EXPECT_EQ(column(QStringLiteral("SELECT COD_Fonte FROM PRG_Specifiche")),
              QStringList{QStringLiteral("Filiale")});
    // The list must hold exactly one entry: the renamed connection replaces the old one, with no
    // "Negozio" row left beside it.
    EXPECT_EQ(storedConnections(),
              QStringList{QStringLiteral("Filiale|") + other + "|\"|Microsoft.Jet.OLEDB.4.0"});
}

TEST_F(DataSourceEditor, ARenameToATakenNameKeepsTheWindowAndChangesNothing) {
    makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
    makeGroupWithSource(QStringLiteral("Acquisti"), QStringLiteral("Fornitori"));
    const QStringList before = storedConnections();
    frmFonte editor;
    editor.show();
    editor.setFonteDati(QStringLiteral("Negozio"));
    // The taken name is stored as "Fornitori", so the clash has to be found without regard to
    // letter case.
    editor.txtFonte->setText(QStringLiteral("FORNITORI"));
    // A second change that would otherwise be valid. If the save were done in part before the name
    // was refused, the backquote would show up in PRG_Fonti or in the stored connections.
    editor.txtLeft->setText(QStringLiteral("`"));
    editor.cmdOk->click();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.txtFonte->text(), QStringLiteral("FORNITORI"));
    EXPECT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Fonte || dLeft FROM PRG_Fonti ORDER BY 1")),
              (QStringList{"Fornitori[", "Negozio["}));
    EXPECT_EQ(storedConnections(), before);
}

TEST_F(DataSourceEditor, DeletingTakesTheSyncsAndStoredConnectionButNoWebTable) {
    makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
    addSync(QStringLiteral("articoli"));
    // The group, source and sync are made once, outside the loop, so No must run first; after Yes
    // there is nothing left to delete.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        answers = {yes};
        refreshes = 0;
        frmFonte editor;
        editor.show();
        editor.setFonteDati(QStringLiteral("Negozio"));
        editor.cmdElimina->click();
        EXPECT_EQ(editor.isVisible(), !yes);
        EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM PRG_Fonti")),
                  QStringList{yes ? "0" : "1"});
        EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM PRG_Specifiche")),
                  QStringList{yes ? "0" : "1"});
        // The stored connection goes with the source, and the count of refreshes below rises by
        // one only when something was deleted.
        EXPECT_EQ(storedConnections().size(), yes ? 0 : 1);
        EXPECT_EQ(refreshes, yes ? 1 : 0);
    }
    // The questions are not cleared between the passes, so entry 0 is the one asked in the No
    // pass. value(0) gives an empty string instead of failing hard if nothing was asked.
    EXPECT_EQ(questions.value(0), QStringLiteral("Eliminare la fonte dati selezionata e di "
                                                 "conseguenza tutte le sync ad essa associate?"));
}

// "Sparita" was never created, so no group can be found for it. After the message the window must
// be in the state of a new source: no name held, nothing to delete and the group free to choose.
TEST_F(DataSourceEditor, ASourceWhoseGroupIsGoneOpensAsANewOne) {
    gobjGruppi->Crea(QStringLiteral("Vendite"));
    frmFonte editor;
    editor.setFonteDati(QStringLiteral("Sparita"));
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("Impossibile identificare il gruppo a cui fa capo "
                                         "questa fonte.")});
    EXPECT_TRUE(editor.fonteDati().isEmpty());
    EXPECT_FALSE(editor.cmdElimina->isEnabled());
    EXPECT_TRUE(editor.cboGruppo->isEnabled());
}

TEST_F(DataSourceEditor, TheBuilderOffersTheOdbcSourcesAndDatabaseFiles) {
    const QString file = makeSourceDatabase(QStringLiteral("odbc.db"));
    const QString ini = scratchPath(QStringLiteral("odbc.ini"));
    {
        // The inner block closes the file, so its text is on disk before the ODBC lookup reads it.
        QFile out(ini);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(
            QStringLiteral("[NegozioOdbc]\nDriver=SQLite3\nDatabase=%1\n").arg(file).toUtf8());
    }
    // The variable is needed while the builder is constructed, because that is when its list of
    // sources is filled. Unsetting it at once keeps the scratch file from affecting other lookups
    // in the process.
    qputenv("ODBCINI", ini.toUtf8());
    frmBuildConnection builder;
    qunsetenv("ODBCINI");
    ASSERT_NE(builder.cboDsn->findText(QStringLiteral("NegozioOdbc")), -1);
    EXPECT_TRUE(builder.optDsn->isChecked());
    builder.cboDsn->setCurrentText(QStringLiteral("NegozioOdbc"));
    EXPECT_EQ(builder.connectionString(), QStringLiteral("Provider=MSDASQL;DSN=NegozioOdbc"));
    // Set again because opening by DSN looks the name up anew; the connection string holds only
    // the name, not the driver or the file.
    qputenv("ODBCINI", ini.toUtf8());
    EXPECT_EQ(TryConnection(builder.connectionString(), {}, {}), ConnectionTrial::Opens);
    qunsetenv("ODBCINI");
    // Switching to the file choice drops the DSN string at once. Until a path is entered the
    // result is empty, not a string with a blank path.
    builder.optFile->setChecked(true);
    EXPECT_TRUE(builder.connectionString().isEmpty());
    builder.txtFile->setText(file);
    EXPECT_EQ(builder.connectionString(), jetString(file));
}

// An Access file is not read here: the builder says so when one is chosen, and opening one
// says so too, instead of SQLite's "file is not a database". A SQLite file keeps whatever
// name it has, .mdb included.
TEST_F(DataSourceEditor, AnAccessFileIsRefusedInTheUsersWords) {
    const QString access = scratchPath(QStringLiteral("magazzino.accdb"));
    {
        QFile out(access);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The header is 19 bytes, four binary ones and 15 characters of text. The length is passed
        // explicitly because the first byte is zero and a plain C string would end there. The rest
        // of the 4096-byte page stays zero.
        QByteArray page(4096, '\0');
        page.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard ACE DB", 19));
        out.write(page);
    }
    // A real SQLite file with the .mdb ending: it must be accepted, so the refusal has to depend
    // on the content and not on the name.
    const QString sqliteMdb = makeSourceDatabase(QStringLiteral("magazzino.mdb"));
    // An empty file is no database either: the window writes nothing into it.
    const QString empty = scratchPath(QStringLiteral("vuoto.db"));
    QFile(empty).open(QIODevice::WriteOnly);
    const struct {
        QString file;
        bool refused;
    } cases[] = {{access, true}, {sqliteMdb, false}, {empty, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ui.messages.clear();
        // Takes the whole content before the builder sees the file, to compare it byte for byte
        // after Ok. The lambda is called on the spot so that the copy can be const.
        const QByteArray before = [&] {
            QFile in(c.file);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        }();
        frmBuildConnection builder;
        builder.optFile->setChecked(true);
        builder.txtFile->setText(c.file);
        builder.show();
        builder.cmdOk->click();
        {
            QFile after(c.file);
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_TRUE(after.readAll() == before) << "the chosen file is only read";
        }
        // The builder accepts an empty file, and the remaining checks, on messages and on opening
        // the file, are left out for it.
        if (c.file == empty) {
            EXPECT_EQ(builder.result(), int(QDialog::Accepted));
            continue;
        }
        // A refused dialog is neither accepted nor closed, so its result is still the initial 0
        // and the window stays visible for another choice.
        EXPECT_EQ(builder.result(), c.refused ? 0 : int(QDialog::Accepted));
        EXPECT_EQ(builder.isVisible(), c.refused);
        if (c.refused) {
            ASSERT_EQ(ui.messages.size(), 1);
            EXPECT_EQ(ui.messages[0], QStringLiteral("Il file ") + c.file +
                                          QStringLiteral(" è un database Access (.mdb/.accdb), "
                                                         "che Corvane non legge: un file di "
                                                         "database deve essere un file SQLite."));
        } else {
            EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
        }
        // Opens the same file without the builder, since a connection string can also be typed by
        // hand. The error text must name Access for the refused file and must not do so for the
        // SQLite one.
        platform::ado::Connection opened;
        EXPECT_EQ(opened.Open(jetString(c.file)), !c.refused);
        EXPECT_EQ(opened.LastError().contains(QStringLiteral("Microsoft Access database")),
                  c.refused)
            << opened.LastError().toStdString();
    }
}

TEST_F(DataSourceEditor, TheWindowsShowTheirCaptionsInBothLanguages) {
    makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
    const struct {
        const char* language;
        const char* form;
        const char* title;
        const char* advancedTab;
        const char* nameLabel;
    } cases[] = {
        {"italian", "it", "Fonti dati", "Avanzata/e", "Nome alias per fonte dati"},
        {"english", "en", "Databases", "Advanced", "Alias name for database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is set before the windows are constructed, and both are built anew for each
        // language.
        gstrLanguage = QString::fromLatin1(c.language);
        frmFonte editor;
        editor.setFonteDati(QStringLiteral("Negozio"));
        EXPECT_EQ(editor.windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(editor.mstMain->tabText(1), QString::fromLatin1(c.advancedTab));
        EXPECT_EQ(editor.findChild<QLabel*>(QStringLiteral("lbl(1)"))->text(),
                  QString::fromLatin1(c.nameLabel));
        // "Password" is the same word in both languages, so it is checked outside the table of
        // cases.
        EXPECT_EQ(editor.findChild<QLabel*>(QStringLiteral("lbl(2)"))->text(),
                  QStringLiteral("Password"));
        EXPECT_TRUE(saveScreen(editor, QStringLiteral("frmFonte"), QString::fromLatin1(c.form)));
        // The second tab has to be in front for its own picture; the one saved before shows the
        // first page.
        editor.mstMain->setCurrentIndex(1);
        EXPECT_TRUE(
            saveScreen(editor, QStringLiteral("frmFonte_advanced"), QString::fromLatin1(c.form)));
        frmBuildConnection builder;
        EXPECT_TRUE(
            saveScreen(builder, QStringLiteral("frmBuildConnection"), QString::fromLatin1(c.form)));
    }
}

}  // namespace

TEST_F(DataSourceEditor, AnOdbcDataSourceOfAServerIsSavedOnlyWithCredentialsThatConnect) {
    QString error;
    const QString ini = mariaDbDataSource(QStringLiteral("NegozioMaria"), &error);
    // An empty path means the server's data source could not be prepared. The test is then skipped
    // with the reason instead of failing.
    if (ini.isEmpty()) {
        GTEST_SKIP() << error.toStdString();
    }
    // Stays set until the last Ok, because the builder's list and both connection attempts look up
    // the data source through it.
    qputenv("ODBCINI", ini.toUtf8());
    gobjGruppi->Crea(QStringLiteral("Vendite"));
    frmFonte editor;
    editor.show();
    editor.txtFonte->setText(QStringLiteral("Maria"));
    // The handler must be in place before the click: the builder is modal, so click() does not
    // return until it has been closed. The cast relies on the builder being the modal window that
    // opens.
    whenModal([](QWidget* modal) {
        auto& builder = *static_cast<frmBuildConnection*>(modal);
        builder.optDsn->setChecked(true);
        builder.cboDsn->setCurrentText(QStringLiteral("NegozioMaria"));
        builder.cmdOk->click();
    });
    editor.cmdGenera->click();
    EXPECT_EQ(editor.txtStringa->toPlainText(),
              QStringLiteral("Provider=MSDASQL;DSN=NegozioMaria"));
    // The server takes the data source's own account, not the one typed.
    editor.txtUtente->setText(QStringLiteral("nessuno"));
    editor.txtPassword->setText(QStringLiteral("sbagliata"));
    editor.cmdOk->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Utente o password non valida!")});
    EXPECT_TRUE(editor.isVisible());
    // With both fields empty, the next attempt connects with the account held in the data source
    // itself, and the same connection string is now accepted.
    editor.txtUtente->clear();
    editor.txtPassword->clear();
    ui.messages.clear();
    editor.cmdOk->click();
    qunsetenv("ODBCINI");
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
    // The saved string carries no account, and the type is MSDASQL, the provider named in it.
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Fonte || '|' || Stringa || '|' || con_Type FROM "
                                    "PRG_Fonti")),
              QStringList{QStringLiteral("Maria|Provider=MSDASQL;DSN=NegozioMaria|MSDASQL")});
    // The password never reaches the log.
    EXPECT_FALSE(ui.log.contains(QStringLiteral("sbagliata")));
}

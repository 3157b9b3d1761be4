// The interface language switch of the main window: every caption put on screen earlier
// (menus, docked windows, status bar, tree root, type captions) is looked up again.

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QTreeWidget>
#include <memory>

#include "corvane/shared/globals.h"
#include "corvane/shared/qt_translations.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/main_window.h"

#include "corvane/shell/log_window.h"
#include "corvane/shell/tree_window.h"
#include "platform/settings/settings.h"
#ifdef CORVANE_HAVE_WEB
#include "corvane/web/web_globals.h"
#endif

namespace {

QString translated(const char* form, const char* object, const QString& key,
                   const QString& italian) {
    return TranslateString(QString::fromUtf8(form), QString::fromUtf8(object), key, italian);
}

}  // namespace

QString MainWindow::eBusinessCaption() const {
    if (blnUSETXTMODEL) {
        return translated("modsupporto", "vars", QStringLiteral("strmsg23"),
                          QStringLiteral("Sincronizza utilizando sorgenti file di testo"));
    }
    QString caption =
        translated("modsupporto", "vars", QStringLiteral("strmsg24"),
                   QStringLiteral("Sincronizza utilizando sorgenti file di database "));
#ifdef CORVANE_HAVE_WEB
    // The module's first letter is the item's access key; before a login there is none.
    if (!gstrEBusinessName.isEmpty()) {
        caption += QStringLiteral(" &") + gstrEBusinessName;
    }
#endif
    return caption;
}

void MainWindow::ChangeLanguage(const QString& language) {
    changingLanguage_ = true;
    struct Release {
        bool& changing;
        ~Release() { changing = false; }
    } release{changingLanguage_};
    gstrLanguage = language;
    platform::saveSetting(AppTitle(), QStringLiteral("Startup"), QStringLiteral("Language"),
                          language);
    applyCaptions();
    // The synchronise menus carry translated items ("all tables") and last-run suffixes:
    // they are made again; the tree keeps what the operator opened.
    if (gblnAppRunning && !gblnSilentMode) {
        rebuildSyncMenu(false, false);
        AggiornaElencoZK();
        refreshFolderMenu();
    }
}

void MainWindow::applyCaptions() {
    const QString language = gstrLanguage;
    LoadQtTranslations(language);
    // Exact comparison: a language written otherwise keeps the ticks as they are.
    QAction* italian = actions_.at(QStringLiteral("kItalian"));
    QAction* english = actions_.at(QStringLiteral("kEnglish"));
    italian->setCheckable(true);
    english->setCheckable(true);
    if (language == QStringLiteral("italian") || language == QStringLiteral("english")) {
        italian->setChecked(language == QStringLiteral("italian"));
        english->setChecked(language == QStringLiteral("english"));
    }

    for (const MenuLayout& layout : MainMenuLayout()) {
        menus_.at(layout.key)->setTitle(translated("frmmain", "menu", layout.key, layout.caption));
    }
    for (const auto& [key, action] : actions_) {
        action->setText(translated("frmmain", "menu", key, commands_.find(key)->caption));
    }
    const std::pair<const char*, const char*> popupItems[] = {{"mnuDelF", "kEliminaF"},
                                                              {"mnuDelG", "kEliminaG"}};
    for (const auto& [name, key] : popupItems) {
        const QString command = QString::fromUtf8(key);
        treePopup_->findChild<QAction*>(QString::fromUtf8(name))
            ->setText(translated("frmmain", "menu", command, commands_.find(command)->caption));
    }
    treePopup_->findChild<QAction*>(QStringLiteral("mnuDelS"))
        ->setText(FontiDatiWindow::deleteSyncCaption());
    menus_.at(QStringLiteral("kBussines"))->setTitle(eBusinessCaption());

    treeDock_->setWindowTitle(translated("frmmain", "other", QStringLiteral("frmfontidati"),
                                         QStringLiteral("Gestione sync")));
    log_->applyCaption();
    SetStatusBar(
        translated("frmmain", "other", QStringLiteral("uiStatus"), QStringLiteral("Pronto")), 0);
    // The column types' captions: a language without their rows gets the Italian ones, never
    // the previous language's.
    ApplyCaptionGlobals();

    if (QTreeWidgetItem* root = fontiDati_->tree()->topLevelItem(0)) {
        root->setText(0, FontiDatiWindow::rootCaption());
    }
}

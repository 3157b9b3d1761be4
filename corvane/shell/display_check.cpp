#include "corvane/shell/display_check.h"

#include "corvane/shared/ui.h"
#include "platform/settings/settings.h"

bool WindowCanBeShown(const QStringList& qtArguments) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(variable)) {
            return true;
        }
    }
    return qtArguments.contains(QStringLiteral("-platform"));
}

QString NoDisplayText() {
    // Nothing of the configuration is open yet: the texts are the program's own.
    const QString language =
        platform::getSetting(AppTitle(), QStringLiteral("Startup"), QStringLiteral("Language"), {});
    if (language.compare(QLatin1String("english"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral(
            "Corvane: the program's window needs a display, and none can be reached here "
            "(neither DISPLAY nor WAYLAND_DISPLAY is set). A job is named on the command line: "
            "corvane /NAME/s runs the sync NAME, /NAME/c the folder sync, /MODULE/g the "
            "e-commerce module, /PROFILE/n the data-transfer profile; corvane --help says more.");
    }
    return QStringLiteral(
        "Corvane: la finestra del programma ha bisogno di uno schermo, e qui non ce n'è "
        "(DISPLAY e WAYLAND_DISPLAY non sono impostate). Un job si indica sulla riga di comando: "
        "corvane /NOME/s esegue la sync NOME, /NOME/c la sync cartella, /MODULO/g il modulo "
        "e-commerce, /PROFILO/n il profilo di trasferimento dati; corvane --help dice di più.");
}

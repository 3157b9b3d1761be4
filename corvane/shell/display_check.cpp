#include "corvane/shell/display_check.h"

#include <dlfcn.h>

#include "corvane/shared/ui.h"
#include "platform/settings/settings.h"

namespace {

// Whether the X display `name` accepts a connection, asked through the X library the window
// system's platform plugin loads itself. Where that library cannot be loaded the answer is
// yes: the plugin then says what it lacks.
bool XDisplayAnswers(const QByteArray& name) {
    void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        return true;
    }
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
    bool answers = true;
    if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
        // A connection in error is still allocated and is given back the same way.
        void* connection = connect(name.constData(), nullptr);
        answers = hasError(connection) == 0;
        disconnect(connection);
    }
    dlclose(library);
    return answers;
}

}  // namespace

bool WindowCanBeShown(const QStringList& qtArguments) {
    // A platform named by the user, or a Wayland session, is taken as it is.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qtArguments.contains(QStringLiteral("-platform"))) {
        return true;
    }
    // An X display that is named but gone (a closed session's DISPLAY, an ssh tunnel since
    // shut) would make Qt abort the process.
    return !qEnvironmentVariableIsEmpty("DISPLAY") && XDisplayAnswers(qgetenv("DISPLAY"));
}

QString NoDisplayText() {
    // Nothing of the configuration is open yet: the texts are the program's own.
    const QString language =
        platform::getSetting(AppTitle(), QStringLiteral("Startup"), QStringLiteral("Language"), {});
    const QString display = qEnvironmentVariable("DISPLAY");
    if (language.compare(QLatin1String("english"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral(
                   "Corvane: the program's window needs a display, and none can be reached here "
                   "(%1). A job is named on the command line: corvane /NAME/s runs the sync "
                   "NAME, /NAME/c the folder sync, /MODULE/g the e-commerce module, /PROFILE/n "
                   "the data-transfer profile; corvane --help says more.")
            .arg(display.isEmpty() ? QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set")
                                   : QStringLiteral("DISPLAY=%1 does not answer").arg(display));
    }
    return QStringLiteral(
               "Corvane: la finestra del programma ha bisogno di uno schermo, e qui non ce n'è "
               "(%1). Un job si indica sulla riga di comando: corvane /NOME/s esegue la sync "
               "NOME, /NOME/c la sync cartella, /MODULO/g il modulo e-commerce, /PROFILO/n il "
               "profilo di trasferimento dati; corvane --help dice di più.")
        .arg(display.isEmpty() ? QStringLiteral("DISPLAY e WAYLAND_DISPLAY non sono impostate")
                               : QStringLiteral("DISPLAY=%1 non risponde").arg(display));
}

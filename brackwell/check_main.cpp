// brackwell-check [NAME=VALUE ...]: runs the data-access check the way an installation
// would, with the properties given already set, and prints every property afterwards.
// "--help" or "-h" prints the usage instead and runs no check.
#include <cstdio>
#include <cstring>
#include <string>

#include "brackwell/installer_session.h"
#include "brackwell/property_table.h"

namespace {

constexpr int kExitUsage = 2;

const char kUsage[] =
    "Uso: brackwell-check [NOME=VALORE ...]\n"
    "Esegue il controllo dei componenti di accesso ai dati come lo esegue l'installazione, con\n"
    "le proprietà date già impostate, e stampa poi ogni proprietà (MDACISPRESENT quando ci\n"
    "sono, MDACINSTALLCMD con gli argomenti di installazione quando mancano). Non modifica\n"
    "nulla; lo stato di uscita è il risultato del controllo.\n"
    "  --help, -h   mostra questo testo\n"
    "\n"
    "Usage: brackwell-check [NAME=VALUE ...]\n"
    "Runs the data-access components check the way the installation runs it, with the\n"
    "properties given already set, then prints every property (MDACISPRESENT when they are\n"
    "there, MDACINSTALLCMD with the install arguments when they are missing). It changes\n"
    "nothing; the exit status is the check's result.\n"
    "  --help, -h   shows this text\n";

bool isHelpWord(const char* word) {
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (isHelpWord(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    brackwell::PropertyTable installation;
    for (int i = 1; i < argc; ++i) {
        if (!installation.preset(argv[i])) {
            std::fprintf(stderr, "brackwell-check: non è un'assegnazione di proprietà NOME=VALORE: %s\n\n%s", argv[i],
                         kUsage);
            return kExitUsage;
        }
    }
    BrackwellSession session = installation.session();
    const unsigned result = CheckForMDAC(&session);
    for (const auto& [name, value] : installation.properties()) {
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    }
    return static_cast<int>(result);
}

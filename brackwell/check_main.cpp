// brackwell-check [NAME=VALUE ...]: runs the data-access check the way an installation
// would, with the properties given already set, and prints every property afterwards.
#include <cstdio>
#include <string>

#include "brackwell/installer_session.h"
#include "brackwell/property_table.h"

int main(int argc, char** argv) {
    brackwell::PropertyTable installation;
    for (int i = 1; i < argc; ++i) {
        if (!installation.preset(argv[i])) {
            std::fprintf(stderr, "brackwell-check: not a property assignment: %s\n", argv[i]);
            return 2;
        }
    }
    BrackwellSession session = installation.session();
    const unsigned result = CheckForMDAC(&session);
    for (const auto& [name, value] : installation.properties()) {
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    }
    return static_cast<int>(result);
}

/*
 * Turns a class id into a live import object: find the registered path, compare the file's digest,
 * map the library, look up its two entry points and create the object. Each step depends on the
 * one before, and a failure fills `error` and returns nullptr.
 */
#include "corvane/orders/util_library.h"

#include <dlfcn.h>

#include <QFile>

#include "corvane/orders/trusted_library.h"
#include "corvane/web/import_library.h"

std::unique_ptr<UtilLibrary> UtilLibrary::Load(const QString& classId, QString& error) {
    const QString path = RegisteredImportLibrary(classId);
    if (path.isEmpty()) {
        error = QStringLiteral("no library is registered for ") + classId;
        return nullptr;
    }
    // Compared before dlopen, because loading a library already runs its initialisers.
    if (FileDigest(path) != TrustedUtilLibraryDigest()) {
        error = path + QStringLiteral(" is not the order-import library of this program");
        return nullptr;
    }
    // The owner exists before anything is acquired, so on each early return below its destructor
    // gives back whatever was obtained so far.
    std::unique_ptr<UtilLibrary> library(new UtilLibrary);
    library->handle_ =
        dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library->handle_ == nullptr) {
        error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    const auto create =
        reinterpret_cast<CorvaneUtilCreate>(dlsym(library->handle_, "corvane_util_create"));
    library->release_ =
        reinterpret_cast<CorvaneUtilRelease>(dlsym(library->handle_, "corvane_util_release"));
    if (create == nullptr || library->release_ == nullptr) {
        error = path + QStringLiteral(" has no order-import entry point");
        return nullptr;
    }
    library->object_ = create(classId.toUtf8().constData());
    if (library->object_ == nullptr) {
        error = path + QStringLiteral(" does not serve ") + classId;
        return nullptr;
    }
    return library;
}

// The object goes first, since the code of release_ lies in the library that handle_ keeps open.
UtilLibrary::~UtilLibrary() {
    if (object_ != nullptr && release_ != nullptr) {
        release_(object_);
    }
    // The library stays mapped (RTLD_NODELETE): texts and per-thread state it made may
    // outlive its object, and a second import reuses it.
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

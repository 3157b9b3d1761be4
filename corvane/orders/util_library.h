#pragma once

#include <QString>
#include <memory>

#include "corvane/shared/file_digest.h"
#include "util/import_interface.h"

// The order-import library loaded for one import: the object of its class, released and the
// library unloaded when this ends.
class UtilLibrary {
  public:
    // The library recorded for `classId` in the library folder, checked and loaded, and its
    // object created. nullptr with `error` when there is none, it is not the trusted build,
    // it cannot be loaded, or it does not serve the class.
    static std::unique_ptr<UtilLibrary> Load(const QString& classId, QString& error);
    ~UtilLibrary();
    UtilLibrary(const UtilLibrary&) = delete;
    UtilLibrary& operator=(const UtilLibrary&) = delete;

    util::ImportOrdini& object() { return *object_; }

  private:
    UtilLibrary() = default;
    void* handle_ = nullptr;
    util::ImportOrdini* object_ = nullptr;
    CorvaneUtilRelease release_ = nullptr;
};

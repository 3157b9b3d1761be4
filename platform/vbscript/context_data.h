#pragma once

#include <QHash>

#include "platform/vbscript/script.h"

namespace platform::vbscript {

// What a Context holds, keyed by lower-case names.
struct Context::Data {
    struct Collection {
        Reader read;
        Writer write;
    };
    QHash<QString, Collection> collections;
    QHash<QString, Function> functions;
    QHash<QString, QVariant> variables;
};

}  // namespace platform::vbscript

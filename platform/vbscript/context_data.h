#pragma once

#include <QHash>

#include "platform/vbscript/script.h"

namespace platform::vbscript {

// A stamp no context had before: what a script found in a host under one stamp holds
// for that host until its stamp changes, and never for another host.
quint64 freshHostStamp();

// What a Context holds, keyed by lower-case names.
struct Context::Data {
    struct Collection {
        Reader read;
        Writer write;
        Items items;
    };
    QHash<QString, Collection> collections;
    QHash<QString, Function> functions;
    QHash<QString, QVariant> variables;
    // Renewed whenever a name is set or the collections' items change.
    quint64 stamp = freshHostStamp();
    std::chrono::milliseconds timeLimit{0};
};

}  // namespace platform::vbscript

/*
 * Keeps named values in a vector and searches it from the front, letter case ignored.
 */
#include "platform/dts/global_variables.h"

namespace platform::dts {

void GlobalVariables::AddGlobalVariable(const QString& name, const QVariant& value) {
    for (GlobalVariable& item : items_) {
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0) {
            // The variable keeps its first spelling and its place.
            item.Value = value;
            return;
        }
    }
    items_.push_back({name, value});
}

// The pointer is good until a new name is added.
const GlobalVariable* GlobalVariables::Item(const QString& name) const {
    for (const GlobalVariable& item : items_) {
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace platform::dts

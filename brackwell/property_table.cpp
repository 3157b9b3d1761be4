#include "brackwell/property_table.h"

#include <cctype>
#include <cstdio>

namespace brackwell {
namespace {

bool isPropertyName(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool PropertyTable::preset(const std::string& assignment) {
    const auto equals = assignment.find('=');
    const std::string name = assignment.substr(0, equals);
    if (equals == std::string::npos || !isPropertyName(name)) {
        return false;
    }
    properties_[name] = assignment.substr(equals + 1);
    return true;
}

BrackwellSession PropertyTable::session() {
    return BrackwellSession{this, &PropertyTable::setProperty, &PropertyTable::evaluateCondition,
                            &PropertyTable::showMessage};
}

unsigned PropertyTable::setProperty(void* context, const char* name, const char* value) {
    if (name == nullptr || !isPropertyName(name)) {
        return 1;
    }
    auto& properties = static_cast<PropertyTable*>(context)->properties_;
    if (value == nullptr || *value == '\0') {
        properties.erase(name);
    } else {
        properties[name] = value;
    }
    return 0;
}

int PropertyTable::evaluateCondition(void* context, const char* condition) {
    if (condition == nullptr || *condition == '\0') {
        return BRACKWELL_CONDITION_NONE;
    }
    if (!isPropertyName(condition)) {
        return BRACKWELL_CONDITION_ERROR;
    }
    const auto& properties = static_cast<PropertyTable*>(context)->properties_;
    const auto found = properties.find(condition);
    return found != properties.end() && !found->second.empty() ? BRACKWELL_CONDITION_TRUE
                                                               : BRACKWELL_CONDITION_FALSE;
}

void PropertyTable::showMessage(void*, const char* text) {
    std::fprintf(stderr, "%s\n", text);
}

}  // namespace brackwell

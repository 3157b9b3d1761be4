#pragma once

#include <map>
#include <string>

#include "brackwell/installer_session.h"

namespace brackwell {

// A stand-in installation for the command-line driver: properties by name, and conditions
// that are a bare property name (true when the property has a value).
class PropertyTable {
  public:
    // Takes "NAME=VALUE"; false when the text has no name.
    bool preset(const std::string& assignment);
    BrackwellSession session();
    const std::map<std::string, std::string>& properties() const { return properties_; }

  private:
    static unsigned setProperty(void* context, const char* name, const char* value);
    static int evaluateCondition(void* context, const char* condition);
    static void showMessage(void* context, const char* text);

    std::map<std::string, std::string> properties_;
};

}  // namespace brackwell

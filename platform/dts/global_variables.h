#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace platform::dts {

struct GlobalVariable {
    QString Name;
    QVariant Value;
};

// The package's variables, in the order added; names compared without regard to case.
class GlobalVariables {
  public:
    // Adds the variable, or gives an existing one of that name the new value.
    void AddGlobalVariable(const QString& name, const QVariant& value);
    // nullptr when there is none of that name.
    const GlobalVariable* Item(const QString& name) const;
    int Count() const { return static_cast<int>(items_.size()); }
    const std::vector<GlobalVariable>& all() const { return items_; }

  private:
    std::vector<GlobalVariable> items_;
};

}  // namespace platform::dts

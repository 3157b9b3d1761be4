#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/dts/transformation.h"
#include "platform/vbscript/script.h"

// A transformation whose values come from a script: its entry function reads the row's
// columns as DTSSource("name"), writes DTSDestination("name") = value, reads the package's
// variables as DTSGlobalVariables("name") and returns DTSTransformStat_OK, _SkipRow or
// _Error. The script is parsed once, before the first row, and called once per row. A call
// that runs longer than the setting ScriptSecondsPerRow of section "Startup" allows (60
// seconds unless set; 0 for no limit) fails the row and so the copy: a script caught in an
// endless loop ends the run instead of holding it for ever.
class ScriptTransformation : public platform::dts::Transformation {
  public:
    static constexpr const char* kClassName = "DTS.DataPumpTransformScript";
    ScriptTransformation() : Transformation(QString::fromLatin1(kClassName)) {}

    QString Text;
    QString FunctionEntry = QStringLiteral("Main");
    QString Language = QStringLiteral("VBScript");
    // Source columns whose values name a row in an error (its key).
    QStringList KeyColumns;

    bool Prepare(QString* error) override;
    platform::dts::TransformStatus Transform(platform::dts::PumpRow& row, QString* error) override;

  private:
    QString rowName(const platform::dts::PumpRow& row) const;

    std::optional<platform::vbscript::Script> script_;
    platform::vbscript::Context context_;
    platform::dts::PumpRow* current_ = nullptr;
    // The column lists of the rows the script last ran over.
    const platform::dts::PumpColumns* sourceColumns_ = nullptr;
    const platform::dts::PumpColumns* destinationColumns_ = nullptr;
};

// The setting's time a script may take over one row; zero for no limit.
std::chrono::seconds ScriptTimeLimitPerRow();

// Makes the engine able to create script transformations by their class name.
void RegisterScriptTransformation();

/*
 * Runs a script function once per pumped row and turns its answer into the engine's row status.
 * Prepare parses the script and binds its collections to the member current_, which Transform
 * points at the row before the call and clears afterwards, so the collections work during a call
 * and not outside it. Prepare must have succeeded before Transform runs, because Transform uses
 * the parsed script without checking it. Script failures come back as error texts that carry the
 * transformation's name, the row's key values and the place in the script.
 */
#include "corvane/transfer/script_transformation.h"

#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/settings/settings.h"

using platform::dts::PumpRow;
using platform::dts::TransformStatus;
namespace vbs = platform::vbscript;

namespace {

QString Where(const vbs::ScriptError& error) {
    return QStringLiteral("line %1, column %2: %3")
        .arg(error.line)
        .arg(error.column)
        .arg(error.message);
}

constexpr int kDefaultSecondsPerRow = 60;

}  // namespace

// A value that is no whole number, or is negative, falls back to the default: "abc" and "-5" both
// give 60, while "0" is kept and means no limit.
std::chrono::seconds ScriptTimeLimitPerRow() {
    bool ok = false;
    const int seconds = platform::getSetting(AppTitle(), QStringLiteral("Startup"),
                                             QStringLiteral("ScriptSecondsPerRow"),
                                             QString::number(kDefaultSecondsPerRow))
                            .trimmed()
                            .toInt(&ok);
    return std::chrono::seconds(ok && seconds >= 0 ? seconds : kDefaultSecondsPerRow);
}

bool ScriptTransformation::Prepare(QString* error) {
    vbs::ScriptError parseError;
    script_ = vbs::Script::parse(Text, parseError);
    if (!script_) {
        *error = Name + QStringLiteral(": ") + Where(parseError);
        return false;
    }
    // Checked here so that a wrong entry name stops the copy before the first row instead of
    // failing in it.
    if (!script_->hasProcedure(FunctionEntry)) {
        *error = Name + QStringLiteral(": the script has no function ") + FunctionEntry;
        return false;
    }
    context_.setTimeLimit(ScriptTimeLimitPerRow());
    // The collections read and write the row being pumped, which changes from call to call.
    // A column the script names as a text is found once (its place in the transformation's
    // columns is the same in every row), then read and written by place.
    const auto sourcePlace = [this](const QVariant& key) {
        // A text key is looked up by column name; any other key is converted to a number first. A
        // negative place means the row has no such column.
        return key.typeId() == QMetaType::QString ? current_->SourcePlace(key.toString())
                                                  : current_->SourcePlace(key.toInt());
    };
    const auto destinationPlace = [this](const QVariant& key) {
        return key.typeId() == QMetaType::QString ? current_->DestinationPlace(key.toString())
                                                  : current_->DestinationPlace(key.toInt());
    };
    vbs::Context::Items sourceItems;
    sourceItems.find = [this](const QString& name) { return current_->SourcePlace(name); };
    sourceItems.read = [this](int place) -> const QVariant& { return current_->SourceAt(place); };
    // The column can be reached in two ways: through the function here, which resolves the key at
    // each call, or through sourceItems, which finds a name once and then reads by place. Both go
    // through current_, so they follow the row without being bound again.
    context_.setCollection(
        QStringLiteral("DTSSource"),
        [this, sourcePlace](const QVariant& key, QVariant& value, QString& why) {
            const int place = sourcePlace(key);
            if (place < 0) {
                // The row's own words for a column it does not have.
                value = key.typeId() == QMetaType::QString ? current_->Source(key.toString())
                                                           : current_->Source(key.toInt());
                why = current_->error();
                return false;
            }
            value = current_->SourceAt(place);
            return true;
        },
        {}, std::move(sourceItems));
    vbs::Context::Items destinationItems;
    destinationItems.find = [this](const QString& name) {
        return current_->DestinationPlace(name);
    };
    destinationItems.write = [this](int place, QVariant value) {
        current_->SetDestinationAt(place, std::move(value));
    };
    // The read function refuses every key, so a script cannot read back a value it has written to
    // the destination.
    context_.setCollection(
        QStringLiteral("DTSDestination"),
        [](const QVariant&, QVariant&, QString& why) {
            why = QStringLiteral("DTSDestination can only be written");
            return false;
        },
        [this, destinationPlace](const QVariant& key, const QVariant& value, QString& why) {
            const int place = destinationPlace(key);
            if (place < 0) {
                // This write is made for its error: the column does not exist, and the row's own
                // setter supplies the text that current_->error() returns below.
                if (key.typeId() == QMetaType::QString) {
                    current_->SetDestination(key.toString(), value);
                } else {
                    current_->SetDestination(key.toInt(), value);
                }
                why = current_->error();
                return false;
            }
            current_->SetDestinationAt(place, value);
            return true;
        },
        std::move(destinationItems));
    // Just a read function is given here, and the key is taken as text whatever its type. The
    // value is fetched from the row's package at each read, not kept from an earlier row.
    context_.setCollection(QStringLiteral("DTSGlobalVariables"),
                           [this](const QVariant& key, QVariant& value, QString& why) {
                               const auto* variable = current_->Globals().Item(key.toString());
                               if (variable == nullptr) {
                                   why = QStringLiteral("no global variable ") + key.toString();
                                   return false;
                               }
                               value = variable->Value;
                               return true;
                           });
    return true;
}

// Names the row by its key for error texts, for example "id=7, lang=it" with KeyColumns id and
// lang. Without key columns the result is empty.
QString ScriptTransformation::rowName(const PumpRow& row) const {
    QStringList parts;
    for (const QString& key : KeyColumns) {
        parts << key + QLatin1Char('=') + row.Source(key).toString();
    }
    return parts.join(QStringLiteral(", "));
}

// Calls the entry function for one row. A run error is examined before the returned value, which
// means nothing when the script broke off.
TransformStatus ScriptTransformation::Transform(PumpRow& row, QString* error) {
    // The places the script found hold for rows over the same columns only.
    if (&row.SourceColumns() != sourceColumns_ ||
        &row.DestinationColumns() != destinationColumns_) {
        // The lists are compared by address, so another list with equal columns also makes the
        // script find its places again. That costs a lookup, whereas keeping old places could read
        // or write the wrong column.
        sourceColumns_ = &row.SourceColumns();
        destinationColumns_ = &row.DestinationColumns();
        context_.itemsChanged();
    }
    current_ = &row;
    vbs::ScriptError runError;
    const QVariant status = script_->call(FunctionEntry, context_, runError);
    // Cleared before the outcome is examined, so that no return path leaves a pointer to a row
    // that belongs to the caller.
    current_ = nullptr;
    if (runError.isSet()) {
        if (runError.timedOut) {
            // Just the message is replaced; line and column stay, so the error still shows where
            // the script was when time ran out.
            runError.message =
                TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                                QStringLiteral("strscripttime"),
                                QStringLiteral("lo script ha superato il tempo massimo di %1 "
                                               "secondi per una riga: sincronizzazione interrotta"))
                    .arg(ScriptTimeLimitPerRow().count());
        }
        *error = Name + QStringLiteral(" (row ") + rowName(row) + QStringLiteral("), ") +
                 Where(runError);
        return TransformStatus::Error;
    }
    switch (status.toInt()) {
        case vbs::DTSTransformStat_OK:
        case vbs::DTSTransformStat_OKInfo:
        case vbs::DTSTransformStat_Info:
            return TransformStatus::Ok;
        case vbs::DTSTransformStat_SkipRow:
        case vbs::DTSTransformStat_SkipRowInfo:
        case vbs::DTSTransformStat_SkipInsert:
            return TransformStatus::SkipRow;
        // The script's own error status ends here too, together with answers that are no known
        // status, and the answer is quoted in the error.
        default:
            *error = Name + QStringLiteral(" (row ") + rowName(row) +
                     QStringLiteral("): the script answered ") + status.toString();
            return TransformStatus::Error;
    }
}

void RegisterScriptTransformation() {
    // The factory makes a new object at each call, so parsed script, context and current row are
    // not shared between transformations.
    platform::dts::RegisterTransformation(QString::fromLatin1(ScriptTransformation::kClassName),
                                          [] { return std::make_unique<ScriptTransformation>(); });
}

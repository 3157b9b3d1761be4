#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Every editor window is designed with Italian captions and, when it loads, takes the texts
// of the current language from the table translatestrings: the rows of its form key (the
// window's name in lower case), message rows ("vars") left out. Each row's object key names
// one target of the window's own list (a caption, a tab, a column header, a list item, a
// tooltip); keys compare exactly, letter case included.

// How a window's query orders its rows: some windows take them as the table gives them,
// others by object key, which makes list items arrive in key order.
enum class CaptionOrder { AsStored, ByObjectKey };

struct CaptionRow {
    QString objName;
    std::optional<QString> capt;  // nullopt for a Null text
};

// The caption rows of `formKey` in the current language (gstrLanguage), in the order asked.
// nullopt when the configuration database cannot be read.
std::optional<std::vector<CaptionRow>> ReadCaptionRows(const QString& formKey, CaptionOrder order);

// A window's keys with their targets, in the window's fixed order: the first key equal to a
// row's key takes the row.
class CaptionTargets {
  public:
    using Apply = std::function<void(const QString&)>;

    // A target that needs a text: a row of this key with a Null text stops the re-captioning.
    CaptionTargets& add(const QString& key, Apply apply);
    // A target that takes a Null text as empty.
    CaptionTargets& addNullable(const QString& key, Apply apply);
    // A key recognised that changes nothing.
    CaptionTargets& ignore(const QString& key);

    // Applies the rows in order; a key not in the list is skipped. A key found in several
    // rows is applied once per row (the last caption wins, every list row adds an item).
    // False when a row stopped it (Null text, or a target that threw): the rows before it
    // stay applied.
    bool apply(const std::vector<CaptionRow>& rows) const;

  private:
    struct Target {
        QString key;
        Apply apply;
        bool nullable = false;
    };
    std::vector<Target> targets_;
};

// Re-captions a window: reads the rows of `formKey` and applies them to `targets`. False
// when the table could not be read or a row stopped it; the window keeps what it has so far
// and its load goes on.
bool TranslateCaptions(const QString& formKey, CaptionOrder order, const CaptionTargets& targets);

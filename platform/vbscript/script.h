#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The script language of the transformations: a script is parsed once into a tree and its
// functions are then called as often as needed (once per row), against a Context that gives
// the script its host collections (DTSSource("x"), DTSDestination("y") = v), host functions
// and host variables.
//
// Values cross the boundary as QVariant:
//   - an invalid QVariant is Empty;
//   - a valid QVariant whose isNull() is true (a database Null of any type, or
//     QVariant::fromValue(nullptr)) is Null; the script hands Null back as
//     QVariant::fromValue(nullptr);
//   - bool, int, qlonglong, double, QString, QDateTime/QDate/QTime, QByteArray and
//     QVariantList (an array) keep their kind.
namespace platform::vbscript {

// Where and why a parse or a call failed. Line and column count from 1; `number` is the
// error number the script's Err object would report (0 where it has none).
struct ScriptError {
    int line = 0;
    int column = 0;
    QString message;
    int number = 0;
    bool timedOut = false;  // the call ran past the context's time limit
    bool isSet() const { return !message.isEmpty(); }
};

// What the host offers a script while it runs.
class Context {
  public:
    // Reads item `key` (what the script wrote between the parentheses: a name or an ordinal)
    // into `value`; false with `error` when there is no such item.
    using Reader = std::function<bool(const QVariant& key, QVariant& value, QString& error)>;
    // Writes item `key`; false with `error` when it cannot.
    using Writer = std::function<bool(const QVariant& key, const QVariant& value, QString& error)>;
    // A host function: its arguments as values; a non-empty `error` fails the call.
    using Function = std::function<QVariant(const QVariantList& arguments, QString& error)>;

    Context();
    ~Context();
    Context(Context&&) noexcept;
    Context& operator=(Context&&) noexcept;

    // The items of a collection whose names stay the same from call to call (the columns
    // of a row). Where the script writes a key as a text constant, `find` gives its place
    // once, and each use there reads or writes by that place; -1 for no such item, whose
    // uses go to the Reader and Writer (which say why). Other keys always go to those.
    struct Items {
        std::function<int(const QString& name)> find;
        // The item's value; it must stay valid until the next call into the host.
        std::function<const QVariant&(int place)> read;
        std::function<void(int place, QVariant value)> write;
    };

    // A collection the script reads as Name(key) or Name(key).Value and, with a writer,
    // assigns as Name(key) = value. Names ignore letter case.
    void setCollection(const QString& name, Reader read, Writer write = {}, Items items = {});
    // The collections' items are others now (places found before no longer hold): each key
    // is looked up again on its next use.
    void itemsChanged();
    // A function the script calls by name (a host function hides a built-in one).
    void setFunction(const QString& name, Function function);
    // A host variable the script reads and assigns by name.
    void setVariable(const QString& name, const QVariant& value);
    // How long one call may run (zero: without limit). A call still in a loop or a call
    // beyond it ends with an error that says so (`timedOut`), which On Error Resume Next
    // does not pass over.
    void setTimeLimit(std::chrono::milliseconds perCall);
    // Its value now (the script may have changed it); Empty when there is none.
    QVariant variable(const QString& name) const;

    struct Data;
    Data& data() { return *data_; }
    const Data& data() const { return *data_; }

  private:
    std::unique_ptr<Data> data_;
};

// A parsed script. Its module-level variables keep their values from one call to the next,
// as they would while one transformation runs over many rows. One thread at a time.
class Script {
  public:
    // The tree of `text`; nothing, with the first error's line, column and message, when the
    // text is not a valid script.
    static std::optional<Script> parse(const QString& text, ScriptError& error);

    ~Script();
    Script(Script&&) noexcept;
    Script& operator=(Script&&) noexcept;

    // Whether the script defines a Function or Sub of that name (letter case ignored).
    bool hasProcedure(const QString& name) const;

    // Calls Function or Sub `function` with `arguments`, and returns what it returns (Empty
    // for a Sub). On a runtime error the result is Empty and `error` holds the line and
    // column of the statement that failed and the message. The module-level statements run
    // once, before the first call.
    QVariant call(const QString& function, Context& context, ScriptError& error,
                  const QVariantList& arguments = {});

    // Runs the module-level statements alone (once); false with `error` when they fail.
    bool runModule(Context& context, ScriptError& error);

  private:
    struct Impl;
    explicit Script(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The transformation status constants a script returns from its entry function.
enum TransformStatus : int {
    DTSTransformStat_OK = 1,
    DTSTransformStat_Info = 0x1000,
    DTSTransformStat_OKInfo = 0x1001,
    DTSTransformStat_SkipRow = 2,
    DTSTransformStat_SkipRowInfo = 0x1002,
    DTSTransformStat_SkipFetch = 4,
    DTSTransformStat_SkipInsert = 8,
    DTSTransformStat_DestDataNotSet = 0x200,
    DTSTransformStat_Error = 0x2000,
    DTSTransformStat_ErrorSkipRow = 0x2002,
    DTSTransformStat_ExceptionRow = 0x100,
    DTSTransformStat_AbortPump = 0x4000,
    DTSTransformStat_NoMoreRows = 0x8000,
};

}  // namespace platform::vbscript

/*
 * Runs a parsed script on behalf of a host. A Script owns the syntax tree, the global values and
 * one interpreter; each call first makes sure the module-level code has run, then finds the
 * procedure, converts the arguments and runs it. Exceptions caught around those runs become a
 * ScriptError. The Context holds what the host offers under lower-cased names, and its stamp
 * changes when names are added, but not when a known function or variable gets a new value.
 */
#include "platform/vbscript/script.h"

#include <atomic>
#include <exception>

#include "platform/vbscript/context_data.h"
#include "platform/vbscript/interpreter.h"
#include "platform/vbscript/parser.h"

namespace platform::vbscript {
namespace {

// A failure of the machine rather than of the script (memory): reported, not let through.
ScriptError unexpected(const std::exception& failure) {
    return ScriptError{
        0, 0, QStringLiteral("Out of memory: %1").arg(QString::fromLocal8Bit(failure.what())), 7};
}

ScriptError timeLimitError(const TimeLimitReached& reached) {
    // The number is 0 here, so timedOut is what marks this result as a time limit.
    ScriptError error{reached.line, reached.column, QStringLiteral("Time limit reached"), 0};
    error.timedOut = true;
    return error;
}

// The interpreter of `context`'s calls, with the deadline of the call about to start.
void startCall(Interpreter& interpreter, Context& context) {
    interpreter.setHost(context.data());
    const std::chrono::milliseconds limit = context.data().timeLimit;
    // A limit of 0 or less clears any deadline left by the previous call. The steady clock keeps
    // changes to the system time from shortening or stretching a run.
    interpreter.setDeadline(
        limit.count() > 0 ? std::optional(std::chrono::steady_clock::now() + limit) : std::nullopt);
}

}  // namespace

void Context::setTimeLimit(std::chrono::milliseconds perCall) {
    // Read when a call starts, so a change made during a run applies from the next one.
    data_->timeLimit = perCall;
}

quint64 freshHostStamp() {
    // One counter serves the whole process, so two contexts don't receive the same fresh stamp,
    // even from different threads. The first value handed out is 1.
    static std::atomic<quint64> last{0};
    return ++last;
}

Context::Context() : data_(std::make_unique<Data>()) {}
Context::~Context() = default;
Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&&) noexcept = default;

void Context::setCollection(const QString& name, Reader read, Writer write, Items items) {
    data_->collections.insert(
        name.toLower(), Data::Collection{std::move(read), std::move(write), std::move(items)});
    // Replacing a collection renews the stamp too, unlike replacing a function or variable.
    data_->stamp = freshHostStamp();
}

void Context::itemsChanged() {
    data_->stamp = freshHostStamp();
}

// A new value under a name the host had already changes what the name means to no script.
void Context::setFunction(const QString& name, Function function) {
    const QString key = name.toLower();
    if (const auto it = data_->functions.find(key); it != data_->functions.end()) {
        *it = std::move(function);
        return;
    }
    data_->functions.insert(key, std::move(function));
    data_->stamp = freshHostStamp();
}

void Context::setVariable(const QString& name, const QVariant& value) {
    const QString key = name.toLower();
    if (const auto it = data_->variables.find(key); it != data_->variables.end()) {
        *it = value;
        return;
    }
    data_->variables.insert(key, value);
    data_->stamp = freshHostStamp();
}

QVariant Context::variable(const QString& name) const {
    return data_->variables.value(name.toLower());
}

// Members are destroyed in reverse order, so the interpreter goes before the globals and program
// it was built on. Living on the heap, they keep their addresses when a Script is moved.
struct Script::Impl {
    std::unique_ptr<Program> program;
    std::vector<Value> globals;
    std::unique_ptr<Interpreter> interpreter;
    bool moduleRan = false;
    QString lastName;
    const Procedure* lastProcedure = nullptr;
};

Script::Script(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Script::~Script() = default;
Script::Script(Script&&) noexcept = default;
Script& Script::operator=(Script&&) noexcept = default;

std::optional<Script> Script::parse(const QString& text, ScriptError& error) {
    error = {};
    auto impl = std::make_unique<Impl>();
    impl->program = parseProgram(text, error);
    if (!impl->program) {
        return std::nullopt;
    }
    // One slot per global name, sized before the interpreter receives the vector.
    impl->globals.resize(impl->program->globalNames.size());
    impl->interpreter = std::make_unique<Interpreter>(*impl->program, impl->globals);
    return Script(std::move(impl));
}

bool Script::hasProcedure(const QString& name) const {
    return impl_->program->find(name.toLower()) != nullptr;
}

bool Script::runModule(Context& context, ScriptError& error) {
    error = {};
    if (impl_->moduleRan) {
        return true;
    }
    // Set before the run, so a module that fails or times out is not started again: the next call
    // returns true with a cleared error and works with the globals as they were left.
    impl_->moduleRan = true;
    startCall(*impl_->interpreter, context);
    try {
        impl_->interpreter->runModule();
        return true;
    } catch (const LocatedError& failure) {
        error =
            ScriptError{failure.line, failure.column, failure.error.message, failure.error.number};
        return false;
    } catch (const TimeLimitReached& reached) {
        error = timeLimitError(reached);
        return false;
    } catch (const std::exception& failure) {
        error = unexpected(failure);
        return false;
    }
}

QVariant Script::call(const QString& function, Context& context, ScriptError& error,
                      const QVariantList& arguments) {
    // This also clears the error from an earlier call.
    if (!runModule(context, error)) {
        return {};
    }
    // The engine calls the same entry for every row: look it up once.
    if (impl_->lastProcedure == nullptr || impl_->lastName != function) {
        // The cache compares the caller's spelling: "Foo" after "foo" costs another lookup but
        // finds the same procedure.
        impl_->lastProcedure = impl_->program->find(function.toLower());
        impl_->lastName = function;
    }
    const Procedure* procedure = impl_->lastProcedure;
    if (procedure == nullptr) {
        error = ScriptError{0, 0, QStringLiteral("Type mismatch: '%1'").arg(function), 13};
        return {};
    }
    std::vector<Value> values;
    values.reserve(static_cast<size_t>(arguments.size()));
    for (const QVariant& argument : arguments) {
        values.push_back(Value::fromVariant(argument));
    }
    // The deadline starts afresh after the module run and argument conversion. With a 100 ms
    // limit, a first call whose module took 80 ms still has 100 ms for the procedure.
    startCall(*impl_->interpreter, context);
    try {
        return impl_->interpreter->call(*procedure, std::move(values)).toVariant();
    } catch (const LocatedError& failure) {
        error =
            ScriptError{failure.line, failure.column, failure.error.message, failure.error.number};
        return {};
    } catch (const TimeLimitReached& reached) {
        error = timeLimitError(reached);
        return {};
    } catch (const std::exception& failure) {
        error = unexpected(failure);
        return {};
    }
}

}  // namespace platform::vbscript

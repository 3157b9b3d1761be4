#include "platform/vbscript/script.h"

#include <QHash>

namespace platform::vbscript {

struct Context::Data {
    struct Collection {
        Reader read;
        Writer write;
    };
    QHash<QString, Collection> collections;
    QHash<QString, Function> functions;
    QHash<QString, QVariant> variables;
};

Context::Context() : data_(std::make_unique<Data>()) {}
Context::~Context() = default;
Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&&) noexcept = default;

void Context::setCollection(const QString& name, Reader read, Writer write) {
    data_->collections.insert(name.toLower(), Data::Collection{std::move(read), std::move(write)});
}

void Context::setFunction(const QString& name, Function function) {
    data_->functions.insert(name.toLower(), std::move(function));
}

void Context::setVariable(const QString& name, const QVariant& value) {
    data_->variables.insert(name.toLower(), value);
}

QVariant Context::variable(const QString& name) const {
    return data_->variables.value(name.toLower());
}

struct Script::Impl {};

Script::Script(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Script::~Script() = default;
Script::Script(Script&&) noexcept = default;
Script& Script::operator=(Script&&) noexcept = default;

std::optional<Script> Script::parse(const QString&, ScriptError& error) {
    error = {};
    return Script(std::make_unique<Impl>());
}

bool Script::hasProcedure(const QString&) const {
    return false;
}

bool Script::runModule(Context&, ScriptError& error) {
    error = {};
    return true;
}

QVariant Script::call(const QString& function, Context&, ScriptError& error, const QVariantList&) {
    error = {1, 1, QStringLiteral("Type mismatch: '%1'").arg(function), 13};
    return {};
}

}  // namespace platform::vbscript

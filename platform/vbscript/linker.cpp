/*
 * Binds the names in a parsed program to what they stand for, so that a name node carries a scope
 * with a slot or pointer. Repeated procedure names are refused first, since a later search by name
 * could not tell them apart. Then module-level declarations are gathered, module statements are
 * resolved, and the procedures follow one at a time with fresh local tables. That order lets a
 * procedure see the globals that module code makes merely by using them.
 */
#include "platform/vbscript/linker.h"

#include <QHash>

#include "platform/vbscript/builtins.h"

namespace platform::vbscript {
namespace {

class Linker {
  public:
    explicit Linker(Program& program) : program_(program) {}

    void run() {
        // Module-level declarations are visible everywhere, wherever they stand.
        declareAll(program_.module, [&](const QString& name) { declareGlobal(name); });
        // Module statements go before the procedures: an undeclared x used here enters
        // implicitGlobals_, and a procedure that uses x later shares that slot instead of making
        // its own.
        for (auto& s : program_.module) {
            statement(*s, nullptr);
        }
        for (auto& p : program_.procedures) {
            procedure(*p);
        }
    }

  private:
    // A second declaration of a name keeps the first slot, so a slot is always the index of its
    // name in globalNames.
    void declareGlobal(const QString& name) {
        if (!globals_.contains(name)) {
            globals_.insert(name, static_cast<int>(program_.globalNames.size()));
            program_.globalNames.push_back(name);
        }
    }

    // Descends into branches, bodies and cases as well, so a Dim inside an If counts for the whole
    // procedure or module, even before its line. Erase also fills items but declares nothing.
    template <typename Declare>
    void declareAll(const Block& block, Declare declare) {
        for (const auto& s : block) {
            if (s->kind == Stmt::Kind::Dim || s->kind == Stmt::Kind::ReDim ||
                s->kind == Stmt::Kind::Const) {
                for (const auto& item : s->items) {
                    declare(item.target->name);
                }
            }
            for (const auto& branch : s->branches) {
                declareAll(branch.second, declare);
            }
            declareAll(s->body, declare);
            for (const auto& c : s->cases) {
                declareAll(c.body, declare);
            }
        }
    }

    void procedure(Procedure& p) {
        locals_.clear();
        implicitLocals_.clear();
        current_ = &p;
        // Slot 0 is kept under the procedure's own name for a function's result; parameters follow
        // from slot 1, then the declared names.
        p.slotNames = {p.name};
        for (const auto& parameter : p.parameters) {
            addLocal(parameter.name);
        }
        declareAll(p.body, [&](const QString& name) { addLocal(name); });
        for (auto& s : p.body) {
            statement(*s, &p);
        }
        // Counted last because resolving the body can append slots for undeclared names.
        p.slotCount = static_cast<int>(p.slotNames.size());
        current_ = nullptr;
    }

    int addLocal(const QString& name) {
        if (const auto it = locals_.constFind(name); it != locals_.cend()) {
            return *it;
        }
        const int slot = static_cast<int>(current_->slotNames.size());
        current_->slotNames.push_back(name);
        locals_.insert(name, slot);
        return slot;
    }

    void block(Block& b, Procedure* p) {
        for (auto& s : b) {
            statement(*s, p);
        }
    }

    void statement(Stmt& s, Procedure* p) {
        expression(s.target.get(), p);
        expression(s.value.get(), p);
        expression(s.limit.get(), p);
        expression(s.step.get(), p);
        for (auto& branch : s.branches) {
            expression(branch.first.get(), p);
            block(branch.second, p);
        }
        block(s.body, p);
        for (auto& c : s.cases) {
            for (auto& v : c.values) {
                expression(v.get(), p);
            }
            block(c.body, p);
        }
        for (auto& item : s.items) {
            expression(item.target.get(), p);
        }
        for (auto& v : s.constValues) {
            expression(v.get(), p);
        }
    }

    void expression(Expr* e, Procedure* p) {
        // Omitted arguments and absent statement parts arrive as null.
        if (e == nullptr) {
            return;
        }
        expression(e->left.get(), p);
        expression(e->right.get(), p);
        for (auto& a : e->arguments) {
            expression(a.get(), p);
        }
        if (e->kind == Expr::Kind::Name) {
            resolve(*e, p);
        }
    }

    void resolve(Expr& e, Procedure* p) {
        if (p != nullptr) {
            // Inside function f, a bare f is the result variable, while f() or f(1) carries
            // hasArguments and falls through to the later lookups, which is what allows recursion.
            if (e.name == p->name && p->isFunction && !e.hasArguments) {
                e.scope = Scope::Local;  // the function's result
                e.slot = 0;
                return;
            }
            if (const auto it = locals_.constFind(e.name); it != locals_.cend() && *it != 0) {
                e.scope = Scope::Local;
                e.slot = *it;
                return;
            }
        }
        if (const auto it = globals_.constFind(e.name); it != globals_.cend()) {
            e.scope = Scope::Global;
            e.slot = *it;
            return;
        }
        if (e.name == QLatin1String("err")) {
            e.scope = Scope::Err;
            return;
        }
        if (const Procedure* target = program_.find(e.name)) {
            e.scope = Scope::Procedure;
            e.procedure = target;
            return;
        }
        if (findConstant(e.name, e.constant)) {
            e.scope = Scope::Constant;
            return;
        }
        if (const Builtin* b = findBuiltin(e.name)) {
            e.scope = Scope::Builtin;
            e.builtin = b;
            return;
        }
        // The host's name, or else a variable the script makes by using it.
        e.scope = Scope::Dynamic;
        // Each such use gets its own site number, even for a name seen before.
        e.site = program_.hostSites++;
        // Inside a procedure the name gets a local slot unless module code has already claimed it;
        // repeated uses share the slot.
        if (p != nullptr && !implicitGlobals_.contains(e.name)) {
            if (!implicitLocals_.contains(e.name)) {
                implicitLocals_.insert(e.name, static_cast<int>(p->slotNames.size()));
                p->slotNames.push_back(e.name);
            }
            e.slot = implicitLocals_.value(e.name);
        } else {
            if (!implicitGlobals_.contains(e.name)) {
                implicitGlobals_.insert(e.name, static_cast<int>(program_.globalNames.size()));
                program_.globalNames.push_back(e.name);
            }
            e.slot = implicitGlobals_.value(e.name);
            e.globalImplicit = true;
        }
    }

    Program& program_;
    QHash<QString, int> globals_;
    QHash<QString, int> implicitGlobals_;
    QHash<QString, int> locals_;
    QHash<QString, int> implicitLocals_;  // used without Dim: the host's name comes first
    Procedure* current_ = nullptr;
};

}  // namespace

// As i runs forward and j stays below it, the error is placed at the later procedure of the first
// clash found. Nothing has been linked when this returns false.
bool link(Program& program, ScriptError& error) {
    for (size_t i = 0; i < program.procedures.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (program.procedures[j]->name == program.procedures[i]->name) {
                const Procedure& p = *program.procedures[i];
                error = ScriptError{p.line, p.column, QStringLiteral("Name redefined"), 1041};
                return false;
            }
        }
    }
    Linker(program).run();
    return true;
}

}  // namespace platform::vbscript

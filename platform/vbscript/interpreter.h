#pragma once

#include <chrono>
#include <optional>
#include <random>
#include <vector>

#include "platform/vbscript/ast.h"
#include "platform/vbscript/context_data.h"

// Walks the tree of a script: statements, expressions, calls, and the error object.
namespace platform::vbscript {

// A runtime error with the place of the statement it stopped.
struct LocatedError {
    RuntimeError error;
    int line = 0;
    int column = 0;
};

// The call ran past its time limit, at that place (a loop or a call): no error handler of the
// script stops it.
struct TimeLimitReached {
    int line = 0;
    int column = 0;
};

class Interpreter {
  public:
    Interpreter(const Program& program, std::vector<Value>& globals)
        : program_(program), globals_(globals), sites_(static_cast<size_t>(program.hostSites)) {}

    // The host of the calls that follow.
    void setHost(Context::Data& host) { host_ = &host; }
    // The moment the calls that follow stop with TimeLimitReached; none without.
    void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
        deadline_ = deadline;
    }

    // Runs the module-level statements.
    void runModule();
    // Calls `procedure` with values; throws LocatedError.
    Value call(const Procedure& procedure, std::vector<Value> arguments);

    // The error object.
    struct ErrState {
        int number = 0;
        QString description;
        QString source;
    } err;

    std::mt19937& random() { return random_; }
    double lastRandom = 0;

  private:
    struct Frame {
        Frame() = default;
        // The frame of a call: the result, the parameters and the locals, each its own cell.
        explicit Frame(const Procedure& p)
            : cells(static_cast<size_t>(p.slotCount)), refs(cells.size()), procedure(&p) {
            for (size_t i = 0; i < cells.size(); ++i) {
                refs[i] = &cells[i];
            }
        }
        std::vector<Value> cells;
        std::vector<Value*> refs;
        bool resumeNext = false;
        const Procedure* procedure = nullptr;
    };
    enum class Flow { Normal, ExitDo, ExitFor, ExitProcedure };

    // What a Dynamic name of the text means to the host, found on its first use and kept
    // while the host's stamp stays the same; and, where its key is a text constant, the
    // place of that key among the collection's items.
    struct HostSite {
        enum class Meaning { Variable, Collection, Function, Script };
        quint64 stamp = 0;
        Meaning meaning = Meaning::Script;
        const Context::Data::Collection* collection = nullptr;
        quint64 keyStamp = 0;
        const Context::Data::Collection* keyCollection = nullptr;
        int place = -1;
    };

    Flow execute(const Block& block, Frame& frame);
    Flow statement(const Stmt& s, Frame& frame);
    Flow loop(const Stmt& s, Frame& frame);
    Value evaluate(const Expr& e, Frame& frame);
    Value name(const Expr& e, Frame& frame);
    Value member(const Expr& e, Frame& frame);
    Value binary(const Expr& e, Frame& frame);
    void assign(const Expr& target, Value value, Frame& frame);
    Value invoke(const Procedure& p, const std::vector<ExprPtr>& arguments, Frame& frame);
    Value builtin(const Expr& e, Frame& frame);
    Value callHost(const Context::Function& function, const Expr& e, Frame& frame);
    Value errMember(const QString& name, const std::vector<ExprPtr>& arguments, Frame& frame);
    Value* variable(const Expr& e, Frame& frame);
    std::vector<int> indexes(const std::vector<ExprPtr>& arguments, Frame& frame);
    std::vector<Value> values(const std::vector<ExprPtr>& arguments, Frame& frame);
    static QVariantList variants(const std::vector<Value>& values);
    Value hostRead(const Context::Data::Collection& c, const Expr& e, Frame& frame);
    void hostWrite(const Context::Data::Collection& c, const Expr& e, const Value& value,
                   Frame& frame);
    HostSite& site(const Expr& e);
    bool copyItem(const Expr& target, const Expr& value);
    int keyPlace(const Context::Data::Collection& c, const Expr& e);
    void declare(const DimItem& item, bool redim, bool preserve, Frame& frame);
    void recordError(const RuntimeError& error);
    // A step of a loop or a call: past the deadline, the call ends.
    void tick(int line, int column);

    const Program& program_;
    std::vector<Value>& globals_;
    Context::Data* host_ = nullptr;
    std::vector<HostSite> sites_;
    HostSite unlinked_;  // for a name the linker gave no site (resolved at every use)
    std::mt19937 random_{12345};
    int depth_ = 0;
    int nested_ = 0;  // calls and operations being evaluated, one inside the other
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    unsigned ticks_ = 0;
};

}  // namespace platform::vbscript

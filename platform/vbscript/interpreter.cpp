/*
 * Runs a parsed script by walking its tree: execute() goes through a block, statement() and loop()
 * carry out each statement, evaluate() computes expressions and assign() stores results. Exit
 * statements travel upwards as Flow values, while errors travel as exceptions that execute() gives
 * a position or, under On Error Resume Next, records in err. Names that may belong to the host are
 * settled by site(), which remembers its answer until the host's stamp changes. Depth, nesting and
 * time are counted on the way, so that a runaway script is stopped with an error.
 */
#include "platform/vbscript/interpreter.h"

#include <cmath>

#include "platform/vbscript/builtins.h"

namespace platform::vbscript {
namespace {

// For a name followed by arguments whose value is no array and so cannot be indexed.
[[noreturn]] void notAFunction(const Expr& e) {
    typeMismatch(e.spelling);
}

// Script procedures running one inside the other, as counted by depth_ in invoke().
constexpr int kMostNestedCalls = 1000;
// Calls and operations evaluated one inside the other, each a few frames of the stack: a
// recursion whose every level evaluates a tall expression must end as a script error too.
constexpr int kMostNestedEvaluations = 5000;
// The clock is read once in this many steps of loops and calls.
constexpr unsigned kStepsPerClockReading = 256;

// Counts a call in while it runs, however it ends.
class DepthGuard {
  public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    // A copy would lower the count a second time when it ends.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

  private:
    int& depth_;
};

// One more level of evaluation while it lives; beyond the most, the script's error.
class NestingGuard {
  public:
    explicit NestingGuard(int& nested) : nested_(nested) {
        // The test stands before the increment: when a constructor throws, its destructor does not
        // run, and a level already counted would stay counted.
        if (nested_ >= kMostNestedEvaluations) {
            raise(28, QStringLiteral("Out of stack space"));
        }
        ++nested_;
    }
    ~NestingGuard() { --nested_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

  private:
    int& nested_;
};

// Tells what counts as written in the script: a literal, a named constant, or a negated one. A
// negative number needs the last case, because -1 is a Neg over the literal 1.
bool isConstant(const Expr& e) {
    return e.kind == Expr::Kind::Literal ||
           (e.kind == Expr::Kind::Name && e.scope == Scope::Constant) ||
           (e.kind == Expr::Kind::Unary && e.op == Op::Neg && isConstant(*e.left));
}

// `constant` in the kind of `variable` where one is a text and the other a number or date.
Value constantLike(const Value& constant, const Value& variable) {
    // The constant "1" against a numeric variable becomes the number 1. Empty is left out, so a
    // variable that was never set does not force the text into a number.
    if (constant.isString() && variable.isNumeric() && !variable.isEmpty()) {
        double d = 0;
        // For a date the text is read as a date first and as a number only after that. A text that
        // is neither raises a type mismatch.
        if (variable.kind() == Kind::Date && parseDate(constant.rawString(), d)) {
            return Value::date(d);
        }
        if (parseNumber(constant.rawString(), d)) {
            return Value::number(d);
        }
        typeMismatch();
    }
    if (variable.isString() && !constant.isString() && constant.isNumeric() &&
        !constant.isEmpty()) {
        return Value::string(constant.toString());
    }
    return constant;
}

[[noreturn]] void wrongArguments(const QString& name) {
    raise(
        450,
        QStringLiteral("Wrong number of arguments or invalid property assignment: '%1'").arg(name));
}

[[noreturn]] void unsupported(const QString& name) {
    raise(438, QStringLiteral("Object doesn't support this property or method: '%1'").arg(name));
}

}  // namespace

// Runs the statements outside the procedures in a frame of their own. The Flow result is dropped,
// so an ExitProcedure there just ends the module.
void Interpreter::runModule() {
    Frame frame;
    execute(program_.module, frame);
}

// The entry for running a procedure with finished values, without a calling frame. Cell 0 of a
// frame holds the result and the parameters follow from cell 1.
Value Interpreter::call(const Procedure& procedure, std::vector<Value> arguments) {
    if (arguments.size() != procedure.parameters.size()) {
        // No statement is running yet that could give the error a position, so it is thrown with
        // that of the procedure.
        throw LocatedError{
            RuntimeError{450, QStringLiteral("Wrong number of arguments or invalid property "
                                             "assignment: '%1'")
                                  .arg(procedure.spelling)},
            procedure.line, procedure.column};
    }
    Frame frame(procedure);
    for (size_t i = 0; i < arguments.size(); ++i) {
        frame.cells[i + 1] = std::move(arguments[i]);
    }
    execute(procedure.body, frame);
    return frame.cells[0];
}

void Interpreter::tick(int line, int column) {
    // Without a deadline nothing is counted. With one, the clock is read at every 256th step only,
    // so a script may run on for some steps past its limit.
    if (deadline_ && ++ticks_ % kStepsPerClockReading == 0 &&
        std::chrono::steady_clock::now() >= *deadline_) {
        throw TimeLimitReached{line, column};
    }
}

// Copies an error into the script's Err object. It stays there until another error, Err.Clear or
// On Error GoTo 0 replaces it.
void Interpreter::recordError(const RuntimeError& error) {
    err.number = error.number;
    err.description = error.message;
    err.source = QStringLiteral("Runtime error");
}

// Runs the statements in order and stops at the first that ends with anything but Flow::Normal,
// handing that on to the enclosing statement or loop. Every nested block comes through here, so
// the innermost block is the first to see an error.
Interpreter::Flow Interpreter::execute(const Block& block, Frame& frame) {
    for (const StmtPtr& s : block) {
        try {
            const Flow flow = statement(*s, frame);
            if (flow != Flow::Normal) {
                return flow;
            }
        } catch (const RuntimeError& error) {
            // The error gets the position of this innermost statement; the blocks around it
            // receive a LocatedError and leave that position alone.
            if (!frame.resumeNext) {
                throw LocatedError{error, s->line, s->column};
            }
            recordError(error);
        } catch (const LocatedError& error) {
            if (!frame.resumeNext) {
                throw;
            }
            recordError(error.error);
        }
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::statement(const Stmt& s, Frame& frame) {
    switch (s.kind) {
        case Stmt::Kind::Assign:
            // A copy from one host item to another is tried first. When copyItem() answers false
            // it has written nothing, and the ordinary way below does the whole job.
            if (copyItem(*s.target, *s.value)) {
                return Flow::Normal;
            }
            assign(*s.target, evaluate(*s.value, frame), frame);
            return Flow::Normal;
        case Stmt::Kind::Set:
            assign(*s.target, evaluate(*s.value, frame), frame);
            return Flow::Normal;
        case Stmt::Kind::Call:
            // The procedure or function runs for its effect and its result is dropped.
            evaluate(*s.target, frame);
            return Flow::Normal;
        case Stmt::Kind::If:
            for (const auto& branch : s.branches) {
                if (truth(evaluate(*branch.first, frame))) {
                    return execute(branch.second, frame);
                }
            }
            // No condition held: the Else statements are in s.body.
            return execute(s.body, frame);
        case Stmt::Kind::Select: {
            // Evaluated once, however many cases are compared with it.
            const Value subject = evaluate(*s.value, frame);
            for (const CaseClause& clause : s.cases) {
                // A clause without values is Case Else and matches at once.
                bool match = clause.values.empty();
                for (const ExprPtr& v : clause.values) {
                    const std::optional<int> c = compare(subject, evaluate(*v, frame));
                    // compare() may give no answer at all, and that counts as no match.
                    if (c && *c == 0) {
                        match = true;
                        break;
                    }
                }
                if (match) {
                    return execute(clause.body, frame);
                }
            }
            return Flow::Normal;
        }
        case Stmt::Kind::Dim:
        case Stmt::Kind::ReDim:
        case Stmt::Kind::Erase:
            for (const DimItem& item : s.items) {
                if (s.kind == Stmt::Kind::Erase) {
                    Value* v = variable(*item.target, frame);
                    if (v == nullptr || !v->isArray()) {
                        typeMismatch(QStringLiteral("Erase"));
                    }
                    // A fixed array keeps its bounds and only has its elements set to Empty; a
                    // dynamic one is replaced by an array without elements.
                    if (v->rawArray()->fixed) {
                        for (Value& element : v->rawArray()->items) {
                            element = Value();
                        }
                    } else {
                        *v = Value::array(Array::make({}));
                    }
                } else {
                    declare(item, s.kind == Stmt::Kind::ReDim, s.preserve, frame);
                }
            }
            return Flow::Normal;
        case Stmt::Kind::Const:
            for (size_t i = 0; i < s.items.size(); ++i) {
                // The constants are set one after the other, so a later one can use an earlier
                // one.
                assign(*s.items[i].target, evaluate(*s.constValues[i], frame), frame);
            }
            return Flow::Normal;
        case Stmt::Kind::ExitDo:
            return Flow::ExitDo;
        case Stmt::Kind::ExitFor:
            return Flow::ExitFor;
        case Stmt::Kind::ExitProcedure:
            return Flow::ExitProcedure;
        case Stmt::Kind::OnErrorResumeNext:
            // The switch belongs to the frame: it covers the rest of this procedure's run, its
            // nested blocks included, and not the frames of the procedures it calls.
            frame.resumeNext = true;
            return Flow::Normal;
        case Stmt::Kind::OnErrorGoto0:
            frame.resumeNext = false;
            // Going back to normal error handling also clears Err, so a script has to read it
            // before this statement.
            err = {};
            return Flow::Normal;
        default:
            return loop(s, frame);
    }
}

Interpreter::Flow Interpreter::loop(const Stmt& s, Frame& frame) {
    // Runs the loop's statements once. No value means the loop goes on; a value is the Flow the
    // loop has to return.
    const auto body = [&]() -> std::optional<Flow> {
        // Ticks before the statements run, so even an endless loop with an empty body meets the
        // time limit.
        tick(s.line, s.column);
        const Flow flow = execute(s.body, frame);
        if (flow == Flow::ExitProcedure) {
            return flow;
        }
        const bool isFor = s.kind == Stmt::Kind::For || s.kind == Stmt::Kind::ForEach;
        // An Exit is used up only by a loop of its own kind. Exit For inside a Do loop leaves the
        // Do loop and goes on to the For around it.
        if ((flow == Flow::ExitFor && isFor) || (flow == Flow::ExitDo && !isFor)) {
            return Flow::Normal;
        }
        if (flow != Flow::Normal) {
            return flow;  // an Exit for an outer loop
        }
        return std::nullopt;
    };
    switch (s.kind) {
        case Stmt::Kind::For: {
            // Start, limit and step are evaluated once and before the variable is set, so changing
            // them in the body does not change the number of rounds.
            const Value counter = evaluate(*s.value, frame);
            const Value limit = evaluate(*s.limit, frame);
            const Value step = s.step ? evaluate(*s.step, frame) : Value::integer(1);
            if (counter.isNull() || limit.isNull() || step.isNull()) {
                invalidUseOfNull();
            }
            const double limitValue = limit.toDouble();
            const double stepValue = step.toDouble();
            // The variable holds the start even when the loop runs no time.
            assign(*s.target, counter, frame);
            for (;;) {
                // The counter is read back from the variable in each round, so an assignment to it
                // in the body counts.
                const double c = evaluate(*s.target, frame).toDouble();
                // The sign of the step decides which side of the limit ends the loop; a step of 0
                // counts as upwards. For i = 1 To 3 runs with 1, 2 and 3 and leaves 4 in the
                // variable.
                if (stepValue >= 0 ? c > limitValue : c < limitValue) {
                    return Flow::Normal;
                }
                if (const auto flow = body()) {
                    return *flow;
                }
                assign(*s.target, add(evaluate(*s.target, frame), step), frame);
            }
        }
        case Stmt::Kind::ForEach: {
            const Value group = evaluate(*s.value, frame);
            if (!group.isArray()) {
                raise(451, QStringLiteral("Object not a collection"));
            }
            // The loop walks over its own copy of the elements, so the body may resize, erase or
            // change the array without disturbing it.
            const std::vector<Value> items = group.rawArray()->items;
            for (const Value& item : items) {
                assign(*s.target, item, frame);
                if (const auto flow = body()) {
                    return *flow;
                }
            }
            return Flow::Normal;
        }
        case Stmt::Kind::DoWhileBefore:
        case Stmt::Kind::DoUntilBefore:
            for (;;) {
                const bool holds = truth(evaluate(*s.value, frame));
                // While ends when the condition fails and Until when it holds; comparing with the
                // kind of loop covers both.
                if (holds != (s.kind == Stmt::Kind::DoWhileBefore)) {
                    return Flow::Normal;
                }
                if (const auto flow = body()) {
                    return *flow;
                }
            }
        case Stmt::Kind::DoWhileAfter:
        case Stmt::Kind::DoUntilAfter:
        case Stmt::Kind::DoForever:
            // The body runs before the first test, so at least once. DoForever has no test and
            // ends through an Exit, an error or the time limit.
            for (;;) {
                if (const auto flow = body()) {
                    return *flow;
                }
                if (s.kind != Stmt::Kind::DoForever) {
                    const bool holds = truth(evaluate(*s.value, frame));
                    if (holds != (s.kind == Stmt::Kind::DoWhileAfter)) {
                        return Flow::Normal;
                    }
                }
            }
        default:
            return Flow::Normal;
    }
}

// Carries out one item of a Dim or ReDim. The new array is stored only at the very end, so an
// error on the way leaves the old one as it was.
void Interpreter::declare(const DimItem& item, bool redim, bool preserve, Frame& frame) {
    Value* v = variable(*item.target, frame);
    // The name belongs to the host or is no variable, so there is nothing to declare.
    if (v == nullptr) {
        return;
    }
    // A plain Dim x leaves the variable's present value alone.
    if (!item.hasBounds) {
        return;
    }
    std::vector<int> upper;
    for (const ExprPtr& bound : item.target->arguments) {
        upper.push_back(evaluate(*bound, frame).toLong());
    }
    if (!redim && upper.empty()) {
        *v = Value::array(Array::make({}));  // Dim a(): a dynamic array without elements
        return;
    }
    if (redim && v->isArray() && v->rawArray()->fixed) {
        raise(10, QStringLiteral("This array is fixed or temporarily locked"));
    }
    auto fresh = Array::make(upper);
    // Dim with bounds makes a fixed array, which the test above then protects from ReDim; arrays
    // made by ReDim can be resized again.
    fresh->fixed = !redim;
    if (redim && preserve && v->isArray()) {
        const Array& old = *v->rawArray();
        if (!old.upper.empty()) {
            // The number of dimensions is compared first, since std::equal reads as many bounds
            // from the new array as the old one has.
            if (old.upper.size() != upper.size() ||
                !std::equal(old.upper.begin(), old.upper.end() - 1, upper.begin())) {
                raise(9, QStringLiteral("Subscript out of range"));
            }
            // Only the last dimension may change: copy the elements both arrays have.
            std::vector<int> index(upper.size(), 0);
            // The elements lie with the last index running fastest, and index follows them like a
            // counter. For old bounds (1, 2) it goes (0,0), (0,1), (0,2), (1,0) and so on. When
            // the last dimension shrinks, elements beyond the new bound are skipped but still
            // counted.
            for (const Value& element : old.items) {
                if (index.back() <= upper.back()) {
                    fresh->at(index) = element;
                }
                // Raises the last index by one; past its old bound it returns to 0 and carries
                // into the one before.
                for (size_t d = index.size(); d-- > 0;) {
                    if (++index[d] <= old.upper[d]) {
                        break;
                    }
                    index[d] = 0;
                }
            }
        }
    }
    *v = Value::array(std::move(fresh));
}

// The storage behind a name, or nullptr when it is no variable of the script: a constant, a
// procedure, a host name or an expression. Callers use the pointer to change the value in place.
Value* Interpreter::variable(const Expr& e, Frame& frame) {
    if (e.kind != Expr::Kind::Name) {
        return nullptr;
    }
    switch (e.scope) {
        case Scope::Local:
            // refs leads to the frame's own cell or, for a parameter passed by reference, to the
            // caller's variable.
            return frame.refs[static_cast<size_t>(e.slot)];
        case Scope::Global:
            return &globals_[static_cast<size_t>(e.slot)];
        case Scope::Dynamic:
            // A name the host knows is the host's, even though the script has a slot ready for it.
            if (site(e).meaning != HostSite::Meaning::Script) {
                return nullptr;
            }
            return e.globalImplicit ? &globals_[static_cast<size_t>(e.slot)]
                                    : frame.refs[static_cast<size_t>(e.slot)];
        default:
            return nullptr;
    }
}

// The subscripts of an array element as whole numbers. Unlike an argument of a call, a subscript
// cannot be left out.
std::vector<int> Interpreter::indexes(const std::vector<ExprPtr>& arguments, Frame& frame) {
    std::vector<int> result;
    result.reserve(arguments.size());
    for (const ExprPtr& a : arguments) {
        if (!a) {
            raise(9, QStringLiteral("Subscript out of range"));
        }
        result.push_back(evaluate(*a, frame).toLong());
    }
    return result;
}

std::vector<Value> Interpreter::values(const std::vector<ExprPtr>& arguments, Frame& frame) {
    std::vector<Value> result;
    result.reserve(arguments.size());
    for (const ExprPtr& a : arguments) {
        // An omitted argument keeps its place as Empty, so the ones after it do not move and the
        // count stays as written.
        result.push_back(a ? evaluate(*a, frame) : Value());
    }
    return result;
}

QVariantList Interpreter::variants(const std::vector<Value>& values) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const Value& v : values) {
        list.append(v.toVariant());
    }
    return list;
}

// Literals and names are answered directly. Members and operators take a level of nesting first,
// because each of them evaluates further expressions inside itself.
Value Interpreter::evaluate(const Expr& e, Frame& frame) {
    switch (e.kind) {
        case Expr::Kind::Literal:
            return e.literal;
        case Expr::Kind::Name:
            return name(e, frame);
        case Expr::Kind::Member: {
            const NestingGuard nesting(nested_);
            return member(e, frame);
        }
        case Expr::Kind::Unary: {
            const NestingGuard nesting(nested_);
            const Value operand = evaluate(*e.left, frame);
            return e.op == Op::Neg ? negate(operand) : logicalNot(operand);
        }
        case Expr::Kind::Binary: {
            const NestingGuard nesting(nested_);
            return binary(e, frame);
        }
    }
    return {};
}

Value Interpreter::binary(const Expr& e, Frame& frame) {
    // Both sides are evaluated, left first, before the operator is looked at. And and Or therefore
    // do not skip their right side.
    Value a = evaluate(*e.left, frame);
    Value b = evaluate(*e.right, frame);
    // Relies on the comparisons standing next to each other in Op, from Eq to Ge.
    if (e.op >= Op::Eq && e.op <= Op::Ge) {
        // A variable compared with a constant written in the script takes the constant in
        // its own kind: 1 = "1" holds, while two variables 1 and "1" differ.
        if (isConstant(*e.right) && !isConstant(*e.left)) {
            b = constantLike(b, a);
        } else if (isConstant(*e.left) && !isConstant(*e.right)) {
            a = constantLike(a, b);
        }
    }
    switch (e.op) {
        case Op::Add:
            return add(a, b);
        case Op::Sub:
            return subtract(a, b);
        case Op::Mul:
            return multiply(a, b);
        case Op::Div:
            return divide(a, b);
        case Op::IntDiv:
            return intDivide(a, b);
        case Op::Mod:
            return modulo(a, b);
        case Op::Pow:
            return power(a, b);
        case Op::Concat:
            return concat(a, b);
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
            // Both enumerations list the comparisons in the same order.
            return relate(static_cast<Relation>(static_cast<int>(e.op) - static_cast<int>(Op::Eq)),
                          a, b);
        case Op::Is:
            if (a.kind() != Kind::Object || b.kind() != Kind::Object) {
                raise(424, QStringLiteral("Object required"));
            }
            return Value::boolean(true);  // the only object there is: Nothing
        case Op::And:
        case Op::Or:
        case Op::Xor:
        case Op::Eqv:
        case Op::Imp:
            // As with the comparisons, the cast needs Logic to list its operators in the order Op
            // has them, from And to Imp.
            return logic(static_cast<Logic>(static_cast<int>(e.op) - static_cast<int>(Op::And)), a,
                         b);
        default:
            return {};
    }
}

// Finds out what a name means in the host and keeps the answer with the expression. Expressions
// without a place of their own share unlinked_, so their answer is looked up each time and holds
// only until the next such call.
Interpreter::HostSite& Interpreter::site(const Expr& e) {
    HostSite& s = e.site >= 0 ? sites_[static_cast<size_t>(e.site)] : unlinked_;
    // Stamps are not shared between hosts, so an equal stamp means the same host with the same
    // names, and the stored pointer to the collection still holds.
    if (s.stamp == host_->stamp && e.site >= 0) {
        return s;
    }
    // Starts from an empty entry, which also forgets the item found under the old stamp.
    s = HostSite{};
    s.stamp = host_->stamp;
    // The host's variables come before its collections, and those before its functions.
    if (host_->variables.contains(e.name)) {
        s.meaning = HostSite::Meaning::Variable;
    } else if (const auto it = host_->collections.constFind(e.name);
               it != host_->collections.cend()) {
        s.meaning = HostSite::Meaning::Collection;
        s.collection = &*it;
    } else if (host_->functions.contains(e.name)) {
        s.meaning = HostSite::Meaning::Function;
    }
    return s;
}

// The place of the item Name("text") names, where the key is a text written in the script;
// -1 when it has none or the key is of another kind.
int Interpreter::keyPlace(const Context::Data::Collection& c, const Expr& e) {
    const Expr& key = *e.arguments[0];
    const Value* text = key.kind == Expr::Kind::Literal ? &key.literal
                        : key.kind == Expr::Kind::Name && key.scope == Scope::Constant
                            ? &key.constant
                            : nullptr;
    if (text == nullptr || !text->isString() || !c.items.find || e.site < 0) {
        return -1;
    }
    HostSite& s = sites_[static_cast<size_t>(e.site)];
    // The key has a stamp of its own because member() reaches a collection without calling site().
    // A failed search is kept too, so a missing item is searched for once per stamp.
    if (s.keyStamp != host_->stamp || s.keyCollection != &c) {
        s.place = c.items.find(text->rawString());
        s.keyStamp = host_->stamp;
        s.keyCollection = &c;
    }
    return s.place;
}

// Reads Name(key) from a host collection. A key written in the script goes by its remembered
// place; any other key is evaluated and given to the host's reader.
Value Interpreter::hostRead(const Context::Data::Collection& c, const Expr& e, Frame& frame) {
    if (e.arguments.size() != 1 || !e.arguments[0]) {
        wrongArguments(e.spelling);
    }
    if (c.read && c.items.read) {
        if (const int place = keyPlace(c, e); place >= 0) {
            return Value::fromVariant(c.items.read(place));
        }
    }
    const QVariant key = evaluate(*e.arguments[0], frame).toVariant();
    QVariant value;
    QString message;
    // The reader tells failure by its result. Its own message is preferred, and an empty one is
    // replaced by the subscript error with the collection's name.
    if (!c.read || !c.read(key, value, message)) {
        raise(9, message.isEmpty() ? QStringLiteral("Subscript out of range: '%1'").arg(e.spelling)
                                   : message);
    }
    return Value::fromVariant(value);
}

void Interpreter::hostWrite(const Context::Data::Collection& c, const Expr& e, const Value& value,
                            Frame& frame) {
    if (e.arguments.size() != 1 || !e.arguments[0]) {
        wrongArguments(e.spelling);
    }
    // The quick way also asks for c.write, so a collection without a writer stays read-only even
    // if its items could be written by place.
    if (c.write && c.items.write) {
        if (const int place = keyPlace(c, e); place >= 0) {
            c.items.write(place, value.toVariant());
            return;
        }
    }
    const QVariant key = evaluate(*e.arguments[0], frame).toVariant();
    QString message;
    if (!c.write) {
        raise(5, QStringLiteral("'%1' cannot be assigned").arg(e.spelling));
    }
    if (!c.write(key, value.toVariant(), message)) {
        raise(9, message.isEmpty() ? QStringLiteral("Subscript out of range: '%1'").arg(e.spelling)
                                   : message);
    }
}

namespace {

// Kinds a value keeps exactly on its way through the script and back.
bool keepsItsKind(const QVariant& v) {
    // Everything not listed, and a null of the listed types, has to go through Value and back like
    // an ordinary assignment.
    switch (v.metaType().id()) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::Double:
        case QMetaType::Bool:
            return !v.isNull();
        default:
            return false;
    }
}

}  // namespace

// Host("a") = Host("b") with both keys texts written in the script and both items found: the
// item goes across as it is where the script's own value would give it back unchanged.
bool Interpreter::copyItem(const Expr& target, const Expr& value) {
    // Both names need a site of their own: otherwise site() would give the same shared entry for
    // both, and the second lookup would overwrite the first.
    if (target.kind != Expr::Kind::Name || target.scope != Scope::Dynamic || target.site < 0 ||
        value.kind != Expr::Kind::Name || value.scope != Scope::Dynamic || value.site < 0 ||
        target.arguments.size() != 1 || !target.arguments[0] || value.arguments.size() != 1 ||
        !value.arguments[0]) {
        return false;
    }
    const HostSite& from = site(value);
    const HostSite& to = site(target);
    if (from.meaning != HostSite::Meaning::Collection ||
        to.meaning != HostSite::Meaning::Collection) {
        return false;
    }
    const Context::Data::Collection& source = *from.collection;
    const Context::Data::Collection& destination = *to.collection;
    if (!source.read || !source.items.read || !destination.write || !destination.items.write) {
        return false;
    }
    // Both places are found before anything is read or written, so every return of false leaves
    // the host unchanged for the ordinary way.
    const int read = keyPlace(source, value);
    if (read < 0) {
        return false;
    }
    const int written = keyPlace(destination, target);
    if (written < 0) {
        return false;
    }
    const QVariant& item = source.items.read(read);
    // Other kinds make the trip through Value, so the host receives what an evaluation followed by
    // an assignment would have stored.
    destination.items.write(written,
                            keepsItsKind(item) ? item : Value::fromVariant(item).toVariant());
    return true;
}

// The value of a name, with or without arguments. Scopes other than Dynamic are used as they
// stand; a Dynamic name is looked up in the host at run time, and only then taken as a variable of
// the script.
Value Interpreter::name(const Expr& e, Frame& frame) {
    switch (e.scope) {
        case Scope::Local:
        case Scope::Global: {
            const Value& v = e.scope == Scope::Local ? *frame.refs[static_cast<size_t>(e.slot)]
                                                     : globals_[static_cast<size_t>(e.slot)];
            // x and, for a value that is no array, x() both give the value itself.
            if (!e.hasArguments || (e.arguments.empty() && !v.isArray())) {
                return v;
            }
            if (!v.isArray()) {
                notAFunction(e);
            }
            if (e.arguments.empty()) {
                return v;
            }
            return v.rawArray()->at(indexes(e.arguments, frame));
        }
        case Scope::Constant:
            return e.constant;
        case Scope::Procedure:
            return invoke(*e.procedure, e.arguments, frame);
        case Scope::Builtin:
            return builtin(e, frame);
        case Scope::Err:
            if (e.hasArguments && !e.arguments.empty()) {
                notAFunction(e);
            }
            // Err on its own stands for its number.
            return Value::longValue(err.number);
        case Scope::Dynamic:
            break;
    }
    const HostSite& s = site(e);
    switch (s.meaning) {
        case HostSite::Meaning::Variable:
            return Value::fromVariant(host_->variables.value(e.name));
        case HostSite::Meaning::Collection:
            return hostRead(*s.collection, e, frame);
        case HostSite::Meaning::Function:
            return callHost(*host_->functions.constFind(e.name), e, frame);
        case HostSite::Meaning::Script:
            break;
    }
    // The host does not know the name, so it is a variable the script uses without declaring it,
    // kept with the module or in the frame.
    const Value& v = e.globalImplicit ? globals_[static_cast<size_t>(e.slot)]
                                      : *frame.refs[static_cast<size_t>(e.slot)];
    // Option Explicit can only be enforced here, since the host's names had to be asked first.
    if (program_.optionExplicit) {
        raise(500, QStringLiteral("Variable is undefined: '%1'").arg(e.spelling));
    }
    if (e.hasArguments && !e.arguments.empty()) {
        if (!v.isArray()) {
            notAFunction(e);
        }
        return v.rawArray()->at(indexes(e.arguments, frame));
    }
    return v;
}

Value Interpreter::callHost(const Context::Function& function, const Expr& e, Frame& frame) {
    QString message;
    const QVariant result = function(variants(values(e.arguments, frame)), message);
    // A host function reports failure by filling the message; its result is then ignored.
    if (!message.isEmpty()) {
        raise(5, message);
    }
    return Value::fromVariant(result);
}

Value Interpreter::builtin(const Expr& e, Frame& frame) {
    if (!host_->functions.isEmpty()) {
        // A host function of the same name takes the place of the language's own, whose argument
        // limits then do not apply.
        if (const auto it = host_->functions.constFind(e.name); it != host_->functions.cend()) {
            return callHost(*it, e, frame);
        }
    }
    const Builtin& b = *e.builtin;
    std::vector<Value> arguments = values(e.arguments, frame);
    const int count = static_cast<int>(arguments.size());
    // The functions index their required arguments without looking, so the count has to be checked
    // before the call. Omitted arguments between commas count as well.
    if (count < b.minArguments || count > b.maxArguments) {
        wrongArguments(e.spelling);
    }
    return b.run(*this, arguments);
}

// Calls a procedure of the script from an expression. The arguments are evaluated in the caller's
// frame, and the body runs in a new one.
Value Interpreter::invoke(const Procedure& p, const std::vector<ExprPtr>& arguments,
                          Frame& caller) {
    if (arguments.size() != p.parameters.size()) {
        wrongArguments(p.spelling);
    }
    // Runaway recursion ends as a script error, not as the end of the program.
    if (depth_ >= kMostNestedCalls) {
        raise(28, QStringLiteral("Out of stack space"));
    }
    const DepthGuard guard(depth_);
    const NestingGuard nesting(nested_);
    // Counts each call as a step, so a recursion without loops meets the time limit as well.
    tick(p.line, p.column);
    Frame frame(p);
    for (size_t i = 0; i < arguments.size(); ++i) {
        const Expr* a = arguments[i].get();
        if (a == nullptr) {
            continue;
        }
        // A variable passed by reference: the procedure works on the caller's own.
        if (p.parameters[i].byRef && a->kind == Expr::Kind::Name && !a->hasArguments) {
            // refs then points into the caller's frame or the globals, both of which outlive this
            // call. A name that is the host's gives no pointer and is passed by value below, as
            // are array elements and expressions.
            if (Value* target = variable(*a, caller)) {
                frame.refs[i + 1] = target;
                continue;
            }
        }
        // Copied, so that changes to an array inside the procedure do not reach the caller's.
        frame.cells[i + 1] = evaluate(*a, caller).copy();
    }
    execute(p.body, frame);
    // The result cell can be moved out because the frame ends here.
    return std::move(frame.cells[0]);
}

Value Interpreter::member(const Expr& e, Frame& frame) {
    const Expr& object = *e.left;
    if (object.kind == Expr::Kind::Name && object.scope == Scope::Err) {
        return errMember(e.name, e.arguments, frame);
    }
    // Name("key").Value means the same as Name("key") for a host collection, so the object
    // expression is read with its own argument.
    if (object.kind == Expr::Kind::Name && object.scope == Scope::Dynamic &&
        e.name == QLatin1String("value")) {
        if (const auto it = host_->collections.constFind(object.name);
            it != host_->collections.cend()) {
            return hostRead(*it, object, frame);
        }
    }
    // Anything but an object raises 424. For an object the property itself is refused, so this
    // path returns no value.
    const Value v = evaluate(object, frame);
    if (v.kind() != Kind::Object) {
        raise(424, QStringLiteral("Object required: '%1'").arg(object.spelling));
    }
    unsupported(e.spelling);
}

// Reads a property of Err or carries out one of its methods; the name is expected in lower case.
// Raise leaves by an exception, and Clear gives back Empty.
Value Interpreter::errMember(const QString& name, const std::vector<ExprPtr>& arguments,
                             Frame& frame) {
    if (name == QLatin1String("number")) {
        return Value::longValue(err.number);
    }
    if (name == QLatin1String("description")) {
        return Value::string(err.description);
    }
    if (name == QLatin1String("source")) {
        return Value::string(err.source);
    }
    if (name == QLatin1String("clear")) {
        err = {};
        return {};
    }
    if (name == QLatin1String("raise")) {
        std::vector<Value> a = values(arguments, frame);
        if (a.empty()) {
            wrongArguments(QStringLiteral("Raise"));
        }
        const int number = a[0].toLong();
        // The description is the third argument. An omitted one arrives as Empty and is replaced
        // by a general text.
        QString description = a.size() > 2 && !a[2].isEmpty() ? a[2].toString() : QString();
        if (description.isEmpty()) {
            description = QStringLiteral("Unknown runtime error");
        }
        raise(number, description);
    }
    unsupported(name);
}

// Stores a value that is already evaluated: in Err, in a host variable or collection, in an array
// element or in a variable of the script, tried in that order.
void Interpreter::assign(const Expr& target, Value value, Frame& frame) {
    if (target.kind == Expr::Kind::Member) {
        const Expr& object = *target.left;
        if (object.kind == Expr::Kind::Name && object.scope == Scope::Err) {
            if (target.name == QLatin1String("number")) {
                err.number = value.toLong();
                return;
            }
            if (target.name == QLatin1String("description")) {
                err.description = value.toString();
                return;
            }
            if (target.name == QLatin1String("source")) {
                err.source = value.toString();
                return;
            }
        }
        if (object.kind == Expr::Kind::Name && target.name == QLatin1String("value")) {
            // Name("key").Value = x is the same as Name("key") = x, so the assignment starts again
            // with the object as its target.
            return assign(object, std::move(value), frame);
        }
        unsupported(target.spelling);
    }
    if (target.kind != Expr::Kind::Name) {
        raise(424, QStringLiteral("Object required"));
    }
    if (target.scope == Scope::Dynamic) {
        const HostSite& s = site(target);
        if (s.meaning == HostSite::Meaning::Variable) {
            // The name is known to exist, so this replaces a value and adds no name; what site()
            // remembers stays right without a new stamp.
            host_->variables[target.name] = value.toVariant();
            return;
        }
        if (s.meaning == HostSite::Meaning::Collection) {
            hostWrite(*s.collection, target, value, frame);
            return;
        }
        if (program_.optionExplicit) {
            raise(500, QStringLiteral("Variable is undefined: '%1'").arg(target.spelling));
        }
    }
    Value* slot = variable(target, frame);
    // Constants and procedures have no storage and end here.
    if (slot == nullptr) {
        raise(501, QStringLiteral("Illegal assignment: '%1'").arg(target.spelling));
    }
    if (target.hasArguments && !target.arguments.empty()) {
        if (!slot->isArray()) {
            typeMismatch(target.spelling);
        }
        // The copy makes the stored value independent: after b = a, changing an element of b
        // leaves a alone.
        slot->rawArray()->at(indexes(target.arguments, frame)) = value.copy();
        return;
    }
    *slot = value.copy();
}

}  // namespace platform::vbscript

#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/vbscript/value.h"

// The tree a script is parsed into, once; the evaluator walks it for every call.
namespace platform::vbscript {

struct Procedure;
struct Builtin;

enum class Op {
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    Pow,
    Concat,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Is,
    And,
    Or,
    Xor,
    Eqv,
    Imp,
    Neg,
    Not,
};

// Where a name was found when the script was linked.
enum class Scope {
    Local,      // `slot` in the frame of the procedure
    Global,     // `slot` among the module's variables
    Constant,   // `constant`
    Procedure,  // `procedure`
    Builtin,    // `builtin`
    Err,        // the error object
    Dynamic,    // the host's, looked up by name each time; else the implicit variable `slot`
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    enum class Kind { Literal, Name, Member, Unary, Binary } kind = Kind::Literal;
    int line = 0;
    int column = 0;
    int height = 1;  // the longest way down the tree from here, this node counted
    Value literal;
    Op op = Op::Add;
    ExprPtr left;  // Unary/Binary operand; the object of a Member
    ExprPtr right;
    QString name;               // lower case (Name, Member)
    QString spelling;           // as written, for messages
    bool hasArguments = false;  // Name(...) or Member(...), even with none inside
    std::vector<ExprPtr> arguments;
    // Resolved by the linker.
    Scope scope = Scope::Dynamic;
    int slot = -1;
    bool globalImplicit = false;  // Dynamic with its implicit variable among the module's
    const Procedure* procedure = nullptr;
    const Builtin* builtin = nullptr;
    Value constant;
    int site = -1;  // Dynamic: its own place among the program's host sites
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct CaseClause {
    std::vector<ExprPtr> values;  // empty for Case Else
    Block body;
};

struct DimItem {
    ExprPtr target;  // a Name (its arguments are the bounds, when given)
    bool hasBounds = false;
};

struct Stmt {
    enum class Kind {
        Assign,
        Set,
        Call,
        If,
        Select,
        For,
        ForEach,
        DoWhileBefore,
        DoUntilBefore,
        DoWhileAfter,
        DoUntilAfter,
        DoForever,
        Dim,
        ReDim,
        Const,
        ExitDo,
        ExitFor,
        ExitProcedure,
        OnErrorResumeNext,
        OnErrorGoto0,
        Erase,
    } kind = Kind::Call;
    int line = 0;
    int column = 0;
    ExprPtr target;  // Assign/Set target, Call expression, For/For Each variable
    ExprPtr value;   // Assign value, Select subject, For start, For Each group, Do condition
    ExprPtr limit;   // For end
    ExprPtr step;    // For step
    std::vector<std::pair<ExprPtr, Block>> branches;  // If/ElseIf
    Block body;                                       // loop body; Else block of If
    std::vector<CaseClause> cases;
    std::vector<DimItem> items;  // Dim/ReDim/Erase/Const (Const: target and `value` per item)
    std::vector<ExprPtr> constValues;
    bool preserve = false;
};

struct Parameter {
    QString name;
    bool byRef = true;
};

struct Procedure {
    QString name;  // lower case
    QString spelling;
    bool isFunction = false;
    std::vector<Parameter> parameters;  // slots 1..n; slot 0 is the result
    Block body;
    int slotCount = 1;
    std::vector<QString> slotNames;
    int line = 0;
    int column = 0;
};

struct Program {
    Block module;  // statements outside any procedure, in order
    std::vector<std::unique_ptr<Procedure>> procedures;
    std::vector<QString> globalNames;
    int hostSites = 0;  // how many Dynamic names the text has
    bool optionExplicit = false;
    const Procedure* find(const QString& lowerName) const {
        for (const auto& p : procedures) {
            if (p->name == lowerName) {
                return p.get();
            }
        }
        return nullptr;
    }
};

}  // namespace platform::vbscript

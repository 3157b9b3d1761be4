/*
 * Turns script text into a linked Program by recursive descent. The text is cut into tokens,
 * Parser walks them with a single cursor, and link then binds the names of the finished tree.
 * Statements are chosen by their first word, and expressions go through one method per precedence
 * level, from the loosest operator down to single values. A syntax error is thrown as ParseFailure
 * from wherever it is noticed and becomes the error result in parseProgram. Depth counters limit
 * the recursion, and a count of open one-line Ifs changes what ends a statement.
 */
#include "platform/vbscript/parser.h"

#include "platform/vbscript/builtins.h"
#include "platform/vbscript/lexer.h"
#include "platform/vbscript/linker.h"

namespace platform::vbscript {
namespace {

// Carries the position, message and number of the first syntax error out of the recursion;
// parseProgram catches it, so it does not leave this source.
struct ParseFailure {
    ScriptError error;
};

// How deep a text may nest expressions and blocks, and how tall an expression's tree may
// grow (a long chain of operators grows it without nesting): every walk of the tree, and
// the parse itself, goes down by recursion, so a deeper text would exhaust the stack.
constexpr int kDeepestNesting = 256;
// Kept apart from the nesting limit because a chain such as a + b + c is read in a loop: the
// parser stays shallow while the tree grows by one level per operator.
constexpr int kTallestExpression = 1000;

// Methods read from the cursor pos_ and leave it just after what they consumed. Statement methods
// also consume their own end of statement, while block leaves the closing word for its caller to
// check.
class Parser {
  public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    // Procedures and loose statements may alternate in the text; they are sorted into separate
    // lists, each in written order.
    std::unique_ptr<Program> program() {
        auto program = std::make_unique<Program>();
        for (;;) {
            skipSeparators();
            if (peek().kind == Tok::EndOfText) {
                break;
            }
            if (peek().is("option")) {
                next();
                expectWord("explicit", 1002, QStringLiteral("Syntax error"));
                program->optionExplicit = true;
                endOfStatement();
                continue;
            }
            // Looks past Public or Private without moving the cursor, because "Private Sub f"
            // starts a procedure but "Private x" is a declaration that statement must see from its
            // first word.
            qsizetype at = pos_;
            if (peek().is("public") || peek().is("private")) {
                ++at;
            }
            if (tokens_[at].is("function") || tokens_[at].is("sub")) {
                // Skips the access word, so that procedure takes its position from Function or
                // Sub.
                pos_ = at;
                program->procedures.push_back(procedure());
                continue;
            }
            if (StmtPtr s = statement()) {
                program->module.push_back(std::move(s));
            }
        }
        return program;
    }

  private:
    // Looking past the end gives the last token again, so lookahead near the end sees EndOfText.
    // This needs a list that is not empty and that ends in EndOfText.
    const Token& peek(qsizetype ahead = 0) const {
        const qsizetype i =
            std::min<qsizetype>(pos_ + ahead, static_cast<qsizetype>(tokens_.size()) - 1);
        return tokens_[static_cast<size_t>(i)];
    }
    // Stays on the last token instead of running off the list. The returned reference remains good
    // after further calls because tokens_ is not altered while parsing, and many callers rely on
    // that.
    const Token& next() {
        const Token& t = peek();
        if (pos_ < static_cast<qsizetype>(tokens_.size()) - 1) {
            ++pos_;
        }
        return t;
    }
    // Being noreturn, it lets callers end a branch with it and leave no value behind, as statement
    // does for an unknown Exit.
    [[noreturn]] void fail(const Token& at, int number, const QString& message) const {
        throw ParseFailure{ScriptError{at.line, at.column, message, number}};
    }
    [[noreturn]] void tooDeep(const Token& at, int limit) const {
        fail(at, 28,
             QStringLiteral("Out of stack space: nested more than %1 levels deep").arg(limit));
    }

    // One more level of nesting while it lives.
    class Nesting {
      public:
        // If this throws, the destructor does not run and the count stays raised, but the failure
        // also ends the whole parse.
        Nesting(Parser& parser, const Token& at) : parser_(parser) {
            if (++parser_.nesting_ > kDeepestNesting) {
                parser_.tooDeep(at, kDeepestNesting);
            }
        }
        ~Nesting() { --parser_.nesting_; }
        // A copy would lower the count a second time when it is destroyed.
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

      private:
        Parser& parser_;
    };

    // `e` with its height, from its operands'.
    ExprPtr measured(ExprPtr e) {
        // Only direct children are looked at, since their heights are already stored. A node must
        // therefore have its operands attached before it is measured, and be measured again when
        // arguments are added later.
        int below = 0;
        for (const ExprPtr* child : {&e->left, &e->right}) {
            if (*child) {
                below = std::max(below, (*child)->height);
            }
        }
        for (const ExprPtr& argument : e->arguments) {
            // An omitted argument, as in f(1,,3), is a null pointer and adds no height.
            if (argument) {
                below = std::max(below, argument->height);
            }
        }
        e->height = below + 1;
        if (e->height > kTallestExpression) {
            throw ParseFailure{ScriptError{
                e->line, e->column,
                QStringLiteral("Out of stack space: an expression of more than %1 operations")
                    .arg(kTallestExpression),
                28}};
        }
        return e;
    }
    // The token is consumed only when it matches; otherwise the error points at what stands there
    // instead.
    void expectWord(const char* word, int number, const QString& message) {
        if (!peek().is(word)) {
            fail(peek(), number, message);
        }
        next();
    }
    void expectOperator(const char* op, int number, const QString& message) {
        if (peek().kind != Tok::Operator || peek().text != QLatin1String(op)) {
            fail(peek(), number, message);
        }
        next();
    }
    // Else ends a statement only inside a one-line If, as in "If a Then f 1 Else g 2"; there it
    // stops the arguments of f.
    bool atEndOfStatement() const {
        return peek().kind == Tok::EndOfStatement || peek().kind == Tok::EndOfText ||
               (singleLineIf_ > 0 && peek().is("else"));
    }
    void endOfStatement() {
        if (!atEndOfStatement()) {
            fail(peek(), 1025, QStringLiteral("Expected end of statement"));
        }
        // A line break has empty text and a colon has ":". Inside a one-line If the colon is
        // consumed but the line break is left standing, because lineStatements needs it to know
        // that the If is over.
        if (peek().kind == Tok::EndOfStatement && !(singleLineIf_ > 0 && peek().text.isEmpty())) {
            next();
        }
    }
    void skipSeparators() {
        while (peek().kind == Tok::EndOfStatement) {
            next();
        }
    }
    // Returns the lower-case form, so names that differ only in case are the same name from here
    // on.
    QString identifier(const Token& t) {
        if (t.kind != Tok::Identifier || isReserved(t.text)) {
            fail(t, 1010, QStringLiteral("Expected identifier"));
        }
        return t.text;
    }

    // "End <word>" ahead?
    bool atEnd(const char* word) const { return peek().is("end") && peek(1).is(word); }

    // Expects the cursor on Function or Sub and reads through the matching End line. The kind
    // decides which closing words are accepted.
    std::unique_ptr<Procedure> procedure() {
        if (peek().is("public") || peek().is("private")) {
            next();
        }
        const Token& head = next();
        auto p = std::make_unique<Procedure>();
        p->isFunction = head.is("function");
        p->line = head.line;
        p->column = head.column;
        const Token& nameToken = next();
        p->name = identifier(nameToken);
        p->spelling = nameToken.spelling;
        if (peek().is("(")) {
            next();
            while (!peek().is(")")) {
                Parameter parameter;
                // ByRef is read but sets nothing: writing it is the same as writing neither word.
                if (peek().is("byval")) {
                    parameter.byRef = false;
                    next();
                } else if (peek().is("byref")) {
                    next();
                }
                parameter.name = identifier(next());
                // Empty parentheses after a parameter, as in "Sub f(a())", are accepted and not
                // recorded.
                if (peek().is("(")) {
                    next();
                    expectOperator(")", 1006, QStringLiteral("Expected ')'"));
                }
                p->parameters.push_back(parameter);
                if (!peek().is(",")) {
                    break;
                }
                next();
            }
            expectOperator(")", 1006, QStringLiteral("Expected ')'"));
        }
        endOfStatement();
        const char* closing = p->isFunction ? "function" : "sub";
        p->body = block([&] { return atEnd(closing); });
        // The block can also stop at the end of the text or at a closing word of another
        // construct, so the right ending has to be confirmed here.
        if (!atEnd(closing)) {
            fail(peek(), p->isFunction ? 1015 : 1016,
                 p->isFunction ? QStringLiteral("Expected 'End Function'")
                               : QStringLiteral("Expected 'End Sub'"));
        }
        next();
        next();
        endOfStatement();
        return p;
    }

    // Reads statements until stop() holds, the text ends or a closing word turns up, and leaves
    // that token unread. Each open block counts as one level of nesting.
    template <typename Stop>
    Block block(Stop stop) {
        const Nesting nesting(*this, peek());
        Block b;
        for (;;) {
            skipSeparators();
            if (peek().kind == Tok::EndOfText || stop()) {
                return b;
            }
            // A closing word of another block: the caller says which one it expected.
            static const char* closers[] = {"end",  "loop",   "next", "wend",
                                            "else", "elseif", "case"};
            for (const char* word : closers) {
                if (peek().is(word)) {
                    return b;
                }
            }
            // Procedures exist only at module level. Public or Private is checked with the word
            // after it, because inside a block it may still begin a plain declaration.
            if (peek().is("function") || peek().is("sub") ||
                ((peek().is("public") || peek().is("private")) &&
                 (peek(1).is("function") || peek(1).is("sub")))) {
                fail(peek(), 1024, QStringLiteral("Expected statement"));
            }
            if (StmtPtr s = statement()) {
                b.push_back(std::move(s));
            }
        }
    }

    StmtPtr make(Stmt::Kind kind, const Token& at) {
        auto s = std::make_unique<Stmt>();
        s->kind = kind;
        s->line = at.line;
        s->column = at.column;
        return s;
    }

    // Dispatches on the first word. The reference t stays usable after next(), so the new
    // statement can take its position from it once the keyword is gone.
    StmtPtr statement() {
        const Token& t = peek();
        if (t.kind != Tok::Identifier) {
            fail(t, 1024, QStringLiteral("Expected statement"));
        }
        // Public and Private declare just as Dim does; which word was written is not kept.
        if (t.is("dim") || t.is("public") || t.is("private")) {
            next();
            return dim(t, Stmt::Kind::Dim);
        }
        // Unlike Dim, each name here must be followed by parentheses, which the true passed to
        // declarations enforces.
        if (t.is("redim")) {
            next();
            auto s = make(Stmt::Kind::ReDim, t);
            if (peek().is("preserve")) {
                next();
                s->preserve = true;
            }
            declarations(*s, true);
            endOfStatement();
            return s;
        }
        // Shares the list reader with Dim, but its own kind keeps the linker from treating the
        // names as declared.
        if (t.is("erase")) {
            next();
            auto s = make(Stmt::Kind::Erase, t);
            declarations(*s, false);
            endOfStatement();
            return s;
        }
        if (t.is("const")) {
            next();
            auto s = make(Stmt::Kind::Const, t);
            // Names and values go into two lists filled in step: items[i] belongs to
            // constValues[i].
            for (;;) {
                DimItem item;
                item.target = nameExpr(next());
                expectOperator("=", 1011, QStringLiteral("Expected '='"));
                s->constValues.push_back(expression());
                s->items.push_back(std::move(item));
                if (!peek().is(",")) {
                    break;
                }
                next();
            }
            endOfStatement();
            return s;
        }
        if (t.is("if")) {
            return ifStatement();
        }
        if (t.is("select")) {
            return selectStatement();
        }
        if (t.is("for")) {
            return forStatement();
        }
        if (t.is("do")) {
            return doStatement();
        }
        if (t.is("while")) {
            next();
            // While ... Wend is stored as the same kind as Do While ... Loop; only the closing
            // word differs.
            auto s = make(Stmt::Kind::DoWhileBefore, t);
            s->value = expression();
            endOfStatement();
            s->body = block([&] { return peek().is("wend"); });
            expectWord("wend", 1018, QStringLiteral("Expected 'Wend'"));
            endOfStatement();
            return s;
        }
        if (t.is("exit")) {
            next();
            const Token& what = next();
            // The last branch cannot return, so kind is set whenever the code below is reached.
            // Function and Sub share one kind.
            Stmt::Kind kind;
            if (what.is("do")) {
                kind = Stmt::Kind::ExitDo;
            } else if (what.is("for")) {
                kind = Stmt::Kind::ExitFor;
            } else if (what.is("function") || what.is("sub")) {
                kind = Stmt::Kind::ExitProcedure;
            } else {
                fail(what, 1002, QStringLiteral("Syntax error"));
            }
            auto s = make(kind, t);
            endOfStatement();
            return s;
        }
        if (t.is("on")) {
            next();
            expectWord("error", 1002, QStringLiteral("Syntax error"));
            StmtPtr s;
            if (peek().is("resume")) {
                next();
                expectWord("next", 1002, QStringLiteral("Syntax error"));
                s = make(Stmt::Kind::OnErrorResumeNext, t);
            } else if (peek().is("goto")) {
                next();
                // The literal 0 is the only target accepted after Goto; a label or another number
                // is a syntax error.
                if (peek().kind != Tok::Literal || peek().value.kind() != Kind::Integer ||
                    peek().value.rawInt() != 0) {
                    fail(peek(), 1002, QStringLiteral("Syntax error"));
                }
                next();
                s = make(Stmt::Kind::OnErrorGoto0, t);
            } else {
                fail(peek(), 1002, QStringLiteral("Syntax error"));
            }
            endOfStatement();
            return s;
        }
        if (t.is("call")) {
            next();
            auto s = make(Stmt::Kind::Call, t);
            s->target = postfix();
            // Marked even when no parentheses were written, so that "Call f" inside function f is
            // linked as a call and not as the function's result variable.
            s->target->hasArguments = true;
            endOfStatement();
            return s;
        }
        if (t.is("set") || t.is("let")) {
            next();
            // Let is a plain assignment; only Set gets a kind of its own.
            auto s = make(t.is("set") ? Stmt::Kind::Set : Stmt::Kind::Assign, t);
            s->target = postfix();
            expectOperator("=", 1011, QStringLiteral("Expected '='"));
            s->value = expression();
            endOfStatement();
            return s;
        }
        // Words such as Then or Loop cannot begin a statement. Ordinary names go on to be read as
        // an assignment or a call.
        if (isReserved(t.text)) {
            fail(t, 1024, QStringLiteral("Expected statement"));
        }
        return assignmentOrCall();
    }

    StmtPtr dim(const Token& t, Stmt::Kind kind) {
        auto s = make(kind, t);
        declarations(*s, false);
        endOfStatement();
        return s;
    }

    // Reads "a, b(5), c()" and the like. Bounds are stored as arguments of the name node, so the
    // linker resolves names inside them by its usual walk.
    void declarations(Stmt& s, bool boundsRequired) {
        for (;;) {
            DimItem item;
            const Token& nameToken = next();
            item.target = nameExpr(nameToken);
            if (peek().is("(")) {
                next();
                // Set apart from the argument list because "a()" has parentheses but no bounds,
                // and must still differ from a plain "a".
                item.hasBounds = true;
                item.target->hasArguments = true;
                while (!peek().is(")")) {
                    item.target->arguments.push_back(expression());
                    if (!peek().is(",")) {
                        break;
                    }
                    next();
                }
                expectOperator(")", 1006, QStringLiteral("Expected ')'"));
            } else if (boundsRequired) {
                fail(peek(), 1005, QStringLiteral("Expected '('"));
            }
            s.items.push_back(std::move(item));
            if (!peek().is(",")) {
                break;
            }
            next();
        }
    }

    // What follows Then decides the form: a line break starts the block form, and anything else, a
    // colon included, starts the one-line form. Conditions and their blocks are kept in order in
    // branches, and the Else part goes into body.
    StmtPtr ifStatement() {
        const Token& t = next();
        auto s = make(Stmt::Kind::If, t);
        ExprPtr condition = expression();
        expectWord("then", 1017, QStringLiteral("Expected 'Then'"));
        if (peek().kind != Tok::EndOfStatement || peek().text == QLatin1String(":")) {
            if (peek().kind == Tok::EndOfStatement) {
                next();
            }
            // The one-line form: statements up to the end of the line, an optional Else.
            ++singleLineIf_;
            // The count raised above is a number and not a flag because one-line Ifs nest. In "If
            // a Then If b Then c Else d" the inner If meets Else first and takes it.
            Block thenBlock = lineStatements();
            Block elseBlock;
            if (peek().is("else")) {
                next();
                elseBlock = lineStatements();
            }
            // Lowered before endOfStatement below: an inner If still sees a count above zero and
            // leaves the line break, while the outermost one sees zero and consumes it.
            --singleLineIf_;
            // A closing End If is optional on the same line, as in "If a Then b : End If".
            if (atEnd("if")) {
                next();
                next();
            }
            s->branches.emplace_back(std::move(condition), std::move(thenBlock));
            s->body = std::move(elseBlock);
            endOfStatement();
            return s;
        }
        endOfStatement();
        // Shared by the If and ElseIf blocks, since the same words may follow either of them.
        const auto stop = [&] { return peek().is("elseif") || peek().is("else") || atEnd("if"); };
        s->branches.emplace_back(std::move(condition), block(stop));
        while (peek().is("elseif")) {
            next();
            ExprPtr c = expression();
            expectWord("then", 1017, QStringLiteral("Expected 'Then'"));
            endOfStatement();
            s->branches.emplace_back(std::move(c), block(stop));
        }
        if (peek().is("else")) {
            next();
            // Else may be followed by a line break, a colon or directly by a statement.
            if (peek().kind == Tok::EndOfStatement) {
                next();
            }
            s->body = block([&] { return atEnd("if"); });
        }
        // Also catches an ElseIf or a second Else after Else: the last block stops there and End
        // If is not found.
        if (!atEnd("if")) {
            fail(peek(), 1014, QStringLiteral("Expected 'End If'"));
        }
        next();
        next();
        endOfStatement();
        return s;
    }

    // Reads the statements of one part of a one-line If. It stops before the line break, Else or
    // End If without consuming it, so that ifStatement can decide what comes next.
    Block lineStatements() {
        const Nesting nesting(*this, peek());
        Block b;
        while (!(peek().kind == Tok::EndOfStatement && peek().text.isEmpty()) &&
               peek().kind != Tok::EndOfText && !peek().is("else") && !atEnd("if")) {
            // Only a colon can arrive here, since the loop condition has already stopped at a line
            // break.
            if (peek().kind == Tok::EndOfStatement) {
                next();
                continue;
            }
            if (StmtPtr st = statement()) {
                b.push_back(std::move(st));
            }
        }
        return b;
    }

    StmtPtr selectStatement() {
        const Token& t = next();
        expectWord("case", 1021, QStringLiteral("Expected 'Case'"));
        auto s = make(Stmt::Kind::Select, t);
        s->value = expression();
        endOfStatement();
        // Allows blank lines before the first Case. Any other statement there ends the loop below
        // at once and fails as a missing End Select.
        skipSeparators();
        while (peek().is("case")) {
            next();
            // A clause whose values stay empty is Case Else; an ordinary Case has at least one
            // expression.
            CaseClause clause;
            if (peek().is("else")) {
                next();
            } else {
                for (;;) {
                    clause.values.push_back(expression());
                    if (!peek().is(",")) {
                        break;
                    }
                    next();
                }
            }
            // The body may start on the same line as its Case, with or without a colon.
            if (peek().kind == Tok::EndOfStatement) {
                next();
            }
            clause.body = block([&] { return peek().is("case") || atEnd("select"); });
            s->cases.push_back(std::move(clause));
        }
        if (!atEnd("select")) {
            fail(peek(), 1022, QStringLiteral("Expected 'End Select'"));
        }
        next();
        next();
        endOfStatement();
        return s;
    }

    // Both loop forms keep the variable in target. For Each puts the collection in value, while
    // the counting form puts the start there and the end in limit.
    StmtPtr forStatement() {
        const Token& t = next();
        if (peek().is("each")) {
            next();
            auto s = make(Stmt::Kind::ForEach, t);
            s->target = nameExpr(next());
            expectWord("in", 1002, QStringLiteral("Expected 'In'"));
            s->value = expression();
            endOfStatement();
            s->body = block([&] { return peek().is("next"); });
            closeNext();
            return s;
        }
        auto s = make(Stmt::Kind::For, t);
        s->target = nameExpr(next());
        expectOperator("=", 1011, QStringLiteral("Expected '='"));
        s->value = expression();
        expectWord("to", 1013, QStringLiteral("Expected 'To'"));
        s->limit = expression();
        // Without Step the field stays null; no default is filled in here.
        if (peek().is("step")) {
            next();
            s->step = expression();
        }
        endOfStatement();
        s->body = block([&] { return peek().is("next"); });
        closeNext();
        return s;
    }

    void closeNext() {
        expectWord("next", 1020, QStringLiteral("Expected 'Next'"));
        // Else is left alone because it can belong to an enclosing one-line If, as in "If a Then
        // For i = 1 To 3 : f i : Next Else g".
        if (peek().kind == Tok::Identifier && !peek().is("else")) {
            next();  // the loop variable, repeated
        } else if (peek().is("(") && peek(1).kind == Tok::Identifier && peek(2).is(")")) {
            next();  // the same, in parentheses
            next();
            next();
        }
        endOfStatement();
    }

    // The kind is settled in two steps: a condition after Do fixes it at once, otherwise the loop
    // starts as DoForever and a condition after Loop may still change it.
    StmtPtr doStatement() {
        const Token& t = next();
        StmtPtr s;
        if (peek().is("while") || peek().is("until")) {
            const bool isWhile = next().is("while");
            s = make(isWhile ? Stmt::Kind::DoWhileBefore : Stmt::Kind::DoUntilBefore, t);
            s->value = expression();
        } else {
            s = make(Stmt::Kind::DoForever, t);
        }
        endOfStatement();
        s->body = block([&] { return peek().is("loop"); });
        expectWord("loop", 1019, QStringLiteral("Expected 'Loop'"));
        if (peek().is("while") || peek().is("until")) {
            // A condition at both ends is refused, since a loop has only one value to hold it.
            if (s->kind != Stmt::Kind::DoForever) {
                fail(peek(), 1025, QStringLiteral("Expected end of statement"));
            }
            s->kind = next().is("while") ? Stmt::Kind::DoWhileAfter : Stmt::Kind::DoUntilAfter;
            s->value = expression();
        }
        endOfStatement();
        return s;
    }

    // Assignment and call look alike at the start, so the left side is read first as name, members
    // and parenthesised arguments. An equals sign then makes it an assignment, and the end of the
    // statement makes it a complete call.
    StmtPtr assignmentOrCall() {
        const Token& t = peek();
        const qsizetype start = pos_;
        ExprPtr target = postfix();
        if (peek().is("=")) {
            next();
            auto s = make(Stmt::Kind::Assign, t);
            s->target = std::move(target);
            s->value = expression();
            endOfStatement();
            return s;
        }
        auto s = make(Stmt::Kind::Call, t);
        if (atEndOfStatement()) {
            // A bare "f" as a statement is a call, and the mark tells the linker so, even inside
            // function f itself.
            target->hasArguments = true;
            s->target = std::move(target);
            endOfStatement();
            return s;
        }
        // "Name a, b": arguments without parentheses; parse the callee again without them.
        pos_ = start;
        ExprPtr callee = nameExpr(next());
        // Only dots that directly follow the previous token belong to the callee; one after a
        // space is left for the arguments.
        while (peek().is(".") && !peek().spaceBefore) {
            const Token& dot = next();
            callee = member(std::move(callee), dot);
        }
        callee->hasArguments = true;
        argumentList(*callee, false);
        s->target = std::move(callee);
        endOfStatement();
        return s;
    }

    // Arguments up to ")" (parenthesised) or to the end of the statement; empty places allowed.
    void argumentList(Expr& call, bool parenthesised) {
        const auto done = [&] { return parenthesised ? peek().is(")") : atEndOfStatement(); };
        if (done()) {
            return;
        }
        for (;;) {
            // A comma where an argument should start means an omitted one, stored as null: "f
            // 1,,3" gives 1, null, 3. The comma itself is consumed further down.
            if (peek().is(",")) {
                call.arguments.push_back(nullptr);
            } else {
                call.arguments.push_back(expression());
            }
            if (!peek().is(",")) {
                break;
            }
            next();
            // A comma at the very end stands for one more omitted argument, so f(1,) has two.
            if (done()) {
                call.arguments.push_back(nullptr);
                break;
            }
        }
    }

    ExprPtr nameExpr(const Token& t) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Name;
        e->name = identifier(t);
        e->spelling = t.spelling;
        e->line = t.line;
        e->column = t.column;
        return e;
    }

    // The name is not passed through identifier, so a reserved word is allowed after a dot, as in
    // "x.Next". The node takes the position of the dot.
    ExprPtr member(ExprPtr object, const Token& dot) {
        const Token& nameToken = next();
        if (nameToken.kind != Tok::Identifier) {
            fail(nameToken, 1010, QStringLiteral("Expected identifier"));
        }
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Member;
        e->left = std::move(object);
        e->name = nameToken.text;
        e->spelling = nameToken.spelling;
        e->line = dot.line;
        e->column = dot.column;
        return measured(std::move(e));
    }

    ExprPtr postfix() {
        ExprPtr e = nameExpr(next());
        for (;;) {
            // One node takes one argument list: in a(1)(2) the second parenthesis is left unread.
            // A member is a new node, so a(1).b(2) works.
            if (peek().is("(") && !e->hasArguments) {
                next();
                e->hasArguments = true;
                argumentList(*e, true);
                expectOperator(")", 1006, QStringLiteral("Expected ')'"));
                // Measured again because the arguments were attached after the node had been made.
                e = measured(std::move(e));
            } else if (peek().is(".")) {
                const Token& dot = next();
                e = member(std::move(e), dot);
            } else {
                return e;
            }
        }
    }

    // The position is that of the operator, not of the left operand, so an error in a long
    // expression points at the operation.
    ExprPtr binary(Op op, ExprPtr left, ExprPtr right, const Token& at) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Binary;
        e->op = op;
        e->left = std::move(left);
        e->right = std::move(right);
        e->line = at.line;
        e->column = at.column;
        return measured(std::move(e));
    }
    ExprPtr unary(Op op, ExprPtr operand, const Token& at) {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Unary;
        e->op = op;
        e->left = std::move(operand);
        e->line = at.line;
        e->column = at.column;
        return measured(std::move(e));
    }

    // Lowest first: Imp, Eqv, Xor, Or, And, Not, comparisons, &, + -, Mod, \, * /, unary -, ^.
    ExprPtr expression() {
        // Parentheses, arguments and bounds come back through here, so counting at this point
        // limits how deep they can be stacked.
        const Nesting nesting(*this, peek());
        return logical(0);
    }

    // The level indexes both tables, loosest operator first, and each operand is read one level
    // tighter. In "a Or b And c" the right side of Or is read at the And level, giving a Or (b And
    // c).
    ExprPtr logical(int level) {
        static const char* words[] = {"imp", "eqv", "xor", "or", "and"};
        static const Op ops[] = {Op::Imp, Op::Eqv, Op::Xor, Op::Or, Op::And};
        if (level == 5) {
            return notLevel();
        }
        ExprPtr left = logical(level + 1);
        while (peek().is(words[level])) {
            const Token& t = next();
            left = binary(ops[level], std::move(left), logical(level + 1), t);
        }
        return left;
    }

    ExprPtr notLevel() {
        // Binds looser than comparisons, so "Not a = b" is Not (a = b). Repeated Nots recurse
        // without passing through expression and are therefore counted here.
        if (peek().is("not")) {
            const Nesting nesting(*this, peek());
            const Token& t = next();
            return unary(Op::Not, notLevel(), t);
        }
        return comparison();
    }

    ExprPtr comparison() {
        // An equals sign inside an expression compares: in "x = a = b" the statement takes the
        // first one and the second arrives here. Chains group from the left, so a = b = c is (a =
        // b) = c.
        ExprPtr left = concatenation();
        for (;;) {
            const Token& t = peek();
            Op op;
            if (t.is("="))
                op = Op::Eq;
            else if (t.is("<>"))
                op = Op::Ne;
            else if (t.is("<"))
                op = Op::Lt;
            else if (t.is("<="))
                op = Op::Le;
            else if (t.is(">"))
                op = Op::Gt;
            else if (t.is(">="))
                op = Op::Ge;
            else if (t.is("is"))
                op = Op::Is;
            else
                return left;
            next();
            left = binary(op, std::move(left), concatenation(), t);
        }
    }

    // Pairs the word or sign as the lexer writes it with the operation it stands for.
    struct Level {
        const char* word;
        Op op;
    };

    // One left-associative level: operands from `operand`, joined by the operators of `ops`.
    ExprPtr leftAssociative(std::initializer_list<Level> ops, ExprPtr (Parser::*operand)()) {
        // The loop groups from the left: 10 - 3 - 2 becomes (10 - 3) - 2, which is 5. The operand
        // method is the next tighter level.
        ExprPtr left = (this->*operand)();
        for (;;) {
            const Level* found = nullptr;
            for (const Level& level : ops) {
                if (peek().is(level.word)) {
                    found = &level;
                }
            }
            if (found == nullptr) {
                return left;
            }
            const Token& t = next();
            left = binary(found->op, std::move(left), (this->*operand)(), t);
        }
    }

    // Looser than addition, so 1 + 2 & 3 joins the sum 3 with 3.
    ExprPtr concatenation() { return leftAssociative({{"&", Op::Concat}}, &Parser::additive); }
    ExprPtr additive() {
        return leftAssociative({{"+", Op::Add}, {"-", Op::Sub}}, &Parser::modulus);
    }
    ExprPtr modulus() { return leftAssociative({{"mod", Op::Mod}}, &Parser::integerDivision); }
    ExprPtr integerDivision() {
        return leftAssociative({{"\\", Op::IntDiv}}, &Parser::multiplicative);
    }
    ExprPtr multiplicative() {
        return leftAssociative({{"*", Op::Mul}, {"/", Op::Div}}, &Parser::negation);
    }

    // Its operand includes any power, so -2 ^ 2 is -(2 ^ 2), or -4, while -a * b is (-a) * b.
    ExprPtr negation() {
        if (peek().is("-")) {
            const Nesting nesting(*this, peek());
            const Token& t = next();
            return unary(Op::Neg, negation(), t);
        }
        // A leading plus leaves no node in the tree, yet each one is still a level of recursion
        // and so is counted.
        if (peek().is("+")) {
            const Nesting nesting(*this, peek());
            next();
            return negation();
        }
        return exponent();
    }

    // Powers also group from the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, which is 64.
    ExprPtr exponent() {
        ExprPtr left = primary();
        while (peek().is("^")) {
            const Token& t = next();
            ExprPtr right;
            // A sign directly after ^ applies to the next value alone, so 2 ^ -1 ^ 2 is (2 ^ -1) ^
            // 2, or 0.25.
            if (peek().is("-")) {
                const Token& minus = next();
                right = unary(Op::Neg, primary(), minus);
            } else {
                if (peek().is("+")) {
                    next();
                }
                right = primary();
            }
            left = binary(Op::Pow, std::move(left), std::move(right), t);
        }
        return left;
    }

    ExprPtr primary() {
        const Token& t = peek();
        // Consumes the token and builds its node; t still refers to that token afterwards, which
        // gives the node its position.
        auto literal = [&](Value v) {
            next();
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Literal;
            e->literal = std::move(v);
            e->line = t.line;
            e->column = t.column;
            return e;
        };
        if (t.kind == Tok::Literal) {
            return literal(t.value);
        }
        // Parentheses only steer the grouping: the inner node is returned as it is, with no node
        // of its own for them.
        if (t.is("(")) {
            next();
            ExprPtr inner = expression();
            expectOperator(")", 1006, QStringLiteral("Expected ')'"));
            return inner;
        }
        if (t.kind == Tok::Identifier) {
            if (t.is("true"))
                return literal(Value::boolean(true));
            if (t.is("false"))
                return literal(Value::boolean(false));
            if (t.is("empty"))
                return literal(Value());
            if (t.is("null"))
                return literal(Value::null());
            if (t.is("nothing"))
                return literal(Value::nothing());
            if (!isReserved(t.text)) {
                return postfix();
            }
        }
        fail(t, 1023, QStringLiteral("Expected expression"));
    }

    // Must not change after construction, since references into it are held across calls to
    // next().
    std::vector<Token> tokens_;
    qsizetype pos_ = 0;
    // How many one-line Ifs are open; above zero, Else ends a statement and a line break is left
    // unread by endOfStatement.
    int singleLineIf_ = 0;
    int nesting_ = 0;
};

}  // namespace

// Gives the linked program, or null with error filled in by whichever stage failed: the lexer, the
// parser or the linker. Later stages do not run after a failure.
std::unique_ptr<Program> parseProgram(const QString& text, ScriptError& error) {
    std::vector<Token> tokens;
    if (!tokenize(text, tokens, error)) {
        return nullptr;
    }
    try {
        Parser parser(std::move(tokens));
        std::unique_ptr<Program> program = parser.program();
        // Linking needs the whole tree, because a procedure may be called above the place where it
        // is written.
        if (!link(*program, error)) {
            return nullptr;
        }
        return program;
    } catch (const ParseFailure& failure) {
        // Any half-built tree has already been released by the unwinding; only the error is kept.
        error = failure.error;
        return nullptr;
    }
}

}  // namespace platform::vbscript

// Template expressions. They reach only data fields, variables and declared functions: there is
// no way to name a file, a process or the network.
//
// Syntax (inside "[ ... ]" of a text object, or as a variable's value):
//   literals      12, 0.5 (exact decimals), 'text' ('' for a quote), True, False
//   fields        主表."BILLCODE"  or  主表.BILLCODE  or  <从表."AMOUNT">
//   variables     SumRow, CompanyName, <SumRow>   (names without regard to case)
//   system        Page, TotalPages (also Page#, TotalPages#), Date, Time, Line (row number in its band)
//   operators     + - * / (exact decimals; + joins text), = <> < > <= >=, and, or, not, ( )
//   functions     IIF(cond, a, b), FormatFloat('0.00', x), SUM(expr) over the detail rows,
//                 and the functions the caller declares (answered by its callback)
// Precedence, lowest first: or, and, not, comparisons, + -, * /, unary -.
//
// Templates live in the account set and reach every workstation that prints, so a damaged or
// hostile one must end in an error, never in a crash or a frozen window: an expression longer than
// MaxExpressionLength or nested deeper than MaxNesting is refused when it is compiled, a text longer
// than MaxTextLength likewise, and an evaluation that takes more than MaxEvalSteps steps (nested
// SUMs over many rows grow as rows^depth) is stopped. These throw LimitError.
#pragma once

#include "Error.h"
#include "Value.h"

#include <QString>
#include <memory>
#include <vector>

namespace report {

struct Node;

constexpr int MaxExpressionLength = 4096;      // characters between "[" and "]"
constexpr int MaxTextLength = 65536;           // characters of a whole text or barcode object
constexpr int MaxNesting = 64;                 // parentheses, arguments, "not" and unary minus
constexpr qint64 MaxEvalSteps = 2'000'000;     // nodes evaluated for one expression, SUMs included

// A template text or expression beyond the limits above.
class LimitError : public Error
{
public:
    using Error::Error;
};

// Throws LimitError when `text` (static text with "[expr]" parts) breaks a limit that compiling it
// would also refuse; other faults (unknown names, syntax) are left for the report to name.
void CheckTextLimits(const QString &text);

enum class Special { Page, TotalPages, Date, Time, Line };

// What an expression is compiled and evaluated against (the report being prepared).
class Env
{
public:
    virtual ~Env() = default;
    // Compile time; each throws report::Error naming what is unknown.
    virtual int dataSetIndex(const QString &name) const = 0;
    virtual int fieldIndex(int dataSet, const QString &field) const = 0;
    virtual int variableIndex(const QString &name) const = 0;            // -1 when unknown
    virtual int functionArity(const QString &name) const = 0;            // -1 when not declared
    // Run time.
    virtual Value field(int dataSet, int field) const = 0;               // of the current row
    virtual Value variable(int index) = 0;
    virtual Value call(const QString &name, const std::vector<Value> &args) = 0;
    virtual Value special(Special s) const = 0;
    virtual Value sum(const Node &expr) = 0;
};

class Expr
{
public:
    Expr() = default;
    // Throws report::Error: bad syntax (with the position, counted from 1), unknown names.
    static Expr compile(const QString &text, const Env &env);
    Value eval(Env &env) const;
    bool isNull() const { return !m_root; }
    // Uses Page or TotalPages: evaluated once the pages are counted.
    bool dependsOnPage() const { return m_pageDependent; }

private:
    std::shared_ptr<Node> m_root;
    QString m_text;
    bool m_pageDependent = false;
};

Value evalNode(const Node &n, Env &env);

// Static text with "[expr]" parts.
class TextTemplate
{
public:
    TextTemplate() = default;
    static TextTemplate compile(const QString &text, const Env &env);
    QString render(Env &env, const QString &format) const;
    // The value of a text that is one expression and nothing else (for typed exports).
    std::optional<Value> singleValue(Env &env) const;
    bool dependsOnPage() const { return m_pageDependent; }
    bool isStatic() const { return m_parts.size() <= 1 && (m_parts.empty() || m_parts[0].expr.isNull()); }

private:
    struct Part { QString literal; Expr expr; };
    std::vector<Part> m_parts;
    bool m_pageDependent = false;
};

} // namespace report

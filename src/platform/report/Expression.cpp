/*
 * Compiles report expressions, and texts with expressions in square brackets, into trees and
 * evaluates them against an Env. Expr::compile runs a recursive-descent Parser that turns names
 * into Env indexes and builds Node objects; Expr::eval passes the root to evalNode, which walks
 * the tree and asks Env for fields, variables, sums and function results. TextTemplate cuts a text
 * into literal and expression parts and joins the rendered pieces again. Arithmetic stays in exact
 * decimals while both operands allow it and goes on in double otherwise. Limits on length,
 * nesting, steps and depth raise LimitError, a kind of Error, and the step and depth counters are
 * kept per thread.
 */
#include "Expression.h"

#include "Error.h"

#include <cmath>

namespace report {

// Stored as int in Node::b and Node::ops and cast back in evalNode.
enum class Op { Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le, Ge };

struct Node
{
    // Arith is a chain of + - or * / over its kids (ops[i] joins kids[i] and kids[i + 1]); And and
    // Or chain all their kids. Chains are evaluated in a loop, so a long sum of terms does not
    // nest the evaluation once per term.
    enum Kind { Lit, Field, Var, Spec, Neg, Not, Bin, Arith, And, Or, Iif, Fmt, Sum, Call };
    Kind kind = Lit;
    Value lit;
    int a = 0, b = 0;   // dataset and field, variable index, special, comparison operator
    // Call passes this name to Env at evaluation. Field and Var are evaluated through a and b, not
    // through the name.
    QString name;
    std::vector<std::shared_ptr<Node>> kids;
    // Filled for Arith only. Each push here goes with one push to kids after the first kid, so ops
    // stays exactly one shorter than kids; evalNode indexes it on that basis.
    std::vector<int> ops;
};

namespace {

// A long text quoted in a message: its start is enough to find it in the template.
QString excerpt(const QString &text)
{
    // A text of 60 characters is shown whole; one of 61 is cut to its first 60 plus the ellipsis.
    constexpr int kShown = 60;
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("…");
}

// Steps and depth of the evaluation running on this thread. The outermost evalNode starts a new
// budget; everything it reaches (variables, SUM over the rows, function arguments) spends it.
struct EvalState
{
    qint64 steps = 0;
    int depth = 0;
};
thread_local EvalState t_eval;

// Variables may refer to variables; this bounds the recursion that nesting cannot see.
constexpr int kMaxEvalDepth = 1000;

using NodeP = std::shared_ptr<Node>;

NodeP make(Node::Kind k)
{
    auto n = std::make_shared<Node>();
    n->kind = k;
    return n;
}

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

class Parser
{
public:
    // Keeps references, not copies: the text and the Env must outlive the parser. Expr::compile
    // meets this by using the parser as a local.
    Parser(const QString &text, const Env &env) : s(text), env(env) {}

    // Whatever parseOr leaves unread is an error, so an expression is accepted only as a whole.
    // For "1 2" the parser stops after 1 and the rest is reported as surplus.
    NodeP parseAll()
    {
        ws();
        if (i >= s.size())
            fail(QStringLiteral("表达式为空"));
        NodeP n = parseOr();
        ws();
        if (i < s.size())
            fail(QStringLiteral("多余的内容 \"%1\"").arg(s.mid(i, 10)));
        return n;
    }
    // Set by name() when it meets Page or TotalPages and never cleared, so it is complete only
    // after parseAll has returned.
    bool pageDependent = false;

private:
    const QString &s;
    const Env &env;
    // Read position in s, counted from 0; messages show it counted from 1.
    qsizetype i = 0;

    // Number of Nest objects alive now.
    int nesting = 0;

    // Without `at` the message points to the read position. Callers pass `at` when the error began
    // earlier, such as at the opening quote of an unfinished string.
    [[noreturn]] void fail(const QString &why, qsizetype at = -1)
    {
        throw Error(QStringLiteral("表达式 \"%1\" 语法错误（位置 %2）：%3").arg(excerpt(s)).arg((at < 0 ? i : at) + 1).arg(why));
    }
    // For names that are well formed but unknown to Env; the message gives the name or the reason
    // instead of a position.
    [[noreturn]] void failName(const QString &why)
    {
        throw Error(QStringLiteral("表达式 \"%1\" 有误：%2").arg(excerpt(s), why));
    }

    // One level of nesting for as long as it lives; too deep a level refuses the expression
    // before the parser's own recursion can exhaust the stack.
    struct Nest
    {
        Parser &p;
        explicit Nest(Parser &parser) : p(parser)
        {
            if (p.nesting >= MaxNesting)
                throw LimitError(QStringLiteral("表达式 \"%1\" 嵌套过深（位置 %2）：括号、参数、not 和负号最多嵌套 %3 层")
                                     .arg(excerpt(p.s)).arg(p.i + 1).arg(MaxNesting));
            ++p.nesting;
        }
        ~Nest() { --p.nesting; }
        Nest(const Nest &) = delete;
        Nest &operator=(const Nest &) = delete;
    };

    void ws()
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
    }
    // Skips blanks before it looks, and leaves them skipped even when c is not there. That is why
    // blanks may stand between a function name and its parenthesis.
    bool eat(QChar c)
    {
        ws();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    void expect(QChar c)
    {
        if (!eat(c))
            fail(i >= s.size() ? QStringLiteral("缺少 \"%1\"").arg(c) : QStringLiteral("此处应为 \"%1\"").arg(c));
    }
    bool eatWord(const char *w)
    {
        ws();
        const QLatin1String word(w);
        if (s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // The word must end here: in "a order" the letters "or" are followed by "d", so they are
        // not taken as the operator.
        if (i + word.size() < s.size() && isIdentChar(s[i + word.size()]))
            return false;
        i += word.size();
        return true;
    }
    QString ident()
    {
        ws();
        if (i >= s.size() || !isIdentStart(s[i]))
            fail(i >= s.size() ? QStringLiteral("表达式不完整") : QStringLiteral("此处应为名称"));
        const qsizetype b = i;
        while (i < s.size() && isIdentChar(s[i]))
            ++i;
        // One trailing # belongs to the name, which lets name() recognise forms such as Page# and
        // Line#.
        if (i < s.size() && s[i] == QLatin1Char('#'))
            ++i;
        return s.mid(b, i - b);
    }

    NodeP bin(Op op, NodeP l, NodeP r)
    {
        NodeP n = make(Node::Bin);
        n->b = int(op);
        n->kids = {std::move(l), std::move(r)};
        return n;
    }

    // Appends `r` to the chain `l` of kind k, starting a chain when l is not one yet. Extending a
    // chain that came from parentheses, or a product with + and -, keeps the meaning: chains are
    // evaluated from left to right, and what joins on the right binds no tighter.
    NodeP chain(Node::Kind k, NodeP l, NodeP r, Op op = Op::Add)
    {
        // For "a or b or c" the first round makes the chain [a, b] and the second adds c to it.
        // For "2 * 3 + 4" the product [2, 3] is itself an Arith chain, so + 4 extends it to [2, 3,
        // 4] with Mul and Add: 6, then 10.
        if (l->kind != k) {
            NodeP n = make(k);
            n->kids.push_back(std::move(l));
            l = n;
        }
        if (k == Node::Arith)
            l->ops.push_back(int(op));
        l->kids.push_back(std::move(r));
        return l;
    }

    NodeP parseOr()
    {
        // Each parenthesis and each function argument comes back through parseOr, so counting here
        // bounds their recursion. parseNot and parseUnary call themselves and therefore count on
        // their own.
        Nest nest(*this);
        NodeP l = parseAnd();
        while (eatWord("or"))
            l = chain(Node::Or, l, parseAnd());
        return l;
    }
    NodeP parseAnd()
    {
        NodeP l = parseNot();
        while (eatWord("and"))
            l = chain(Node::And, l, parseNot());
        return l;
    }
    // Binds looser than a comparison: "not a = b" means not (a = b), because the operand goes on
    // to parseCmp.
    NodeP parseNot()
    {
        if (eatWord("not")) {
            Nest nest(*this);
            NodeP n = make(Node::Not);
            n->kids = {parseNot()};
            return n;
        }
        return parseCmp();
    }
    // Takes at most one comparison. In "1 < 2 < 3" the second < is left unread, and parseAll
    // refuses it as surplus.
    NodeP parseCmp()
    {
        NodeP l = parseAdd();
        ws();
        // The two-character operators must come first. If "<" were tried before "<=", the "=" of
        // "a <= b" would be left over and parseAdd would fail on it.
        static const struct { const char *text; Op op; } ops[] = {
            {"<=", Op::Le}, {">=", Op::Ge}, {"<>", Op::Ne}, {"=", Op::Eq}, {"<", Op::Lt}, {">", Op::Gt}};
        for (const auto &o : ops) {
            const QLatin1String t(o.text);
            if (s.mid(i, t.size()) == t) {
                i += t.size();
                return bin(o.op, l, parseAdd());
            }
        }
        return l;
    }
    NodeP parseAdd()
    {
        NodeP l = parseMul();
        for (;;) {
            if (eat(QLatin1Char('+')))
                l = chain(Node::Arith, l, parseMul(), Op::Add);
            else if (eat(QLatin1Char('-')))
                l = chain(Node::Arith, l, parseMul(), Op::Sub);
            else
                return l;
        }
    }
    // Collects a run of * and / into a chain of its own, which parseAdd then takes as one operand.
    // "2 + 3 * 4" becomes a sum of 2 and the product [3, 4], giving 14; with a single shared
    // chain, left-to-right evaluation would give 20.
    NodeP parseMul()
    {
        NodeP l = parseUnary();
        NodeP product;   // a chain of * and / only: it must not join the + - chain around it
        for (;;) {
            Op op;
            if (eat(QLatin1Char('*')))
                op = Op::Mul;
            else if (eat(QLatin1Char('/')))
                op = Op::Div;
            else
                break;
            if (!product) {
                product = make(Node::Arith);
                product->kids.push_back(l);
            }
            product->ops.push_back(int(op));
            product->kids.push_back(parseUnary());
        }
        return product ? product : l;
    }
    // Signs bind tighter than * and /, so "-2 * 3" is (-2) * 3. Each sign recurses once and is
    // counted by Nest, which bounds a long row of signs too.
    NodeP parseUnary()
    {
        if (eat(QLatin1Char('-'))) {
            Nest nest(*this);
            NodeP n = make(Node::Neg);
            n->kids = {parseUnary()};
            return n;
        }
        // A plus sign adds no node: the operand's tree is returned as it is, so a text operand
        // stays text.
        if (eat(QLatin1Char('+'))) {
            Nest nest(*this);
            return parseUnary();
        }
        return parsePrimary();
    }

    NodeP literal(Value v)
    {
        NodeP n = make(Node::Lit);
        n->lit = std::move(v);
        return n;
    }

    // Chooses between exact and floating point. "12.3456" has 7 characters with the dot at index
    // 2, which leaves 4 decimals, so it is tried as Decimal4; "12.34567" has 5 and becomes a
    // double. A number that Decimal4 does not accept also goes to double. The sign is never part
    // of the number; parseUnary handles it.
    NodeP number()
    {
        const qsizetype b = i;
        while (i < s.size() && s[i].isDigit())
            ++i;
        if (i < s.size() && s[i] == QLatin1Char('.')) {
            ++i;
            while (i < s.size() && s[i].isDigit())
                ++i;
        }
        const QString t = s.mid(b, i - b);
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        const bool fine = dot < 0 || t.size() - dot - 1 <= 4;
        if (fine) {
            if (auto d = db::Decimal4::parse(t))
                return literal(Value(*d));
        }
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("数字 \"%1\" 无效").arg(t), b);
        return literal(Value(v));
    }

    // Starts on the opening quote and remembers its place for the error message. Two quotes in a
    // row stand for one, so 'it''s' yields it's; a single quote ends the text.
    NodeP string()
    {
        const qsizetype b = i++;
        QString out;
        for (;;) {
            if (i >= s.size())
                fail(QStringLiteral("字符串缺少结尾的单引号"), b);
            if (s[i] == QLatin1Char('\'')) {
                if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
                    out += QLatin1Char('\'');
                    i += 2;
                    continue;
                }
                ++i;
                return literal(Value(out));
            }
            out += s[i++];
        }
    }

    // Called after the dot. The field is a plain name or a text in double quotes, which may hold
    // blanks and other characters; inside it, "" stands for one quote.
    NodeP fieldRef(const QString &dsName)
    {
        ws();
        QString field;
        if (i < s.size() && s[i] == QLatin1Char('"')) {
            const qsizetype b = i++;
            for (;;) {
                if (i >= s.size())
                    fail(QStringLiteral("字段名缺少结尾的双引号"), b);
                if (s[i] == QLatin1Char('"')) {
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += s[i++];
            }
        } else {
            field = ident();
        }
        NodeP n = make(Node::Field);
        n->name = dsName + QLatin1Char('.') + field;
        // Names are resolved now, so an unknown data set or field is refused at compile time. The
        // tree keeps only these indexes for evaluation, so it must be evaluated with an Env that
        // numbers its data sets and fields as this one does.
        try {
            n->a = env.dataSetIndex(dsName);
            n->b = env.fieldIndex(n->a, field);
        } catch (const Error &e) {
            failName(e.reason());
        }
        return n;
    }

    // A name on its own: system value, boolean literal or variable.
    NodeP name(const QString &nm, qsizetype at)
    {
        static const struct { const char *text; Special sp; } specials[] = {
            {"Page", Special::Page},         {"Page#", Special::Page}, {"TotalPages", Special::TotalPages},
            {"TotalPages#", Special::TotalPages}, {"Date", Special::Date}, {"Time", Special::Time},
            {"Line", Special::Line},         {"Line#", Special::Line}};
        // System values are tried first, then True and False, then variables, then functions
        // without arguments. A variable called Date can therefore not be reached, and a variable
        // hides a function of the same name.
        for (const auto &sp : specials) {
            if (nm.compare(QLatin1String(sp.text), Qt::CaseInsensitive) == 0) {
                NodeP n = make(Node::Spec);
                n->a = int(sp.sp);
                if (sp.sp == Special::Page || sp.sp == Special::TotalPages)
                    pageDependent = true;
                return n;
            }
        }
        if (nm.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return literal(Value(true));
        if (nm.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return literal(Value(false));
        const int v = env.variableIndex(nm);
        if (v < 0 && env.functionArity(nm) == 0) {
            NodeP n = make(Node::Call);   // Pascal style: a function without arguments needs no ()
            n->name = nm;
            return n;
        }
        if (v < 0)
            failName(QStringLiteral("未知变量 \"%1\"").arg(nm));
        NodeP n = make(Node::Var);
        n->a = v;
        n->name = nm;
        return n;
    }

    // The opening parenthesis has already been read by parsePrimary. An immediate ")" gives an
    // empty argument list; otherwise at least one argument is required.
    NodeP call(const QString &nm, qsizetype at)
    {
        std::vector<NodeP> args;
        if (!eat(QLatin1Char(')'))) {
            do
                args.push_back(parseOr());
            while (eat(QLatin1Char(',')));
            expect(QLatin1Char(')'));
        }
        // Reports the position of the function name, since the read position is already past the
        // closing parenthesis.
        auto arity = [&](int want) {
            if (int(args.size()) != want)
                fail(QStringLiteral("函数 %1 需要 %2 个参数，实际 %3 个").arg(nm).arg(want).arg(args.size()), at);
        };
        NodeP n;
        if (nm.compare(QLatin1String("IIF"), Qt::CaseInsensitive) == 0) {
            arity(3);
            n = make(Node::Iif);
        } else if (nm.compare(QLatin1String("FormatFloat"), Qt::CaseInsensitive) == 0) {
            arity(2);
            n = make(Node::Fmt);
        } else if (nm.compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0) {
            arity(1);
            n = make(Node::Sum);
        } else {
            // IIF, FormatFloat and SUM are matched before Env is asked, so Env need not know them
            // and cannot replace them. A negative arity means the function is unknown.
            const int want = env.functionArity(nm);
            if (want < 0)
                failName(QStringLiteral("未知函数 \"%1\"").arg(nm));
            arity(want);
            n = make(Node::Call);
        }
        n->name = nm;
        n->kids = std::move(args);
        return n;
    }

    NodeP parsePrimary()
    {
        ws();
        if (i >= s.size())
            fail(QStringLiteral("表达式不完整"));
        const QChar c = s[i];
        if (c.isDigit())
            return number();
        if (c == QLatin1Char('\''))
            return string();
        if (c == QLatin1Char('(')) {
            ++i;
            NodeP n = parseOr();
            expect(QLatin1Char(')'));
            return n;
        }
        // A < where an operand should start opens a bracketed name such as <Page>. A < after an
        // operand never gets here, because parseCmp reads it as a comparison, so "<A> < <B>" is
        // read correctly.
        if (c == QLatin1Char('<')) {
            ++i;
            const qsizetype at = i;
            const QString nm = ident();
            NodeP n = eat(QLatin1Char('.')) ? fieldRef(nm) : name(nm, at);
            expect(QLatin1Char('>'));
            return n;
        }
        // What follows the name decides its meaning: "(" makes it a function, "." a data set,
        // anything else a name on its own.
        if (isIdentStart(c)) {
            const qsizetype at = i;
            const QString nm = ident();
            if (eat(QLatin1Char('(')))
                return call(nm, at);
            if (eat(QLatin1Char('.')))
                return fieldRef(nm);
            return name(nm, at);
        }
        fail(QStringLiteral("意外的字符 \"%1\"").arg(c));
    }
};

// An operand of arith: d holds the value while exact is true, f when it is false. The other member
// is then just its default.
struct Num
{
    bool exact = true;
    db::Decimal4 d;
    double f = 0;
};

// A Float stays floating point; everything else is tried as an exact decimal first. Text that
// toDecimal does not accept may still be read as a double, with blanks at its ends ignored. What
// fits neither raises an Error.
Num toNum(const Value &v)
{
    Num n;
    if (v.type() == Value::Type::Float) {
        n.exact = false;
        n.f = v.toDouble();
        return n;
    }
    if (auto d = v.toDecimal()) {
        n.d = *d;
        return n;
    }
    if (v.type() == Value::Type::Text) {
        bool ok = false;
        n.f = v.toText().trimmed().toDouble(&ok);
        if (ok) {
            n.exact = false;
            return n;
        }
    }
    throw Error(QStringLiteral("\"%1\" 不是数字，不能参与运算").arg(v.toText()));
}

double asDouble(const Num &n)
{
    return n.exact ? n.d.toDouble() : n.f;
}

Value arith(Op op, const Value &a, const Value &b)
{
    // One text operand is enough to make + join instead of add. As chains run from the left, 1 + 2
    // + 'A' first adds to 3 and then joins, while 'A' + 1 + 2 joins twice.
    if (op == Op::Add && (a.type() == Value::Type::Text || b.type() == Value::Type::Text))
        return Value(a.toText() + b.toText());
    const Num x = toNum(a), y = toNum(b);
    // Checked ahead of both paths, so a zero divisor gives the same Error for exact and floating
    // operands instead of an infinite double.
    if (op == Op::Div && (y.exact ? y.d.isZero() : y.f == 0.0))
        throw Error(QStringLiteral("除数为零"));
    if (x.exact && y.exact) {
        try {
            switch (op) {
            case Op::Add: return Value(x.d + y.d);
            case Op::Sub: return Value(x.d - y.d);
            case Op::Mul: return Value(x.d * y.d);
            default: return Value(x.d / y.d);
            }
        } catch (const std::overflow_error &) {
            // Beyond the exact range: carry on in floating point.
        }
    }
    // Reached when an operand is floating point, or after an exact overflow.
    const double p = asDouble(x), q = asDouble(y);
    switch (op) {
    case Op::Add: return Value(p + q);
    case Op::Sub: return Value(p - q);
    case Op::Mul: return Value(p * q);
    default: return Value(p / q);
    }
}

bool isTemporal(const Value &v)
{
    return v.type() == Value::Type::Date || v.type() == Value::Type::Time || v.type() == Value::Type::DateTime;
}

// Returns a negative number, zero or a positive number; only the sign counts. The kinds are tried
// in a fixed order: two nulls, numbers, dates and times, booleans, and finally text.
int compare(const Value &a, const Value &b)
{
    if (a.isNull() && b.isNull())
        return 0;
    if (a.isNumeric() || b.isNumeric()) {
        const auto x = a.toDecimal(), y = b.toDecimal();
        // Exact comparison needs a decimal on both sides and no Float. Otherwise both sides go to
        // double if each is numeric or has a decimal. A number against text that is no number
        // passes on to the later cases.
        if (a.type() != Value::Type::Float && b.type() != Value::Type::Float && x && y)
            return *x < *y ? -1 : (*y < *x ? 1 : 0);
        if ((a.isNumeric() || x) && (b.isNumeric() || y)) {
            const double p = a.toDouble(), q = b.toDouble();
            return p < q ? -1 : (q < p ? 1 : 0);
        }
    }
    if (isTemporal(a) && isTemporal(b)) {
        // Brings the three kinds to one scale: a Date counts as midnight of its day, so it equals
        // a DateTime at 00:00 that day, and a Time is placed on a fixed day so that two times
        // compare by the clock alone.
        auto dt = [](const Value &v) {
            const QVariant q = v.toVariant();
            return v.type() == Value::Type::Date ? QDateTime(q.toDate(), QTime(0, 0))
                   : v.type() == Value::Type::Time ? QDateTime(QDate(1, 1, 1), q.toTime())
                                                   : q.toDateTime();
        };
        const QDateTime p = dt(a), q = dt(b);
        return p < q ? -1 : (q < p ? 1 : 0);
    }
    if (a.type() == Value::Type::Bool || b.type() == Value::Type::Bool)
        return int(a.toBool()) - int(b.toBool());
    // Case-sensitive, and by character code rather than by the rules of a language.
    return a.toText().compare(b.toText());
}

} // namespace

Value evalNode(const Node &n, Env &env)
{
    // Depth 0 means no evaluation is running on this thread, so the budget starts afresh. Calls
    // that come back through Env find a depth above 0 and go on spending the same budget.
    if (t_eval.depth == 0)
        t_eval.steps = 0;
    if (++t_eval.steps > MaxEvalSteps)
        throw LimitError(QStringLiteral("计算量超过上限（%1 步），已停止；请减少嵌套的 SUM 或简化表达式")
                             .arg(MaxEvalSteps));
    if (t_eval.depth >= kMaxEvalDepth)
        throw LimitError(QStringLiteral("计算嵌套超过 %1 层（变量可能互相引用），已停止").arg(kMaxEvalDepth));
    // Built only after both checks have passed, so a refused call leaves the depth unchanged. The
    // destructor also runs when an exception passes through, which brings the depth back to 0 for
    // the next evaluation.
    struct Depth
    {
        Depth() { ++t_eval.depth; }
        ~Depth() { --t_eval.depth; }
    } depth;

    switch (n.kind) {
    case Node::Lit: return n.lit;
    case Node::Field: return env.field(n.a, n.b);
    case Node::Var: return env.variable(n.a);
    case Node::Spec: return env.special(Special(n.a));
    case Node::Neg: {
        const Value v = evalNode(*n.kids[0], env);
        // Negation is 0 - v. The exact zero keeps an exact operand exact, and since Sub never
        // joins text, -'5' gives a number.
        return arith(Op::Sub, Value(db::Decimal4()), v);
    }
    case Node::Not: return Value(!evalNode(*n.kids[0], env).toBool());
    // Stops at the first false operand, so later ones are not evaluated and cannot raise errors.
    // The result is a boolean, not the deciding operand's value; Or mirrors this with true.
    case Node::And:
        for (const auto &k : n.kids)
            if (!evalNode(*k, env).toBool())
                return Value(false);
        return Value(true);
    case Node::Or:
        for (const auto &k : n.kids)
            if (evalNode(*k, env).toBool())
                return Value(true);
        return Value(false);
    case Node::Arith: {
        Value v = evalNode(*n.kids[0], env);
        // Kid k is joined to the running value by ops[k - 1]. For 10 - 4 + 1 the value goes 10, 6,
        // 7.
        for (size_t k = 1; k < n.kids.size(); ++k)
            v = arith(Op(n.ops[k - 1]), v, evalNode(*n.kids[k], env));
        return v;
    }
    case Node::Bin: {
        const Value a = evalNode(*n.kids[0], env);
        const Value b = evalNode(*n.kids[1], env);
        const Op op = Op(n.b);
        switch (op) {
        case Op::Eq: return Value(compare(a, b) == 0);
        case Op::Ne: return Value(compare(a, b) != 0);
        case Op::Lt: return Value(compare(a, b) < 0);
        case Op::Gt: return Value(compare(a, b) > 0);
        case Op::Le: return Value(compare(a, b) <= 0);
        case Op::Ge: return Value(compare(a, b) >= 0);
        default: return arith(op, a, b);
        }
    }
    case Node::Iif:
        // Only the chosen branch is evaluated, so IIF(x = 0, 0, 1 / x) does not divide by zero.
        return evalNode(*n.kids[0], env).toBool() ? evalNode(*n.kids[1], env) : evalNode(*n.kids[2], env);
    // The mask is the first argument and the number the second. The value must pass toNum, so text
    // that is no number raises an Error here.
    case Node::Fmt: {
        const QString mask = evalNode(*n.kids[0], env).toText();
        const Value v = evalNode(*n.kids[1], env);
        const Num x = toNum(v);
        return Value(x.exact ? x.d.format(mask) : Value(x.f).toText(mask));
    }
    // The argument is handed over as a tree, not as a value, so that Env can evaluate it itself.
    case Node::Sum: return env.sum(*n.kids[0]);
    case Node::Call: {
        std::vector<Value> args;
        args.reserve(n.kids.size());
        for (const auto &k : n.kids)
            args.push_back(evalNode(*k, env));
        return env.call(n.name, args);
    }
    }
    return Value();
}

Expr Expr::compile(const QString &text, const Env &env)
{
    // Checked before parsing, so an overlong text costs no parsing work.
    if (text.size() > MaxExpressionLength)
        throw LimitError(QStringLiteral("表达式 \"%1\" 过长：%2 个字符，最多 %3 个")
                             .arg(excerpt(text)).arg(text.size()).arg(MaxExpressionLength));
    Parser p(text, env);
    Expr e;
    e.m_root = p.parseAll();
    // Kept so that eval can quote the expression in its error messages.
    e.m_text = text;
    e.m_pageDependent = p.pageDependent;
    return e;
}

Value Expr::eval(Env &env) const
{
    // An Expr that was never compiled has no root and yields an empty Value.
    if (!m_root)
        return Value();
    try {
        return evalNode(*m_root, env);
    } catch (const Error &e) {
        // The message already names an expression, for instance a nested one evaluated through
        // Env. Passing it on unchanged keeps the innermost expression in the message instead of
        // wrapping it at each level.
        if (e.reason().startsWith(QLatin1String("表达式")))
            throw;
        // The new exception must keep the kind, or callers that catch LimitError separately would
        // see a plain Error.
        if (dynamic_cast<const LimitError *>(&e))
            throw LimitError(QStringLiteral("表达式 \"%1\" 计算出错：%2").arg(excerpt(m_text), e.reason()));
        throw Error(QStringLiteral("表达式 \"%1\" 计算出错：%2").arg(excerpt(m_text), e.reason()));
    }
}

// Collects literal text up to each "[", then compiles what stands before the matching "]". "Page
// [Page] of [TotalPages]" gives four parts: "Page ", an expression, " of " and another expression.
// A "]" outside brackets is plain text.
TextTemplate TextTemplate::compile(const QString &text, const Env &env)
{
    if (text.size() > MaxTextLength)
        throw LimitError(QStringLiteral("文本 \"%1\" 过长：%2 个字符，最多 %3 个")
                             .arg(excerpt(text)).arg(text.size()).arg(MaxTextLength));
    TextTemplate t;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Find the matching ']' past nested brackets and quoted text.
        const qsizetype open = i;
        int depth = 0;
        // Null outside quotes, otherwise the quote character that must close the text; brackets
        // inside quotes do not count. A doubled quote closes and at once reopens the text, so it
        // needs no special case.
        QChar quote;
        qsizetype j = i;
        for (; j < text.size(); ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char('[')) {
                ++depth;
            } else if (d == QLatin1Char(']') && --depth == 0) {
                break;
            }
        }
        // Tested before the bracket error: an unclosed quote hides the "]" after it, so the quote
        // is the real cause to report.
        if (j >= text.size() && !quote.isNull())
            throw Error(QStringLiteral("文本 \"%1\" 有误（位置 %2）：字符串缺少结尾的引号").arg(excerpt(text)).arg(open + 1));
        if (j >= text.size())
            throw Error(QStringLiteral("文本 \"%1\" 有误（位置 %2）：\"[\" 没有配对的 \"]\"").arg(excerpt(text)).arg(open + 1));
        // Empty literals are not stored, so a text that is just "[x]" has exactly one part.
        // singleValue relies on this.
        if (!literal.isEmpty())
            t.m_parts.push_back({literal, Expr()});
        literal.clear();
        Part p;
        p.expr = Expr::compile(text.mid(open + 1, j - open - 1), env);
        t.m_pageDependent = t.m_pageDependent || p.expr.dependsOnPage();
        t.m_parts.push_back(std::move(p));
        i = j + 1;
    }
    if (!literal.isEmpty())
        t.m_parts.push_back({literal, Expr()});
    return t;
}

// The format applies to expression values only; literals are copied as they are. A template
// without parts renders as an empty string.
QString TextTemplate::render(Env &env, const QString &format) const
{
    if (m_parts.size() == 1)
        return m_parts[0].expr.isNull() ? m_parts[0].literal : m_parts[0].expr.eval(env).toText(format);
    QString out;
    for (const Part &p : m_parts)
        out += p.expr.isNull() ? p.literal : p.expr.eval(env).toText(format);
    return out;
}

// Gives the value with its type intact, but only when the whole text is one expression. "[x]"
// qualifies; "[x] " has a second part for the blank and returns nullopt, as do plain and empty
// texts.
std::optional<Value> TextTemplate::singleValue(Env &env) const
{
    if (m_parts.size() != 1 || m_parts[0].expr.isNull())
        return std::nullopt;
    return m_parts[0].expr.eval(env);
}

namespace {

// Knows every name: compiling against it finds what the limits refuse, without data.
class AnyNames : public Env
{
public:
    int dataSetIndex(const QString &) const override { return 0; }
    int fieldIndex(int, const QString &) const override { return 0; }
    int variableIndex(const QString &) const override { return 0; }
    int functionArity(const QString &) const override { return -1; }
    Value field(int, int) const override { return Value(); }
    Value variable(int) override { return Value(); }
    Value call(const QString &, const std::vector<Value> &) override { return Value(); }
    Value special(Special) const override { return Value(); }
    Value sum(const Node &) override { return Value(); }
};

} // namespace

// The compiled template is thrown away; only the exception matters. LimitError has to be caught
// before Error, its base class, or it would be swallowed with the rest.
void CheckTextLimits(const QString &text)
{
    AnyNames names;
    try {
        TextTemplate::compile(text, names);
    } catch (const LimitError &) {
        throw;
    } catch (const Error &) {
        // Syntax and names are judged by the report, which knows its data.
    }
}

} // namespace report

/*
 * Turns a template and its bound data into positioned pages. Report holds the template, data
 * sources, variables and functions, and prepare() hands them to a fresh Engine, which is also the
 * environment that expressions ask for fields, variables, function results and sums. Engine::run()
 * compiles the bands, then lays out title, headers, master rows, detail rows and summary from top
 * to bottom, breaking pages as they fill. The current row of each data set and the line number are
 * shared state, set before a band is evaluated. Texts that show page numbers are filled last, once
 * the page count is known.
 */
#include "Report.h"

#include "Expression.h"
#include "Paint.h"

#include <QRegularExpression>

namespace report {

namespace {

// Sum of values, exact while every term is a decimal.
struct Accumulator
{
    db::Decimal4 exact;
    double inexact = 0;
    bool isExact = true;

    // Nulls are skipped. Terms go to exact until a Float arrives or the decimal overflows, and
    // from then on to inexact. With 1.5, 2.25 and then a Float 0.1, exact reaches 3.75, is copied
    // over once, and the result is a double of about 3.85.
    void add(const Value &v)
    {
        if (v.isNull())
            return;
        if (isExact && v.type() != Value::Type::Float) {
            if (auto d = v.toDecimal()) {
                try {
                    // An overflow is caught below and falls out of the if, so this same term is
                    // added as a double and the sum goes on with less precision.
                    exact += *d;
                    return;
                } catch (const std::overflow_error &) {
                }
            } else {
                throw Error(QStringLiteral("\"%1\" 不是数字，不能求和").arg(v.toText()));
            }
        }
        if (isExact) {
            inexact = exact.toDouble();
            isExact = false;
        }
        inexact += v.toDouble();
    }
    Value result() const { return isExact ? Value(exact) : Value(inexact); }
};

// The data position an expression is evaluated at. sum() saves one around its loop, and put()
// stores one with each postponed text so that it can be filled later as if its row were still
// current. The page number is not included; Deferred carries it separately.
struct Snapshot
{
    std::vector<int> rows;
    int line = 0;
};

} // namespace

// Compiles the template against the bound data and lays it out into pages.
class Engine : public Env
{
public:
    // One index stands for the same data set in m_dsNames, m_ds and m_rows. m_ds borrows its
    // pointers from the Report, so the sources must stay bound until the run ends.
    Engine(Report &r, std::shared_ptr<const Template> t) : m_r(r), m_t(std::move(t))
    {
        for (const auto &[name, src] : r.m_sources) {
            m_dsNames.push_back(name);
            m_ds.push_back(src.get());
        }
        // Each data set starts on row 0, so a title or page header printed before the row loops
        // reads the first record.
        m_rows.assign(m_ds.size(), 0);
        for (int i = 0; i < int(r.m_variables.size()); ++i)
            m_varIndex.insert(r.m_variables[size_t(i)].name.toUpper(), i);
        m_varExpr.resize(r.m_variables.size());
        m_varState.assign(r.m_variables.size(), 0);
    }

    // Env
    int dataSetIndex(const QString &name) const override
    {
        for (int i = 0; i < int(m_dsNames.size()); ++i)
            if (m_dsNames[size_t(i)] == name)
                return i;
        throw Error(QStringLiteral("数据集 \"%1\" 没有绑定数据").arg(name));
    }
    int fieldIndex(int ds, const QString &field) const override
    {
        const int f = m_ds[size_t(ds)]->fieldIndex(field);
        if (f < 0)
            throw Error(QStringLiteral("数据集 \"%1\" 中没有字段 \"%2\"").arg(m_dsNames[size_t(ds)], field));
        return f;
    }
    // The constructor stores the names in upper case, so the lookup must do the same. -1 means
    // there is no such variable.
    int variableIndex(const QString &name) const override { return m_varIndex.value(name.toUpper(), -1); }
    int functionArity(const QString &name) const override
    {
        for (const auto &f : m_r.m_functions)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return f.arity;
        return -1;
    }
    Value field(int ds, int f) const override
    {
        const DataSource *src = m_ds[size_t(ds)];
        const int row = m_rows[size_t(ds)];
        // A data set without rows still has 0 as its current row. The test 0 >= rowCount() then
        // yields a null value instead of a read past the end.
        if (row < 0 || row >= src->rowCount())
            return Value();
        return src->value(row, f);
    }
    // A variable given as a plain value is returned at once. Otherwise its expression is compiled
    // on first use, kept in m_varExpr and evaluated again on each call, since the result can
    // depend on the current row. An empty expression gives null.
    Value variable(int index) override
    {
        const auto &v = m_r.m_variables[size_t(index)];
        if (v.value)
            return Value::fromVariant(*v.value);
        // State 1 means this variable is being evaluated further up the call stack. If A uses B
        // and B uses A, the second entry into A stops here instead of recursing without end.
        if (m_varState[size_t(index)] == 1)
            throw Error(QStringLiteral("变量 \"%1\" 的值引用了它自己").arg(v.name));
        m_varState[size_t(index)] = 1;
        // Puts the state back on every way out, exceptions included. Without it the second use of
        // a variable would be taken for a reference to itself.
        struct Reset { int &s; ~Reset() { s = 0; } } reset{m_varState[size_t(index)]};
        try {
            if (m_varExpr[size_t(index)].isNull()) {
                if (v.expression.trimmed().isEmpty())
                    return Value();
                m_varExpr[size_t(index)] = Expr::compile(v.expression, *this);
            }
            return m_varExpr[size_t(index)].eval(*this);
        } catch (const Error &e) {
            // An error that already names a variable passes unchanged, so when A uses B and B
            // fails, the message names B. The test looks at the message text, so the messages
            // thrown in this method must keep this beginning.
            if (e.reason().startsWith(QLatin1String("变量")))
                throw;
            throw Error(QStringLiteral("变量 \"%1\" 的值有误：%2").arg(v.name, e.reason()));
        }
    }
    // The handler receives the name as it was declared, not as the template spells it, so it can
    // compare names exactly. An empty optional from the handler is a failed call, not a null
    // result.
    Value call(const QString &name, const std::vector<Value> &args) override
    {
        QString declared = name;
        for (const auto &f : m_r.m_functions)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                declared = f.name;
        if (!m_r.m_handler)
            throw Error(QStringLiteral("函数 \"%1\" 没有处理程序").arg(declared));
        QVariantList list;
        for (const Value &a : args)
            list.push_back(a.toVariant());
        const std::optional<QVariant> res = m_r.m_handler(declared, list);
        if (!res)
            throw Error(QStringLiteral("函数 \"%1\" 没有给出结果").arg(declared));
        return Value::fromVariant(*res);
    }
    Value special(Special s) const override
    {
        switch (s) {
        case Special::Page: return Value::integer(m_page);
        case Special::TotalPages: return Value::integer(m_totalPages);
        case Special::Date: return Value(QDate::currentDate());
        case Special::Time: return Value(QTime::currentTime());
        case Special::Line: return Value::integer(m_line);
        }
        return Value();
    }
    // Evaluates the expression once for each row of the summed data set, moving the current row
    // and line as it goes, then puts both back. The total covers the whole data set wherever it is
    // printed: rows of 1, 2 and 3 give 6 even while the first row is being laid out.
    Value sum(const Node &expr) override
    {
        if (m_sumDs < 0)
            throw Error(QStringLiteral("SUM 需要明细数据（从表）"));
        const Snapshot saved = snapshot();
        Accumulator acc;
        const int n = m_ds[size_t(m_sumDs)]->rowCount();
        for (int r = 0; r < n; ++r) {
            m_rows[size_t(m_sumDs)] = r;
            m_line = r + 1;
            acc.add(evalNode(expr, *this));
        }
        restore(saved);
        return acc.result();
    }

    std::unique_ptr<PreparedReport> run();

private:
    // A template object with its names already resolved. Text and barcode objects use the compiled
    // text, and field objects use the two indexes.
    struct CObj
    {
        const ReportObject *o = nullptr;
        TextTemplate text;
        int ds = -1, field = -1;
    };
    struct CBand
    {
        const Band *band = nullptr;
        std::vector<CObj> objs;
        int ds = -1;
    };
    // A text waiting for the page count. It is found again by page number, counted from 1, and
    // item index, because pointers into the page and item vectors would break as those grow.
    struct Deferred
    {
        int page = 0;
        size_t item = 0;
        const CObj *obj = nullptr;
        Snapshot ctx;
    };

    Report &m_r;
    std::shared_ptr<const Template> m_t;
    std::vector<QString> m_dsNames;
    std::vector<const DataSource *> m_ds;
    std::vector<int> m_rows;
    QHash<QString, int> m_varIndex;
    std::vector<Expr> m_varExpr;
    std::vector<int> m_varState;
    int m_line = 0, m_page = 0, m_totalPages = 0;
    // The data set SUM runs over, or -1 when there is none.
    int m_sumDs = -1;

    std::unique_ptr<PreparedReport> m_out;
    std::vector<Deferred> m_deferred;
    // In millimetres from the top of the page: where the next band goes, and the lowest edge a
    // body band may reach.
    double m_y = 0, m_limit = 0;
    // m_inDetail makes newPage() repeat the column header. m_pageHasBody stays false while a page
    // holds nothing but its title and headers, which keeps place() from breaking an otherwise
    // empty page.
    bool m_inDetail = false, m_pageHasBody = false;
    // These point into the map local to run(), so they are valid only while it runs.
    CBand *m_title = nullptr, *m_header = nullptr, *m_colHeader = nullptr, *m_footer = nullptr;

    Snapshot snapshot() const { return {m_rows, m_line}; }
    void restore(const Snapshot &s)
    {
        m_rows = s.rows;
        m_line = s.line;
    }

    // Resolves data set and field names to indexes, so an unknown name fails here, with the band
    // and object named in the message. The result keeps pointers into m_t, which the Engine holds
    // for the whole run.
    CBand compileBand(const Band &b)
    {
        CBand cb;
        cb.band = &b;
        if (b.type == BandType::Master || b.type == BandType::Detail)
            cb.ds = dataSetIndex(b.dataSourceName());
        for (const ReportObject &o : b.objects) {
            CObj c;
            c.o = &o;
            try {
                if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode) {
                    c.text = TextTemplate::compile(o.text, *this);
                } else if (o.kind == ObjectKind::Field) {
                    c.ds = dataSetIndex(o.dataset);
                    c.field = fieldIndex(c.ds, o.field);
                }
            } catch (const Error &e) {
                throw Error(objectName(b, o) + e.reason());
            }
            cb.objs.push_back(std::move(c));
        }
        return cb;
    }

    static QString objectName(const Band &b, const ReportObject &o)
    {
        return QStringLiteral("区段 %1 的对象 %2：")
            .arg(bandTypeName(b.type), o.name.isEmpty() ? QStringLiteral("(未命名)") : o.name);
    }

    const PageSettings &page() const { return m_t->page; }

    void fill(PreparedItem &item, const CObj &c)
    {
        const ReportObject &o = *c.o;
        std::optional<Value> v;
        switch (o.kind) {
        case ObjectKind::Text:
            // A text made of one single value is formatted from that value, so its number can be
            // kept beside the text. Other texts are rendered piece by piece and leave number
            // empty.
            v = c.text.singleValue(*this);
            item.text = v ? v->toText(o.displayFormat) : c.text.render(*this, o.displayFormat);
            break;
        case ObjectKind::Field:
            v = field(c.ds, c.field);
            item.text = v->toText(o.displayFormat);
            break;
        case ObjectKind::Barcode: item.text = c.text.render(*this, QString()); break;
        default: break;
        }
        if (v && v->isNumeric())
            item.number = v->toDecimal();
    }

    // Fills the visible objects and returns the height the band needs, never less than its design
    // height. The rectangles stay relative to the band until put() moves them. Blank rows are
    // neither evaluated nor measured, so they keep the design height.
    double bandHeight(const CBand &cb, std::vector<PreparedItem> &items, bool blank)
    {
        double h = cb.band->height;
        items.clear();
        for (const CObj &c : cb.objs) {
            if (!c.o->visible)
                continue;
            PreparedItem it;
            it.object = c.o;
            it.rect = c.o->geometry;
            it.blank = blank;
            // Text showing page numbers is left empty here and filled at the end of run(), so it
            // does not make the band grow.
            if (!blank && !(c.o->kind == ObjectKind::Text && c.text.dependsOnPage())) {
                try {
                    fill(it, c);
                } catch (const Error &e) {
                    throw Error(objectName(*cb.band, *c.o) + e.reason());
                }
                if (c.o->stretch && c.o->wordWrap && !it.text.isEmpty()) {
                    const double need = paint::textHeightMm(*c.o, it.text, c.o->geometry.width());
                    h = std::max(h, c.o->geometry.y() + need);
                }
            }
            items.push_back(std::move(it));
        }
        // Each stretching object grows by the same amount, which keeps their lower edges in line.
        // In a 6 mm band, a text at y 1 that needs 9 mm makes the band 10 mm high, and every
        // stretching object gets 4 mm more.
        if (h > cb.band->height) {
            const double grow = h - cb.band->height;
            for (PreparedItem &it : items)
                if (it.object->stretch)
                    it.rect.setHeight(it.rect.height() + grow);
        }
        return h;
    }

    // Moves the items to the current position on the last page and advances m_y. It must skip the
    // same invisible objects as bandHeight(), because k pairs the items with the objects by order
    // alone.
    void put(const CBand &cb, std::vector<PreparedItem> &items, double h)
    {
        PreparedPage &pg = m_out->pages.back();
        const QPointF at(page().marginLeft, m_y);
        size_t k = 0;
        for (const CObj &c : cb.objs) {
            if (!c.o->visible)
                continue;
            PreparedItem &it = items[k++];
            it.rect.translate(at);
            // The item's index is its page's item count before the push below, so this has to come
            // first.
            if (!it.blank && c.o->kind == ObjectKind::Text && c.text.dependsOnPage())
                m_deferred.push_back({int(m_out->pages.size()), pg.items.size(), &c, snapshot()});
            pg.items.push_back(std::move(it));
        }
        m_y += h;
    }

    void place(const CBand &cb, bool blank = false)
    {
        std::vector<PreparedItem> items;
        const double h = bandHeight(cb, items, blank);
        // With m_y at 250, a band of 30 and a limit of 277, the band would end at 280 and moves to
        // a new page. The small tolerance keeps rounding from pushing out a band that fits
        // exactly. On a page without body content the band is placed even when too tall, since
        // another page would offer no more room.
        if (m_y + h > m_limit + 1e-9 && m_pageHasBody) {
            newPage(false);
            // Text that shows the page number was measured on the old page: nothing to redo.
        }
        put(cb, items, h);
        m_pageHasBody = true;
    }

    // Places a band without checking for room. newPage() needs this for its headers, because going
    // through place() could start yet another page from inside it.
    void placeFixed(const CBand &cb)
    {
        std::vector<PreparedItem> items;
        const double h = bandHeight(cb, items, false);
        put(cb, items, h);
    }

    void closePage()
    {
        if (m_out->pages.empty() || !m_footer)
            return;
        std::vector<PreparedItem> items;
        const double h = bandHeight(*m_footer, items, false);
        // The footer is set from the bottom margin upwards, whatever m_y was, so it lands in the
        // same place on a page that is not full.
        m_y = page().pageHeight() - page().marginBottom - h;
        put(*m_footer, items, h);
    }

    // The order matters: the footer goes onto the old page before the new one is added, because
    // put() writes to the last page. The title comes first and on page one only, then the page
    // header, then the column header if detail rows are being printed.
    void newPage(bool first)
    {
        closePage();
        PreparedPage pg;
        pg.size = QSizeF(page().pageWidth(), page().pageHeight());
        m_out->pages.push_back(std::move(pg));
        m_page = int(m_out->pages.size());
        m_y = page().marginTop;
        m_pageHasBody = false;
        if (first && m_title)
            placeFixed(*m_title);
        if (m_header)
            placeFixed(*m_header);
        if (m_inDetail && m_colHeader)
            placeFixed(*m_colHeader);
    }
};

// Meant to be called once per Engine, since the postponed texts, row positions and line number are
// not reset here. The returned report shares ownership of m_t, which its items and images point
// into.
std::unique_ptr<PreparedReport> Engine::run()
{
    m_out = std::make_unique<PreparedReport>();
    m_out->source = m_t;

    // Compile everything first: a wrong name fails before any page is made.
    std::map<BandType, CBand> bands;
    for (const Band &b : m_t->bands)
        bands[b.type] = compileBand(b);
    auto find = [&](BandType t) -> CBand * {
        auto it = bands.find(t);
        return it == bands.end() ? nullptr : &it->second;
    };
    m_title = find(BandType::ReportTitle);
    m_header = find(BandType::PageHeader);
    m_colHeader = find(BandType::ColumnHeader);
    m_footer = find(BandType::PageFooter);
    CBand *master = find(BandType::Master);
    CBand *detail = find(BandType::Detail);
    CBand *summary = find(BandType::Summary);
    // SUM uses the detail band's data set. Without a detail band it falls back to the source bound
    // under the standard detail name, so totals can be printed without listing the rows.
    if (detail)
        m_sumDs = detail->ds;
    else if (m_r.m_sources.count(QStringLiteral("从表")))
        m_sumDs = dataSetIndex(QStringLiteral("从表"));

    int padTo = 0;
    if (detail && !detail->band->padToRows.trimmed().isEmpty()) {
        try {
            const Value v = Expr::compile(detail->band->padToRows, *this).eval(*this);
            const auto d = v.toDecimal();
            if (!d)
                throw Error(QStringLiteral("\"%1\" 不是行数").arg(v.toText()));
            // Fractions are dropped and the count is kept between 0 and 100000, so 2.75 gives 2
            // rows and -3 gives none.
            padTo = int(std::clamp<int64_t>(d->raw() / db::Decimal4::Scale, 0, 100000));
        } catch (const Error &e) {
            throw Error(QStringLiteral("明细区段的补足行数有误：%1").arg(e.reason()));
        }
    }

    const double footerH = m_footer ? m_footer->band->height : 0;
    // A page 297 high with a bottom margin of 10 and a footer of 8 leaves body bands down to 279.
    m_limit = page().pageHeight() - page().marginBottom - footerH;

    newPage(true);
    if (master) {
        const int n = m_ds[size_t(master->ds)]->rowCount();
        // All master rows are printed before any detail row. The last one stays current
        // afterwards, so later bands read their master fields from it.
        for (int r = 0; r < n; ++r) {
            m_rows[size_t(master->ds)] = r;
            m_line = r + 1;
            place(*master);
        }
    }
    if (detail) {
        const int n = m_ds[size_t(detail->ds)]->rowCount();
        // With 3 data rows and padTo 10, ten bands are placed. Rows 4 to 10 are blank but still
        // numbered, and the third record stays current through them and into the summary.
        const int total = std::max(n, padTo);
        if (m_colHeader) {
            // The column titles stay with the first row.
            const double need = m_colHeader->band->height + (total > 0 ? detail->band->height : 0);
            if (m_y + need > m_limit + 1e-9 && m_pageHasBody)
                newPage(false);
            placeFixed(*m_colHeader);
            m_pageHasBody = true;
        }
        // Set only after the column header has been placed. Set earlier, a page break just above
        // would print the header twice.
        m_inDetail = true;
        for (int r = 0; r < total; ++r) {
            if (r < n)
                m_rows[size_t(detail->ds)] = r;
            m_line = r + 1;
            place(*detail, r >= n);
        }
        m_inDetail = false;
    } else if (m_colHeader) {
        // Without detail rows the column header is printed once, as an ordinary body band.
        place(*m_colHeader);
    }
    if (summary)
        place(*summary);
    closePage();

    m_totalPages = int(m_out->pages.size());
    // The total is final now, so each postponed text is filled with its own page number and the
    // row and line it was placed with. Only text and number change; the rectangles stay as laid
    // out.
    for (const Deferred &d : m_deferred) {
        restore(d.ctx);
        m_page = d.page;
        PreparedItem &it = m_out->pages[size_t(d.page - 1)].items[d.item];
        try {
            fill(it, *d.obj);
        } catch (const Error &e) {
            throw Error(QStringLiteral("对象 %1：%2").arg(d.obj->o->name, e.reason()));
        }
    }

    for (const Band &b : m_t->bands)
        for (const ReportObject &o : b.objects)
            if (o.kind == ObjectKind::Image && !o.imageData.isEmpty()) {
                QImage img;
                if (!img.loadFromData(o.imageData))
                    throw Error(QStringLiteral("对象 %1 的图片数据无法识别").arg(o.name));
                // Each picture is decoded once and keyed by its object's address, however many
                // pages show it.
                m_out->images[&o] = img;
            }
    return std::move(m_out);
}

Report::Report(QObject *parent)
    : QObject(parent), m_template(std::make_shared<Template>())
{
}

Report::~Report() = default;

// Data sources, variables and functions stay, ready for the next template.
void Report::clear()
{
    m_template = std::make_shared<Template>();
    m_prepared.reset();
    m_fileName.clear();
}

void Report::setTemplate(Template t)
{
    m_template = std::make_shared<Template>(std::move(t));
    m_prepared.reset();
}

// The bytes are parsed before setTemplate() is entered, so a failure leaves both the old template
// and the prepared pages in place. The file name is not touched.
void Report::loadFromBytes(const QByteArray &bytes)
{
    setTemplate(Template::fromBytes(bytes));
}

void Report::loadFromFile(const QString &path)
{
    setTemplate(Template::fromFile(path));
    m_fileName = path;
}

// The name is taken over only after the write, as a failed write throws first.
void Report::saveToFile(const QString &path) const
{
    m_template->saveToFile(path);
    const_cast<Report *>(this)->m_fileName = path;
}

QByteArray Report::saveToBytes() const
{
    return m_template->toBytes();
}

// A null source removes the binding, and an existing name is replaced.
void Report::setDataSource(const QString &name, std::shared_ptr<DataSource> source)
{
    if (source)
        m_sources[name] = std::move(source);
    else
        m_sources.erase(name);
}

void Report::clearDataSources()
{
    m_sources.clear();
}

void Report::clearVariables()
{
    m_categories.clear();
    m_variables.clear();
}

void Report::addCategory(const QString &category)
{
    if (!m_categories.contains(category))
        m_categories.push_back(category);
}

// Names are unique over all categories, ignoring case. Adding a known name replaces its category,
// expression and any fixed value, but keeps its place in the list.
void Report::addVariable(const QString &category, const QString &name, const QString &expression)
{
    addCategory(category);
    for (auto &v : m_variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v = {category, name, expression, std::nullopt};
            return;
        }
    m_variables.push_back({category, name, expression, std::nullopt});
}

// addVariable() goes first: it makes sure the entry exists and clears the old value. The value set
// afterwards takes precedence over the empty expression.
void Report::addVariableValue(const QString &category, const QString &name, const QVariant &value)
{
    addVariable(category, name, QString());
    for (auto &v : m_variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            v.value = value;
}

QStringList Report::categories() const
{
    return m_categories;
}

QStringList Report::variables(const QString &category) const
{
    QStringList out;
    for (const auto &v : m_variables)
        if (v.category == category)
            out << v.name;
    return out;
}

void Report::declareFunction(const QString &declaration)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:function|procedure)\s+([A-Za-z_]\w*)\s*(?:\((.*)\))?\s*(?::\s*\w+\s*)?;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declaration);
    if (!m.hasMatch())
        throw Error(QStringLiteral("无法识别的函数声明 \"%1\"").arg(declaration));
    Function f;
    f.name = m.captured(1);
    f.declaration = declaration;
    const QString params = m.captured(2).trimmed();
    if (!params.isEmpty()) {
        // Parameters are counted by name, not by group: "a, b: Integer; const c: string" has two
        // groups and gives an arity of 3.
        for (const QString &group : params.split(QLatin1Char(';'))) {
            QString names = group.section(QLatin1Char(':'), 0, 0).trimmed();
            names.remove(QRegularExpression(QStringLiteral(R"(^(const|var|out)\s+)"),
                                            QRegularExpression::CaseInsensitiveOption));
            f.arity += int(names.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
        }
    }
    // Declaring a function again replaces the earlier signature, so each name has one arity.
    for (auto &old : m_functions)
        if (old.name.compare(f.name, Qt::CaseInsensitive) == 0) {
            old = f;
            return;
        }
    m_functions.push_back(f);
}

void Report::setFunctionHandler(FunctionHandler handler)
{
    m_handler = std::move(handler);
}

// The old pages are dropped first, so after an error the report counts as not prepared instead of
// showing outdated pages.
void Report::prepare()
{
    m_prepared.reset();
    Engine e(*this, std::make_shared<const Template>(*m_template));   // callers may edit the template later
    m_prepared = e.run();
}

int Report::pageCount() const
{
    return m_prepared ? int(m_prepared->pages.size()) : 0;
}

const PreparedReport &Report::prepared() const
{
    if (!m_prepared)
        throw Error(QStringLiteral("报表尚未准备"));
    return *m_prepared;
}

} // namespace report

// Every search or filter box of every window the program registers, and of the pickers it installs,
// filled to its limit with the widest texts a person can give, searches: the window lists rows or
// none, and the operator reads no text of the data layer. The same holds on a set whose every
// table holds a row, for short texts of every kind (the engine refuses a condition only when it
// compares a row). The boxes are found by walking the windows' widgets, so a box added later is
// covered without a list to keep. A number field is searched as its text, a true/false field by
// the words its column shows, and a bill's goods cell finds its text literally.
#include "WiredWindowsTest.h"
#include "support/ModalStep.h"
#include "support/OperatorText.h"
#include "core/ListParts.h"
#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/BillKinds.h"
#include "inventory/Unit_SPRKBill.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "support/EditorProbe.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <map>
#include <memory>

namespace {

// A text a box is tried with: the unit repeated as often as the box takes, or the text alone.
struct BoxText
{
    const char *text;
    bool fill;
};

// The widest texts.
const BoxText kWide[] = {{"%", true}, {"_", true}, {"\xF0\xA0\x80\x80" /* U+20000, four bytes in UTF-8 */, true},
                         {"'", true}, {"\"", true}};
// Short texts of every kind: Chinese, accented, digits, a date.
const BoxText kShort[] = {{"在职", false}, {"\xC3\xA9" /* é */, false}, {"3", false}, {"2026-01-01", false}};

class SearchBoxWalkTest : public WiredWindowsTest
{
protected:
    // Tries each box of the window with every field and way of matching it offers (below), with
    // each of the texts. Returns how many boxes were tried.
    int walk(QWidget *w, const QString &name, const QList<BoxText> &texts);
    // Types each text into the box, as far as it takes it, presses Enter in it and checks what
    // the operator is shown.
    void searchWithEveryText(QWidget *w, QLineEdit *box, const QString &where, const QList<BoxText> &texts);
    // Walks every registered tab window; the classes that had a box.
    QStringList walkEveryWindow(const QList<BoxText> &texts);
    // Walks the goods, partner and employee pickers; how many had a box.
    int walkEveryPicker(const QList<BoxText> &texts);

    // Searches the list window on the field of that column, matching the text exactly or not;
    // the values of `key` in the rows its grid then lists, sorted. The search shows no message.
    QStringList search(QWidget *w, const QString &grid, const QString &column, const QString &text, bool exact,
                       const QString &key);
    // A search of each case finds the rows whose `key` the case names.
    struct SearchCase
    {
        const char *text;
        bool exact;
        QStringList found;
    };
    void expectFound(QWidget *w, const QString &grid, const QString &column, const QString &key,
                     const QList<SearchCase> &cases)
    {
        for (const SearchCase &c : cases) {
            SCOPED_TRACE(std::string(c.text) + (c.exact ? " exact" : " contains"));
            EXPECT_EQ(search(w, grid, column, QString::fromUtf8(c.text), c.exact, key), c.found);
        }
    }
};

QString filled(const QString &unit, int limit)
{
    QString s;
    while (s.size() + unit.size() <= limit)
        s += unit;
    return s;
}

// A box the operator types a search or a filter into: editable, shown, not the inside of a
// number or date box or of a list to choose from.
QList<QLineEdit *> searchBoxes(QWidget *w)
{
    QList<QLineEdit *> boxes;
    for (QLineEdit *e : w->findChildren<QLineEdit *>()) {
        if (e->isReadOnly() || !e->isEnabled() || !e->isVisibleTo(w))
            continue;
        if (qobject_cast<QAbstractSpinBox *>(e->parentWidget()) || qobject_cast<QComboBox *>(e->parentWidget()))
            continue;
        boxes << e;
    }
    return boxes;
}

void pressEnter(QWidget *box)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
}

void SearchBoxWalkTest::searchWithEveryText(QWidget *w, QLineEdit *box, const QString &where,
                                            const QList<BoxText> &texts)
{
    for (const BoxText &t : texts) {
        const QString unit = QString::fromUtf8(t.text);
        const std::string what = (where + QStringLiteral(" \"") + unit + QLatin1Char('"')).toStdString();
        SCOPED_TRACE(what);
        box->setFocus();
        QApplication::processEvents();
        box->selectAll();
        box->insert(t.fill ? filled(unit, box->maxLength()) : unit);
        msgs->clear();
        try {
            pressEnter(box);
            QApplication::processEvents();
        } catch (const std::exception &e) {
            ADD_FAILURE() << what << ": the search threw: " << e.what();
        }
        for (const QString &m : msgs->texts()) {
            EXPECT_FALSE(m.contains(QStringLiteral("数据库操作失败"))) << what << ": " << m.toStdString();
            EXPECT_TRUE(lztest::EnglishOnlyInDetail(m) && !m.contains(QStringLiteral("详细信息")))
                << what << ": " << m.toStdString();
        }
        for (ui::DataGrid *grid : w->findChildren<ui::DataGrid *>()) {
            if (grid->isVisibleTo(w) && grid->dataSet()) {
                EXPECT_TRUE(grid->dataSet()->isOpen()) << what << ": " << grid->objectName().toStdString();
            }
        }
    }
}

int SearchBoxWalkTest::walk(QWidget *w, const QString &name, const QList<BoxText> &texts)
{
    int tried = 0;
    // A box searching by a chosen field is tried with every field of its list, matching the
    // field's contents and, where the strip offers it, matching it exactly.
    auto *fields = w->findChild<QComboBox *>(QStringLiteral("cbbField"));
    auto *exact = w->findChild<QCheckBox *>(QStringLiteral("cbxLike"));
    if (auto *dropDown = qobject_cast<TDropDownComboBox *>(fields))
        Q_EMIT dropDown->dropDown();
    for (QLineEdit *box : searchBoxes(w)) {
        const bool byField = fields && fields->parentWidget() == box->parentWidget();
        const int choices = byField ? fields->count() : 1;
        for (int i = 0; i < choices; ++i) {
            if (byField)
                fields->setCurrentIndex(i);
            const QString where = name + QLatin1Char('/') + box->objectName() +
                                  (byField ? QLatin1Char('/') + fields->currentText() : QString());
            if (exact)
                exact->setChecked(false);
            searchWithEveryText(w, box, where, texts);
            if (exact) {
                exact->setChecked(true);
                searchWithEveryText(w, box, where + QStringLiteral("/精确"), texts);
                exact->setChecked(false);
            }
            ++tried;
        }
        box->clear();
    }
    return tried;
}

QStringList SearchBoxWalkTest::walkEveryWindow(const QList<BoxText> &texts)
{
    QStringList searched;
    forEachTabWindow([&](const QString &cls, QWidget *w) {
        w->show();
        QApplication::processEvents();
        if (walk(w, cls, texts) > 0)
            searched << cls;
        w->close();
    });
    return searched;
}

int SearchBoxWalkTest::walkEveryPicker(const QList<BoxText> &texts)
{
    int pickers = 0;
    auto walkModal = [&](const QString &name) {
        lztest::whenModal([&, name](QWidget *picker) {
            pickers += walk(picker, name, texts) > 0;
            picker->close();
        });
    };
    EXPECT_TRUE(SelectGoodsHook && SelectCustomHook && SelectEmpHook);
    if (!SelectGoodsHook || !SelectCustomHook || !SelectEmpHook)
        return 0;
    walkModal(QStringLiteral("goods"));
    SelectGoodsHook(QString(), QString(), false, nullptr);
    walkModal(QStringLiteral("partner"));
    SelectCustomHook();
    walkModal(QStringLiteral("employee"));
    SelectEmpHook();
    return pickers;
}

QStringList SearchBoxWalkTest::search(QWidget *w, const QString &grid, const QString &column, const QString &text,
                                      bool exact, const QString &key)
{
    auto *s = w->findChild<ListSearch *>();
    auto *g = w->findChild<ui::DataGrid *>(grid);
    if (!s || !g) {
        ADD_FAILURE() << "no search strip or grid " << grid.toStdString();
        return {};
    }
    Q_EMIT s->cbbField->dropDown();
    for (int i = 0; i < s->cbbField->count() && s->FieldName().compare(column, Qt::CaseInsensitive) != 0; ++i)
        s->cbbField->setCurrentIndex(i);
    EXPECT_EQ(s->FieldName().toUpper(), column.toUpper());
    s->edtKey->setText(text);
    s->cbxLike->setChecked(exact);
    msgs->clear();
    s->btnSearch->click();
    EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join('\n').toStdString();
    QStringList found;
    db::DataSet *ds = g->dataSet();
    if (!ds || !ds->isOpen()) {
        ADD_FAILURE() << "the list is closed";
        return {};
    }
    ds->fetchAll();
    for (int r = 0; r < ds->recordCount(); ++r)
        found << ds->value(r, ds->requireField(key)).asString();
    found.sort();
    return found;
}

// A row in every table of the set, each column holding a short value of its type ("3", 3, today,
// true), and a head of every bill kind with its BILLTYPE and one line: every list and picker
// shows a row, and every condition of a search is compared with one.
class FilledSetSearchBoxWalkTest : public SearchBoxWalkTest
{
protected:
    void SetUp() override
    {
        SearchBoxWalkTest::SetUp();
        std::map<QString, QList<db::Value>> kindsOf;   // head table -> the BILLTYPE of each kind
        for (const bills::BillKind &k : bills::AllBillKinds())
            if (!k.billType.isNull())
                kindsOf[k.headTable.toUpper()] << k.billType;
        db::Query tables(tdm->fdCon, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0)=0 AND RDB$VIEW_BLR IS NULL"));
        tables.open();
        tables.fetchAll();
        for (int t = 0; t < tables.recordCount(); ++t) {
            const QString table = tables.value(t, 0).asString();
            if (scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).asInt() > 0)
                continue;
            QString head = table;
            if (table.endsWith(QLatin1String("_2")))
                head.chop(2);
            const auto kinds = kindsOf.find(head);
            if (kinds == kindsOf.end()) {
                insertRow(table, {});
                continue;
            }
            for (const db::Value &type : kinds->second)
                insertRow(table, {{QStringLiteral("BILLTYPE"), type},
                                  {QStringLiteral("BILLCODE"), QStringLiteral("3") + type.asString()}});
        }
    }

    void insertRow(const QString &table, const std::map<QString, db::Value> &given)
    {
        db::Query shape(tdm->fdCon, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=0"));
        shape.open();
        QStringList columns, params;
        std::vector<std::pair<QString, db::Value>> values;
        for (int f = 0; f < shape.fieldCount(); ++f) {
            const db::FieldDef &d = shape.fieldDef(f);
            const auto g = given.find(d.name);
            const db::Value v = g != given.end() ? g->second : valueOf(d.type);
            if (v.isNull())
                continue;
            columns << d.name;
            params << QStringLiteral(":p%1").arg(f);
            values.push_back({QStringLiteral("p%1").arg(f), v});
        }
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(','), params.join(',')), values);
    }

    static db::Value valueOf(db::FieldType type)
    {
        switch (type) {
        case db::FieldType::Text: return QStringLiteral("3");
        case db::FieldType::Integer:
        case db::FieldType::Decimal:
        case db::FieldType::Double: return 3;
        case db::FieldType::Date: return QDate::currentDate();
        case db::FieldType::Time: return QTime(12, 0);
        case db::FieldType::DateTime: return QDateTime::currentDateTime();
        case db::FieldType::Boolean: return true;
        default: return {};
        }
    }
};

TEST_F(SearchBoxWalkTest, EveryFullSearchBoxListsRowsOrNoneWithoutADataLayerText)
{
    const QStringList searched = walkEveryWindow(QList<BoxText>(std::begin(kWide), std::end(kWide)));
    // Master-data lists, bill lists and the stock view alike.
    for (const char *cls : {"TfrmZlSp", "TfrmZlEmployee", "TfrmSPRK", "TfrmViewStock", "TfrmBOM"})
        EXPECT_TRUE(searched.contains(QLatin1String(cls))) << cls;
}

TEST_F(SearchBoxWalkTest, EveryPickersFullKeywordBoxListsRowsOrNoneWithoutADataLayerText)
{
    EXPECT_EQ(walkEveryPicker(QList<BoxText>(std::begin(kWide), std::end(kWide))), 3);
}

// Over rows, a text its column cannot hold (Chinese in a number or a true/false field) finds none
// instead of making the engine refuse each row it compares.
TEST_F(FilledSetSearchBoxWalkTest, EveryBoxOverRowsListsRowsOrNoneForShortTextsOfEveryKind)
{
    const QList<BoxText> texts(std::begin(kShort), std::end(kShort));
    const QStringList searched = walkEveryWindow(texts);
    for (const char *cls : {"TfrmZlEmployee", "TfrmLRCH", "TfrmLRTH", "TfrmSCRK", "TfrmSPRK", "TfrmViewStock"})
        EXPECT_TRUE(searched.contains(QLatin1String(cls))) << cls;
    EXPECT_EQ(walkEveryPicker(texts), 3);
}

// 职员状态 is a true/false column, which the list shows as a check box and writes out as "是" or
// "否", and which the employee editor offers as "在职" or "离职": either pair of words finds the
// employees on duty or gone, the stored 1 or 0 matched exactly finds them as it always did, and any
// other text finds none. Contained in a word is matched as a text column holding the words would
// be: "在" names only 在职, "职" both (every employee with a state); an employee without a state is
// named by no word.
TEST_F(SearchBoxWalkTest, AnEmployeesStateIsFoundByTheWordsItsColumnShows)
{
    exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E1', '张三', TRUE)");
    exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E2', '李四', FALSE)");
    exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E3', '王五', TRUE)");
    exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E4', '赵六')");
    const std::unique_ptr<QWidget> w(TabWindowFactory(QStringLiteral("TfrmZlEmployee"))());
    w->show();
    QApplication::processEvents();
    const QStringList onDuty{QStringLiteral("E1"), QStringLiteral("E3")}, gone{QStringLiteral("E2")},
        both{QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3")}, none;
    expectFound(w.get(), QStringLiteral("DBGrid"), QStringLiteral("EmpState"), QStringLiteral("EMPCODE"),
                {
                    {"在职", false, onDuty}, {"在职", true, onDuty}, {"离职", false, gone},  {"离职", true, gone},
                    {"是", false, onDuty},   {"是", true, onDuty},   {"否", false, gone},    {"否", true, gone},
                    {"在", false, onDuty},   {"在", true, none},     {"离", false, gone},    {"离", true, none},
                    {"职", false, both},     {"职", true, none},     {"1", true, onDuty},    {"0", true, gone},
                    {"1", false, none},      {"是否", false, none},  {"在职状态", false, none}, {"é", true, none},
                });
}

// The department of a material issue, return or production receipt is searched on its id written
// as text: "3" finds the ids 3 and 13, matched exactly only 3, and a name finds none.
TEST_F(SearchBoxWalkTest, ADepartmentIdIsSearchedAsItsText)
{
    using bills::BillKindId;
    for (const BillKindId id : {BillKindId::LR, BillKindId::LT, BillKindId::SC}) {
        const bills::BillKind &k = bills::KindOf(id);
        for (const int dept : {3, 13, 5})
            exec("INSERT INTO LRBILL (BILLCODE, BILLTYPE, DDATE, DEPTID, ISSH) VALUES (:c, :t, CURRENT_DATE, :d, FALSE)",
                 {{"c", k.code + QString::number(dept)}, {"t", k.billType}, {"d", dept}});
        SCOPED_TRACE(k.listClass.toStdString());
        const std::unique_ptr<QWidget> w(TabWindowFactory(k.listClass)());
        w->show();
        QApplication::processEvents();
        expectFound(w.get(), QStringLiteral("DBGridMain"), QStringLiteral("DeptID"), QStringLiteral("DEPTID"),
                    {
                        {"3", false, {QStringLiteral("13"), QStringLiteral("3")}},
                        {"3", true, {QStringLiteral("3")}},
                        {"1", true, {}},
                        {"装配", false, {}},
                        {"装配", true, {}},
                        {"2026-01-01", true, {}},
                    });
    }
}

// Enter in a bill's goods cell offers the goods holding the typed text in one of the seven
// columns, its wildcards taken as themselves; a text of any length opens the picker on rows or
// none, with no message.
TEST_F(SearchBoxWalkTest, ABillsGoodsCellFindsItsTextLiterallyWhateverItsLength)
{
    exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)");
    const char *const goods[][2] = {{"G1", "棉50%"}, {"G2", "棉500"}, {"G3", "a_b"}, {"G4", "axb"}};
    for (const auto &g : goods)
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE) VALUES (:c, :n, TRUE)", {{"c", g[0]}, {"n", g[1]}});
    QList<QStringList> offered;
    BillHooks().selectGoods = [&offered](const QString &, const QString &, bool preOpened) {
        EXPECT_TRUE(preOpened);
        QStringList codes;
        dm->fdSelectSP.fetchAll();
        for (int r = 0; r < dm->fdSelectSP.recordCount(); ++r)
            codes << dm->fdSelectSP.value(r, QStringLiteral("SPCODE")).asString();
        codes.sort();
        offered << codes;
        return QList<int>();
    };
    lztest::Probe<TfrmSPRKBill> e;
    e.AddRecord();
    e.cbbStock->setCurrentText(QStringLiteral("主仓"));
    const struct
    {
        QString text;
        QStringList codes;
    } cases[] = {
        {QStringLiteral("50%"), {QStringLiteral("G1")}},
        {QStringLiteral("a_b"), {QStringLiteral("G3")}},
        {QStringLiteral("棉"), {QStringLiteral("G1"), QStringLiteral("G2")}},
        {QString(20000, QLatin1Char('%')), {}},
        {filled(QString::fromUtf8("\xF0\xA0\x80\x80"), 12000), {}},
        {QString(1000, QLatin1Char('x')), {}},   // as long as the columns hold
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(12).toStdString());
        msgs->clear();
        offered.clear();
        e.strGrid->setCell(1, 1, c.text);
        e.Goods().strGridEnter(1, 1);
        EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join('\n').toStdString();
        ASSERT_EQ(offered.size(), 1);
        EXPECT_EQ(offered.front(), c.codes);
    }
}

// A full box finds the row holding exactly what was typed, its wildcards, quotes and four-byte
// characters taken as themselves, and not a row that differs in one character.
TEST_F(SearchBoxWalkTest, AFullBoxFindsItsTextLiterally)
{
    const std::unique_ptr<QWidget> w(TabWindowFactory(QStringLiteral("TfrmZlSp"))());
    w->show();
    QApplication::processEvents();
    auto *search = w->findChild<ListSearch *>();
    ASSERT_TRUE(search);
    Q_EMIT search->cbbField->dropDown();
    for (int i = 0; i < search->cbbField->count() && search->FieldName().toUpper() != QStringLiteral("SPNAME"); ++i)
        search->cbbField->setCurrentIndex(i);
    ASSERT_EQ(search->FieldName().toUpper(), QStringLiteral("SPNAME"));
    const QString text = filled(QString::fromUtf8("%_'\"\xF0\xA0\x80\x80"), search->edtKey->maxLength());
    ASSERT_GT(text.size(), 900);
    QString near = text;
    near[0] = QLatin1Char('x');
    exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE) VALUES ('A', :n, TRUE)", {{"n", db::Value(text)}});
    exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE) VALUES ('B', :n, TRUE)", {{"n", db::Value(near)}});
    search->edtKey->setText(text);
    ASSERT_EQ(search->edtKey->text(), text);
    search->btnSearch->click();
    EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join('\n').toStdString();
    const db::DataSet *ds = w->findChild<ui::DataGrid *>(QStringLiteral("DBGrid"))->dataSet();
    ASSERT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(ds->value(0, ds->fieldIndex(QStringLiteral("SPCODE"))).asString(), QStringLiteral("A"));

    // Matched exactly: the same row, and no row for a part of it.
    search->cbxLike->setChecked(true);
    search->btnSearch->click();
    ASSERT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(ds->value(0, ds->fieldIndex(QStringLiteral("SPCODE"))).asString(), QStringLiteral("A"));
    search->edtKey->setText(text.chopped(6));   // one whole unit less
    search->btnSearch->click();
    EXPECT_EQ(ds->recordCount(), 0);
    EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join('\n').toStdString();
}

} // namespace

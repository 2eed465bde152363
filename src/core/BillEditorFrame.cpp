/*
 * Builds the common window of a bill editor and fits its line grid to a bill kind. The constructor
 * lays out the bars, head, grid and menus with placeholder sizes; SetBillSpec then stores the spec
 * and sets the grid's columns, rows, masks and Enter path from it. The row tests and totals at the
 * end read m_spec together with the grid's cells, so they mean something only after SetBillSpec.
 * TabFollowsScreen reads the finished layouts and therefore belongs after the head and footer have
 * been filled.
 */
#include "BillEditorFrame.h"

#include "Globals.h"
#include "Rights.h"
#include "UnitBaseInput.h"
#include "core/rules/Fields.h"
#include "core/rules/Formats.h"

#include "platform/ui/PickOnly.h"
#include "platform/ui/StringGrid.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The fixed size keeps padding spaces in a caption from widening the button. The object name
// matters beyond styling: the constructor hands btnPrint's name to FollowCommand.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setFixedSize(67, 40);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// See SwallowKeys.
class KeySwallower : public QObject
{
public:
    KeySwallower(QObject *parent, std::function<void()> onEnter) : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    // Returning true ends the key press here, so the box never sees it; returning false lets it
    // through.
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return QObject::eventFilter(obj, ev);
        const int key = static_cast<QKeyEvent *>(ev)->key();
        // Tab and Backtab must pass, or the keyboard could not leave the box.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        // Enter is swallowed even when no handler was given; the test also keeps an empty
        // std::function from being called, which would throw.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_onEnter)
            m_onEnter();
        return true;
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

// Derives a grid column from the field's declaration: the field's kind picks the cell kind, and an
// empty title falls back to the declared caption. The column stores f.name, the declared spelling,
// rather than the name passed in.
BillLineColumn FieldColumn(int col, const QString &field, int width, bool editable, bool required,
                           const QString &title)
{
    const fields::Field &f = fields::Get(field);
    ui::CellKind kind = ui::CellKind::Text;
    switch (f.kind) {
    case fields::Kind::Count:
        kind = ui::CellKind::Count;
        break;
    case fields::Kind::Price:
        kind = ui::CellKind::Price;
        break;
    case fields::Kind::Money:
        kind = ui::CellKind::Money;
        break;
    case fields::Kind::Factor:
        kind = ui::CellKind::Factor;
        break;
    case fields::Kind::Text:
        break;
    }
    return {col, title.isEmpty() ? f.caption : title, kind, width, editable, f.name, required};
}

// Lays the goods fields out in columns 1 to 7, code first. Only the code column is editable.
// IsStoredRow and HasLines test column 1, so moving the code elsewhere would break both.
QList<BillLineColumn> GoodsColumns(const GoodsColumnsLook &look)
{
    // Columns count from 1 but widths from 0, and a short list is allowed: with three widths,
    // column 3 takes widths[2] and column 4 gets 80.
    const auto w = [&look](int col) { return col - 1 < look.widths.size() ? look.widths.at(col - 1) : 80; };
    QList<BillLineColumn> cols{
        FieldColumn(1, QStringLiteral("SPCODE"), w(1), true, false, look.codeTitle),
        FieldColumn(2, QStringLiteral("SPNAME"), w(2), false, look.nameRequired, look.nameTitle)};
    int col = 3;
    for (const char *f : {"SPKG", "SPDW", "SPSN", "SPPINPAI", "SPCOLOR"}) {
        cols.append(FieldColumn(col, QString::fromLatin1(f), w(col), false, false));
        ++col;
    }
    return cols;
}

// One set of hooks serves the whole process, made on the first call, so code that runs during
// static initialization can use it too. A change made through the reference is seen by all
// callers.
BillEditorHooks &BillHooks()
{
    static BillEditorHooks hooks;
    return hooks;
}

// The bars are stacked in the order they are added to outer. The widgets have the frame or one of
// its panels as parent, so Qt frees them with the frame.
BillEditorFrame::BillEditorFrame(QWidget *parent) : TfrmBase(parent)
{
    // Enter belongs to the grid in a bill editor, never to the focus chain.
    setEnterMovesFocus(false);
    resize(900, 560);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto *tb = new QHBoxLayout(ToolBar1);
    tb->setContentsMargins(2, 2, 2, 2);
    btnAdd = toolButton(ToolBar1, "btnAdd", QStringLiteral("      新建      "));
    btnSave = toolButton(ToolBar1, "btnSave", QStringLiteral("保存"));
    btnSH = toolButton(ToolBar1, "btnSH", QStringLiteral("审核"));
    btnPrint = toolButton(ToolBar1, "btnPrint", QStringLiteral("打印"));
    btnMore = toolButton(ToolBar1, "btnMore", QStringLiteral("更多"));
    btnClose = toolButton(ToolBar1, "btnClose", QStringLiteral("关闭"));
    for (auto *b : {btnAdd, btnSave, btnSH, btnPrint, btnMore, btnClose})
        tb->addWidget(b);
    tb->addStretch();
    outer->addWidget(ToolBar1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(31);
    auto *p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(4, 0, 4, 0);
    lbTitle = new QLabel(QStringLiteral("单据标题"), Panel1);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont tf = lbTitle->font();
    // Given in pixels like the panel's fixed height of 31, so the title's fit does not depend on
    // how points are scaled.
    tf.setPixelSize(20);
    lbTitle->setFont(tf);
    imgYes = new QLabel(QStringLiteral("已审核"), Panel1);
    imgYes->setObjectName(QStringLiteral("imgYes"));
    imgYes->setStyleSheet(QStringLiteral("color: red; border: 2px solid red; padding: 1px;"));
    imgNo = new QLabel(QStringLiteral("未审核"), Panel1);
    imgNo->setObjectName(QStringLiteral("imgNo"));
    imgNo->setStyleSheet(QStringLiteral("color: gray; border: 2px solid gray; padding: 1px;"));
    // Both stamps start hidden, so a new frame claims neither audit state.
    imgYes->hide();
    imgNo->hide();
    edtCode = NewEdit(Panel1, QStringLiteral("edtCode"));
    edtCode->setReadOnly(true);
    edtCode->setStyleSheet(QStringLiteral("background-color: #E0E0E0;"));
    dDate = new QDateEdit(QDate::currentDate(), Panel1);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(fmt::kDateFormat);
    edtMyCode = NewEdit(Panel1, QStringLiteral("edtMyCode"));
    p1->addWidget(lbTitle);
    p1->addWidget(imgYes);
    p1->addWidget(imgNo);
    p1->addStretch();
    auto *lbCode = new QLabel(QStringLiteral("单据编号"), Panel1);
    lbCode->setObjectName(QStringLiteral("lbCode"));
    p1->addWidget(lbCode);
    p1->addWidget(edtCode);
    auto *Label2 = new QLabel(QStringLiteral("业务日期"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    p1->addWidget(Label2);
    p1->addWidget(dDate);
    auto *lbMyCode = new QLabel(QStringLiteral("自定义单号"), Panel1);
    lbMyCode->setObjectName(QStringLiteral("lbMyCode"));
    p1->addWidget(lbMyCode);
    p1->addWidget(edtMyCode);
    outer->addWidget(Panel1);

    // The head takes the height its rows need; the lines take the rest.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    HeadLayout = new QGridLayout(Panel2);
    HeadLayout->setContentsMargins(4, 2, 4, 2);
    HeadLayout->setVerticalSpacing(3);
    // edtEmp and edtNote get a parent here but no cell in HeadLayout. TabFollowsScreen finds head
    // widgets through that layout, so one that is not placed there is left out of its order.
    edtEmp = NewEdit(Panel2, QStringLiteral("edtEmp"));
    edtEmp->setReadOnly(true);
    edtNote = NewEdit(Panel2, QStringLiteral("edtNote"));
    outer->addWidget(Panel2);

    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(31);
    auto *p5 = new QHBoxLayout(Panel5);
    p5->setContentsMargins(4, 0, 4, 0);
    edtSN = NewEdit(Panel5, QStringLiteral("edtSN"));
    // A barcode is short: the bar keeps its room for the entry aids beside it.
    edtSN->setMaximumWidth(240);
    auto *lbSN = new QLabel(QStringLiteral("扫描条码"), Panel5);
    lbSN->setObjectName(QStringLiteral("lbSN"));
    p5->addWidget(lbSN);
    p5->addWidget(edtSN);
    p5->addStretch();
    outer->addWidget(Panel5);

    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *p4 = new QVBoxLayout(Panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    strGrid = new ui::StringGrid(Panel4);
    strGrid->setObjectName(QStringLiteral("strGrid"));
    strGrid->setColCount(10);
    // Row 0 is the heading, which leaves rows 1 to 200 for lines; SetBillSpec replaces both
    // counts.
    strGrid->setRowCount(201);
    strGrid->setDefaultColWidth(40);
    strGrid->setEnterMode(ui::StringGrid::EnterMode::None);
    // The grid then emits customContextMenuRequested on a right click instead of handling the
    // event itself.
    strGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The last column shown takes the width the others leave, so the lines use the window's room.
    strGrid->horizontalHeader()->setStretchLastSection(true);
    // Names, barcodes and the like are shown whole first; the last column gets what is left.
    strGrid->setFitTextColumns(true);
    p4->addWidget(strGrid);
    // The two buttons are children of Panel4 but not of its layout, so they float over the grid
    // and the layout does not move them.
    btnSelectSP = new QPushButton(Panel4);
    btnSelectSP->setObjectName(QStringLiteral("btnSelectSP"));
    btnSelectSP->setIcon(buttonimg(0));
    btnSelectSP->setFixedSize(22, 26);
    btnSelectPrice = new QPushButton(QStringLiteral("..."), Panel4);
    btnSelectPrice->setObjectName(QStringLiteral("btnSelectPrice"));
    btnSelectPrice->setFixedSize(15, 22);
    btnSelectPrice->hide();
    btnSelectSP->raise();
    outer->addWidget(Panel4, 1);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(41);
    // The empty layout attaches itself to Panel3 and is owned by it; TabFollowsScreen later
    // reaches the footer's widgets through Panel3->layout().
    new QHBoxLayout(Panel3);
    outer->addWidget(Panel3);

    pMenu = new QMenu(this);
    pMenu->setObjectName(QStringLiteral("pMenu"));
    mmPrint = pMenu->addAction(QStringLiteral("打印单据"));
    mmPrint->setObjectName(QStringLiteral("mmPrint"));
    mmDel = pMenu->addAction(QStringLiteral("删除选中行"));
    mmDel->setObjectName(QStringLiteral("mmDel"));
    mmAddRow = pMenu->addAction(QStringLiteral("增加表格行"));
    mmAddRow->setObjectName(QStringLiteral("mmAddRow"));
    N2 = pMenu->addAction(QStringLiteral("复制表格信息"));
    N2->setObjectName(QStringLiteral("N2"));
    pMenu->addSeparator();
    mmClean = pMenu->addAction(QStringLiteral("清除表格数据"));
    mmClean->setObjectName(QStringLiteral("mmClean"));
    // The pop-up's commands: 打印单据 is the editor's 打印; the others change or copy only the lines.
    FollowCommand(mmPrint, btnPrint->objectName());
    for (QAction *item : {mmDel, mmAddRow, mmClean})
        MarkRightsFree(item, QStringLiteral("changes only the editor's lines: its 保存 stores them, and an editor "
                                            "is opened to add or change a bill only by the list's 新建 and 修改"));
    MarkRightsFree(N2, QStringLiteral("copies the lines to the clipboard; stores nothing"));

    mMenu = new QMenu(this);
    mMenu->setObjectName(QStringLiteral("mMenu"));
    N3 = mMenu->addAction(QStringLiteral("表格列设置"));
    N3->setObjectName(QStringLiteral("N3"));
    MarkRightsFree(N3, QStringLiteral("writes only the grid's layout"));
    N4 = mMenu->addAction(QStringLiteral("选择单据"));
    N4->setObjectName(QStringLiteral("N4"));
    MarkLineFiller(N4);
    N4->setVisible(false);
    // setMenu does not take ownership; mMenu lives as long as the frame because the frame is its
    // parent.
    btnMore->setMenu(mMenu);
    btnMore->setPopupMode(QToolButton::InstantPopup);

    dDate->setDate(QDate::currentDate());
    // placeholder
    InitGridTitle();
}

BillEditorFrame::~BillEditorFrame() = default;

// Use this only for items that store nothing themselves: the reason given holds because the lines
// reach the database through the editor's save.
void BillEditorFrame::MarkLineFiller(QAction *item)
{
    MarkRightsFree(item, QStringLiteral("fills only the editor's lines: its 保存 stores them, and an editor is "
                                        "opened to add or change a bill only by the list's 新建 and 修改, which "
                                        "their rows govern"));
}

// The parent owns the edit; placing it in a layout is left to the caller.
QLineEdit *BillEditorFrame::NewEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

namespace {

// A widget Tab stops at, or the ones inside it that Tab stops at, in the order they were made.
void addTabStops(QWidget *w, QList<QWidget *> &order)
{
    // A layout's stretch or spacer item has no widget, so null is an ordinary input here.
    if (!w)
        return;
    // A widget that takes Tab itself stands for its children: a date edit is listed once and its
    // inner line edit is not.
    if (w->focusPolicy() & Qt::TabFocus) {
        order << w;
        return;
    }
    for (QWidget *c : w->findChildren<QWidget *>()) {
        // A child with a focus proxy would pass the focus on to another widget, so it is no stop
        // of its own. The search goes down through nested children, and the contains test keeps
        // the list free of duplicates.
        if ((c->focusPolicy() & Qt::TabFocus) && !c->focusProxy() && !order.contains(c))
            order << c;
    }
}

// The widgets of a box or grid layout where they stand: by row, then by column.
void addLayoutStops(QLayout *layout, QList<QWidget *> &order)
{
    if (!layout)
        return;
    struct Place
    {
        int row, col;
        QLayoutItem *item;
    };
    QList<Place> places;
    auto *grid = qobject_cast<QGridLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        // In a box layout the items keep row 0 and their index as column, so the sort below leaves
        // them as they were added; a grid overwrites both values with the item's cell.
        int row = 0, col = i, rs = 0, cs = 0;
        if (grid)
            grid->getItemPosition(i, &row, &col, &rs, &cs);
        places.append({row, col, layout->itemAt(i)});
    }
    // Grid items are stored in the order they were added, not by place. Items added at (1,0),
    // (0,2) and (0,0) come out as (0,0), (0,2), (1,0); the stable sort keeps items of the same
    // cell in their added order.
    std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    for (const Place &p : places) {
        // A nested layout is expanded at its own place, so its widgets come between its neighbours
        // in the outer layout.
        if (p.item->layout())
            addLayoutStops(p.item->layout(), order);
        else
            addTabStops(p.item->widget(), order);
    }
}

} // namespace

void BillEditorFrame::TabFollowsScreen()
{
    // setTabOrder links one pair at a time, so a list a, b, c must be linked from the front: a to
    // b, then b to c.
    const auto chain = [](const QList<QWidget *> &order) {
        for (int i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
    };
    // An editor's own head order runs from the handler to the grid; the frame leads to the one and
    // goes on from the other.
    QList<QWidget *> head, lines{strGrid, btnSelectSP};
    addLayoutStops(Panel1->layout(), head);
    // With its own order the head chain stops at edtEmp, and the links from there to strGrid stay
    // as the editor set them. Otherwise the chain covers the head and the scan bar and ends at
    // strGrid, where the second chain starts.
    if (m_ownTabOrder) {
        head << edtEmp;
    } else {
        addLayoutStops(HeadLayout, head);
        addLayoutStops(Panel5->layout(), head);
        head << strGrid;
    }
    addLayoutStops(Panel3->layout(), lines);
    chain(head);
    chain(lines);
}

void BillEditorFrame::SwallowKeys(QWidget *box, std::function<void()> onEnter)
{
    // The frame owns the filter. Qt runs the filter installed last first, so after a second call
    // on the same box only the newer onEnter gets Enter.
    box->installEventFilter(new KeySwallower(this, std::move(onEnter)));
    // An input method's text is dropped as the keys are.
    ui::SetPickOnly(box);
}

void BillEditorFrame::SetBillSpec(const BillEditorSpec &spec)
{
    // The copy must come first, because ColumnOfField searches m_spec.columns.
    m_spec = spec;
    // The arithmetic's columns not given are those declared for their fields.
    auto byField = [this](int &col, const char *field) {
        // A negative column means not given. With amountCol at -1 and SPMONEY declared in column 9
        // it becomes 9; if no column declares the field it stays -1, which the row tests and
        // totals accept.
        if (col < 0)
            col = ColumnOfField(QLatin1String(field));
    };
    byField(m_spec.amountCol, "SPMONEY");
    byField(m_spec.qtyCol, "SPQTY");
    byField(m_spec.priceCol, "SPPRICE");
    byField(m_spec.discountCol, "JK");
    byField(m_spec.discountedCol, "JKPRICE");

    const bills::BillKind &k = Kind();
    setObjectName(k.editorForm);
    lbTitle->setText(k.name);
    // Column 0 holds the row numbers, so the count is the highest column plus one: a highest
    // column of 12 gives 13, even when numbers between are unused.
    int cols = 1;
    for (const auto &c : m_spec.columns)
        cols = std::max(cols, c.col + 1);
    strGrid->setColCount(cols);
    // The spec counts lines only; the extra row is the heading.
    strGrid->setRowCount(m_spec.rowCount + 1);
    strGrid->setMask(ui::CellKind::Price, PriceSet);
    strGrid->setMask(ui::CellKind::Count, CountSet);
    strGrid->setMask(ui::CellKind::Money, MoneySet);
    strGrid->setColWidth(0, 40);
    for (const auto &c : m_spec.columns) {
        strGrid->setColumnKind(c.col, c.kind);
        strGrid->setColumnEditable(c.col, c.editable);
        strGrid->setColWidth(c.col, c.width);
    }
    if (m_spec.enterSequence.isEmpty())
        strGrid->setEnterMode(ui::StringGrid::EnterMode::None);
    else
        strGrid->setEnterSequence(m_spec.enterSequence, 1);
    InitGridTitle();
}

// Returns the first match in declaration order, ignoring case, or -1. Columns without a field are
// skipped, so an empty name finds nothing.
int BillEditorFrame::ColumnOfField(const QString &field) const
{
    for (const BillLineColumn &c : m_spec.columns)
        if (!c.field.isEmpty() && c.field.compare(field, Qt::CaseInsensitive) == 0)
            return c.col;
    return -1;
}

// The constructor runs this before a spec is set, and SetBillSpec runs it again once the grid has
// its final size and titles.
void BillEditorFrame::InitGridTitle()
{
    strGrid->setCell(0, 0, QStringLiteral("序号"));
    for (const auto &c : m_spec.columns)
        strGrid->setCell(c.col, 0, c.title);
    strGrid->numberRows(1, 1);
}

// A row counts as stored when both column 1 and the amount are filled. Without an amount column no
// row qualifies; testing amountCol first also keeps -1 from reaching the grid.
bool BillEditorFrame::IsStoredRow(int row) const
{
    return !strGrid->isBlank(1, row) && m_spec.amountCol >= 0 && !strGrid->isBlank(m_spec.amountCol, row);
}

// Looks at column 1 alone, so a row with a code but no amount makes this true although ColumnTotal
// leaves it out.
bool BillEditorFrame::HasLines() const
{
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (!strGrid->isBlank(1, r))
            return true;
    return false;
}

// Sums stored rows only. With quantities 3, 5 and 2 and the second row's amount blank, the
// quantity total is 5. A cell without a number adds 0.
db::Decimal4 BillEditorFrame::ColumnTotal(int col) const
{
    db::Decimal4 sum;
    // ColumnOfField's -1 may be passed straight in and gives an empty sum.
    if (col < 0)
        return sum;
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (IsStoredRow(r))
            sum += strGrid->number(col, r).value_or(db::Decimal4());
    return sum;
}

#include "UnitBaseBillForm.h"

#include "Common.h"
#include "Globals.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "PickerHooks.h"
#include "Rights.h"
#include "UnitBaseDataManager.h"
#include "UnitBaseInput.h"
#include "UnitBaseManager.h"
#include "UnitDm.h"
#include "Unit_Process.h"
#include "Unit_strGridColSet.h"
#include "core/rules/Formats.h"
#include "core/rules/GoodsLines.h"

#include "platform/db/Query.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ProgramDir.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString kSysWarn = QStringLiteral("系统警告");
const QString kSysAsk = QStringLiteral("系统询问");
const QString kErrTitle = QStringLiteral("错误提示");
const QString kTipTitle = QStringLiteral("友情提示");
const QString kAddWarehouse = QStringLiteral("==新增仓库==");
const QString kGridFull =
    QStringLiteral("当前表格不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。");

QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setFixedSize(67, 40);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QLineEdit *lineEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// The partner, warehouse and lookup boxes take no typing: every key is swallowed, Enter runs the
// box's picker where it has one. Tab still moves on.
class KeySwallower : public QObject
{
public:
    KeySwallower(QObject *parent, std::function<void()> onEnter)
        : QObject(parent), m_onEnter(std::move(onEnter))
    {
    }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return QObject::eventFilter(obj, ev);
        const int key = static_cast<QKeyEvent *>(ev)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_onEnter)
            m_onEnter();
        return true;
    }

private:
    std::function<void()> m_onEnter;
};

// Labels of required head fields are red.
const QString kRequired = QStringLiteral("color: red;");

// The price settings as the program holds them now.
goods::PriceSettings currentPriceSettings()
{
    goods::PriceSettings s;
    s.sxPrice = SXPrice;
    s.jhPrice = JHPrice;
    s.outPriceInCos = iOutPriceInCos;
    s.inPriceInCos = iInPriceInCos;
    return s;
}

void writeCells(ui::StringGrid &grid, int row, const QList<goods::LineCell> &cells)
{
    for (const goods::LineCell &c : cells) {
        if (c.col >= grid.colCount())
            continue;
        if (c.isNumber)
            grid.setNumber(c.col, row, c.number);
        else
            grid.setCell(c.col, row, c.text);
    }
}

} // namespace

BillEditorHooks &BillHooks()
{
    static BillEditorHooks hooks;
    return hooks;
}

// ---- Construction ----------------------------------------------------------------------------

TfrmBaseBillForm::TfrmBaseBillForm(QWidget *parent) : TfrmBase(parent)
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
    tf.setPixelSize(20);
    lbTitle->setFont(tf);
    imgYes = new QLabel(QStringLiteral("已审核"), Panel1);
    imgYes->setObjectName(QStringLiteral("imgYes"));
    imgYes->setStyleSheet(QStringLiteral("color: red; border: 2px solid red; padding: 1px;"));
    imgNo = new QLabel(QStringLiteral("未审核"), Panel1);
    imgNo->setObjectName(QStringLiteral("imgNo"));
    imgNo->setStyleSheet(QStringLiteral("color: gray; border: 2px solid gray; padding: 1px;"));
    imgYes->hide();
    imgNo->hide();
    edtCode = lineEdit(Panel1, QStringLiteral("edtCode"));
    edtCode->setReadOnly(true);
    edtCode->setStyleSheet(QStringLiteral("background-color: #E0E0E0;"));
    dDate = new QDateEdit(QDate::currentDate(), Panel1);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(fmt::kDateFormat);
    edtMyCode = lineEdit(Panel1, QStringLiteral("edtMyCode"));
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

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumHeight(134);
    HeadLayout = new QGridLayout(Panel2);
    HeadLayout->setContentsMargins(4, 4, 4, 4);
    edtEmp = lineEdit(Panel2, QStringLiteral("edtEmp"));
    edtEmp->setReadOnly(true);
    QAction *empBtn = edtEmp->addAction(buttonimg(0), QLineEdit::TrailingPosition);
    connect(empBtn, &QAction::triggered, this, &TfrmBaseBillForm::edtEmpRightButtonClick);
    QLabel *lbEmp = AddHeadField(QStringLiteral("经手人"), edtEmp, 0, 0);
    lbEmp->setObjectName(QStringLiteral("lbEmp"));
    lbEmp->setStyleSheet(kRequired);
    edtNote = lineEdit(Panel2, QStringLiteral("edtNote"));
    QLabel *lbNote = AddHeadField(QStringLiteral("摘要说明"), edtNote, 3, 0, 3);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    outer->addWidget(Panel2);

    SetHeadLabel(QStringLiteral("BILLCODE"), lbCode);
    SetHeadLabel(QStringLiteral("MYBILLCODE"), lbMyCode);
    SetHeadLabel(QStringLiteral("DDATE"), Label2);
    SetHeadLabel(QStringLiteral("BILLMAN"), lbEmp);
    SetHeadLabel(QStringLiteral("BILLNOTE"), lbNote);

    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(31);
    auto *p5 = new QHBoxLayout(Panel5);
    p5->setContentsMargins(4, 0, 4, 0);
    edtSN = lineEdit(Panel5, QStringLiteral("edtSN"));
    p5->addWidget(new QLabel(QStringLiteral("扫描条码"), Panel5));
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
    strGrid->setRowCount(201);
    strGrid->setDefaultColWidth(40);
    strGrid->setEnterMode(ui::StringGrid::EnterMode::None);
    strGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    p4->addWidget(strGrid);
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

    mMenu = new QMenu(this);
    mMenu->setObjectName(QStringLiteral("mMenu"));
    N3 = mMenu->addAction(QStringLiteral("表格列设置"));
    N3->setObjectName(QStringLiteral("N3"));
    N4 = mMenu->addAction(QStringLiteral("选择单据"));
    N4->setObjectName(QStringLiteral("N4"));
    N4->setVisible(false);
    btnMore->setMenu(mMenu);
    btnMore->setPopupMode(QToolButton::InstantPopup);

    connect(btnAdd, &QToolButton::clicked, this, &TfrmBaseBillForm::btnAddClick);
    connect(btnSave, &QToolButton::clicked, this, &TfrmBaseBillForm::btnSaveClick);
    connect(btnSH, &QToolButton::clicked, this, &TfrmBaseBillForm::btnSHClick);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmBaseBillForm::btnPrintClick);
    connect(btnClose, &QToolButton::clicked, this, &TfrmBaseBillForm::btnCloseClick);
    connect(mmPrint, &QAction::triggered, this, &TfrmBaseBillForm::btnPrintClick);
    connect(mmDel, &QAction::triggered, this, &TfrmBaseBillForm::mmDelClick);
    connect(mmAddRow, &QAction::triggered, this, &TfrmBaseBillForm::mmAddRowClick);
    connect(N2, &QAction::triggered, this, &TfrmBaseBillForm::N2Click);
    connect(mmClean, &QAction::triggered, this, &TfrmBaseBillForm::mmCleanClick);
    connect(N3, &QAction::triggered, this, &TfrmBaseBillForm::N3Click);
    connect(btnSelectSP, &QPushButton::clicked, this, &TfrmBaseBillForm::btnSelectSPClick);
    connect(btnSelectPrice, &QPushButton::clicked, this, &TfrmBaseBillForm::btnSelectPriceClick);
    connect(edtSN, &QLineEdit::returnPressed, this, &TfrmBaseBillForm::edtSNKeyPress);
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pMenu->popup(strGrid->viewport()->mapToGlobal(p)); });
    connect(strGrid, &ui::StringGrid::cellDoubleClicked, this, &TfrmBaseBillForm::strGridDblClick);
    connect(strGrid, &ui::StringGrid::currentCellChanged, this,
            &TfrmBaseBillForm::strGridSelectCell);
    connect(strGrid, &ui::StringGrid::enterPressed, this, &TfrmBaseBillForm::strGridEnter);
    connect(strGrid, &ui::StringGrid::enterPastEnd, this, &TfrmBaseBillForm::btnSaveClick);
    connect(strGrid, &ui::StringGrid::cellEdited, this, [this] { LinesEdited(); });
    connect(strGrid, &ui::StringGrid::keyReleased, this, [this] { RecalcTotals(); });

    // Creation: nothing saved yet, "新建" waits for the first save.
    dDate->setDate(QDate::currentDate());
    InitGridTitle();
    UpdateCommands();
}

TfrmBaseBillForm::~TfrmBaseBillForm() = default;

QLabel *TfrmBaseBillForm::AddHeadField(const QString &label, QWidget *field, int row, int col,
                                       int span)
{
    auto *l = new QLabel(label, Panel2);
    HeadLayout->addWidget(l, row, col * 2);
    HeadLayout->addWidget(field, row, col * 2 + 1, 1, span * 2 - 1);
    return l;
}

void TfrmBaseBillForm::SetBillSpec(const BillEditorSpec &spec)
{
    m_spec = spec;
    const bills::BillKind &k = Kind();
    setObjectName(k.editorForm);
    lbTitle->setText(k.name);
    int cols = 1;
    for (const auto &c : spec.columns)
        cols = std::max(cols, c.col + 1);
    strGrid->setColCount(cols);
    strGrid->setRowCount(spec.rowCount + 1);
    strGrid->setMask(ui::CellKind::Price, PriceSet);
    strGrid->setMask(ui::CellKind::Count, CountSet);
    strGrid->setMask(ui::CellKind::Money, MoneySet);
    strGrid->setColWidth(0, 40);
    for (const auto &c : spec.columns) {
        strGrid->setColumnKind(c.col, c.kind);
        strGrid->setColumnEditable(c.col, c.editable);
        strGrid->setColWidth(c.col, c.width);
    }
    if (spec.enterSequence.isEmpty())
        strGrid->setEnterMode(ui::StringGrid::EnterMode::None);
    else
        strGrid->setEnterSequence(spec.enterSequence, 1);
    InitGridTitle();
}

// ---- Declared head fields ----------------------------------------------------------------------

void TfrmBaseBillForm::SetHeadLabel(const QString &column, QLabel *label)
{
    if (label)
        m_headLabels.append({column.toUpper(), label});
}

void TfrmBaseBillForm::AddPartnerBlock(int row)
{
    const bills::BillKind &k = Kind();
    edtCustom = lineEdit(Panel2, QStringLiteral("edtCustom"));
    edtCustom->setReadOnly(true);
    connect(edtCustom->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            &TfrmBaseBillForm::edtCustomRightButtonClick);
    edtCustom->installEventFilter(new KeySwallower(this, [this] { edtCustomRightButtonClick(); }));
    edtAddr = lineEdit(Panel2, QStringLiteral("edtAddr"));
    edtPhone = lineEdit(Panel2, QStringLiteral("edtPhone"));
    edtMan = lineEdit(Panel2, QStringLiteral("edtMan"));
    lbCustom = AddHeadField(QStringLiteral("单位名称"), edtCustom, row, 0);
    lbCustom->setObjectName(QStringLiteral("lbCustom"));
    lbMan = AddHeadField(QStringLiteral("联  系  人"), edtMan, row, 1);
    lbMan->setObjectName(QStringLiteral("lbMan"));
    lbPhone = AddHeadField(QStringLiteral("联系电话"), edtPhone, row, 2);
    lbPhone->setObjectName(QStringLiteral("lbPhone"));
    lbAddr = AddHeadField(QStringLiteral("联系地址"), edtAddr, row + 1, 0, 3);
    lbAddr->setObjectName(QStringLiteral("lbAddr"));
    m_declared << edtCustom << edtAddr << edtPhone << edtMan;

    const QString codeCol = k.partnerCodeColumn.isEmpty() ? QStringLiteral("CUSCODE") : k.partnerCodeColumn;
    const QString nameCol = k.partnerNameColumn.isEmpty() ? QStringLiteral("CUSNAME") : k.partnerNameColumn;
    BindHeadPartner(codeCol, nameCol, edtCustom);
    // The prices of the partner follow the partner shown, also for a loaded bill.
    m_head.back().write = [this, prev = m_head.back().write](const db::Value &v) {
        prev(v);
        FstrCusCode = GetStrBefore(edtCustom->text(), QStringLiteral(")")).trimmed();
    };
    BindHeadText(QStringLiteral("CUSADDR"), edtAddr);
    BindHeadText(QStringLiteral("CUSPHONE"), edtPhone);
    BindHeadText(QStringLiteral("CUSMAN"), edtMan);
    SetHeadLabel(nameCol, lbCustom);
    SetHeadLabel(QStringLiteral("CUSADDR"), lbAddr);
    SetHeadLabel(QStringLiteral("CUSMAN"), lbMan);
    SetHeadLabel(QStringLiteral("CUSPHONE"), lbPhone);
}

TDropDownComboBox *TfrmBaseBillForm::AddWarehouseField(const QString &column, const QString &label,
                                                       const QString &name, const QString &labelName,
                                                       int row, int col, const QString &requiredMessage)
{
    auto *cbb = new TDropDownComboBox(Panel2);
    cbb->setObjectName(name);
    // Editable only so that a stored warehouse shows before the list was ever dropped down.
    cbb->setEditable(true);
    cbb->lineEdit()->setReadOnly(true);
    cbb->setInsertPolicy(QComboBox::NoInsert);
    cbb->lineEdit()->installEventFilter(new KeySwallower(this, {}));
    connect(cbb, &TDropDownComboBox::dropDown, this, [this, cbb] {
        try {
            FillCkInfo(cbb);
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e));
        }
    });
    QLabel *l = AddHeadField(label, cbb, row, col);
    l->setObjectName(labelName);
    BindHeadText(column, cbb);
    SetHeadLabel(column, l);
    m_declared << cbb;
    m_warehouses << cbb;
    if (!requiredMessage.isEmpty()) {
        l->setStyleSheet(kRequired);
        m_required.push_back({cbb, requiredMessage, [cbb] {
                                  cbb->setFocus();
                                  if (cbb->isVisible())
                                      cbb->showPopup();
                              }});
    }
    return cbb;
}

QLineEdit *TfrmBaseBillForm::AddLookupField(const QString &column, const QString &label, const QString &name,
                                            const QString &labelName, int listType, int row, int col,
                                            const QString &requiredMessage)
{
    QLineEdit *e = lineEdit(Panel2, name);
    e->setReadOnly(true);
    connect(e->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            [this, e, listType] { pickLookup(e, listType); });
    e->installEventFilter(new KeySwallower(this, [this, e, listType] { pickLookup(e, listType); }));
    QLabel *l = AddHeadField(label, e, row, col);
    l->setObjectName(labelName);
    BindHeadText(column, e);
    SetHeadLabel(column, l);
    m_declared << e;
    if (!requiredMessage.isEmpty()) {
        l->setStyleSheet(kRequired);
        m_required.push_back({e, requiredMessage, [this, e, listType] { pickLookup(e, listType); }});
    }
    return e;
}

QLineEdit *TfrmBaseBillForm::AddTextField(const QString &column, const QString &label, const QString &name,
                                          int row, int col, int span)
{
    QLineEdit *e = lineEdit(Panel2, name);
    QLabel *l = AddHeadField(label, e, row, col, span);
    BindHeadText(column, e);
    SetHeadLabel(column, l);
    m_declared << e;
    return e;
}

void TfrmBaseBillForm::AddTotalsFoot()
{
    const bills::BillKind &k = Kind();
    edtSumMoney = lineEdit(Panel3, QStringLiteral("edtSumMoney"));
    edtSumQty = lineEdit(Panel3, QStringLiteral("edtSumQty"));
    edtSumMoney->setReadOnly(true);
    edtSumQty->setReadOnly(true);
    lbSumMoney = new QLabel(QStringLiteral("合计金额"), Panel3);
    lbSumMoney->setObjectName(QStringLiteral("lbSumMoney"));
    lbSumQty = new QLabel(QStringLiteral("合计数量"), Panel3);
    lbSumQty->setObjectName(QStringLiteral("lbSumQty"));
    auto *totals = static_cast<QHBoxLayout *>(Panel3->layout());
    totals->addStretch();
    totals->addWidget(lbSumMoney);
    totals->addWidget(edtSumMoney);
    totals->addWidget(lbSumQty);
    totals->addWidget(edtSumQty);
    // The totals are stored exact; their boxes only show them through the masks.
    if (!k.qtyColumn.isEmpty()) {
        BindHeadValue(k.qtyColumn, [this] { return db::Value(ColumnTotal(m_spec.qtyCol)); });
        SetHeadLabel(k.qtyColumn, lbSumQty);
    }
    if (!k.moneyColumn.isEmpty()) {
        BindHeadValue(k.moneyColumn, [this] { return db::Value(ColumnTotal(m_spec.amountCol)); });
        SetHeadLabel(k.moneyColumn, lbSumMoney);
    }
    showTotals();
}

void TfrmBaseBillForm::pickLookup(QLineEdit *edit, int listType)
{
    if (FOpt == otView || !ShowGroupHook)
        return;
    try {
        const QString t = ShowGroupHook(listType).trimmed();
        if (!t.isEmpty())
            edit->setText(t);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmBaseBillForm::setHeadReadOnly()
{
    for (QLineEdit *e : {edtMyCode, edtNote, edtSN})
        e->setReadOnly(true);
    dDate->setReadOnly(true);
    for (QWidget *w : m_declared) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(true);
        else
            w->setEnabled(false);
    }
}

// ---- Head bindings ---------------------------------------------------------------------------

void TfrmBaseBillForm::BindHeadText(const QString &column, QLineEdit *edit)
{
    BindHeadValue(column, [edit] { return db::Value(edit->text().trimmed()); },
                  [edit](const db::Value &v) { edit->setText(v.asString().trimmed()); });
}

void TfrmBaseBillForm::BindHeadText(const QString &column, QComboBox *combo)
{
    BindHeadValue(column, [combo] { return db::Value(combo->currentText().trimmed()); },
                  [combo](const db::Value &v) { combo->setCurrentText(v.asString().trimmed()); });
}

void TfrmBaseBillForm::BindHeadPartner(const QString &codeColumn, const QString &nameColumn,
                                       QLineEdit *edit)
{
    const QString sep = QStringLiteral(")");
    BindHeadValue(codeColumn, [edit, sep] { return db::Value(GetStrBefore(edit->text(), sep).trimmed()); },
                  {});
    BindHeadValue(nameColumn, [edit, sep] { return db::Value(GetStrAfter(edit->text(), sep).trimmed()); },
                  {});
    // Loading shows both as "code)name"; the code is written first, the name completes it.
    auto code = std::make_shared<QString>();
    m_head[m_head.size() - 2].write = [code](const db::Value &v) { *code = v.asString().trimmed(); };
    m_head.back().write = [edit, code, sep](const db::Value &v) {
        edit->setText(code->isEmpty() && v.asString().trimmed().isEmpty() ? QString()
                                                                           : *code + sep + v.asString().trimmed());
    };
}

void TfrmBaseBillForm::BindHeadValue(const QString &column, std::function<db::Value()> read,
                                     std::function<void(const db::Value &)> write)
{
    HeadBinding b;
    b.column = column.toUpper();
    b.read = std::move(read);
    b.write = std::move(write);
    m_head.push_back(std::move(b));
}

void TfrmBaseBillForm::BindHeadConst(const QString &column, const db::Value &value, bool insertOnly)
{
    HeadBinding b;
    b.column = column.toUpper();
    b.read = [value] { return value; };
    b.insertOnly = insertOnly;
    b.constant = true;
    m_head.push_back(std::move(b));
}

// ---- Commands ------------------------------------------------------------------------------------

void TfrmBaseBillForm::UpdateCommands()
{
    const bool view = FOpt == otView;
    const bool editable = !view && !m_saveDone && !m_audited;
    auto allowed = [this](QObject *o) { return !m_rights || m_rights->allows(o->objectName()); };
    auto set = [&](QObject *o, bool state) {
        const bool on = state && allowed(o);
        if (auto *w = qobject_cast<QWidget *>(o))
            w->setEnabled(on);
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setEnabled(on);
    };
    set(btnAdd, FOpt == otAdd && m_saveDone);
    set(btnSave, editable);
    set(btnSH, !view && !m_audited);
    set(btnPrint, true);
    set(mmPrint, true);
    set(mmDel, editable);
    set(mmAddRow, editable);
    set(mmClean, FOpt == otAdd && editable);
    set(btnSelectSP, editable);
    strGrid->setEnabled(!m_saveDone || view);
    strGrid->setEditingEnabled(editable);
}

void TfrmBaseBillForm::SetControlRights(const ControlRights &rights)
{
    m_rights = rights;
    UpdateCommands();
}

// ---- Virtual operations: the frame's own part ---------------------------------------------------

void TfrmBaseBillForm::InitGridTitle()
{
    strGrid->setCell(0, 0, QStringLiteral("序号"));
    for (const auto &c : m_spec.columns)
        strGrid->setCell(c.col, 0, c.title);
    strGrid->numberRows(1, 1);
}

void TfrmBaseBillForm::setStamp(bool audited)
{
    imgYes->setVisible(audited);
    imgNo->setVisible(!audited);
}

bool TfrmBaseBillForm::ConfirBill()
{
    // A kind nobody can audit fails here like any other audit: the stamp follows success only.
    const QString code = edtCode->text().trimmed();
    try {
        bills::AuditStoredBill(m_spec.kind, code, true, bills::AuditOrigin::Editor);
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e), kSysWarn);
        return false;
    }
    m_audited = true;
    UpdateCommands();
    setStamp(true);
    return true;
}

bills::ColumnValues TfrmBaseBillForm::headValues(bool insert) const
{
    bills::ColumnValues v;
    v.emplace_back(QStringLiteral("DDATE"), dDate->date());
    v.emplace_back(QStringLiteral("MYBILLCODE"), edtMyCode->text().trimmed());
    v.emplace_back(QStringLiteral("BILLMAN"), edtEmp->text().trimmed());
    v.emplace_back(QStringLiteral("BILLNOTE"), edtNote->text().trimmed());
    for (const auto &b : m_head) {
        if (b.insertOnly && !insert)
            continue;
        if (b.read)
            bills::SetColumnValue(v, b.column, b.read());
    }
    return v;
}

bills::BillLine TfrmBaseBillForm::lineOfRow(int row) const
{
    bills::BillLine l;
    l.sh = strGrid->lineNo(row);
    if (l.sh <= 0)
        throw std::runtime_error(QStringLiteral("第%1行没有行号。").arg(row).toStdString());
    for (const auto &c : m_spec.columns) {
        if (c.field.isEmpty())
            continue;
        if (c.kind == ui::CellKind::Text) {
            l.values.emplace_back(c.field.toUpper(), strGrid->cell(c.col, row).trimmed());
            continue;
        }
        if (strGrid->isBlank(c.col, row)) {
            l.values.emplace_back(c.field.toUpper(), db::Value());
            continue;
        }
        const auto n = strGrid->number(c.col, row);
        if (!n)
            throw std::invalid_argument(QStringLiteral("第%1行【%2】的内容“%3”不是有效的数字。")
                                            .arg(l.sh)
                                            .arg(c.title, strGrid->cell(c.col, row).trimmed())
                                            .toStdString());
        l.values.emplace_back(c.field.toUpper(), *n);
    }
    if (m_spec.extraLineValues)
        for (auto &x : m_spec.extraLineValues(row))
            bills::SetColumnValue(l.values, x.first, x.second);
    return l;
}

bills::BillDocument TfrmBaseBillForm::DocumentFromWindow() const
{
    bills::BillDocument doc;
    doc.kind = m_spec.kind;
    doc.code = edtCode->text().trimmed();
    doc.head = headValues(FOpt == otAdd);
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (IsStoredRow(r))
            doc.lines.push_back(lineOfRow(r));
    return doc;
}

void TfrmBaseBillForm::ShowDocument(const bills::BillDocument &doc)
{
    dDate->setDate(doc.headValue(QStringLiteral("DDATE")).asDate());
    edtCode->setText(doc.code.trimmed());
    edtMyCode->setText(doc.headValue(QStringLiteral("MYBILLCODE")).asString().trimmed());
    edtEmp->setText(doc.headValue(QStringLiteral("BILLMAN")).asString().trimmed());
    edtNote->setText(doc.headValue(QStringLiteral("BILLNOTE")).asString().trimmed());
    for (const auto &b : m_head)
        if (b.write && !b.constant)
            b.write(doc.headValue(b.column));

    // Every stored line gets a row, with one empty row to go on with.
    const int lines = int(doc.lines.size());
    strGrid->setRowCount(std::max(m_spec.rowCount, lines + 1) + 1);
    strGrid->clearLines();
    int row = 1, lastSh = 0;
    for (const bills::BillLine &l : doc.lines) {
        lastSh = std::max(lastSh, l.sh);
        strGrid->setCell(0, row, QString::number(l.sh));
        for (const auto &c : m_spec.columns) {
            if (c.field.isEmpty())
                continue;
            const db::Value v = l.value(c.field);
            if (c.kind == ui::CellKind::Text)
                strGrid->setCell(c.col, row, v.asString().trimmed());
            else if (!v.isNull())
                strGrid->setNumber(c.col, row, v.asDecimal());
        }
        ++row;
    }
    // New lines never reuse a stored line number.
    strGrid->numberRows(row, lastSh + 1);
}

bool TfrmBaseBillForm::SaveNewBill()
{
    try {
        bills::BillDocument doc = DocumentFromWindow();
        bills::InsertBill(dm->fdCon, doc, strUserName);
        edtCode->setText(doc.code);
        return true;
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e), kSysWarn);
        return false;
    }
}

bool TfrmBaseBillForm::SaveEditBill()
{
    try {
        bills::UpdateDraft(dm->fdCon, DocumentFromWindow(), strUserName);
        return true;
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e), kSysWarn);
        return false;
    }
}

void TfrmBaseBillForm::PrintBill()
{
    const bills::BillKind &k = Kind();
    if (k.printKind < 0 || !BillHooks().printBill)
        return;
    const QString code = edtCode->text().trimmed();
    try {
        dm->fdCommon2.close();
        dm->fdCommon2.setSql(QStringLiteral("SELECT * FROM ") + CheckedIdentifier(k.headTable) +
                             QStringLiteral(" WHERE BILLCODE=:sCode"));
        dm->fdCommon2.setParam("sCode", code);
        dm->fdCommon2.open();
        if (dm->fdCommon2.isEmpty()) {
            dm->fdCommon2.close();
            ErrMsg(QStringLiteral("单据不存在，原因：没保存或已被删除。"), kErrTitle);
            return;
        }
        dm->fdCommon.close();
        dm->fdCommon.setSql(QStringLiteral("SELECT * FROM ") + CheckedIdentifier(k.lineTable) +
                            QStringLiteral(" WHERE BILLCODE=:sCode ORDER BY SH ASC"));
        dm->fdCommon.setParam("sCode", code);
        dm->fdCommon.open();
        BillHooks().printBill(k.printKind, dm->fdCommon2, dm->fdCommon);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打印出错，错误信息：") + ExceptionText(e), kErrTitle);
    }
    dm->fdCommon.close();
}

bool TfrmBaseBillForm::IsStoredRow(int row) const
{
    return !strGrid->isBlank(1, row) && !strGrid->isBlank(m_spec.amountCol, row);
}

bool TfrmBaseBillForm::HasLines() const
{
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (!strGrid->isBlank(1, r))
            return true;
    return false;
}

db::Decimal4 TfrmBaseBillForm::ColumnTotal(int col) const
{
    db::Decimal4 sum;
    if (col < 0)
        return sum;
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (IsStoredRow(r))
            sum += strGrid->number(col, r).value_or(db::Decimal4());
    return sum;
}

void TfrmBaseBillForm::CheckStockQuestion(const QString &ckName)
{
    if (iStockTip != 1)
        return;
    for (int r = 1; r < strGrid->rowCount(); ++r) {
        if (strGrid->isBlank(1, r) || strGrid->isBlank(m_spec.qtyCol, r))
            continue;
        const QString code = strGrid->cell(1, r).trimmed();
        const db::Decimal4 qty = strGrid->number(m_spec.qtyCol, r).value_or(db::Decimal4());
        if (dm->CheckStock(code, ckName.trimmed(), qty)
            && !AskMsg(QStringLiteral("商品【") + code
                           + QStringLiteral("】的当前出库数量大于该商品的库存数量，是否继续保存该单据？"),
                       kSysAsk))
            Abort();
    }
}

void TfrmBaseBillForm::CheckBillInput()
{
    if (edtCode->text().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("单据编号不能为空。"), kSysWarn);
        edtCode->setFocus();
        Abort();
    }
    if (edtEmp->text().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("请选择经手人。"), kSysWarn);
        edtEmpRightButtonClick();
        Abort();
    }
    for (const RequiredField &f : m_required) {
        QString text;
        if (auto *e = qobject_cast<QLineEdit *>(f.field))
            text = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(f.field))
            text = c->currentText();
        if (!text.trimmed().isEmpty())
            continue;
        WarnMsg(f.message, kSysWarn);
        if (f.open)
            f.open();
        Abort();
    }
    CheckHeadInput();
    bool any = false, complete = true;
    for (int r = 1; r < strGrid->rowCount() && complete; ++r) {
        if (strGrid->isBlank(1, r))
            continue;
        any = true;
        for (const auto &c : m_spec.columns)
            if (c.required && strGrid->isBlank(c.col, r))
                complete = false;
    }
    if (!any || !complete) {
        WarnMsg(QStringLiteral("表格中的商品资料填写不完整。如：数量、单价等商品信息"), kSysWarn);
        Abort();
    }
    if (m_spec.stockTip)
        CheckStockQuestion(WarehouseName());
}

bool TfrmBaseBillForm::NewBill()
{
    setStamp(false);
    FOpt = otAdd;
    m_audited = false;
    m_saveDone = false;
    m_keepAmounts = false;
    bool ok = true;
    try {
        const bills::BillKind &k = Kind();
        dDate->setDate(QDate::currentDate());
        edtMyCode->clear();
        edtNote->clear();
        // Provisional: the insert draws the code again.
        edtCode->setText(dm->GetBillCode(k.headTable, QStringLiteral("BillCode"), k.codeHead).trimmed());
        edtEmp->setText(dm->GetDefaultEmp());
        for (QWidget *w : m_declared)
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->clear();
        const QString ck = m_warehouses.size() == 1 ? dm->GetDefaultCK().trimmed() : QString();
        for (TDropDownComboBox *c : m_warehouses)
            c->setCurrentText(ck);
        FstrCusCode.clear();
        strGrid->setRowCount(m_spec.rowCount + 1);
        strGrid->clearLines();
    } catch (const std::exception &) {
        ok = false;
    }
    showTotals();
    UpdateCommands();
    return ok;
}

void TfrmBaseBillForm::AddRecord()
{
    FOpt = otAdd;
    setWindowTitle(Kind().captionAdd());
    NewBill();
    RecalcTotals();
    ShowModal();
}

void TfrmBaseBillForm::EditRecord(const QString &ABillCode)
{
    setStamp(false);
    FOpt = otEdit;
    m_saveDone = false;
    m_audited = false;
    setWindowTitle(Kind().captionEdit());
    // The list refuses audited bills by the flag it loaded; the database has the last word.
    const std::optional<bool> audited = bills::StoredAuditState(dm->fdCon, m_spec.kind, ABillCode);
    if (audited && *audited) {
        WarnMsg(QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"), kSysWarn);
        return;
    }
    m_keepAmounts = true;
    if (!LoadBill(ABillCode))
        return;
    UpdateCommands();
    ShowModal();
}

void TfrmBaseBillForm::ViewRecord(const QString &ABillCode)
{
    FOpt = otView;
    m_saveDone = false;
    btnSelectSP->hide();
    setWindowTitle(Kind().captionView());
    setHeadReadOnly();
    m_keepAmounts = true;
    if (!LoadBill(ABillCode))
        return;
    UpdateCommands();
    ShowModal();
}

bool TfrmBaseBillForm::LoadBill(const QString &billCode)
{
    std::optional<bills::BillDocument> doc;
    try {
        doc = bills::LoadBill(dm->fdCon, m_spec.kind, billCode);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e), kErrTitle);
        return false;
    }
    if (!doc) {
        WarnMsg(bills::BillNotFoundText(billCode), kSysWarn);
        return false;
    }
    ShowDocument(*doc);
    m_audited = FOpt == otView && doc->audited;
    if (FOpt == otView)
        setStamp(doc->audited);
    RecalcTotals();
    return true;
}

int TfrmBaseBillForm::ShowModal()
{
    return exec();
}

// ---- Line arithmetic and totals ----------------------------------------------------------------

void TfrmBaseBillForm::LinesEdited()
{
    m_keepAmounts = false;
    RecalcTotals();
}

void TfrmBaseBillForm::RecalcTotals()
{
    recalcLines();
    showTotals();
}

void TfrmBaseBillForm::recalcLines()
{
    const int pc = m_spec.priceCol, qc = m_spec.qtyCol, ac = m_spec.amountCol;
    if (pc < 0 || qc < 0 || ac < 0 || FOpt == otView || m_keepAmounts)
        return;
    auto blank = [this](int c, int r) { return strGrid->isBlank(c, r); };
    auto num = [this](int c, int r) { return strGrid->number(c, r).value_or(db::Decimal4()); };
    const int cc = strGrid->col(), cr = strGrid->row();
    // An amount typed while the cursor stays on it gives the price (a zero quantity becomes 1).
    const bool fromAmount = cc == ac && cr >= 1 && cr < strGrid->rowCount() && !blank(ac, cr);
    if (fromAmount && !blank(1, cr)) {
        try {
            db::Decimal4 q = num(qc, cr);
            if (q.isZero()) {
                q = db::Decimal4::fromInt(1);
                strGrid->setNumber(qc, cr, q);
            }
            if (auto p = goods::PriceFromAmount(num(ac, cr), q))
                strGrid->setNumber(pc, cr, *p);
        } catch (const std::exception &) {
            // An amount too large for its quantity leaves the price as it was.
        }
    }
    for (int r = 1; r < strGrid->rowCount(); ++r) {
        if (blank(1, r) || blank(pc, r) || blank(qc, r))
            continue;
        // While an amount is being entered only lines without one get theirs.
        if (fromAmount && !blank(ac, r))
            continue;
        try {
            strGrid->setNumber(ac, r, goods::LineAmount(num(pc, r), num(qc, r)));
        } catch (const std::exception &) {
            strGrid->clearCell(ac, r);
        }
    }
}

void TfrmBaseBillForm::showTotals()
{
    if (!edtSumMoney || !edtSumQty)
        return;
    goods::LineTotals t;
    try {
        for (int r = 1; r < strGrid->rowCount(); ++r) {
            if (!IsStoredRow(r) || strGrid->isBlank(m_spec.qtyCol, r))
                continue;
            t.add(strGrid->number(m_spec.qtyCol, r).value_or(db::Decimal4()),
                  strGrid->number(m_spec.amountCol, r).value_or(db::Decimal4()));
        }
    } catch (const std::exception &) {
        t = goods::LineTotals();
    }
    edtSumQty->setText(t.qty.format(CountSet));
    edtSumMoney->setText(t.money.format(MoneySet));
}

// ---- Size file ---------------------------------------------------------------------------------

QString TfrmBaseBillForm::FormInfoPath() const
{
    const QString dir = strAppPath.isEmpty() ? sys::programDir() : strAppPath;
    return dir + QStringLiteral("GridDB/") + objectName() + QStringLiteral(".ini");
}

void TfrmBaseBillForm::SaveFormInfo()
{
    try {
        QDir().mkpath(QFileInfo(FormInfoPath()).absolutePath());
        ini::IniFile f(FormInfoPath());
        f.batch([&] {
            f.writeInteger(QStringLiteral("FormXY"), QStringLiteral("x"), width());
            f.writeInteger(QStringLiteral("FormXY"), QStringLiteral("Y"), height());
            for (int c = 1; c < strGrid->colCount(); ++c)
                f.writeInteger(QStringLiteral("FormGrid"), QString::number(c), strGrid->colWidth(c));
        });
    } catch (...) {
        // The size file is a convenience: a failure to write it is ignored.
    }
}

void TfrmBaseBillForm::GetFormInfo()
{
    if (!QFileInfo::exists(FormInfoPath()))
        return;
    ini::IniFile f(FormInfoPath());
    resize(f.readInteger(QStringLiteral("FormXY"), QStringLiteral("X"), 916),
           f.readInteger(QStringLiteral("FormXY"), QStringLiteral("Y"), 599));
    for (const QString &key : f.keys(QStringLiteral("FormGrid"))) {
        bool ok = false;
        const int c = key.trimmed().toInt(&ok);
        // Keys that name no column of this grid (a file edited by hand) are skipped.
        if (!ok || c < 1 || c >= strGrid->colCount())
            continue;
        strGrid->setColWidth(c, f.readInteger(QStringLiteral("FormGrid"), key, 80));
    }
}

// ---- Toolbar -----------------------------------------------------------------------------------

void TfrmBaseBillForm::btnAddClick()
{
    FIfsave = false;
    NewBill();
    RecalcTotals();
}

void TfrmBaseBillForm::btnSaveClick()
{
    try {
        RunSaveFlow();
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e), kErrTitle);
    }
}

TfrmBaseBillForm::SaveResult TfrmBaseBillForm::RunSaveFlow()
{
    strGrid->commitEditor();
    try {
        CheckBillInput();
    } catch (const EAbort &) {
        return SaveResult::Invalid;
    }
    std::optional<ProgressWindow> progress;
    progress.emplace(QStringLiteral("正在存入数据，请稍后..."));
    bool ok = false;
    if (FOpt == otAdd)
        ok = SaveNewBill();
    else if (FOpt == otEdit)
        ok = SaveEditBill();
    if (!ok) {
        progress.reset();
        ErrMsg(QStringLiteral("保存失败"), kErrTitle);
        return SaveResult::Failed;
    }
    m_saveDone = true;
    FIfsave = true;
    ifDel = 0;
    UpdateCommands();

    auto printIfAsked = [this] {
        if (SavedPopPrint == 1)
            PrintBill();
    };
    if (!btnSH->isEnabled()) {
        FisSh = false;
        progress.reset();
        TipMsg(QStringLiteral("单据已成功存入草稿。"), kTipTitle);
        printIfAsked();
        return SaveResult::Saved;
    }
    FisSh = true;
    if (SaveAndSh == 1) {
        progress->setText(QStringLiteral("正在审核数据，请稍后..."));
        const bool audited = ConfirBill();
        progress.reset();
        if (audited) {
            TipMsg(QStringLiteral("单据信息已保存并审核入账成功。"), kTipTitle);
            printIfAsked();
        } else {
            ErrMsg(QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。"), kErrTitle);
        }
        return SaveResult::Saved;
    }
    progress.reset();
    if (AskMsg(QStringLiteral("单据信息已成功存入草稿，审核后单据正式生效，是否审核？"), kSysAsk)) {
        progress.emplace(QStringLiteral("正在审核数据，请稍后..."));
        const bool audited = ConfirBill();
        progress.reset();
        if (audited) {
            TipMsg(QStringLiteral("单据信息已审核入账成功。"), kTipTitle);
            printIfAsked();
        } else {
            ErrMsg(QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。"), kErrTitle);
        }
    } else {
        printIfAsked();
    }
    return SaveResult::Saved;
}

void TfrmBaseBillForm::btnSHClick()
{
    if (!FIfsave) {
        WarnMsg(QStringLiteral("单据未保存，不能执行审核过程，请录好数据后点击保存按钮后再审核"), kSysWarn);
        return;
    }
    std::optional<ProgressWindow> progress;
    progress.emplace(QStringLiteral("正在审核数据,请稍后..."));
    bool ok = false;
    try {
        ok = ConfirBill();
    } catch (const std::exception &e) {
        progress.reset();
        ErrMsg(ExceptionText(e), kErrTitle);
        return;
    }
    progress.reset();
    if (ok) {
        FisSh = true;
        UpdateCommands();
        TipMsg(QStringLiteral("审核成功，本单据已生效！"), kTipTitle);
    } else {
        ErrMsg(QStringLiteral("审核失败，请关闭窗口重新打开再试。"), kErrTitle);
    }
}

void TfrmBaseBillForm::btnPrintClick()
{
    PrintBill();
}

void TfrmBaseBillForm::btnCloseClick()
{
    close();
}

void TfrmBaseBillForm::edtEmpRightButtonClick()
{
    if (FOpt == otView || !BillHooks().selectEmployee)
        return;
    try {
        if (auto name = BillHooks().selectEmployee())
            edtEmp->setText(name->trimmed());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e), kErrTitle);
    }
}

void TfrmBaseBillForm::edtCustomRightButtonClick()
{
    if (FOpt == otView || !edtCustom || !BillHooks().selectPartner)
        return;
    try {
        if (auto p = BillHooks().selectPartner()) {
            edtCustom->setText(p->code.trimmed() + QLatin1Char(')') + p->name.trimmed());
            edtAddr->setText(p->addr);
            edtPhone->setText(p->phone);
            edtMan->setText(p->man);
            FstrCusCode = p->code.trimmed();
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// ---- Grid menu ---------------------------------------------------------------------------------

void TfrmBaseBillForm::mmDelClick()
{
    if (FOpt == otView || !mmDel->isEnabled())
        return;
    if (!AskMsg(QStringLiteral("是否要删除选中的信息行？删除后不能恢复。"), kSysAsk))
        return;
    const int row = strGrid->row();
    if (row < 1)
        return;
    DeleteDetailInfo(row);
    RecalcTotals();
}

void TfrmBaseBillForm::DeleteDetailInfo(int row)
{
    if (row < 1 || row >= strGrid->rowCount())
        return;
    strGrid->commitEditor();
    strGrid->deleteRow(row);
    // Marks the bill changed: closing an edited bill then saves without asking.
    ifDel = 1;
}

void TfrmBaseBillForm::mmAddRowClick()
{
    int last = 0;
    for (int r = 1; r < strGrid->rowCount(); ++r)
        last = std::max(last, strGrid->lineNo(r));
    strGrid->appendRow();
    strGrid->setCell(0, strGrid->rowCount() - 1, QString::number(last + 1));
}

void TfrmBaseBillForm::mmCleanClick()
{
    if (!AskMsg(QStringLiteral("确定要清除表格中的数据吗？"), kSysAsk))
        return;
    strGrid->clearLines();
    RecalcTotals();
}

QString TfrmBaseBillForm::GridText() const
{
    QString text;
    for (int r = 0; r < strGrid->rowCount(); ++r) {
        if (strGrid->cell(1, r).trimmed().isEmpty())
            continue;
        for (int c = 1; c < strGrid->colCount(); ++c)
            text += strGrid->cell(c, r).trimmed() + QLatin1Char('\t');
        text += QLatin1Char('\n');
    }
    return text;
}

void TfrmBaseBillForm::N2Click()
{
    QApplication::clipboard()->setText(GridText());
}

void TfrmBaseBillForm::N3Click()
{
    TfrmstrGridColSet dlg;
    dlg.ShowME(strGrid);
}

// ---- Grid events -------------------------------------------------------------------------------

void TfrmBaseBillForm::placeButton(QWidget *button, int col, int row)
{
    // Inside the cell, at its right edge, as high as the cell.
    const QRect cell = strGrid->cellRect(col, row, Panel4);
    if (cell.isEmpty()) {
        button->hide();
        return;
    }
    const int w = std::min(button->width(), std::max(cell.width() / 2, 12));
    button->setFixedSize(w, cell.height());
    button->move(cell.right() - w + 1, cell.top());
    button->raise();
}

void TfrmBaseBillForm::strGridDblClick(int col, int)
{
    if (FOpt != otView && (col == 1 || col == 2))
        btnSelectSPClick();
}

void TfrmBaseBillForm::strGridSelectCell(int col, int row)
{
    btnSelectSP->hide();
    btnSelectPrice->hide();
    if (FOpt == otView || m_saveDone)
        return;
    if (col == 1 || col == 2) {
        placeButton(btnSelectSP, col, row);
        btnSelectSP->show();
    } else if (col == m_spec.priceButtonCol) {
        placeButton(btnSelectPrice, col, row);
        btnSelectPrice->show();
    }
    RecalcTotals();
}

void TfrmBaseBillForm::strGridEnter(int col, int row)
{
    if (col == 1 && FOpt != otView && !Kind().goodsKind.isEmpty()) {
        const QString t = strGrid->cell(1, row).trimmed();
        if (!t.isEmpty()) {
            strGrid->setCurrentCell(1, row);
            SearchGoods(t);
        }
    }
}

// ---- Goods -------------------------------------------------------------------------------------

QString TfrmBaseBillForm::WarehouseName() const
{
    return m_warehouses.isEmpty() ? QString() : m_warehouses.first()->currentText().trimmed();
}

void TfrmBaseBillForm::DropDownWarehouse()
{
    if (m_warehouses.isEmpty())
        return;
    TDropDownComboBox *c = m_warehouses.first();
    c->setFocus();
    if (isVisible())
        c->showPopup();   // fills the list through its drop-down signal
    else
        FillCkInfo(c);
}

bool TfrmBaseBillForm::CanPickGoods()
{
    if (WarehouseName().trimmed().isEmpty()) {
        TipMsg(QStringLiteral("请选择仓库。"), kTipTitle);
        DropDownWarehouse();
        return false;
    }
    return true;
}

void TfrmBaseBillForm::btnSelectSPClick()
{
    const QString kind = Kind().goodsKind;
    if (FOpt == otView || kind.isEmpty() || !BillHooks().selectGoods)
        return;
    if (!CanPickGoods())
        return;
    try {
        const QString ck = WarehouseName().trimmed();
        const QList<int> rows = BillHooks().selectGoods(kind, ck, false);
        if (!rows.isEmpty()) {
            FillSpToGrid(kind, rows, ck);
            strGrid->setFocus();
            strGrid->setCurrentCell(m_spec.qtyCol, std::max(strGrid->row(), 1));
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e), kErrTitle);
    }
    dm->fdSelectSP.close();
    LinesEdited();
}

void TfrmBaseBillForm::SearchGoods(const QString &text)
{
    const QString kind = Kind().goodsKind;
    if (!BillHooks().selectGoods || !CanPickGoods())
        return;
    try {
        const QString ck = WarehouseName().trimmed();
        dm->fdSelectSP.close();
        dm->fdSelectSP.setSql(QStringLiteral(
            "SELECT * FROM ZLSPINFO WHERE (SPSTATE=TRUE) and (IMCode LIKE :t OR SpName LIKE :t OR SPSN LIKE :t"
            " OR SPPINPAI LIKE :t OR SPNOTE LIKE :t OR SpKg LIKE :t OR SpCode LIKE :t)"));
        dm->fdSelectSP.setParam("t", QLatin1Char('%') + text.trimmed() + QLatin1Char('%'));
        dm->fdSelectSP.open();
        const QList<int> rows = BillHooks().selectGoods(kind, ck, true);
        if (!rows.isEmpty()) {
            FillSpToGrid(kind, rows, ck);
            strGrid->setCurrentCell(m_spec.qtyCol, std::max(strGrid->row(), 1));
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e), kErrTitle);
    }
    dm->fdSelectSP.close();
    LinesEdited();
}

void TfrmBaseBillForm::edtSNKeyPress()
{
    const QString kind = Kind().goodsKind;
    if (FOpt == otView || kind.isEmpty())
        return;
    if (!CanPickGoods())
        return;
    if (edtSN->text().trimmed().isEmpty())
        return;
    try {
        FillSpToGrid_SN(edtSN->text(), kind, WarehouseName());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e), kErrTitle);
    }
    dm->fdSelectSP.close();
    LinesEdited();
    edtSN->selectAll();
    edtSN->setFocus();
}

int TfrmBaseBillForm::firstEmptyRow() const
{
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (strGrid->isBlank(1, r))
            return r;
    return -1;
}

int TfrmBaseBillForm::emptyRowGrowing()
{
    const int r = firstEmptyRow();
    if (r >= 1)
        return r;
    // A bill holds as many lines as are picked: the grid grows instead of dropping any.
    mmAddRowClick();
    return strGrid->rowCount() - 1;
}

int TfrmBaseBillForm::targetRowForPick(int selectedCount)
{
    if (selectedCount == 1 && strGrid->row() >= 1)
        return strGrid->row();
    return emptyRowGrowing();
}

void TfrmBaseBillForm::writeGoodsLine(int row, const QString &kind, const QString &ckName,
                                      bool barcode)
{
    const goods::GoodsRecord g = goods::GoodsFromRow(dm->fdSelectSP, dm->fdSelectSP.recNo());
    const goods::KindRule rule = goods::RuleOfKind(kind);
    goods::StockRow stock;
    if (rule.readsStock)
        stock = goods::ReadStock(dm->fdCon, ckName, g.spCode);
    const db::Decimal4 price =
        goods::LinePrice(dm->fdCon, kind, g, stock, FstrCusCode, currentPriceSettings(),
                         barcode ? goods::FillMode::Barcode : goods::FillMode::Picker);
    writeCells(*strGrid, row, goods::LineCells(kind, g, price, stock));
}

void TfrmBaseBillForm::FillSpToGrid(const QString &AstrBillType, const QList<int> &selectedRows,
                                    const QString &ckName)
{
    if (selectedRows.isEmpty())
        return;
    strGrid->commitEditor();
    for (int sel : selectedRows) {
        const int row = targetRowForPick(int(selectedRows.size()));
        if (row < 1) {
            WarnMsg(kGridFull, kSysWarn);
            return;
        }
        dm->fdSelectSP.setRecNo(sel);
        writeGoodsLine(row, AstrBillType, ckName, false);
    }
}

void TfrmBaseBillForm::FillSpToGrid_SN(const QString &AstrSpSN, const QString &AstrBillType,
                                       const QString &ckName)
{
    const QString sn = AstrSpSN.trimmed();
    if (sn.isEmpty())
        return;
    strGrid->commitEditor();
    dm->fdSelectSP.close();
    dm->fdSelectSP.setSql(QStringLiteral("SELECT * FROM ZLSPINFO WHERE SPSTATE=TRUE AND SpSn=:sSN"));
    dm->fdSelectSP.setParam("sSN", sn);
    dm->fdSelectSP.open();
    dm->fdSelectSP.fetchAll();
    if (dm->fdSelectSP.isEmpty()) {
        WarnMsg(QStringLiteral("系统找不到该商品条码，请确认商品资料中是否已录入该条码。"), kSysWarn);
        edtSN->selectAll();
        edtSN->setFocus();
        return;
    }
    int chosen = 0;
    if (dm->fdSelectSP.recordCount() > 1) {
        if (!BillHooks().selectGoods)
            return;
        const QList<int> rows = BillHooks().selectGoods(AstrBillType, ckName.trimmed(), true);
        if (rows.isEmpty())
            return;
        chosen = rows.first();
    }
    dm->fdSelectSP.setRecNo(chosen);
    const QString code = dm->fdSelectSP.field(QStringLiteral("SPCODE")).asString().trimmed();
    for (int r = 1; r < strGrid->rowCount(); ++r) {
        if (strGrid->cell(1, r).trimmed() == code) {
            // Scanning goods already on a line counts them once more.
            const int q = m_spec.qtyCol;
            strGrid->setNumber(q, r, strGrid->number(q, r).value_or(db::Decimal4())
                                         + db::Decimal4::fromInt(1));
            return;
        }
    }
    writeGoodsLine(emptyRowGrowing(), AstrBillType, ckName, true);
}

void TfrmBaseBillForm::FillCkInfo(QComboBox *cbbControl)
{
    if (!cbbControl)
        return;
    if (!cbbControl->property("lzCkBound").toBool()) {
        cbbControl->setProperty("lzCkBound", true);
        connect(cbbControl, qOverload<int>(&QComboBox::activated), this,
                [this, cbbControl](int i) { cbbChang(cbbControl, i); });
    }
    const QString keep = cbbControl->currentText();
    db::Query q(dm->fdCon, QStringLiteral("SELECT CKName FROM ZlCKInfo where CKState=true"));
    q.open();
    q.fetchAll();
    QSignalBlocker block(cbbControl);
    cbbControl->clear();
    cbbControl->addItem(kAddWarehouse);
    for (int i = 0; i < q.recordCount(); ++i)
        cbbControl->addItem(q.value(i, 0).asString().trimmed());
    cbbControl->setCurrentText(keep);
}

void TfrmBaseBillForm::cbbChang(QComboBox *sender, int index)
{
    if (!sender || index != 0 || sender->itemText(0) != kAddWarehouse)
        return;
    sender->clear();
    if (BillHooks().addWarehouse) {
        try {
            BillHooks().addWarehouse();
        } catch (const std::exception &e) {
            ErrMsg(ExceptionText(e), kErrTitle);
        }
    }
}

// ---- Window events -----------------------------------------------------------------------------

void TfrmBaseBillForm::showEvent(QShowEvent *e)
{
    TfrmBase::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmBaseBillForm::FormShow()
{
    GetFormInfo();
    btnSelectSP->setVisible(FOpt != otView);
    placeButton(btnSelectSP, 1, 1);
    if (dm && !Kind().rightsKey.isEmpty() && !m_rights)
        m_rights = RightsOfControls(*dm, Kind().rightsKey);
    UpdateCommands();
    ApplyListCaptions();
}

void TfrmBaseBillForm::ApplyListCaptions()
{
    auto *list = qobject_cast<TfrmBaseDataManager *>(TabWindow(Kind().listClass));
    if (!list || !list->DBGridMain)
        return;
    auto take = [](ui::DataGrid *grid, const QString &field) -> QString {
        return grid ? grid->columnTitle(field).trimmed() : QString();
    };
    for (const auto &h : m_headLabels) {
        const QString t = take(list->DBGridMain, h.first);
        if (!t.isEmpty())
            h.second->setText(t);
    }
    auto *left = qobject_cast<TfrmBaseDataLeftManager *>(list);
    if (!left)
        return;
    for (const BillLineColumn &c : m_spec.columns) {
        if (c.field.isEmpty())
            continue;
        const QString t = take(left->DBGridDetail, c.field);
        if (!t.isEmpty())
            strGrid->setCell(c.col, 0, t);
    }
}

bool TfrmBaseBillForm::FormCloseQuery()
{
    if (FOpt == otEdit && btnSave->isEnabled()) {
        bool save = ifDel == 1;
        if (!save)
            save = AskMsg(QStringLiteral("修改状态如更改了单据信息请点【保存】按钮保存信息，点【是】按钮执行保存。"),
                          kSysAsk);
        if (save && RunSaveFlow() == SaveResult::Invalid)
            return false;
    } else if (FOpt == otAdd && btnSave->isEnabled() && HasLines()) {
        // A new bill with lines is not dropped without a word.
        if (AskMsg(QStringLiteral("新建的单据还没有保存，点【是】按钮执行保存，点【否】按钮放弃本张单据。"), kSysAsk)
            && RunSaveFlow() == SaveResult::Invalid)
            return false;
    }
    SaveFormInfo();
    return true;
}

void TfrmBaseBillForm::closeEvent(QCloseEvent *e)
{
    bool ok = true;
    try {
        ok = FormCloseQuery();
    } catch (const std::exception &ex) {
        ErrMsg(ExceptionText(ex), kErrTitle);
    }
    if (!ok) {
        e->ignore();
        return;
    }
    TfrmBase::closeEvent(e);
}

void TfrmBaseBillForm::keyPressEvent(QKeyEvent *e)
{
    // Enter does nothing on the window itself (the grid handles its own).
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        close();
        return;
    }
    TfrmBase::keyPressEvent(e);
}

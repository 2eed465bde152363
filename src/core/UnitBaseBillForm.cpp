#include "UnitBaseBillForm.h"

#include "Common.h"
#include "Formats.h"
#include "Globals.h"
#include "GoodsLines.h"
#include "MsgBox.h"
#include "Rights.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "Unit_Process.h"
#include "Unit_strGridColSet.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ProgramDir.h"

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

#include <set>
#include <stdexcept>

namespace {

const QString kSysWarn = QStringLiteral("系统警告");
const QString kSysAsk = QStringLiteral("系统询问");
const QString kErrTitle = QStringLiteral("错误提示");
const QString kTipTitle = QStringLiteral("友情提示");
const QString kAddWarehouse = QStringLiteral("==新增仓库==");

// How many codes a new bill draws when another workstation took the same one meanwhile.
constexpr int kCodeAttempts = 4;

QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setFixedSize(67, 40);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// A failed save of a bill the database no longer holds as a draft.
class BillChangedError : public std::runtime_error
{
public:
    explicit BillChangedError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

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
    edtCode = lineEdit(Panel1, "edtCode");
    edtCode->setReadOnly(true);
    edtCode->setStyleSheet(QStringLiteral("background-color: #E0E0E0;"));
    dDate = new QDateEdit(QDate::currentDate(), Panel1);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(fmt::kDateFormat);
    edtMyCode = lineEdit(Panel1, "edtMyCode");
    p1->addWidget(lbTitle);
    p1->addWidget(imgYes);
    p1->addWidget(imgNo);
    p1->addStretch();
    p1->addWidget(new QLabel(QStringLiteral("单据编号"), Panel1));
    p1->addWidget(edtCode);
    auto *Label2 = new QLabel(QStringLiteral("业务日期"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    p1->addWidget(Label2);
    p1->addWidget(dDate);
    p1->addWidget(new QLabel(QStringLiteral("自定义单号"), Panel1));
    p1->addWidget(edtMyCode);
    outer->addWidget(Panel1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumHeight(134);
    HeadLayout = new QGridLayout(Panel2);
    HeadLayout->setContentsMargins(4, 4, 4, 4);
    edtEmp = lineEdit(Panel2, "edtEmp");
    edtEmp->setReadOnly(true);
    QAction *empBtn = edtEmp->addAction(buttonimg(0), QLineEdit::TrailingPosition);
    connect(empBtn, &QAction::triggered, this, &TfrmBaseBillForm::edtEmpRightButtonClick);
    AddHeadField(QStringLiteral("经手人"), edtEmp, 0, 0)->setObjectName(QStringLiteral("lbEmp"));
    edtNote = lineEdit(Panel2, "edtNote");
    AddHeadField(QStringLiteral("摘要说明"), edtNote, 3, 0, 3);
    outer->addWidget(Panel2);

    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(31);
    auto *p5 = new QHBoxLayout(Panel5);
    p5->setContentsMargins(4, 0, 4, 0);
    edtSN = lineEdit(Panel5, "edtSN");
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
    connect(strGrid, &ui::StringGrid::cellEdited, this, [this] { RecalcTotals(); });
    connect(strGrid, &ui::StringGrid::keyReleased, this, [this] { RecalcTotals(); });

    // Creation: nothing saved yet, "新建" waits for the first save.
    btnAdd->setEnabled(false);
    dDate->setDate(QDate::currentDate());
    InitGridTitle();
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
    if (!spec.windowName.isEmpty())
        setObjectName(spec.windowName);
    lbTitle->setText(spec.title);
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
        edit->setText(*code + sep + v.asString().trimmed());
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
    if (!m_spec.audit) {
        setStamp(true);
        return true;
    }
    const QString code = edtCode->text().trimmed();
    if (FOpt == otAdd && !dm->HaveValue(m_spec.headTable, QStringLiteral("BILLCODE"), code)) {
        WarnMsg(QStringLiteral("单据还没有保存，不能执行审核操作，请录好本张单据信息点保存"), kSysWarn);
        return false;
    }
    try {
        m_spec.audit(code);
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e), kSysWarn);
        return false;
    }
    btnSH->setEnabled(false);
    btnSave->setEnabled(false);
    setStamp(true);
    return true;
}

bool TfrmBaseBillForm::SaveNewBill()
{
    if (m_spec.headTable.isEmpty())
        return true;
    try {
        for (int attempt = 1;; ++attempt) {
            // The code shown since "新建" is provisional: a fresh one is drawn for the insert.
            const QString code =
                dm->GetBillCode(m_spec.headTable, QStringLiteral("BillCode"), m_spec.codeHeader).trimmed();
            edtCode->setText(code);
            try {
                insertBill(code);
                return true;
            } catch (const db::Error &e) {
                // Another workstation stored the same code meanwhile: draw again.
                if (attempt >= kCodeAttempts || !(e.isDuplicateKey() || e.isConflict()))
                    throw;
            }
        }
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e), kSysWarn);
        return false;
    }
}

bool TfrmBaseBillForm::SaveEditBill()
{
    if (m_spec.headTable.isEmpty())
        return true;
    try {
        db::withRetry(dm->fdCon, [&] { updateBill(edtCode->text().trimmed()); });
        return true;
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e), kSysWarn);
        return false;
    }
}

std::vector<std::pair<QString, db::Value>> TfrmBaseBillForm::headValues(bool insert) const
{
    std::vector<std::pair<QString, db::Value>> v;
    v.emplace_back(QStringLiteral("DDATE"), dDate->date());
    v.emplace_back(QStringLiteral("MYBILLCODE"), edtMyCode->text().trimmed());
    v.emplace_back(QStringLiteral("BILLMAN"), edtEmp->text().trimmed());
    v.emplace_back(QStringLiteral("BILLNOTE"), edtNote->text().trimmed());
    v.emplace_back(QStringLiteral("OPERMAN"), strUserName.trimmed());
    v.emplace_back(QStringLiteral("LASTDATE"), fmt::NowStamp());
    v.emplace_back(QStringLiteral("ISSH"), false);
    if (!m_spec.billType.isEmpty())
        v.emplace_back(QStringLiteral("BILLTYPE"), m_spec.billType);
    if (insert) {
        v.emplace_back(QStringLiteral("INPUTDATE"), fmt::NowStamp());
        v.emplace_back(QStringLiteral("ISPRINT"), false);
        v.emplace_back(QStringLiteral("SHMAN"), QString());
    }
    for (const auto &b : m_head) {
        if (b.insertOnly && !insert)
            continue;
        if (b.read)
            v.emplace_back(b.column, b.read());
    }
    return v;
}

std::vector<std::pair<QString, db::Value>> TfrmBaseBillForm::lineValues(int row,
                                                                        const QString &code) const
{
    std::vector<std::pair<QString, db::Value>> v;
    const int sh = strGrid->lineNo(row);
    if (sh <= 0)
        throw std::runtime_error(QStringLiteral("第%1行没有行号。").arg(row).toStdString());
    v.emplace_back(QStringLiteral("BILLCODE"), code);
    v.emplace_back(QStringLiteral("SH"), sh);
    for (const auto &c : m_spec.columns) {
        if (c.field.isEmpty())
            continue;
        if (c.kind == ui::CellKind::Text) {
            v.emplace_back(c.field.toUpper(), strGrid->cell(c.col, row).trimmed());
            continue;
        }
        if (strGrid->isBlank(c.col, row)) {
            v.emplace_back(c.field.toUpper(), db::Value());
            continue;
        }
        const auto n = strGrid->number(c.col, row);
        if (!n)
            throw std::invalid_argument(QStringLiteral("第%1行【%2】的内容“%3”不是有效的数字。")
                                            .arg(sh)
                                            .arg(c.title, strGrid->cell(c.col, row).trimmed())
                                            .toStdString());
        v.emplace_back(c.field.toUpper(), *n);
    }
    if (m_spec.extraLineValues)
        for (auto &x : m_spec.extraLineValues(row))
            v.emplace_back(x.first.toUpper(), x.second);
    return v;
}

namespace {

QString insertSql(const QString &table, const std::vector<std::pair<QString, db::Value>> &v)
{
    QStringList cols, params;
    for (size_t i = 0; i < v.size(); ++i) {
        cols << v[i].first;
        params << QStringLiteral(":P%1").arg(i);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, cols.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

void bindAll(db::Query &q, const std::vector<std::pair<QString, db::Value>> &v)
{
    for (size_t i = 0; i < v.size(); ++i)
        q.setParam(QStringLiteral("P%1").arg(i), v[i].second);
}

} // namespace

void TfrmBaseBillForm::insertBill(const QString &code)
{
    if (!IsSqlIdentifier(m_spec.headTable) || !IsSqlIdentifier(m_spec.lineTable))
        throw std::runtime_error("bad table name");
    db::Transaction tr(dm->fdCon);
    auto head = headValues(true);
    head.emplace_back(QStringLiteral("BILLCODE"), code);
    {
        db::Query q(dm->fdCon, insertSql(m_spec.headTable, head));
        bindAll(q, head);
        q.exec();
    }
    std::unique_ptr<db::Query> ins;
    for (int r = 1; r < strGrid->rowCount(); ++r) {
        if (!IsStoredRow(r))
            continue;
        const auto line = lineValues(r, code);
        if (!ins)
            ins = std::make_unique<db::Query>(dm->fdCon, insertSql(m_spec.lineTable, line));
        bindAll(*ins, line);
        ins->exec();
    }
    tr.commit();
}

void TfrmBaseBillForm::updateBill(const QString &code)
{
    if (!IsSqlIdentifier(m_spec.headTable) || !IsSqlIdentifier(m_spec.lineTable))
        throw std::runtime_error("bad table name");
    // The head changes only while the database still holds the bill as a draft.
    const auto head = headValues(false);
    QStringList sets;
    for (size_t i = 0; i < head.size(); ++i)
        sets << head[i].first + QStringLiteral("=:P%1").arg(i);
    QString where = QStringLiteral(" WHERE BILLCODE=:CODE AND ISSH IS NOT TRUE");
    if (!m_spec.billType.isEmpty())
        where += QStringLiteral(" AND BILLTYPE=:BT");
    db::Query upd(dm->fdCon, QStringLiteral("UPDATE ") + m_spec.headTable + QStringLiteral(" SET ")
                                 + sets.join(QLatin1Char(',')) + where);
    bindAll(upd, head);
    upd.setParam("CODE", code);
    if (!m_spec.billType.isEmpty())
        upd.setParam("BT", m_spec.billType);
    if (upd.exec() != 1) {
        QString kindCheck = m_spec.billType.isEmpty() ? QString() : QStringLiteral(" AND BILLTYPE=:BT");
        db::Query q(dm->fdCon, QStringLiteral("SELECT ISSH FROM ") + m_spec.headTable
                                   + QStringLiteral(" WHERE BILLCODE=:CODE") + kindCheck);
        q.setParam("CODE", code);
        if (!m_spec.billType.isEmpty())
            q.setParam("BT", m_spec.billType);
        q.open();
        if (q.isEmpty())
            throw BillChangedError(
                QStringLiteral("单据【%1】不存在，原因：没保存或已被删除。").arg(code));
        throw BillChangedError(
            QStringLiteral("单据【%1】已审核，不能再保存修改，请刷新后查看。").arg(code));
    }

    // The stored lines become exactly the grid's lines.
    std::set<int> kept;
    db::Query updLine(dm->fdCon);
    std::unique_ptr<db::Query> insLine;
    for (int r = 1; r < strGrid->rowCount(); ++r) {
        if (!IsStoredRow(r))
            continue;
        const auto line = lineValues(r, code);
        if (!kept.insert(strGrid->lineNo(r)).second)
            throw std::runtime_error(
                QStringLiteral("行号%1重复。").arg(strGrid->lineNo(r)).toStdString());
        if (updLine.sql().isEmpty()) {
            QStringList s;
            for (size_t i = 2; i < line.size(); ++i)
                s << line[i].first + QStringLiteral("=:P%1").arg(i);
            updLine.setSql(QStringLiteral("UPDATE ") + m_spec.lineTable + QStringLiteral(" SET ")
                           + s.join(QLatin1Char(',')) + QStringLiteral(" WHERE BILLCODE=:P0 AND SH=:P1"));
        }
        bindAll(updLine, line);
        if (updLine.exec() == 0) {
            if (!insLine)
                insLine = std::make_unique<db::Query>(dm->fdCon, insertSql(m_spec.lineTable, line));
            bindAll(*insLine, line);
            insLine->exec();
        }
    }
    db::Query stored(dm->fdCon, QStringLiteral("SELECT SH FROM ") + m_spec.lineTable
                                    + QStringLiteral(" WHERE BILLCODE=:C"));
    stored.setParam("C", code);
    stored.open();
    std::vector<int> gone;
    for (int i = 0; i < stored.recordCount(); ++i)
        if (!kept.count(int(stored.value(i, 0).asInt())))
            gone.push_back(int(stored.value(i, 0).asInt()));
    stored.close();
    if (!gone.empty()) {
        db::Query del(dm->fdCon, QStringLiteral("DELETE FROM ") + m_spec.lineTable
                                     + QStringLiteral(" WHERE BILLCODE=:C AND SH=:S"));
        for (int sh : gone) {
            del.setParam("C", code);
            del.setParam("S", sh);
            del.exec();
        }
    }
}

void TfrmBaseBillForm::PrintBill()
{
    if (m_spec.headTable.isEmpty() || m_spec.printKind < 0 || !BillHooks().printBill)
        return;
    const QString code = edtCode->text().trimmed();
    try {
        dm->fdCommon2.close();
        dm->fdCommon2.setSql(QStringLiteral("SELECT * FROM ") + m_spec.headTable
                             + QStringLiteral(" WHERE BILLCODE=:sCode"));
        dm->fdCommon2.setParam("sCode", code);
        dm->fdCommon2.open();
        if (dm->fdCommon2.isEmpty()) {
            dm->fdCommon2.close();
            ErrMsg(QStringLiteral("单据不存在，原因：没保存或已被删除。"), kErrTitle);
            return;
        }
        dm->fdCommon.close();
        dm->fdCommon.setSql(QStringLiteral("SELECT * FROM ") + m_spec.lineTable
                            + QStringLiteral(" WHERE BILLCODE=:sCode ORDER BY SH ASC"));
        dm->fdCommon.setParam("sCode", code);
        dm->fdCommon.open();
        BillHooks().printBill(m_spec.printKind, dm->fdCommon2, dm->fdCommon);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打印出错，错误信息：") + ExceptionText(e), kErrTitle);
    }
    dm->fdCommon.close();
}

bool TfrmBaseBillForm::IsStoredRow(int row) const
{
    return !strGrid->isBlank(1, row) && !strGrid->isBlank(m_spec.amountCol, row);
}

db::Decimal4 TfrmBaseBillForm::ColumnTotal(int col) const
{
    db::Decimal4 sum;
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
    if (m_spec.headTable.isEmpty())
        return;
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
    if (m_spec.headTable.isEmpty())
        return true;
    try {
        dDate->setDate(QDate::currentDate());
        edtMyCode->clear();
        edtNote->clear();
        edtCode->setText(
            dm->GetBillCode(m_spec.headTable, QStringLiteral("BillCode"), m_spec.codeHeader).trimmed());
        edtEmp->setText(dm->GetDefaultEmp());
        strGrid->clearLines();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TfrmBaseBillForm::AddRecord()
{
    FOpt = otAdd;
    setWindowTitle(m_spec.captionAdd);
    NewBill();
    RecalcTotals();
    ShowModal();
}

void TfrmBaseBillForm::EditRecord(const QString &ABillCode)
{
    setStamp(false);
    FOpt = otEdit;
    btnSave->setEnabled(true);
    setWindowTitle(m_spec.captionEdit);
    if (m_spec.headTable.isEmpty())
        return;
    if (!LoadBill(ABillCode))
        return;
    ShowModal();
}

void TfrmBaseBillForm::ViewRecord(const QString &ABillCode)
{
    FOpt = otView;
    btnSelectSP->setEnabled(false);
    btnSelectSP->hide();
    btnSave->setEnabled(false);
    btnSH->setEnabled(false);
    btnAdd->setEnabled(false);
    strGrid->setEditingEnabled(false);
    setWindowTitle(m_spec.captionView);
    if (m_spec.headTable.isEmpty())
        return;
    if (!LoadBill(ABillCode))
        return;
    ShowModal();
}

bool TfrmBaseBillForm::LoadBill(const QString &billCode)
{
    const QString code = billCode.trimmed();
    QString where = QStringLiteral(" WHERE BillCode=:sCode");
    if (!m_spec.billType.isEmpty())
        where += QStringLiteral(" AND BILLTYPE=:bt");
    db::Query h(dm->fdCon, QStringLiteral("SELECT FIRST 1 * FROM ") + m_spec.headTable + where);
    h.setParam("sCode", code);
    if (!m_spec.billType.isEmpty())
        h.setParam("bt", m_spec.billType);
    h.open();
    if (h.isEmpty())
        return false;
    auto field = [&](const QString &f) {
        const int i = h.fieldIndex(f);
        return i < 0 ? db::Value() : h.value(0, i);
    };
    dDate->setDate(field(QStringLiteral("DDATE")).asDate());
    edtCode->setText(field(QStringLiteral("BILLCODE")).asString().trimmed());
    edtMyCode->setText(field(QStringLiteral("MYBILLCODE")).asString().trimmed());
    edtEmp->setText(field(QStringLiteral("BILLMAN")).asString().trimmed());
    edtNote->setText(field(QStringLiteral("BILLNOTE")).asString().trimmed());
    for (const auto &b : m_head)
        if (b.write && !b.constant)
            b.write(field(b.column));
    if (FOpt == otView)
        setStamp(field(QStringLiteral("ISSH")).asBool());

    strGrid->clearLines();
    db::Query l(dm->fdCon, QStringLiteral("SELECT * FROM ") + m_spec.lineTable
                               + QStringLiteral(" WHERE BillCode=:sCode ORDER BY SH ASC"));
    l.setParam("sCode", code);
    l.open();
    l.fetchAll();
    int row = 1, lastSh = 0;
    for (int i = 0; i < l.recordCount() && row < strGrid->rowCount(); ++i, ++row) {
        lastSh = int(l.value(i, QStringLiteral("SH")).asInt());
        strGrid->setCell(0, row, QString::number(lastSh));
        for (const auto &c : m_spec.columns) {
            if (c.field.isEmpty() || !l.hasField(c.field))
                continue;
            const db::Value v = l.value(i, c.field);
            if (c.kind == ui::CellKind::Text)
                strGrid->setCell(c.col, row, v.asString().trimmed());
            else if (!v.isNull())
                strGrid->setNumber(c.col, row, v.asDecimal());
        }
    }
    // New lines never reuse a stored line number.
    strGrid->numberRows(row, lastSh + 1);
    RecalcTotals();
    return true;
}

int TfrmBaseBillForm::ShowModal()
{
    return exec();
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
    placeButton(btnSelectSP, 1, 1, 8);
    mmClean->setEnabled(FOpt == otAdd);
    if (FOpt == otView) {
        mmDel->setEnabled(false);
        mmAddRow->setEnabled(false);
    }
    if (!m_spec.rightsKey.isEmpty() && dm)
        ModuleIfTrue(*dm, m_spec.rightsKey, this);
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
    btnAdd->setEnabled(false);
    btnSave->setEnabled(true);
    btnSH->setEnabled(FisSh);
    strGrid->setEnabled(true);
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
    btnSave->setEnabled(false);
    strGrid->setEnabled(false);
    if (FOpt == otAdd)
        btnAdd->setEnabled(true);
    FIfsave = true;
    ifDel = 0;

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
        if (FOpt == otAdd)
            btnAdd->setEnabled(true);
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
    if (!BillHooks().selectEmployee)
        return;
    try {
        if (auto name = BillHooks().selectEmployee())
            edtEmp->setText(name->trimmed());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e), kErrTitle);
    }
}

// ---- Grid menu ---------------------------------------------------------------------------------

void TfrmBaseBillForm::mmDelClick()
{
    if (FOpt == otView)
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

void TfrmBaseBillForm::placeButton(QWidget *button, int col, int row, int dy)
{
    if (col >= strGrid->colCount() || row >= strGrid->rowCount() || row < 1)
        return;
    const QRect cellRect =
        strGrid->visualRect(strGrid->model()->index(row - 1, col));
    const QPoint br = strGrid->viewport()->mapTo(Panel4, cellRect.bottomRight());
    button->move(br.x() - button->width() + 3, br.y() - button->height() + dy);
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
    if (FOpt == otView)
        return;
    if (col == 1 || col == 2) {
        placeButton(btnSelectSP, col, row, 3);
        btnSelectSP->show();
    } else if (col == m_spec.priceButtonCol) {
        placeButton(btnSelectPrice, col, row, 0);
        btnSelectPrice->show();
    }
    RecalcTotals();
}

void TfrmBaseBillForm::strGridEnter(int col, int row)
{
    if (col == 1 && FOpt != otView && !m_spec.goodsKind.isEmpty()) {
        const QString t = strGrid->cell(1, row).trimmed();
        if (!t.isEmpty()) {
            strGrid->setCurrentCell(1, row);
            SearchGoods(t);
        }
    }
}

// ---- Goods -------------------------------------------------------------------------------------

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
    if (FOpt == otView || m_spec.goodsKind.isEmpty() || !BillHooks().selectGoods)
        return;
    if (!CanPickGoods())
        return;
    try {
        const QString ck = WarehouseName().trimmed();
        const QList<int> rows = BillHooks().selectGoods(m_spec.goodsKind, ck, false);
        if (!rows.isEmpty()) {
            FillSpToGrid(m_spec.goodsKind, rows, ck);
            strGrid->setFocus();
            strGrid->setCurrentCell(m_spec.qtyCol, std::max(strGrid->row(), 1));
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e), kErrTitle);
    }
    dm->fdSelectSP.close();
    RecalcTotals();
}

void TfrmBaseBillForm::SearchGoods(const QString &text)
{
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
        const QList<int> rows = BillHooks().selectGoods(m_spec.goodsKind, ck, true);
        if (!rows.isEmpty()) {
            FillSpToGrid(m_spec.goodsKind, rows, ck);
            strGrid->setCurrentCell(m_spec.qtyCol, std::max(strGrid->row(), 1));
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e), kErrTitle);
    }
    dm->fdSelectSP.close();
    RecalcTotals();
}

void TfrmBaseBillForm::edtSNKeyPress()
{
    if (FOpt == otView || m_spec.goodsKind.isEmpty())
        return;
    if (!CanPickGoods())
        return;
    if (edtSN->text().trimmed().isEmpty())
        return;
    try {
        FillSpToGrid_SN(edtSN->text(), m_spec.goodsKind, WarehouseName());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e), kErrTitle);
    }
    dm->fdSelectSP.close();
    RecalcTotals();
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

int TfrmBaseBillForm::targetRowForPick(int selectedCount) const
{
    if (selectedCount == 1 && strGrid->row() >= 1)
        return strGrid->row();
    return firstEmptyRow();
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
        goods::LinePrice(dm->fdCon, kind, g, stock, FstrCusCode, goods::PriceSettings::current(),
                         barcode ? goods::FillMode::Barcode : goods::FillMode::Picker);
    goods::WriteLine(*strGrid, row, goods::LineCells(kind, g, price, stock));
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
            WarnMsg(QStringLiteral("当前表格不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。"),
                    kSysWarn);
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
    const int row = firstEmptyRow();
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
    if (row < 1) {
        WarnMsg(QStringLiteral("当前表格不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。"),
                kSysWarn);
        return;
    }
    writeGoodsLine(row, AstrBillType, ckName, true);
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

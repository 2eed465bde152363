/*
 * Lists the stock rows and offers searches, alerts, cost changes, recomputation and deletion on
 * them. Each filter handler builds an SQL tail with its parameters and passes both to LoadStock,
 * which reopens dm->fdViewStock; the grid, the alert counts, printing and the cost tools all read
 * that one query. A new filter replaces the last one: category and search each combine with the
 * chosen warehouse, but not with each other. The cost tools and the delete write to the database
 * by warehouse name and goods code and do not reload, so the list shows old values until the
 * operator refreshes.
 */
#include "inventory/Unit_ViewStock.h"

#include "core/ClassTree.h"
#include "core/Globals.h"
#include "core/HeadFields.h"
#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/Rights.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "core/rules/Fields.h"
#include "core/rules/PrintKinds.h"
#include "core/rules/SqlText.h"
#include "inventory/Unit_ShowStockWarning.h"
#include "inventory/rules/StockRecalc.h"
#include "masterdata/PickerCommon.h"
#include "platform/db/Query.h"
#include "platform/ui/NumberKeys.h"
#include "platform/ui/PickOnly.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kClassTable = QStringLiteral("ZlSpClass");
const QString kNoStock = QStringLiteral("没有库存数据。");
const QString kCostFailed = QStringLiteral("修改成本失败。");
constexpr int kPrintViewStock = btViewStock;

// The field list "查询字段 ": caption and the column it searches.
struct SearchField
{
    const char *caption;
    const char *column;
};
// The prefixes must match the table aliases in StockListSql(), because the search puts the column
// into the SQL text as it stands.
const SearchField kSearchFields[] = {
    {"商品编码", "b.SpCode"}, {"商品名称", "b.SpName"}, {"规格型号", "b.SpKg"},     {"计量单位", "b.SpDW"},
    {"商品品牌", "b.SpPinPai"}, {"商品颜色", "b.SpColor"}, {"条形码", "b.SpSn"}, {"拼音简码", "a.imcode"},
};

QLabel *coloured(const QString &text, const QColor &colour, QWidget *parent, const char *name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

bool isEnter(const QKeyEvent *k)
{
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter; both count.
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

} // namespace

// ---- TfrmViewStock -----------------------------------------------------------------------------

TfrmViewStock::TfrmViewStock(QWidget *parent) : TfrmBaseQueryManager(parent, Panel::None)
{
    TReportSpec s;
    s.formName = QStringLiteral("frmViewStock");
    s.caption = QStringLiteral("库存查看");
    s.query = &dm->fdViewStock;
    fields::Apply(s, {{"IMCODE"}, {"CKNAME"}, {"SPCOLOR", "商品颜色"}, {"SPPINPAI", "品牌名称"}, {"SPLOW"}, {"SPHI"},
                      {"SPSN"}, {"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW", "计量单位"}, {"SPQTY", "库存数量"},
                      {"SPPRICE", "平均成本"}, {"SPMONEY", "库存金额"}, {"SPNOTE"}, {"SPSTATE"}},
                     fields::Footer::None);
    s.table = QStringLiteral("STOCKINFO");
    s.rightsKey = QStringLiteral("mmViewStock");
    s.errorPrefix = QStringLiteral("载入库存数据出错：");
    s.printKind = kPrintViewStock;
    SetReportSpec(s);
    dm->fdViewStock.setSql(stockview::StockListSql());
    // Done once here. LoadStock later replaces the SQL without repeating this call, so the added
    // field has to outlive setSql().
    stockview::AddStockValueField(dm->fdViewStock);

    // Toolbar: "库存提醒" with its two alerts, before "退出".
    btnAlert = AddToolButton(ttBar, QStringLiteral("btnAlert"), QStringLiteral("库存提醒"));
    auto *bar = static_cast<QHBoxLayout *>(ttBar->layout());
    bar->removeWidget(btnAlert);
    // The place of btnClose is looked up after btnAlert has been taken out, since the removal can
    // shift the indexes.
    bar->insertWidget(bar->indexOf(btnClose), btnAlert);
    pmAlert = new QMenu(this);
    pmAlert->setObjectName(QStringLiteral("pmAlert"));
    actSumAlert = pmAlert->addAction(QStringLiteral("库存汇总提醒"));
    actSumAlert->setObjectName(QStringLiteral("actSumAlert"));
    actDetailAlert = pmAlert->addAction(QStringLiteral("库存明细提醒"));
    actDetailAlert->setObjectName(QStringLiteral("actDetailAlert"));
    for (QAction *a : {actSumAlert, actDetailAlert})
        MarkRightsFree(a, QStringLiteral("shows the goods outside their limits"));
    btnAlert->setMenu(pmAlert);
    btnAlert->setPopupMode(QToolButton::InstantPopup);
    connect(actSumAlert, &QAction::triggered, this, &TfrmViewStock::actSumAlertClick);
    connect(actDetailAlert, &QAction::triggered, this, &TfrmViewStock::actDetailAlertClick);

    // "更多": the cost tools, the recomputation and the delete.
    auto add = [this](QMenu *menu, const char *name, const QString &text, void (TfrmViewStock::*slot)()) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    MoreMenu->addSeparator();
    actCustomCost = add(MoreMenu, "actCustomCost", QStringLiteral("自定义设置当前库存成本"), &TfrmViewStock::actCustomCostClick);
    actPresetCost = add(MoreMenu, "actPresetCost", QStringLiteral("设置当前库存成本为预设进价"), &TfrmViewStock::actPresetCostClick);
    actLastCost = add(MoreMenu, "actLastCost", QStringLiteral("设置当前成本为最后一次采购价"), &TfrmViewStock::actLastCostClick);
    mnuBatchCost = MoreMenu->addMenu(QStringLiteral("批量设置库存成本"));
    mnuBatchCost->setObjectName(QStringLiteral("mnuBatchCost"));
    actBatchPreset = add(mnuBatchCost, "actBatchPreset", QStringLiteral("设置为预设入库价"), &TfrmViewStock::actBatchPresetClick);
    actBatchLast = add(mnuBatchCost, "actBatchLast", QStringLiteral("设置为最后一次采购价"), &TfrmViewStock::actBatchLastClick);
    MoreMenu->addSeparator();
    actRecalc = add(MoreMenu, "actRecalc", QStringLiteral("重新计算当前库存数量"), &TfrmViewStock::actRecalcClick);
    actDelete = add(MoreMenu, "actDelete", QStringLiteral("删除选中的库存记录"), &TfrmViewStock::actDeleteClick);

    // The search bar under the toolbar, with the colour legend at its end.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *row = new QHBoxLayout(Panel2);
    row->setContentsMargins(4, 2, 4, 2);
    Label1 = new QLabel(QStringLiteral("按仓库查"), Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Starts empty and is filled when it drops down. Until a warehouse is chosen, WarehouseTerm
    // adds no condition.
    cbbCK = new TDropDownComboBox(Panel2);
    cbbCK->setObjectName(QStringLiteral("cbbCK"));
    cbbCK->setMinimumWidth(130);
    Label2 = new QLabel(QStringLiteral("查询字段 "), Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbbField = new QComboBox(Panel2);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    // The column travels as item data, so the search never has to translate a caption back into a
    // column.
    for (const SearchField &f : kSearchFields)
        cbbField->addItem(QString::fromUtf8(f.caption), QString::fromLatin1(f.column));
    cbbField->setCurrentIndex(0);
    Label3 = new QLabel(QStringLiteral("查询内容"), Panel2);
    Label3->setObjectName(QStringLiteral("Label3"));
    edtKey = new QLineEdit(Panel2);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    edtKey->setMinimumWidth(160);
    // Checked means an exact match, unchecked a search for the text anywhere in the column.
    cbxLike = new QCheckBox(QStringLiteral("精确查询"), Panel2);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QToolButton(Panel2);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setText(QStringLiteral("查询(&S)"));
    btnSearch->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Label1->setBuddy(cbbCK);
    Label2->setBuddy(cbbField);
    Label3->setBuddy(edtKey);
    lblNormal = coloured(QStringLiteral("正常"), Qt::black, Panel2, "lblNormal");
    lblStop = coloured(QStringLiteral("停用"), QColor(128, 128, 128), Panel2, "lblStop");
    lblLess = coloured(QStringLiteral("数量小于"), Qt::red, Panel2, "lblLess");
    edtLess = new QLineEdit(Panel2);
    edtLess->setObjectName(QStringLiteral("edtLess"));
    // A quantity: digits, the point (a Chinese "。" too, so "12。5" is 12.5, not 125) and the
    // comma, which the reader judges ("1,234" is a number, "1,5" none): a text that is no number
    // is told when the box is left, never read as another number.
    ui::FilterNumberKeys(edtLess, ui::NumberSign::Dropped);
    HeadFields::TellRefusalWhenLeft(edtLess, lblLess);
    edtLess->setFixedWidth(60);
    lblLess->setBuddy(edtLess);
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(cbbCK), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(cbbField), static_cast<QWidget *>(Label3), static_cast<QWidget *>(edtKey),
                       static_cast<QWidget *>(cbxLike), static_cast<QWidget *>(btnSearch)})
        row->addWidget(w);
    row->addSpacing(24);
    for (QWidget *w : {static_cast<QWidget *>(lblNormal), static_cast<QWidget *>(lblStop),
                       static_cast<QWidget *>(lblLess), static_cast<QWidget *>(edtLess)})
        row->addWidget(w);
    row->addStretch(1);
    // The cast holds only while the base window's outer layout is a QVBoxLayout, and index 1 is
    // right only while the toolbar is its first item.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, Panel2);

    // The category tree left of the grid.
    tvClass = new QTreeWidget(this);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setUniformRowHeights(true);
    tvClass->setStyleSheet(QStringLiteral("QTreeView::item { height: 22px; }"));
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    // Panel1 leaves the body layout first, so that the splitter alone decides its size.
    BodyLayout->removeWidget(Panel1);
    split->addWidget(tvClass);
    split->addWidget(Panel1);
    // Only the grid's side has a stretch factor, so a wider window widens the grid and leaves the
    // tree's width alone.
    split->setStretchFactor(1, 1);
    split->setSizes({180, 800});
    BodyLayout->addWidget(split, 1);

    // Rows of goods in use are black, stopped goods grey; rows in use below the legend's number red.
    DBGrid->setRowColor([this](const db::DataSet &ds, int r) -> QColor {
        // A result set without SPSTATE gets no colours at all. A null state counts as in use, so
        // only an explicit false turns a row grey, and that is decided before the quantity is
        // looked at. With 10 in the box, a row in use is red at 9.5 and black at 10, while a
        // stopped one with 3 stays grey.
        const int state = ds.fieldIndex(QStringLiteral("SPSTATE"));
        if (state < 0)
            return {};
        const db::Value inUse = ds.value(r, state);
        if (!inUse.isNull() && !inUse.asBool())
            return QColor(128, 128, 128);
        // Read from the box for each row painted, so there is no stored limit to keep in step.
        // While the text is no number, the value is empty and no row turns red.
        const std::optional<db::Decimal4> below = db::Decimal4::parseTyped(edtLess->text().trimmed());
        const int qty = ds.fieldIndex(QStringLiteral("SPQTY"));
        if (below && qty >= 0 && ds.value(r, qty).asDecimal() < *below)
            return QColor(Qt::red);
        return QColor(Qt::black);
    });

    // The alert panel, over the grid where the mouse was.
    pnlAlert = new QFrame(this);
    pnlAlert->setObjectName(QStringLiteral("pnlAlert"));
    pnlAlert->setFrameShape(QFrame::Box);
    pnlAlert->setAutoFillBackground(true);
    auto *grid = new QGridLayout(pnlAlert);
    auto *title = new QLabel(QStringLiteral("当前库存信息提醒"), pnlAlert);
    title->setObjectName(QStringLiteral("lblAlertTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    btnAlertClose = new QToolButton(pnlAlert);
    btnAlertClose->setObjectName(QStringLiteral("btnAlertClose"));
    btnAlertClose->setText(QStringLiteral("X"));
    btnAlertClose->setAutoRaise(true);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(btnAlertClose, 0, 2, Qt::AlignRight);
    // Adds one row of the panel: what is counted, the count and the advice. The count label starts
    // empty and is returned, so that actSumAlertClick can fill it at each showing.
    auto line = [this, grid](int at, const QString &what, const char *name, const QString &advice) {
        grid->addWidget(new QLabel(what, pnlAlert), at, 0);
        auto *count = coloured(QString(), Qt::red, pnlAlert, name);
        grid->addWidget(count, at, 1);
        grid->addWidget(new QLabel(advice, pnlAlert), at, 2);
        return count;
    };
    lblNegative = line(1, QStringLiteral("库存数量小于0的记录"), "lblNegative", QStringLiteral("请及时补货入库"));
    lblAboveHigh = line(2, QStringLiteral("库存数量超出库存上限的记录"), "lblAboveHigh", QStringLiteral("请及时出库避免积压"));
    lblBelowLow = line(3, QStringLiteral("库存数量低于库存下限的记录"), "lblBelowLow", QStringLiteral("请及时补货入库"));
    pnlAlert->hide();
    connect(btnAlertClose, &QToolButton::clicked, pnlAlert, &QWidget::hide);

    // The empty variant removes the old item's colour instead of setting black, so the item falls
    // back to the colour of the view. The load comes last, after both items have been recoloured.
    connect(tvClass, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *now, QTreeWidgetItem *before) {
                // The selected category is drawn in red.
                if (before)
                    before->setData(0, Qt::ForegroundRole, QVariant());
                if (now)
                    now->setForeground(0, QColor(Qt::red));
                tvClassChange();
            });
    classtree::FollowClassTable(kClassTable, tvClass, [this] { tvClassChange(); });
    connect(cbbCK, &TDropDownComboBox::dropDown, this, &TfrmViewStock::cbbCKDropDown);
    // Qt sends activated only for a choice made by the operator, so refilling the list in code
    // starts no load.
    connect(cbbCK, &QComboBox::activated, this, &TfrmViewStock::cbbCKSelect);
    connect(btnSearch, &QToolButton::clicked, this, &TfrmViewStock::btnSearchClick);
    // The row colours read the box while painting, so a repaint is enough and no query runs. The
    // viewport is the context object, which ends the connection when the viewport is destroyed.
    connect(edtLess, &QLineEdit::textChanged, DBGrid->viewport(), [this] { DBGrid->viewport()->update(); });
    for (QWidget *w : {static_cast<QWidget *>(cbbCK), static_cast<QWidget *>(cbbField), static_cast<QWidget *>(edtKey)})
        w->installEventFilter(this);
    // The two lists take no typed text, nor an input method's.
    ui::SetPickOnly(cbbCK);
    ui::SetPickOnly(cbbField);
    KeepEnterKey(edtKey);   // Enter in the search box searches
    auto limitKey = [this] {
        LimitSearchBox(edtKey, dm->fdCon, stockview::StockListSql(), {cbbField->currentData().toString()});
    };
    connect(cbbField, &QComboBox::currentIndexChanged, this, limitKey);
    // Called once by hand, because the first field was selected before the connection above
    // existed.
    limitKey();

    // An empty optional means cancelled, an empty string means confirmed without text. It is a
    // member, so the dialog can be replaced where no operator is there to answer.
    InputBox = [this](const QString &title, const QString &prompt) -> std::optional<QString> {
        bool ok = false;
        const QString s = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return s;
    };
}

// ---- Loading -----------------------------------------------------------------------------------

void TfrmViewStock::LoadStock(const QString &filter, const SqlParams &params)
{
    // Exceptions go to the caller, which chooses the message; the progress window and the wait
    // cursor end with the scope in either case. The old rows are closed first, so they are not
    // left on screen when the new statement fails.
    ProgressWindow progress(QStringLiteral("正在载入库存数据..."));
    TWaitCursor wait;
    db::Query &q = dm->fdViewStock;
    q.close();
    // The statement grows by plain appending. StockListSql() therefore has to end where an AND
    // term can follow, and each filter must bring its own leading AND. With a chosen warehouse and
    // both settings on, the tail reads: and COALESCE(b.SpQty,0) <> 0 AND b.CKNAME=:sCK AND
    // a.SpState=True.
    QString sql = stockview::StockListSql();
    // Any value but 0 leaves out rows whose quantity is zero or null; negative quantities stay in
    // the list.
    if (iShowZero != 0)
        sql += QStringLiteral(" and COALESCE(b.SpQty,0) <> 0 ");
    sql += filter;
    // Only the value 1 limits the list to goods in use; with any other value stopped goods are
    // listed too.
    if (SpState == 1)
        sql += QStringLiteral(" AND a.SpState=True");
    // The parameters belong to this text, so they are bound after it is set and before the query
    // opens.
    q.setSql(sql);
    for (const auto &p : params)
        q.setParam(p.first, p.second);
    q.open();
    // The masks are applied again at each load, so a mask changed in the meantime shows from the
    // next load on.
    for (const QString &f : ReportSpec().countFields)
        q.setDisplayFormat(f, CountSet);
    for (const QString &f : ReportSpec().priceFields)
        q.setDisplayFormat(f, PriceSet);
    for (const QString &f : ReportSpec().moneyFields)
        q.setDisplayFormat(f, MoneySet);
    DBGrid->refreshFooter();
    DBGrid->viewport()->update();
}

// Returns the condition and appends its value to params in one step, so a caller must use both.
// For a warehouse A1 it adds the pair sCK and A1 and returns the term that names :sCK. With
// nothing chosen it returns an empty text and leaves params alone, which keeps an unused parameter
// out of the statement.
QString TfrmViewStock::WarehouseTerm(SqlParams &params) const
{
    const QString ck = cbbCK->currentIndex() >= 0 ? cbbCK->currentText().trimmed() : QString();
    if (ck.isEmpty())
        return {};
    params.emplace_back(QStringLiteral("sCK"), ck);
    return QStringLiteral(" AND b.CKNAME=:sCK");
}

// Loads with an empty filter: category, warehouse and search text are not applied, only the
// settings for zero quantities and stopped goods that LoadStock adds itself.
void TfrmViewStock::RefreshRecord()
{
    try {
        LoadStock(QString(), {});
    } catch (const std::exception &e) {
        ShowRunError(ExceptionText(e));
    }
}

void TfrmViewStock::FormCreate()
{
    {
        // Selecting the root would otherwise run tvClassChange and load the list ahead of the base
        // class. The block also silences the handler that colours the selected item, which is why
        // the root is made red by hand.
        QSignalBlocker block(tvClass);
        LoadClassTree(kClassTable, tvClass);
        tvClass->expandAll();
        if (QTreeWidgetItem *root = tvClass->topLevelItem(0)) {
            tvClass->setCurrentItem(root);
            root->setForeground(0, QColor(Qt::red));
        }
    }
    // The root is selected and no warehouse chosen: the first load is every stock row.
    TfrmBaseQueryManager::FormCreate();
}

void TfrmViewStock::FormClose()
{
    TfrmBaseQueryManager::FormClose();
    // The registration is cleared only if it still points to this window, so closing one does not
    // unregister another that has taken the place since.
    if (TabWindow(QStringLiteral("TfrmViewStock")) == this)
        SetTabWindow(QStringLiteral("TfrmViewStock"), nullptr);
}

void TfrmViewStock::tvClassChange()
{
    QTreeWidgetItem *it = tvClass->currentItem();
    // The tree can be without a current item, for example while it is emptied; the list then stays
    // as it is.
    if (!it)
        return;
    try {
        SqlParams params;
        QString filter;
        // The root stands for all categories and so adds no condition; any other item limits the
        // rows by ClassID. The warehouse term follows, so both apply together.
        if (it != tvClass->topLevelItem(0))
            filter = masterdata::ClassFilterClause(it, QStringLiteral("a.ClassID"));
        filter += WarehouseTerm(params);
        LoadStock(filter, params);
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("异常信息：") + ExceptionText(e));
    }
}

// Reads the names from the database at each drop, so a warehouse added since the last one is
// offered without reopening the window.
void TfrmViewStock::cbbCKDropDown()
{
    try {
        cbbCK->refill([this] {
            db::Query q(dm->fdCon, QStringLiteral("SELECT CKNAME FROM ZlCKInfo"));
            q.open();
            for (int r = 0; r < q.recordCount(); ++r)
                cbbCK->addItem(q.value(r, 0).asString());
        });
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// Filters by the warehouse alone: a selected category or a typed search text does not take part in
// this load.
void TfrmViewStock::cbbCKSelect()
{
    try {
        SqlParams params;
        const QString filter = WarehouseTerm(params);
        LoadStock(filter, params);
    } catch (const std::exception &e) {
        ShowRunError(ExceptionText(e));
    }
}

void TfrmViewStock::btnSearchClick()
{
    const QString key = edtKey->text().trimmed();
    SqlParams params;
    QString filter;
    if (key.isEmpty()) {
        // A condition that is always true, so an empty search box leaves only the warehouse to
        // limit the rows.
        filter = QStringLiteral(" AND 1=1 ");
    } else {
        // The column comes from the list's own items only.
        const QString column = cbbField->currentIndex() >= 0 ? cbbField->currentData().toString() : QString();
        // Without a column the condition would be broken SQL, so the search stops before anything
        // is loaded.
        if (column.isEmpty()) {
            TipMsg(QStringLiteral("请选择查询字段。"));
            return;
        }
        // Both branches end in the single parameter sKey, which stands beside the warehouse's sCK
        // without a clash. ExactParamTerm returns the condition and writes the value to bind into
        // exact, so exact is bound and not the typed key. The other branch has to make the pattern
        // first, because LikeParamTerm takes it as input and the same pattern is bound.
        if (cbxLike->isChecked()) {
            QString exact;
            filter = QStringLiteral(" AND ") + column + QLatin1Char(' ') + ExactParamTerm(QStringLiteral("sKey"), key, &exact) +
                     QLatin1Char(' ');
            params.emplace_back(QStringLiteral("sKey"), exact);
        } else {
            const QString pattern = ContainsPattern(key);
            filter = QStringLiteral(" AND ") + column + QLatin1Char(' ') + LikeParamTerm(QStringLiteral("sKey"), pattern) +
                     QLatin1Char(' ');
            params.emplace_back(QStringLiteral("sKey"), pattern);
        }
    }
    filter += WarehouseTerm(params);
    try {
        LoadStock(filter, params);
    } catch (const std::exception &e) {
        ShowRunError(ExceptionText(e));
    }
}

bool TfrmViewStock::eventFilter(QObject *obj, QEvent *ev)
{
    // Returning true ends a key here. For the two lists that covers keys with printable text, the
    // space included; arrows, Tab and Enter have none and pass on, so a list can still be worked
    // from the keyboard. Other events go to the base class.
    if (ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        if (obj == edtKey && isEnter(k)) {
            btnSearchClick();
            return true;
        }
        // The two lists take no typed text.
        if ((obj == cbbCK || obj == cbbField) && !k->text().isEmpty() && k->text().at(0).isPrint())
            return true;
    }
    return TfrmBaseQueryManager::eventFilter(obj, ev);
}

// ---- Printing and alerts -----------------------------------------------------------------------

void TfrmViewStock::PrintRecord()
{
    // HasRows() stands first because the field is read from the current row, and the test stops
    // there when there is none. A row with a blank goods code counts as nothing to print.
    if (!HasRows() || dm->fdViewStock.field(QStringLiteral("SPCODE")).asString().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("没有数据可打印。"));
        return;
    }
    TfrmBaseQueryManager::PrintRecord();
}

void TfrmViewStock::actSumAlertClick()
{
    if (!HasRows()) {
        TipMsg(QStringLiteral("当前表格中没有库存记录。"));
        return;
    }
    // Counted over the query as it is loaded now, so the figures follow the filter in force and
    // not the whole stock.
    const stockview::AlertCounts c = stockview::CountAlerts(dm->fdViewStock);
    lblNegative->setText(QString::number(c.negative) + QStringLiteral(" 条"));
    lblAboveHigh->setText(QString::number(c.aboveHigh) + QStringLiteral(" 条"));
    lblBelowLow->setText(QString::number(c.belowLow) + QStringLiteral(" 条"));
    // Sized before it is placed, because the limits below use its width and height and the new
    // counts can change both.
    pnlAlert->adjustSize();
    // The panel's top-left corner where the mouse is, kept inside the window.
    QPoint at = mapFromGlobal(QCursor::pos());
    // In a window 1000 wide with a panel of 300, a mouse at 850 puts the panel at 700. The inner
    // max keeps the upper limit from falling below 0 when the panel is wider than the window, as
    // std::clamp requires the limits in order.
    at.setX(std::clamp(at.x(), 0, std::max(0, width() - pnlAlert->width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, height() - pnlAlert->height())));
    pnlAlert->move(at);
    pnlAlert->show();
    pnlAlert->raise();
}

void TfrmViewStock::ShowWarningWindow()
{
    // Lives on the stack for one modal run: exec() returns when the window closes, and the
    // destructor then releases the shared query.
    TfrmShowStockWarning w;
    w.exec();
}

void TfrmViewStock::actDetailAlertClick()
{
    try {
        // Has to come first, since the window only displays what the query holds. The window opens
        // whether or not any rows were found; an exception alone prevents it.
        dm->IfShowStockWarning();
        ShowWarningWindow();
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// ---- Cost tools --------------------------------------------------------------------------------

inventory::StockKey TfrmViewStock::CurrentKey() const
{
    // Warehouse name and goods code together name one stock row. Both come from the current row,
    // so callers check for rows first, and both are trimmed so that padding does not get into the
    // key.
    const db::Query &q = dm->fdViewStock;
    return {q.field(QStringLiteral("CKNAME")).asString().trimmed(), q.field(QStringLiteral("SPCODE")).asString().trimmed()};
}

std::vector<inventory::StockKey> TfrmViewStock::AllKeys() const
{
    db::Query &q = dm->fdViewStock;
    // All rows are fetched before they are counted, or a list read only in part would give an
    // incomplete set of keys. The loop reads by row number and so leaves the operator's current
    // row where it is.
    q.fetchAll();
    const int ck = q.requireField(QStringLiteral("CKNAME"));
    const int code = q.requireField(QStringLiteral("SPCODE"));
    std::vector<inventory::StockKey> keys;
    keys.reserve(size_t(q.recordCount()));
    for (int r = 0; r < q.recordCount(); ++r)
        keys.push_back({q.value(r, ck).asString().trimmed(), q.value(r, code).asString().trimmed()});
    return keys;
}

// True means that there is nothing to work on and the operator has been told, so the caller just
// returns.
bool TfrmViewStock::NoStockWarn()
{
    if (HasRows())
        return false;
    WarnMsg(kNoStock);
    return true;
}

void TfrmViewStock::actCustomCostClick()
{
    if (NoStockWarn())
        return;
    // Cancelling or a blank answer ends without a message. Otherwise 12.5 goes on to the question,
    // while 12.34567 is stopped by the check on decimals. That check runs before the parsing, so
    // the operator hears the more exact reason.
    const std::optional<QString> answer = InputBox(QStringLiteral("请输入成本"), QStringLiteral("请输入成本价"));
    if (!answer || answer->trimmed().isEmpty())
        return;
    // Stored as typed: a fifth decimal is refused, never rounded.
    if (const auto r = db::DecimalsRefusal(QStringLiteral("成本价"), *answer)) {
        TipMsg(*r);
        return;
    }
    const std::optional<db::Decimal4> price = db::Decimal4::parseTyped(answer->trimmed());
    if (!price) {
        TipMsg(QStringLiteral("请输入合法数字。"));
        return;
    }
    if (!AskMsg(QStringLiteral("确定要设置当前的库存成本吗？")))
        return;
    // The key is taken once, so the row that is written and the code named in the message are the
    // same.
    const inventory::StockKey key = CurrentKey();
    try {
        // The cost is stored as typed; the price mask only shows it.
        inventory::SetStockCost(dm->fdCon, key, *price);
        TipMsg(QStringLiteral("商品编码： ") + key.spCode + QStringLiteral(" 的平均成本价修改成功，点刷新按钮获取最新数据。"));
    } catch (const std::exception &e) {
        WarnMsg(kCostFailed + ExceptionText(e));
    }
}

void TfrmViewStock::actPresetCostClick()
{
    if (NoStockWarn())
        return;
    if (!AskMsg(QStringLiteral("是否设置当前选中的库存成本价为商品资料中的预设入库价？")))
        return;
    const inventory::StockKey key = CurrentKey();
    try {
        // The same call serves the batch command; here the list holds just the current row.
        inventory::SetStockCostToPresetPrice(dm->fdCon, {key});
        TipMsg(QStringLiteral("商品编码： ") + key.spCode + QStringLiteral(" 的商品成本价修改成功，点刷新按钮获取最新数据。"));
    } catch (const std::exception &e) {
        WarnMsg(kCostFailed + ExceptionText(e));
    }
}

void TfrmViewStock::actLastCostClick()
{
    if (NoStockWarn())
        return;
    if (!AskMsg(QStringLiteral("确定要设置当前库存成本为最后一次采购价吗？")))
        return;
    const inventory::StockKey key = CurrentKey();
    try {
        // Asked first, so that goods without a purchase get a message of their own and the cost is
        // not touched.
        if (!inventory::LastPurchasePrice(dm->fdCon, key)) {
            TipMsg(QStringLiteral("没有采购进货记录"));
            return;
        }
        inventory::SetStockCostToLastPurchasePrice(dm->fdCon, {key});
        TipMsg(QStringLiteral("当前库存成本价已更新为最后一次采购价。点刷新按钮获取最新数据。"));
    } catch (const std::exception &e) {
        WarnMsg(kCostFailed + ExceptionText(e));
    }
}

void TfrmViewStock::actBatchPresetClick()
{
    if (NoStockWarn())
        return;
    if (!AskMsg(QStringLiteral("是否批量设置库存成本价为商品资料中的预设进价？")))
        return;
    try {
        // The batch covers the rows of the list as filtered now, not the whole stock.
        const std::vector<inventory::StockKey> keys = AllKeys();
        // Created inside the try block, so the window is gone before the message of success or
        // failure appears.
        ProgressWindow progress(QStringLiteral("正在设置库存成本，请稍后..."));
        inventory::SetStockCostToPresetPrice(dm->fdCon, keys);
    } catch (const std::exception &e) {
        WarnMsg(kCostFailed + ExceptionText(e));
        return;
    }
    TipMsg(QStringLiteral("成本价修改成功，点刷新按钮获取最新数据。"));
}

void TfrmViewStock::actBatchLastClick()
{
    if (NoStockWarn())
        return;
    if (!AskMsg(QStringLiteral("确定要批量修改成本价为最后一次采购价吗？")))
        return;
    try {
        const std::vector<inventory::StockKey> keys = AllKeys();
        ProgressWindow progress(QStringLiteral("正在设置库存成本，请稍后..."));
        // Unlike the single command, this one does not look for a last purchase price first; rows
        // without one are left to this function.
        inventory::SetStockCostToLastPurchasePrice(dm->fdCon, keys);
    } catch (const std::exception &e) {
        WarnMsg(kCostFailed + ExceptionText(e));
        return;
    }
    TipMsg(QStringLiteral("批量修改成本价成功。点击刷新按钮获取最新数据"));
}

// ---- Recomputation and delete ------------------------------------------------------------------

void TfrmViewStock::actRecalcClick()
{
    // Declared outside the try block because the closing message needs the number. Only the
    // connection is handed over, so the recomputation does not depend on the filter or on the list
    // having rows.
    int changed = 0;
    try {
        ProgressWindow progress(QStringLiteral("正在计算库存，请稍后..."));
        TWaitCursor wait;
        // The movement journal is rebuilt from the bills with the stock: the window says which step.
        changed = inventory::RecomputeStockQuantities(dm->fdCon,
                                                      [&progress](const QString &step) { progress.setText(step); });
    } catch (const std::exception &e) {
        // The text promises that no quantity was changed, so RecomputeStockQuantities must either
        // finish or leave the stock as it was.
        ErrMsg(QStringLiteral("重新计算库存数量失败，库存数量未作修改。") + ExceptionText(e));
        return;
    }
    TipMsg(QStringLiteral("计算完成，共有 %1 条库存记录的数量已更正，请点击本窗口的刷新按钮查看最新库存状态。").arg(changed));
}

void TfrmViewStock::actDeleteClick()
{
    if (!HasRows()) {
        WarnMsg(QStringLiteral("当前没有库存记录可操作。"));
        return;
    }
    const inventory::StockKey key = CurrentKey();
    const QString inUse = QStringLiteral("已有单据在引用了此件商品，不能删除。");
    // The use is checked before the question, so the operator is not asked about a row that cannot
    // go. The question may stay open for long, so the answer can be out of date by the time of the
    // delete. StockRowInUseError is caught ahead of the general handler, which gives this late
    // refusal the same words as the early one.
    try {
        if (inventory::StockRowInUse(dm->fdCon, key.ckName, key.spCode)) {
            TipMsg(inUse);
            return;
        }
        if (!AskMsg(QStringLiteral("确定要删除此库存记录？删除后不能恢复。")))
            return;
        inventory::DeleteStockRow(dm->fdCon, key.ckName, key.spCode);
    } catch (const inventory::StockRowInUseError &) {
        // A bill naming it was saved meanwhile: the delete's own check refused it.
        TipMsg(inUse);
        return;
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("删除库存记录失败。") + ExceptionText(e));
        return;
    }
    // The list is not reloaded, so the deleted row stays visible until the refresh that the
    // message asks for.
    TipMsg(QStringLiteral("此库存记录已删除，请点击刷新按钮查看最新库存状况。"));
}

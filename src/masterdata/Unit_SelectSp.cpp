/*
 * Runs the goods picker on one shared query, dm->fdSelectSP, which the grid displays and
 * RefreshRecord reopens with a new condition for each search. PrepareShow must run before each
 * display: it loads the categories and rows and fits the columns to the bill kind. The tree and
 * the keyword box then only build a condition, while the selection buttons work on the rows
 * already there. Every way of closing that goes through done() saves the grid layout once, and
 * FIsSelect with SelectedRows() carries the result to the caller.
 */
#include "masterdata/Unit_SelectSp.h"

#include "core/ClassTree.h"
#include "core/Common.h"
#include "core/Globals.h"
#include "core/GridLayout.h"
#include "core/MsgBox.h"
#include "core/Rights.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "masterdata/PickerCommon.h"
#include "masterdata/PickerHooks.h"
#include "platform/db/Query.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Used both as the object name and as the key of the grid layout, so loading in PrepareShow and
// saving in FormClose must share it.
const QString kFormName = QStringLiteral("frmSelectSp");
const QString kNoGoods = QStringLiteral("没有商品信息。");

// A closed query counts as having no rows. isOpen() is tested first, so isEmpty() is asked only of
// an open query.
bool hasRows(const db::DataSet &ds)
{
    return ds.isOpen() && !ds.isEmpty();
}

} // namespace

// Returns normally after showing an error, so statements that follow a guarded call run whether or
// not the step succeeded. Anything that depends on success belongs inside fn.
template <class Fn> void TfrmSelectSp::guarded(Fn fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

TfrmSelectSp::TfrmSelectSp(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("商品选择"));
    resize(1000, 600);
    // Enter chooses in the grid and searches in the keyword box; it never moves the focus here.
    setEnterMovesFocus(false);

    auto *outer = new QVBoxLayout(this);
    btnSelect = masterdata::NewPickerButton(this, QStringLiteral("       选择       "), "btnSelect");
    btnAddUnit = masterdata::NewPickerButton(this, QStringLiteral("新增"), "btnAddUnit");
    btnSelectAll = masterdata::NewPickerButton(this, QStringLiteral("全选"), "btnSelectAll");
    btnClean = masterdata::NewPickerButton(this, QStringLiteral("全清"), "btnClean");
    btnClose = masterdata::NewPickerButton(this, QStringLiteral("关闭"), "btnClose");

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    tvClass = new QTreeWidget(split);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);

    auto *right = new QWidget(split);
    auto *rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    auto *searchRow = new QHBoxLayout;
    edtSpKey = new masterdata::TSearchEdit(kGoodsSearchHint, right);
    edtSpKey->setObjectName(QStringLiteral("edtSpKey"));
    // The columns the keyword is looked for in.
    LimitSearchBox(edtSpKey, dm->fdCon, QStringLiteral("SELECT * FROM ZLSPINFO"),
                   {QStringLiteral("SpCode"), QStringLiteral("SpName"), QStringLiteral("Spkg"), QStringLiteral("SpSn"),
                    QStringLiteral("IMCode"), QStringLiteral("SPNOTE"), QStringLiteral("SpPinPai"),
                    QStringLiteral("SpColor")});
    searchRow->addWidget(edtSpKey, 1);
    lblStockCaption = new QLabel(QStringLiteral("当前仓库该商品库存数量："), right);
    lblStockCaption->setObjectName(QStringLiteral("lblStockCaption"));
    lblStockQty = new QLabel(QStringLiteral("0"), right);
    lblStockQty->setObjectName(QStringLiteral("lblStockQty"));
    lblStockQty->setMinimumWidth(80);
    searchRow->addWidget(lblStockCaption);
    searchRow->addWidget(lblStockQty);
    // Hidden until PrepareShow finds a warehouse name in FCKName; gdGridCellClick also uses this
    // visibility to decide whether to query stock.
    lblStockCaption->setVisible(false);
    lblStockQty->setVisible(false);
    rightLay->addLayout(searchRow);

    gdGrid = new ui::DataGrid(right);
    gdGrid->setObjectName(QStringLiteral("gdGrid"));
    // The grid stays bound to this query for the life of the window, so reopening it in
    // RefreshRecord is enough to change the rows shown.
    gdGrid->setDataSet(&dm->fdSelectSP);
    gdGrid->setColumns({{"SPCODE", "商品编码"},
                        {"SPNAME", "商品名称"},
                        {"SPPINPAI", "品牌名称"},
                        {"SPCOLOR", "颜色"},
                        {"SPKG", "规格型号"},
                        {"SPSN", "条形码"},
                        {"SPDW", "计量单位"},
                        {"SPOUTPRICE", "预设出库价"},
                        {"SPFIELD1", "预设出库价2"},
                        {"SPFIELD2", "预设出库价3"},
                        {"SPINPRICE", "预设入库价"},
                        {"SPNOTE", "备注说明"},
                        {"INPUTDATE", "录入时间"},
                        {"LASTDATE", "最后修改时间"},
                        {"SPSTATE", "使用状态"},
                        {"IMCODE", "拼音简码"}});
    gdGrid->setMultiSelect(true);
    gdGrid->setEmptyText(QStringLiteral("无商品数据"));
    rightLay->addWidget(gdGrid, 1);
    masterdata::LayOutPicker(outer, {btnSelect, btnAddUnit, btnSelectAll, btnClean, btnClose}, split, tvClass,
                             right, 200, 800);

    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelectSp::btnSelectClick);
    connect(btnAddUnit, &QPushButton::clicked, this, &TfrmSelectSp::btnAddUnitClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmSelectSp::btnSelectAllClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmSelectSp::btnCleanClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSelectSp::btnCloseClick);
    connect(tvClass, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { tvClassClick(item); });
    // The edit reports Enter and Down as signals; they are turned back into key codes so that one
    // handler serves both and can be called directly with a key.
    connect(edtSpKey, &masterdata::TSearchEdit::enterPressed, this,
            [this] { edtSpKeyKeyDown(Qt::Key_Return); });
    connect(edtSpKey, &masterdata::TSearchEdit::downPressed, this,
            [this] { edtSpKeyKeyDown(Qt::Key_Down); });
    connect(gdGrid, &QAbstractItemView::clicked, this, [this] { gdGridCellClick(); });
    connect(gdGrid, &ui::DataGrid::rowDoubleClicked, this, [this] { btnSelectClick(); });
    connect(gdGrid, &ui::DataGrid::rowEnterPressed, this, [this] { gdGridKeyDown(Qt::Key_Return); });

    // Starting in the grid lets Enter choose the current row at once, without passing through the
    // search box.
    gdGrid->setFocus();
    // "新增" follows the goods list's 新增 row, whatever window opened the picker, decided once
    // here; it needs the goods editor too.
    FollowListRow(*dm, btnAddUnit, QStringLiteral("mmSpInfo"), QStringLiteral("btnAdd"),
                  bool(PickerAddEditor(PickerEditor::Goods)));
}

// A kind found in neither list hides all four price columns. For example, "JH" gives showInPrice
// true and showOutPrices false, "XS" gives the reverse, and an empty kind gives false for both. No
// kind stands in both lists, and the comparison is case-sensitive.
void TfrmSelectSp::PriceColumnsFor(const QString &billType, bool &showInPrice, bool &showOutPrices)
{
    static const QStringList inKinds{"JH", "RK", "PD", "DB", "SC", "LT", "TH", "LR"};
    static const QStringList outKinds{"XS", "CK", "XT"};
    showInPrice = inKinds.contains(billType);
    showOutPrices = outKinds.contains(billType);
}

void TfrmSelectSp::PrepareShow(const QString &AstrBillType)
{
    // Rearms done(), so that a window shown a second time saves its layout again when it closes.
    m_closed = false;
    FBillType = AstrBillType;
    LoadClassTree(QStringLiteral("ZlSpClass"), tvClass);
    // With bIsSnScan set, a reload would close the query and lose the rows the caller put there.
    if (!bIsSnScan)
        RefreshRecord(QString());
    GetDBGridCol(kFormName, gdGrid);
    // FCKName is read here, so it has to be set before the window is prepared. A later change
    // would not show or hide the stock labels.
    const bool stock = !FCKName.isEmpty();
    lblStockCaption->setVisible(stock);
    lblStockQty->setVisible(stock);
    bool showIn = false, showOut = false;
    PriceColumnsFor(AstrBillType, showIn, showOut);
    // Set after GetDBGridCol, so the bill kind has the last word on these price columns whatever
    // that call did to them.
    gdGrid->setColumnVisible(QStringLiteral("SPINPRICE"), showIn);
    for (const char *f : {"SPOUTPRICE", "SPFIELD1", "SPFIELD2"})
        gdGrid->setColumnVisible(QString::fromLatin1(f), showOut);
}

void TfrmSelectSp::ShowSpInfo(const QString &AstrBillType)
{
    PrepareShow(AstrBillType);
    exec();
}

// sWhere is appended after a complete condition, so it must be empty or begin with AND; empty
// loads every enabled goods row. User text belongs in AParams, not in sWhere. The previous result
// is closed first, so row numbers and selections taken from it no longer apply.
void TfrmSelectSp::RefreshRecord(const QString &sWhere, const SqlParams &AParams)
{
    ProgressWindow progress(QStringLiteral("下载数据"));
    db::Query &q = dm->fdSelectSP;
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM ZLSPINFO") + QStringLiteral(" WHERE SpState=TRUE ") + sWhere +
             QStringLiteral(" ORDER BY SPCODE ASC"));
    // Parameters are set after the SQL text that names them and before open(), which needs their
    // values.
    for (const auto &p : AParams)
        q.setParam(p.first, p.second);
    q.setDisplayFormat(QStringLiteral("SPINPRICE"), PriceSet);
    q.setDisplayFormat(QStringLiteral("SPOUTPRICE"), PriceSet);
    q.open();
}

void TfrmSelectSp::tvClassClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // The category condition replaces the whole previous one, so a keyword search made earlier no
    // longer limits the list.
    guarded([&] { RefreshRecord(masterdata::ClassFilterClause(node)); });
}

// Enter searches and Down moves to the grid; other keys are ignored. An empty keyword returns
// before the query is touched, so the rows on show stay as they are.
void TfrmSelectSp::edtSpKeyKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QString k = edtSpKey->keyword();
        if (k.isEmpty())
            return;
        const QString pattern = ContainsPattern(k);
        const QString like = QLatin1Char(' ') + LikeParamTerm(QStringLiteral("k"), pattern);
        // The brackets keep the OR terms together behind the SpState condition; without them a
        // match in a later column would bring in disabled goods as well. Seven columns share the
        // parameter k, and IMCode is compared in capitals with its own parameter ku: for the
        // keyword "ab", k carries the pattern with "ab" and ku the same pattern with "AB".
        const QString clause =
            QStringLiteral(" AND (SpCode") + like + QStringLiteral(" or SpName") + like +
            QStringLiteral(" or Spkg") + like + QStringLiteral(" OR SpSn") + like +
            // The pinyin code matches in any letter case.
            QStringLiteral(" OR UPPER(IMCode) ") + LikeParamTerm(QStringLiteral("ku"), pattern.toUpper()) +
            QStringLiteral(" OR SPNOTE") + like + QStringLiteral(" OR SpPinPai") + like + QStringLiteral(" or SpColor") +
            like + QLatin1Char(')');
        guarded([&] {
            RefreshRecord(clause, {{QStringLiteral("k"), db::Value(pattern)},
                                   {QStringLiteral("ku"), db::Value(pattern.toUpper())}});
        });
    } else if (key == Qt::Key_Down) {
        // The hint is put back before the focus leaves, and the arrow keys then move through the
        // rows found.
        edtSpKey->showHint();
        gdGrid->setFocus();
    }
}

void TfrmSelectSp::gdGridCellClick()
{
    // isVisibleTo asks whether the label would be visible if this window were, so the test also
    // holds while the window itself is not on screen.
    if (!lblStockQty->isVisibleTo(this) || FCKName.isEmpty() || !hasRows(dm->fdSelectSP))
        return;
    // The grid's current row comes first; without one, the query's own position is used. If that
    // is negative too, there is no row to look up.
    const int row = gdGrid->currentRow() >= 0 ? gdGrid->currentRow() : dm->fdSelectSP.recNo();
    if (row < 0)
        return;
    guarded([&] {
        db::Query &q = dm->fdCommon;
        q.close();
        q.setSql(QStringLiteral("Select SpQty FROM STOCKINFO WHERE CKNAME=:sname and SPCODE=:sCode"));
        q.setParam(QStringLiteral("sname"), FCKName);
        q.setParam(QStringLiteral("sCode"), dm->fdSelectSP.value(row, QStringLiteral("SPCODE")));
        // fdCommon is a shared query, so it is closed on failure as well as on success. The
        // rethrown error then reaches guarded, which shows it.
        try {
            q.open();
        } catch (...) {
            q.close();
            throw;
        }
        // Goods with no stock row in this warehouse count as zero rather than keeping the figure
        // of the row clicked before.
        if (q.isEmpty())
            lblStockQty->setText(QStringLiteral("0"));
        else
            lblStockQty->setText(q.value(0, 0).asDecimal().format(CountSet));
        q.close();
    });
}

void TfrmSelectSp::gdGridKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    const int row = gdGrid->currentRow();
    // Adds the current row to the selection without clearing it: with rows 1 and 3 selected and
    // row 5 current, Enter returns 1, 3 and 5.
    if (row >= 0)
        gdGrid->selectionModel()->select(gdGrid->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    btnSelectClick();
}

void TfrmSelectSp::btnSelectClick()
{
    if (!hasRows(dm->fdSelectSP)) {
        WarnMsg(kNoGoods);
        return;
    }
    // With nothing selected, one row is taken: the grid's current row, else the query's position,
    // else row 0. The rows were checked above, so row 0 exists, and an accepted window has a row
    // to hand over.
    if (gdGrid->selectedRows().isEmpty()) {
        int row = gdGrid->currentRow();
        if (row < 0)
            row = std::max(dm->fdSelectSP.recNo(), 0);
        gdGrid->selectionModel()->select(gdGrid->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Set before done(), because exec() returns to the caller once the dialog finishes and the
    // caller reads the flag then.
    FIsSelect = true;
    done(QDialog::Accepted);
}

void TfrmSelectSp::btnSelectAllClick()
{
    if (!hasRows(dm->fdSelectSP)) {
        WarnMsg(kNoGoods);
        return;
    }
    // The rest of the result is fetched first, so that the selection covers all matching rows and
    // not just those loaded so far.
    guarded([&] { dm->fdSelectSP.fetchAll(); });
    gdGrid->selectAllRows();
}

void TfrmSelectSp::btnCleanClick()
{
    if (!hasRows(dm->fdSelectSP)) {
        WarnMsg(kNoGoods);
        return;
    }
    gdGrid->clearSelection();
}

void TfrmSelectSp::btnAddUnitClick()
{
    const AddRecordFn editor = PickerAddEditor(PickerEditor::Goods);
    if (!editor || !btnAddUnit->isEnabled())
        return;
    db::Query &list = dm->fdSpInfo;
    // Remembers whether the goods list's query was closed on entry. If another window has it open,
    // its SQL and rows are left alone and it stays open afterwards.
    const bool opened = !list.isOpen();
    guarded([&] {
        if (opened) {
            // The editor appends through the goods list's query: give it one without rows.
            list.setSql(QStringLiteral("SELECT * FROM ZLSPINFO") + QStringLiteral(" WHERE 1=2"));
            list.open();
        }
        // Closes the borrowed query when the block is left, also when the editor or the reload
        // throws. It is created after open(), so a failed open leaves nothing for it to undo.
        struct CloseAgain
        {
            db::Query &q;
            bool on;
            ~CloseAgain()
            {
                if (on)
                    q.close();
            }
        } closeAgain{list, opened};
        editor();
        // Reloads without a condition, so the new goods can appear even if they do not match the
        // category or keyword used before.
        RefreshRecord(QString());
    });
}

void TfrmSelectSp::btnCloseClick()
{
    done(QDialog::Rejected);
}

void TfrmSelectSp::FormClose()
{
    masterdata::SaveGridLayoutQuietly(kFormName, gdGrid);
}

// Accepting, rejecting and Escape all end here in a QDialog. m_closed keeps the layout from being
// saved twice if done() is called again during the same display.
void TfrmSelectSp::done(int r)
{
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    TfrmBase::done(r);
}

// The numbers index the result currently in dm->fdSelectSP, so they must be used before that query
// is closed or reloaded.
QList<int> TfrmSelectSp::SelectedRows() const
{
    return gdGrid->selectedRows();
}

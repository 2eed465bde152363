/*
 * Runs the goods list: a category tree and a state option decide which rows of ZLSPINFO are shown,
 * and the commands work on the current row, the selected rows or the whole list. Every change of
 * the filter goes through RefreshRecord, which notes the final condition so that Requery can
 * repeat it after a delete. CheckBox1 switches to batch mode, in which DelRecord and ApplyBatch
 * take the selected codes. The bulk commands share ApplyBatch, and it does not query again, so
 * their messages ask the user to refresh.
 */
#include "masterdata/Unit_ZlSp.h"

#include "core/ClassTree.h"
#include "core/Common.h"
#include "core/Globals.h"
#include "core/GridLayout.h"
#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/Rights.h"
#include "core/UnitDm.h"
#include "core/rules/Fields.h"
#include "masterdata/GoodsLogic.h"
#include "masterdata/GoodsWindowLinks.h"
#include "masterdata/MasterDataCommon.h"
#include "masterdata/PartyWindows.h"
#include "masterdata/PickerCommon.h"
#include "masterdata/Unit_ZlSpInput.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kNoGoods = QStringLiteral("当前没有商品记录。");
const QString kBatchAsk = QStringLiteral("是否执行批量操作，执行后将对当前表格中的数据进行设置。");
// Loading the tree, following its changes and picking a category must all name the same table,
// hence one constant.
const QString kClassTable = QStringLiteral("ZlSpClass");

} // namespace

// ---- Category condition ------------------------------------------------------------------------

namespace goodslist {

QString ClassIdCondition(const QList<int> &ids)
{
    // SQL has no empty IN list, so no ids become a condition that no row meets. Both results start
    // with WHERE, because RefreshRecord may append an AND to them.
    if (ids.isEmpty())
        return QStringLiteral(" WHERE 1=0 ");
    return QStringLiteral(" WHERE ") + masterdata::IdListCondition(QStringLiteral("CLASSID IN("), ids);
}

} // namespace goodslist

// ---- TfrmZlSp ----------------------------------------------------------------------------------

TfrmZlSp::TfrmZlSp(QWidget *parent) : TfrmBaseBaseInfoManager(parent)
{
    setObjectName(QStringLiteral("frmZlSp"));
    setWindowTitle(QStringLiteral("商品资料管理"));

    TListSpec s;
    // The spec points to the data module's query, so dm must exist before this constructor runs.
    s.query = &dm->fdSpInfo;
    s.table = QStringLiteral("ZLSPINFO");
    s.rightsKey = QStringLiteral("mmSpInfo");
    fields::Apply(s, {{"SPCODE"}, {"SPNAME"}, {"SPPINPAI", "品牌名称"}, {"SPCOLOR", "商品颜色"}, {"SPKG"}, {"SPSN"},
                      {"SPDW", "计量单位"}, {"SPNOTE"}, {"INPUTDATE"}, {"LASTDATE"}, {"OPERMAN"},
                      {"SPSTATE", "状态"}, {"IMCODE"}, {"SPLOW"}, {"SPHI"}, {"SPINPRICE", "预设入库价"},
                      {"SPOUTPRICE"}, {"SPFIELD1"}, {"SPFIELD2"}});
    s.searchFields = {
        {QStringLiteral("SpCode"), QStringLiteral("商品编码")},
        {QStringLiteral("SpName"), QStringLiteral("商品名称")},
        {QStringLiteral("SpKg"), QStringLiteral("规格型号")},
        {QStringLiteral("SpDW"), QStringLiteral("计量单位")},
        {QStringLiteral("SpPinPai"), QStringLiteral("品牌名称")},
        {QStringLiteral("SpColor"), QStringLiteral("颜色")},
        {QStringLiteral("SpSn"), QStringLiteral("条形码")},
        {QStringLiteral("SpNote"), QStringLiteral("备注说明")},
        {QStringLiteral("IMCode"), QStringLiteral("拼音简码")},
    };
    s.orderBy = QStringLiteral(" ORDER BY SPCODE ASC");
    SetListSpec(s);

    // DBGridGetCellParams: stopped goods in grey.
    party::GreyStoppedRows(DBGrid, QStringLiteral("SPSTATE"));
    // The second and third prices are kept as text; they line up with the other prices.
    for (const char *f : {"SPFIELD1", "SPFIELD2"})
        DBGrid->setFigureField(QString::fromLatin1(f));

    // Toolbar: the print button imports.
    btnPrint->setText(QStringLiteral("导入"));
    btnPrint->setEnabled(true);
    btnPrint->show();
    // Removes the connections from the button to this window, so a click does not also run what
    // the base class attached. It has to come before the connect below, or it would remove that
    // one too.
    disconnect(btnPrint, &QToolButton::clicked, this, nullptr);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmZlSp::btnPrintClick);
    connect(btnClass, &QToolButton::clicked, this, &TfrmZlSp::btnClassClick);

    // "更多": pinyin codes and the bulk commands.
    N9 = MoreMenu->addAction(QStringLiteral("生成拼音简码"));
    N9->setObjectName(QStringLiteral("N9"));
    N10 = MoreMenu->addMenu(QStringLiteral("批量操作"));
    N10->setObjectName(QStringLiteral("N10"));
    // Creates one entry of the bulk menu, names it and connects it to its slot; the returned
    // action is kept in the matching member.
    auto addBatch = [this](const char *name, const QString &text, void (TfrmZlSp::*slot)()) {
        QAction *a = N10->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    N11 = addBatch("N11", QStringLiteral("批量停用当前表格中的商品"), &TfrmZlSp::N11Click);
    N15 = addBatch("N15", QStringLiteral("批量启用当前表格中的商品"), &TfrmZlSp::N15Click);
    N16 = addBatch("N16", QStringLiteral("批量设置当前表格的商品上限"), &TfrmZlSp::N16Click);
    N17 = addBatch("N17", QStringLiteral("批量设置当前表格的商品下限"), &TfrmZlSp::N17Click);
    N18 = addBatch("N18", QStringLiteral("批量设置当前表格的商品分类"), &TfrmZlSp::N18Click);
    connect(N9, &QAction::triggered, this, &TfrmZlSp::N9Click);

    // Tree left of the grid, options panel above it.
    QSplitter *split = StartClassTree(tvClass);
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    Panel3 = new QWidget(right);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *ol = new QHBoxLayout(Panel3);
    ol->setContentsMargins(4, 2, 4, 2);
    // The options in their order along the strip, each by its name.
    auto add = [ol](auto *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        ol->addWidget(w);
        return w;
    };
    btnPrintBarCode = add(new QPushButton(QStringLiteral("打印标签条码"), Panel3), "btnPrintBarCode");
    CheckBox1 = add(new QCheckBox(QStringLiteral("批量选择"), Panel3), "CheckBox1");
    btnState = add(new QCheckBox(QStringLiteral("不显示已停用商品"), Panel3), "btnState");
    RadioButton1 = add(new QRadioButton(QStringLiteral("全选"), Panel3), "RadioButton1");
    RadioButton2 = add(new QRadioButton(QStringLiteral("全清"), Panel3), "RadioButton2");
    // The select-all and clear-all buttons stay hidden until CheckBox1Click shows them in batch
    // mode.
    RadioButton1->hide();
    RadioButton2->hide();
    ol->addStretch(1);
    rl->addWidget(Panel3);
    // The grid comes from the base class; it is moved into the right-hand pane, below the options.
    DBGrid->setParent(right);
    rl->addWidget(DBGrid, 1);
    EndClassTree(split, tvClass, right);

    N20 = party::AttachClassTreeMenu(this, tvClass, pmClass, QStringLiteral("pmClass"), QStringLiteral("N20"),
                                     QStringLiteral("刷新商品类别"));
    connect(N20, &QAction::triggered, this, &TfrmZlSp::N20Click);
    // This signal also fires when code moves the current item, so ReloadTree and FormShow block
    // the tree while they work on it.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, &TfrmZlSp::tvClassChange);
    // Categories added, renamed or deleted anywhere (the goods editor's picker too) show here.
    classtree::FollowClassTable(kClassTable, tvClass, [this] { tvClassChange(); });

    connect(btnPrintBarCode, &QPushButton::clicked, this, &TfrmZlSp::btnPrintBarCodeClick);
    // clicked, unlike toggled, is not emitted by setChecked, so FormShow can set the box without
    // starting a query and a write of the setting.
    connect(btnState, &QCheckBox::clicked, this, &TfrmZlSp::btnStateClick);
    connect(CheckBox1, &QCheckBox::clicked, this, &TfrmZlSp::CheckBox1Click);
    connect(RadioButton1, &QRadioButton::clicked, this, &TfrmZlSp::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TfrmZlSp::RadioButton2Click);

    InputBox = TfrmEditSp::DialogInputBox(this);
}

// The caller owns the returned editor; AddRecord and EditRecord put it into a unique_ptr at once.
TfrmEditSp *TfrmZlSp::NewEditor()
{
    return new TfrmEditSp;
}

QString TfrmZlSp::PickClass()
{
    return goodswin::PickCategory(kClassTable);
}

void TfrmZlSp::ShowGoodsImport()
{
    goodswin::ShowGoodsImport();
}

void TfrmZlSp::ShowBarCodeLabels()
{
    goodswin::ShowBarCodeLabels();
}

// ---- Show, close, loading ----------------------------------------------------------------------

void TfrmZlSp::FormShow()
{
    // The box takes over the global SpState. Since setChecked does not emit clicked, the slot is
    // called by hand when the option is on.
    btnState->setChecked(SpState == 1);
    if (SpState == 1)
        btnStateClick();
    ReloadTree();
    if (QTreeWidgetItem *root = tvClass->topLevelItem(0)) {
        {
            // Blocked so that the list is loaded once, by the call below. That call is also needed
            // when the root is already current, as no signal would come then.
            QSignalBlocker block(tvClass);
            tvClass->setCurrentItem(root);
        }
        tvClassChange();
    } else {
        // Without any tree item there is nothing to select, so all goods are listed directly.
        RefreshRecord(QString());
    }
    GetDBGridCol(objectName(), DBGrid);
    GetFieldInfo(dm->fdMemField, DBGrid, QStringLiteral("FTABLENAME='ZLSPINFO'"));
    ModuleIfTrue(*dm, ListSpec().rightsKey, this);
}

void TfrmZlSp::FormClose()
{
    TfrmBaseBaseInfoManager::FormClose();
    // Clears the tab entry only while it still points to this window; another window registered
    // under the name stays registered.
    if (TabWindow(QStringLiteral("TfrmZlSp")) == this)
        SetTabWindow(QStringLiteral("TfrmZlSp"), nullptr);
}

void TfrmZlSp::RefreshRecord(const QString &AWhere, const SqlParams &AParams)
{
    // The condition always begins with WHERE, so the state test can be added with AND: an empty
    // one becomes WHERE 1=1 AND SpState=true when the option is on. AND binds more tightly than
    // OR, so a condition with OR in it has to arrive in brackets.
    QString where = AWhere.trimmed().isEmpty() ? QStringLiteral(" WHERE 1=1 ") : AWhere;
    if (btnState->isChecked())
        where += QStringLiteral(" AND SpState=true ");
    // The condition is stored with the state test already in it, and together with its parameters,
    // so Requery repeats exactly this list.
    m_where = where;
    m_params = AParams;
    TfrmBaseBaseInfoManager::RefreshRecord(where, AParams);
}

// Runs the last condition again and returns to about the same row, for use after a delete.
void TfrmZlSp::Requery()
{
    try {
        // The position must be read before the query is reopened. If the last of five rows, number
        // 4, was deleted, four rows remain and min(4, 3) selects row 3, the new last one.
        const int row = dm->fdSpInfo.recNo();
        OpenListQuery(m_where.isEmpty() ? QStringLiteral(" WHERE 1=1 ") : m_where, m_params);
        if (row >= 0 && dm->fdSpInfo.recordCount() > 0)
            DBGrid->setCurrentRow(std::min(row, dm->fdSpInfo.recordCount() - 1));
    } catch (const std::exception &e) {
        ErrMsg(masterdata::ErrorText(e));
    }
}

void TfrmZlSp::PrintRecord() {}

void TfrmZlSp::ReloadTree()
{
    // Filling the tree changes its current item; unblocked, each such change would query the
    // goods.
    QSignalBlocker block(tvClass);
    LoadClassTree(kClassTable, tvClass);
    tvClass->expandAll();
}

void TfrmZlSp::tvClassChange()
{
    QTreeWidgetItem *it = tvClass->currentItem();
    if (!it)
        return;
    try {
        // The root stands for all goods. For any other item its whole subtree counts, so a
        // category also lists the goods of the categories below it.
        if (it == tvClass->topLevelItem(0))
            RefreshRecord(QString());
        else
            RefreshRecord(goodslist::ClassIdCondition(masterdata::ClassSubtreeIds(it)));
    } catch (const std::exception &e) {
        ErrMsg(masterdata::ErrorText(e));
    }
}

void TfrmZlSp::N20Click()
{
    // Only the tree is loaded again. Its signals are blocked meanwhile, so the goods list keeps
    // the rows it has.
    ReloadTree();
}

void TfrmZlSp::btnClassClick()
{
    PickClass();  // used for maintenance here; the choice does not matter
    ReloadTree();
}

void TfrmZlSp::btnStateClick()
{
    const bool on = btnState->isChecked();
    SpState = on ? 1 : 0;
    try {
        // The setting is written before the list is queried; FormShow takes the option from
        // SpState, set just above.
        masterdata::WriteSysSetString(QStringLiteral("SpState"), on ? QStringLiteral("1")
                                                                     : QStringLiteral("0"));
        // The category selection is not applied here.
        RefreshRecord(on ? QStringLiteral(" where SpState=true ") : QString());
    } catch (const std::exception &e) {
        ErrMsg(masterdata::ErrorText(e));
    }
}

void TfrmZlSp::btnPrintClick()
{
    PrintRecord();
    ShowGoodsImport();
    try {
        // The empty condition lists goods of all categories, whatever the tree has selected. The
        // state option still applies, because RefreshRecord adds it.
        RefreshRecord(QString());
    } catch (const std::exception &e) {
        ErrMsg(masterdata::ErrorText(e));
    }
}

void TfrmZlSp::btnPrintBarCodeClick()
{
    // The label window's print window follows this command's row: the label window has no rights of
    // its own and is reached only here.
    const OpeningCommand opening(ListSpec().rightsKey, btnPrintBarCode->objectName());
    // The named object above is still alive during this call. An unnamed one would be destroyed
    // before the label window opened.
    ShowBarCodeLabels();
}

// ---- Add, edit, delete -------------------------------------------------------------------------

void TfrmZlSp::AddRecord()
{
    // The try also covers making the editor, so a failure in its constructor ends in the same
    // message as one while it is open.
    try {
        std::unique_ptr<TfrmEditSp> ed(NewEditor());
        ed->AddRecord();
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + masterdata::ErrorText(e));
    }
}

void TfrmZlSp::EditRecord()
{
    if (!HasRows()) {
        WarnMsg(kNoGoods);
        return;
    }
    try {
        std::unique_ptr<TfrmEditSp> ed(NewEditor());
        ed->EditRecord(dm->fdSpInfo.field(QStringLiteral("SPCODE")).asString().trimmed());
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + masterdata::ErrorText(e));
    }
}

bool TfrmZlSp::CheckGoodsUse(const QString &sCode)
{
    return masterdata::CheckGoodsUse(dm->fdCon, sCode);
}

void TfrmZlSp::DelRecord()
{
    // Deletes the current row, or in batch mode the selected rows. DeleteGoods refuses goods in
    // use with an InputError, which both ways treat apart from other failures.
    if (!HasRows()) {
        WarnMsg(kNoGoods);
        return;
    }
    const QString ask = QStringLiteral("是否真的要删除当前选中的商品资料。");
    const QString failed = QStringLiteral("删除失败。错误信息：");
    if (!CheckBox1->isChecked()) {
        const QString code = dm->fdSpInfo.field(QStringLiteral("SPCODE")).asString().trimmed();
        try {
            // Checked before the question, so the user is not asked to confirm a delete that would
            // be refused.
            if (CheckGoodsUse(code)) {
                WarnMsg(masterdata::kGoodsInUse);
                return;
            }
            if (!AskMsg(ask))
                return;
            masterdata::DeleteGoods(dm->fdCon, code);
        } catch (const masterdata::InputError &e) {
            // Used meanwhile by another workstation: the delete's own check refused it.
            WarnMsg(e.message());
        } catch (const std::exception &e) {
            ErrMsg(failed + masterdata::ErrorText(e));
        }
        // Reached after a delete, a refusal by DeleteGoods and an error alike, so the list shows
        // what the table now holds. The two early returns above leave it as it is.
        Requery();
        return;
    }

    // No value means ChosenCodes has already told the user why, so nothing more is said here.
    const std::optional<QStringList> chosen = ChosenCodes(QStringLiteral("请选择需要删除的商品。"));
    if (!chosen)
        return;
    const QStringList &codes = *chosen;
    if (!AskMsg(ask))
        return;
    // Goods in use are collected and the loop goes on. With A, B and C chosen and B in use, A and
    // C are deleted and B is named in the message at the end.
    QStringList used;
    for (const QString &code : codes) {
        try {
            masterdata::DeleteGoods(dm->fdCon, code);
        } catch (const masterdata::InputError &) {
            used << code;
        } catch (const std::exception &e) {
            // Any other failure ends the loop: the codes after this one are not tried, while the
            // reload and the message about goods in use still follow.
            ErrMsg(failed + masterdata::ErrorText(e));
            break;
        }
    }
    // Reloaded before the message, so the list behind it already shows the goods that are left.
    Requery();
    if (!used.isEmpty())
        TipMsg(masterdata::GoodsBatchInUseMessage(used));
}

// ---- Batch selection and bulk commands --------------------------------------------------------

void TfrmZlSp::CheckBox1Click()
{
    const bool on = CheckBox1->isChecked();
    RadioButton1->setVisible(on);
    RadioButton2->setVisible(on);
    // Several rows can be selected only in batch mode; leaving it drops the selection through the
    // next call as well.
    DBGrid->setMultiSelect(on);
    // The selection of batch mode starts empty; the current row is not a choice.
    DBGrid->clearSelection();
    if (on)
        TipMsg(QStringLiteral("多项选择后可以点击工具条的【更多】按钮执行批量操作菜单或批量删除"));
}

void TfrmZlSp::RadioButton1Click()
{
    DBGrid->selectAllRows();
}

void TfrmZlSp::RadioButton2Click()
{
    DBGrid->clearSelection();
}

QStringList TfrmZlSp::AllCodes()
{
    QStringList codes;
    db::Query &q = dm->fdSpInfo;
    if (!q.isOpen())
        return codes;
    // The rest of the result is fetched before the rows are counted, so the loop covers the whole
    // list and not just the part read so far.
    q.fetchAll();
    const int col = q.requireField(QStringLiteral("SPCODE"));
    for (int r = 0; r < q.recordCount(); ++r)
        codes << q.value(r, col).asString().trimmed();
    return codes;
}

QStringList TfrmZlSp::SelectedCodes()
{
    QStringList codes;
    db::Query &q = dm->fdSpInfo;
    if (!q.isOpen())
        return codes;
    // The grid's row numbers serve as record numbers of the query, so the two must keep the same
    // order.
    const int col = q.requireField(QStringLiteral("SPCODE"));
    for (int r : DBGrid->selectedRows())
        codes << q.value(r, col).asString().trimmed();
    return codes;
}

// Returns the selected codes or no value. In the latter case the reason has been shown, and a list
// that is returned is not empty.
std::optional<QStringList> TfrmZlSp::ChosenCodes(const QString &noneChosen)
{
    QStringList codes;
    try {
        codes = SelectedCodes();
    } catch (const std::exception &e) {
        ErrMsg(masterdata::ErrorText(e));
        return std::nullopt;
    }
    if (codes.isEmpty()) {
        TipMsg(noneChosen);
        return std::nullopt;
    }
    return codes;
}

// Returns true when the list is empty and the warning has been shown, so callers leave on true.
bool TfrmZlSp::ListEmptyWarn()
{
    if (HasRows())
        return false;
    WarnMsg(kNoGoods);
    return true;
}

void TfrmZlSp::ApplyBatch(masterdata::GoodsBatchColumn column, const db::Value &value,
                          const QString &allRowsQuestion)
{
    // Batch mode limits the change to the selected goods and has its own question. allRowsQuestion
    // plays no part on this way.
    if (CheckBox1->isChecked()) {
        const std::optional<QStringList> chosen = ChosenCodes(QStringLiteral("请选择需要操作的商品。"));
        if (!chosen)
            return;
        const QStringList &codes = *chosen;
        if (!AskMsg(QStringLiteral("是否真的要操作当前选中的商品资料。")))
            return;
        try {
            masterdata::UpdateGoodsColumn(dm->fdCon, column, value, codes);
            TipMsg(QStringLiteral("修改成功，请点击刷新按钮"));
        } catch (const std::exception &e) {
            ErrMsg(QStringLiteral("修改失败。错误信息：") + masterdata::ErrorText(e));
        }
        return;
    }
    // An empty question means that the caller has already asked, as SetLimit does.
    if (!allRowsQuestion.isEmpty() && !AskMsg(allRowsQuestion))
        return;
    try {
        // AllCodes runs inside the try, so a failure while fetching the remaining rows is reported
        // like a failed update.
        masterdata::UpdateGoodsColumn(dm->fdCon, column, value, AllCodes());
        TipMsg(QStringLiteral("已设置成功, 请刷新数据"));
    } catch (const std::exception &e) {
        TipMsg(QStringLiteral("错误:") + masterdata::ErrorText(e));
    }
    if (HasRows())
        DBGrid->setCurrentRow(0);
}

void TfrmZlSp::SetGoodsState(bool AState)
{
    if (ListEmptyWarn())
        return;
    // True puts goods in use and false stops them. The question passed on is asked only when the
    // whole list is changed.
    ApplyBatch(masterdata::GoodsBatchColumn::State, db::Value(AState), kBatchAsk);
}

void TfrmZlSp::N11Click()
{
    SetGoodsState(false);
}

void TfrmZlSp::N15Click()
{
    SetGoodsState(true);
}

// Asks for a number and writes it to the given limit column. The field name goes into the decimals
// check, the prompt into the dialog.
void TfrmZlSp::SetLimit(masterdata::GoodsBatchColumn column, const QString &field, const QString &prompt)
{
    if (ListEmptyWarn())
        return;
    if (!AskMsg(kBatchAsk))
        return;
    // The dialog may return no text; then the decimals check is skipped, v stays empty below and
    // nothing is stored.
    const std::optional<QString> text = InputBox(QStringLiteral("请输入一个数值"), prompt, QString());
    // Stored as typed: a fifth decimal is refused, never rounded.
    if (const auto r = text ? db::DecimalsRefusal(field, *text) : std::nullopt) {
        ErrMsg(*r);
        return;
    }
    // A text such as abc gives no value and ends in the message below, while 12.5 becomes an exact
    // decimal rather than a floating-point number.
    const std::optional<db::Decimal4> v = text ? db::Decimal4::parseTyped(*text) : std::nullopt;
    if (!v) {
        ErrMsg(QStringLiteral("请输入一个合法的数值。"));
        return;
    }
    // The question was asked before the number, so an empty one is passed to keep ApplyBatch from
    // repeating it for the whole list.
    ApplyBatch(column, db::Value(*v), QString());
}

void TfrmZlSp::N16Click()
{
    SetLimit(masterdata::GoodsBatchColumn::High, QStringLiteral("库存上限"), QStringLiteral("请输入一个库存上限数值："));
}

void TfrmZlSp::N17Click()
{
    SetLimit(masterdata::GoodsBatchColumn::Low, QStringLiteral("库存下限"), QStringLiteral("请输入一个库存下限数值："));
}

void TfrmZlSp::N18Click()
{
    if (ListEmptyWarn())
        return;
    const QString cls = PickClass();
    // A blank result ends the command, so goods cannot be left without a category by this way.
    if (cls.trimmed().isEmpty())
        return;
    bool ok = false;
    // The picker's text carries the id before a closing bracket: 12)Tools gives 12. A text without
    // a number there sets ok to false and changes nothing.
    const int id = GetStrBefore(cls, QStringLiteral(")")).trimmed().toInt(&ok);
    if (!ok)
        return;
    ApplyBatch(masterdata::GoodsBatchColumn::ClassId, db::Value(id),
               QStringLiteral("是否对当前表格中的商品批量设置分类？"));
}

void TfrmZlSp::N9Click()
{
    db::Query &q = dm->fdSpInfo;
    if (!q.isOpen())
        return;
    try {
        // Fetched to the end first, so the codes are renewed for the whole list and not only for
        // the rows read so far.
        q.fetchAll();
        const int codeCol = q.requireField(QStringLiteral("SPCODE"));
        const int nameCol = q.requireField(QStringLiteral("SPNAME"));
        std::vector<std::pair<QString, QString>> rows;
        rows.reserve(size_t(q.recordCount()));
        // The codes and names are copied out before any update, so the rewriting does not depend
        // on the query behind the grid.
        for (int r = 0; r < q.recordCount(); ++r)
            rows.emplace_back(q.value(r, codeCol).asString(), q.value(r, nameCol).asString());
        masterdata::RewriteIMCodes(dm->fdCon, QStringLiteral("ZLSPINFO"), QStringLiteral("SPCODE"), rows);
        TipMsg(QStringLiteral("生成拼音简码成功, 请刷新数据"));
    } catch (const std::exception &e) {
        TipMsg(QStringLiteral("错误:") + masterdata::ErrorText(e));
    }
    if (HasRows())
        DBGrid->setCurrentRow(0);
}

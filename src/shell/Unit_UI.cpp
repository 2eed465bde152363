/*
 * Builds a tabbed page of buttons, report trees and pop-up menus, nearly all bound to main-menu
 * items by name. A name is looked up through MainForm() at the moment of the click, so the item's
 * current enabled state decides what happens. Buttons and pop-up entries go straight to
 * RunMenuItem. A tree works in two steps: a change of current node stores its row in m_lastNode,
 * and the left-button release caught by eventFilter turns that row into an item name. Three sales
 * report rows take a detour through m_salePop, whose handler reads the stored row again.
 */
#include "Unit_UI.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/MsgBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using Items = std::vector<std::pair<QString, QString>>;   // caption, main-menu item

// Buttons fill grid columns 0 to 3; addTree uses the same number as the tree's column, so the tree
// always stands just right of the last button column.
const int kButtonColumns = 4;

} // namespace

QString TfrmUI::RightsMessage()
{
    return QStringLiteral("没有该功能的操作权限，请在系统管理-操作员选项分配操作权限。");
}

// Static and without state, so that lambdas can call it with just a name. The order of the tests
// matters: a disabled item that has a submenu gives the rights message and its submenu does not
// open.
void TfrmUI::RunMenuItem(const QString &itemName)
{
    IMainForm *mf = MainForm();
    QAction *a = mf ? mf->MenuItem(itemName) : nullptr;
    // No main form, or a name that the main form does not know, ends here without a message.
    if (!a)
        return;
    if (!a->isEnabled()) {
        ErrMsg(RightsMessage());
        return;
    }
    // A submenu entry has no action of its own: offer its choices (by bill or by goods).
    if (QMenu *m = a->menu()) {
        // popup() returns at once; the entry chosen later triggers its own action, not this
        // function.
        m->popup(QCursor::pos());
        return;
    }
    a->trigger();
}

TfrmUI::TfrmUI(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmUI"));
    setWindowTitle(QStringLiteral("软件首页"));
    // Without this a child widget does not paint its own background, and the white set in the
    // palette below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // Must exist before the first addPage call, which uses it both as parent and as the place to
    // add the tab.
    m_page = new QTabWidget(this);
    m_page->setObjectName(QStringLiteral("UIPage"));
    lay->addWidget(m_page);

    // Pop-up menus of the pages.
    QMenu *mmType = addPopup(QStringLiteral("mmType"),
                             {{"商品颜色设置", "mmColor"}, {"品牌名称设置", "mmPinPai"},
                              {"计量单位设置", "mmDW"}, {"规格型号设置", "mmSpKG"},
                              {"结算方式设置", "mmMoneyType"}, {"送货方式设置", "mmShType"},
                              {"出库类型设置", "mmOutType"}, {"入库类型设置", "mmInType"}});
    QMenu *mmReport = addPopup(QStringLiteral("mmReport"),
                               {{"客户应收款统计", "mmYs"},
                                {"销售送货退货统计", "mmXSCount"},
                                {"客户订货单统计", "mmSXCHDCount"},
                                {"销售送货商品利润明细", "mmSpLR"},
                                {"整张销售送货单利润统计", "mmBillLR"},
                                {"每日商品销售送货统计", "mmDaySaleReport"},
                                {"每月商品销售送货统计", "mmMonthSaleReport"},
                                {"年终商品销售送货统计", "mmYearSaleReport"},
                                {"按客户统计销售送货", "mmkhsum"},
                                {"按经手人统计销售送货", "mmEmpSum"}});
    QMenu *mmJHReport = addPopup(QStringLiteral("mmJHReport"),
                                 {{"供应商应付款统计", "mmYf"},
                                  {"采购进货退货统计", "mmCKCount"},
                                  {"采购订货单统计", "mmCKJHDCount"}});
    // The pairs with two empty strings become separator lines in addPopup.
    QMenu *mmCKReport = addPopup(QStringLiteral("mmCKReport"),
                                 {{"商品出入明细表", "mmJXCDetail"},
                                  {"商品进出存汇总表", "mmJXCSUM"},
                                  {"部门出入明细表", "mmInOutDetailByDept"},
                                  {"往来单位出入明细表", "mmInOutDetailByUnit"},
                                  {"", ""},
                                  {"其它出库单明细表", "mmSPCKDetail"},
                                  {"其它入库单明细表", "mmSPRKDetail"},
                                  {"仓库盘点明细表", "mmKCPDDetail"},
                                  {"仓库调货明细表", "mmCKDBDetail"},
                                  {"", ""},
                                  {"其它出库入库统计表", "mmOtherCount"}});
    QMenu *mmSC = addPopup(QStringLiteral("mmSC"),
                           {{"BOM物料单明细表", "mmBOMDetail"},
                            {"领料出库单明细表", "mmLRCHDetail"},
                            {"领料退回单明细表", "mmLRTHDetail"},
                            {"生产入库单明细表", "mmSCRKDetail"},
                            {"产品组装单明细表", "mmZZDetail"},
                            {"产品拆卸单明细表", "mmCXDetail"},
                            {"领料出库退回统计表", "mmLRCount"},
                            {"生产入库统计表", "mmSCCount"}});
    // Kept in a member because treeNodeAction opens it. Its two actions carry no menu item name:
    // salePopClick works out the name from the tree row that was selected last.
    m_salePop = new QMenu(this);
    m_salePop->setObjectName(QStringLiteral("SalePop"));
    QAction *byBill = m_salePop->addAction(QStringLiteral("按整单统计"));
    byBill->setObjectName(QStringLiteral("SalePopByBill"));
    connect(byBill, &QAction::triggered, this, [this] { salePopClick(false); });
    QAction *byGoods = m_salePop->addAction(QStringLiteral("按商品统计"));
    byGoods->setObjectName(QStringLiteral("SalePopByGoods"));
    connect(byGoods, &QAction::triggered, this, [this] { salePopClick(true); });

    // 快速入门
    QWidget *p0 = addPage(QStringLiteral("TabSheet1"), QStringLiteral("快速入门"));
    // These twelve entries fill three full rows of four. They pass false for hoverRed, so no event
    // filter is installed on them and their colour stays the same under the mouse.
    const Items quick = {{"1.录商品资料", "mmSpInfo"}, {"2.录客户供应商资料", "mmCustom"},
                         {"3.录职员资料", "mmEmp"},    {"4.仓库设置", "mmCkInfo"},
                         {"5.结算帐户设置", "mmZlBank"}, {"录采购单", "mmCKJH"},
                         {"录销售单", "mmSXCH"},       {"查库存数据", "mmViewStock"},
                         {"查采购明细", "mmCKJHDetail"}, {"查销售明细", "mmSXCHDetail"},
                         {"应收款查询", "mmYs"},       {"应付款查询", "mmYf"}};
    for (const auto &it : quick)
        addButton(p0, it.first, it.second, false);
    auto *tutorial = new QPushButton(QStringLiteral("点这里看详细操作教程"), p0);
    tutorial->setObjectName(QStringLiteral("lblHelp"));
    tutorial->setFlat(true);
    tutorial->setStyleSheet(QStringLiteral("color: rgb(3,122,231); text-decoration: underline; border: none;"));
    connect(tutorial, &QPushButton::clicked, this, [] {
        // The help command is for everyone: no rights check.
        if (IMainForm *mf = MainForm())
            if (QAction *a = mf->MenuItem(QStringLiteral("mmHelp")))
                a->trigger();
    });
    // The thirteenth widget of the page: with a count of 12 it lands in row 12 / 4 = 3, column 12
    // % 4 = 0, alone under the buttons.
    placeButton(p0, tutorial);

    // 基础信息
    QWidget *p1 = addPage(QStringLiteral("tbBase"), QStringLiteral("基础信息"));
    for (const auto &it : Items{{"商品管理", "mmSpInfo"}, {"客户供应商", "mmCustom"},
                                {"职员资料", "mmEmp"}, {"仓库设置", "mmCkInfo"},
                                {"结算帐户", "mmZlBank"}, {"销售价格设置", "mmCustomPrice"}})
        addButton(p1, it.first, it.second, true);
    // Comes after the six buttons above, so its index is 6 and it stands in row 1, column 2. The
    // order of the add calls alone fixes the places on a page.
    addPopupButton(p1, QStringLiteral("类型设置"), mmType);

    // 销售管理
    QWidget *p2 = addPage(QStringLiteral("tbXS"), QStringLiteral("销售管理"));
    for (const auto &it : Items{{"销售送货单", "mmSXCH"}, {"销售退货单", "mmSXTH"},
                                {"查看库存", "mmViewStock"}, {"销售明细表", "mmSXCHDetail"},
                                {"销退明细表", "mmSXTHDetail"}, {"客户订单", "mmSXCHD"},
                                {"订单明细表", "mmSXCHDDetail"}})
        addButton(p2, it.first, it.second, true);
    addPopupButton(p2, QStringLiteral("查询统计"), mmReport);
    // Only the row number of a node is remembered, so these 13 captions must stay in the same
    // order as the sxch list in treeNodeAction. Inserting a caption here also shifts rows 6 to 8,
    // which treeNodeAction and salePopClick test by number.
    m_tvSXCH = addTree(p2, QStringLiteral("tvSXCH"),
                       {QStringLiteral("销售送货明细报表"), QStringLiteral("销售退货明细报表"),
                        QStringLiteral("销售送货退货统计表"), QStringLiteral("客户应收款统计表"),
                        QStringLiteral("商品利润明细报表"), QStringLiteral("整张送货单利润表"),
                        QStringLiteral("每日商品销售统计"), QStringLiteral("每月商品销售统计"),
                        QStringLiteral("年终商品销售统计"), QStringLiteral("按客户统计销售报表"),
                        QStringLiteral("按经手人统计销售报表"), QStringLiteral("客户订单明细报表"),
                        QStringLiteral("客户订货统计报表")});

    // 采购管理
    QWidget *p3 = addPage(QStringLiteral("tbJH"), QStringLiteral("采购管理"));
    for (const auto &it : Items{{"采购进货单", "mmCKJH"}, {"采购退货单", "mmCKTH"},
                                {"查看库存", "mmViewStock"}, {"退货明细表", "mmCKTHDetail"},
                                {"进货明细表", "mmCKJHDetail"}, {"采购订单", "mmCKJHD"},
                                {"采购订单明细", "mmCKJHDDetail"}})
        addButton(p3, it.first, it.second, true);
    addPopupButton(p3, QStringLiteral("查询统计"), mmJHReport);
    // Six captions, parallel to the ckjh list in treeNodeAction: row 3, for example, is the
    // supplier payables report and runs mmYf.
    m_tvCKJH = addTree(p3, QStringLiteral("tvCKJH"),
                       {QStringLiteral("采购进货明细报表"), QStringLiteral("采购退货明细报表"),
                        QStringLiteral("采购进货退货统计报表"), QStringLiteral("供应商应付款统计报表"),
                        QStringLiteral("采购订单明细报表"), QStringLiteral("采购订单统计报表")});

    // 仓库管理
    QWidget *p4 = addPage(QStringLiteral("tbCK"), QStringLiteral("仓库管理"));
    for (const auto &it : Items{{"其它入库单", "mmSPRK"}, {"其它出库单", "mmSPCK"},
                                {"仓库盘点单", "mmCKPD"}, {"仓库调货单", "mmCKDB"},
                                {"查看库存", "mmViewStock"}})
        addButton(p4, it.first, it.second, true);
    addPopupButton(p4, QStringLiteral("查询统计"), mmCKReport);
    // Fifteen captions, parallel to the ck list in treeNodeAction; change both together.
    m_tvCK = addTree(p4, QStringLiteral("tvCK"),
                     {QStringLiteral("其它入库单明细表"), QStringLiteral("其它出库单明细表"),
                      QStringLiteral("领用出库单明细表"), QStringLiteral("领用退回单明细表"),
                      QStringLiteral("生产入库单明细表"), QStringLiteral("库存盘点单明细表"),
                      QStringLiteral("仓库调货单明细表"), QStringLiteral("其它出库入库统计表"),
                      QStringLiteral("领用出库退回统计表"), QStringLiteral("生产入库统计表"),
                      QStringLiteral("库存出入库明细表"), QStringLiteral("库存进出存汇总表"),
                      QStringLiteral("部门出入库明细表"), QStringLiteral("往来单位出入明细表"),
                      QStringLiteral("查看商品库存表")});

    // 生产管理
    QWidget *p5 = addPage(QStringLiteral("tbSC"), QStringLiteral("生产管理"));
    for (const auto &it : Items{{"BOM物料单", "mmBOM"}, {"领料出库单", "mmLRCH"},
                                {"领料退回单", "mmLRTH"}, {"生产入库单", "mmSCRK"},
                                {"产品组装单", "mmZZ"}, {"产品拆卸单", "mmCX"}})
        addButton(p5, it.first, it.second, true);
    addPopupButton(p5, QStringLiteral("查询统计"), mmSC);

    // 财务管理
    QWidget *p6 = addPage(QStringLiteral("btCW"), QStringLiteral("财务管理"));
    for (const auto &it : Items{{"销售收款单", "mmSXSK"}, {"采购付款单", "mmJHFK"},
                                {"预收款单", "mmYsMoney"}, {"预付款单", "mmYfMoney"},
                                {"期初应收款", "mmInitGetMoney"}, {"期初应付款", "mmInitPayMoney"},
                                {"日常收支", "mmSZMoney"}, {"帐户明细", "mmBankDetail"}})
        addButton(p6, it.first, it.second, true);

    // 系统管理
    QWidget *p7 = addPage(QStringLiteral("btnSys"), QStringLiteral("系统管理"));
    for (const auto &it : Items{{"系统设置", "mmSysSet"}, {"操作员", "mmOperMan"},
                                {"修改密码", "mmModPas"}, {"备份数据", "mmBackup"},
                                {"恢复数据", "mmRest"}, {"清除数据", "mmClean"}})
        addButton(p7, it.first, it.second, true);

    // Has to run after all buttons and trees are placed. rowCount() is one past the last row in
    // use, so the stretch goes to an empty row that takes the spare height and keeps the buttons
    // at the top. On a page with a tree spanning rows 0 to 5 that is row 6.
    for (QWidget *p : {p0, p1, p2, p3, p4, p5, p6, p7}) {
        auto *grid = static_cast<QGridLayout *>(p->layout());
        grid->setRowStretch(grid->rowCount(), 1);
    }

    // Page 1 is the fallback. A configured value from 0 to 7 matches the order p0 to p7 in which
    // the pages were added and replaces it; -1 or 8 leaves page 1 showing.
    m_page->setCurrentIndex(1);
    if (iDefaultUI >= 0 && iDefaultUI <= 7)
        m_page->setCurrentIndex(iDefaultUI);
}

// The order of the calls gives the tab index that Button() and iDefaultUI use. The object name
// also becomes the prefix of the names of the page's buttons.
QWidget *TfrmUI::addPage(const QString &name, const QString &caption)
{
    auto *page = new QWidget(m_page);
    page->setObjectName(name);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    // placeButton, addTree and the stretch loop in the constructor cast the page's layout to
    // QGridLayout without a check, so it must stay this type.
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(40, 30, 40, 30);
    grid->setHorizontalSpacing(30);
    grid->setVerticalSpacing(24);
    m_page->addTab(page, caption);
    return page;
}

// Places widgets row by row from a count kept per page: the widget with n = 5 goes to row 5 / 4 =
// 1, column 5 % 4 = 1. A page not yet in m_buttonCount starts at 0. The tree is not counted, as
// addTree puts it into the grid itself.
void TfrmUI::placeButton(QWidget *page, QWidget *w)
{
    auto *grid = static_cast<QGridLayout *>(page->layout());
    const int n = m_buttonCount.value(page);
    // The alignment keeps the widget at its own size in the top left of the cell instead of
    // letting it fill the cell.
    grid->addWidget(w, n / kButtonColumns, n % kButtonColumns, Qt::AlignLeft | Qt::AlignTop);
    m_buttonCount[page] = n + 1;
}

QPushButton *TfrmUI::addButton(QWidget *page, const QString &caption, const QString &target,
                               bool hoverRed)
{
    auto *b = new QPushButton(caption, page);
    // Gives names such as tbBase_mmSpInfo, so the same target on two pages still has two different
    // names.
    b->setObjectName(page->objectName() + QStringLiteral("_") + target);
    b->setMinimumSize(150, 56);
    b->setAutoDefault(false);
    b->setProperty("menuItem", target);
    if (hoverRed)
        b->installEventFilter(this);
    // The target is captured by value, because the reference parameter is gone by the time of the
    // click.
    connect(b, &QPushButton::clicked, this, [target] { RunMenuItem(target); });
    placeButton(page, b);
    return b;
}

// Opening the menu checks no rights; that happens when an entry is chosen, since addPopup connects
// the entries to RunMenuItem.
QPushButton *TfrmUI::addPopupButton(QWidget *page, const QString &caption, QMenu *menu)
{
    auto *b = new QPushButton(caption, page);
    b->setObjectName(page->objectName() + QStringLiteral("_") + menu->objectName());
    b->setMinimumSize(150, 56);
    b->setAutoDefault(false);
    b->installEventFilter(this);
    connect(b, &QPushButton::clicked, this, [menu] { menu->popup(QCursor::pos()); });
    placeButton(page, b);
    return b;
}

// An item with an empty second string adds a separator, and its caption is ignored. The menu is a
// child of this window, so the buttons can hold a plain pointer to it.
QMenu *TfrmUI::addPopup(const QString &name, const Items &items)
{
    auto *m = new QMenu(this);
    m->setObjectName(name);
    for (const auto &it : items) {
        if (it.second.isEmpty()) {
            m->addSeparator();
            continue;
        }
        QAction *a = m->addAction(it.first);
        a->setObjectName(name + QStringLiteral("_") + it.second);
        // The action outlives the caller's list, so the lambda needs its own copy of the name and
        // not a reference into that list.
        const QString target = it.second;
        connect(a, &QAction::triggered, this, [target] { RunMenuItem(target); });
    }
    return m;
}

QTreeWidget *TfrmUI::addTree(QWidget *page, const QString &name, const QStringList &nodes)
{
    auto *tree = new QTreeWidget(page);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setMinimumWidth(220);
    for (const QString &n : nodes) {
        auto *item = new QTreeWidgetItem(tree, QStringList{n});
        item->setSizeHint(0, QSize(-1, 30));
    }
    // Keyboard moves arrive here too, but they only update the remembered row; nothing runs until
    // the mouse button is released. When the current item becomes null the last row is kept.
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this, tree](QTreeWidgetItem *cur) {
                if (cur)
                    m_lastNode[tree] = tree->indexOfTopLevelItem(cur);
            });
    // Item views receive mouse events on their viewport, so a filter on the tree itself would not
    // see the release.
    tree->viewport()->installEventFilter(this);
    auto *grid = static_cast<QGridLayout *>(page->layout());
    // Spanning six rows spreads the tree's height over them; in a single row it would push the
    // second row of buttons far down.
    grid->addWidget(tree, 0, kButtonColumns, 6, 1);
    return tree;
}

// Qt moves the current node on the press, so by the release the stored row is already the clicked
// one. A release on the blank area below the nodes acts on the last node again, and before any
// node has been current nothing happens.
void TfrmUI::TreeClick(QTreeWidget *tree)
{
    if (!tree)
        return;
    auto it = m_lastNode.constFind(tree);
    if (it == m_lastNode.constEnd())
        return;
    treeNodeAction(tree, it.value());
}

// Translates a row of one of the three trees into a menu item name by position. Each list has as
// many entries as its tree has captions in the constructor.
void TfrmUI::treeNodeAction(QTreeWidget *tree, int index)
{
    static const QStringList sxch = {
        QStringLiteral("mmSXCHDetail"), QStringLiteral("mmSXTHDetail"), QStringLiteral("mmXSCount"),
        QStringLiteral("mmYs"), QStringLiteral("mmSpLR"), QStringLiteral("mmBillLR"),
        QStringLiteral("mmDaySaleReport"), QStringLiteral("mmMonthSaleReport"),
        QStringLiteral("mmYearSaleReport"), QStringLiteral("mmkhsum"), QStringLiteral("mmEmpSum"),
        QStringLiteral("mmSXCHDDetail"), QStringLiteral("mmSXCHDCount")};
    static const QStringList ckjh = {
        QStringLiteral("mmCKJHDetail"), QStringLiteral("mmCKTHDetail"), QStringLiteral("mmCKCount"),
        QStringLiteral("mmYf"), QStringLiteral("mmCKJHDDetail"), QStringLiteral("mmCKJHDCount")};
    static const QStringList ck = {
        QStringLiteral("mmSPRKDetail"), QStringLiteral("mmSPCKDetail"), QStringLiteral("mmLRCHDetail"),
        QStringLiteral("mmLRTHDetail"), QStringLiteral("mmSCRKDetail"), QStringLiteral("mmKCPDDetail"),
        QStringLiteral("mmCKDBDetail"), QStringLiteral("mmOtherCount"), QStringLiteral("mmLRCount"),
        QStringLiteral("mmSCCount"), QStringLiteral("mmJXCDetail"), QStringLiteral("mmJXCSUM"),
        QStringLiteral("mmInOutDetailByDept"), QStringLiteral("mmInOutDetailByUnit"),
        QStringLiteral("mmViewStock")};

    const QStringList *targets = tree == m_tvSXCH ? &sxch : tree == m_tvCKJH ? &ckjh
                                 : tree == m_tvCK ? &ck : nullptr;
    // An unknown tree, or a row without an entry in the list, is ignored.
    if (!targets || index < 0 || index >= targets->size())
        return;

    if (tree == m_tvSXCH && index >= 6 && index <= 8) {
        // The daily, monthly and yearly reports: choose by whole bill or by goods.
        IMainForm *mf = MainForm();
        // The rights are checked here, before the choice is offered, because salePopClick triggers
        // its item without asking again.
        QAction *a = mf ? mf->MenuItem(targets->at(index)) : nullptr;
        if (!a)
            return;
        if (a->isEnabled())
            m_salePop->popup(QCursor::pos());
        else
            ErrMsg(RightsMessage());
        return;
    }
    RunMenuItem(targets->at(index));
}

// Combines the remembered sales tree row with the choice made: row 7 by whole bill gives N32, by
// goods N34. The rows must match the 6 to 8 range in treeNodeAction; any other row, or -1 when
// none is stored, does nothing.
void TfrmUI::salePopClick(bool byGoods)
{
    const int node = m_lastNode.value(m_tvSXCH, -1);
    QString item;
    switch (node) {
    case 6: item = byGoods ? QStringLiteral("N30") : QStringLiteral("N12"); break;
    case 7: item = byGoods ? QStringLiteral("N34") : QStringLiteral("N32"); break;
    case 8: item = byGoods ? QStringLiteral("N37") : QStringLiteral("N35"); break;
    default: return;
    }
    if (IMainForm *mf = MainForm())
        if (QAction *a = mf->MenuItem(item))
            a->trigger();
}

// Returns the first button whose text equals the caption exactly, including the tutorial link,
// which is a push button too. An index without a page gives a null widget and so nullptr.
QPushButton *TfrmUI::Button(int page, const QString &caption) const
{
    QWidget *p = m_page->widget(page);
    if (!p)
        return nullptr;
    for (QPushButton *b : p->findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TfrmUI::closeEvent(QCloseEvent *e)
{
    // The home page stays for the whole run; it goes only with the main window.
    e->ignore();
}

// Watches two kinds of objects: push buttons for the hover colour and tree viewports for the
// click. It consumes no event itself and passes each one on to the base class. As a filter runs
// before the watched object, a tree's command starts before the tree handles the release.
bool TfrmUI::eventFilter(QObject *obj, QEvent *ev)
{
    if (auto *b = qobject_cast<QPushButton *>(obj)) {
        if (ev->type() == QEvent::Enter)
            b->setStyleSheet(QStringLiteral("color: red;"));
        else if (ev->type() == QEvent::Leave)
            b->setStyleSheet(QStringLiteral("color: black;"));
    } else if (ev->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent *>(ev)->button() == Qt::LeftButton) {
        // The null test is needed because addTree installs the filter before its result is
        // assigned to the member, and the later trees are still null while the first is being
        // built.
        for (QTreeWidget *t : {m_tvSXCH, m_tvCKJH, m_tvCK})
            if (t && obj == t->viewport()) {
                TreeClick(t);
                break;
            }
    }
    return TfrmBase::eventFilter(obj, ev);
}

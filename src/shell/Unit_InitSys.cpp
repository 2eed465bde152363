/*
 * Offers a checkable list of tables and empties the ticked ones after a confirmation. The list is
 * built once from admin::ClearTables(), and the row number is the link between everything: row i
 * of lstView, element i of that table list, of the tick vector given to admin::ClearData and of
 * the status texts it returns. The preset buttons only change ticks; nothing is deleted before
 * btnStartClick. Sorting or filtering the rows would break this pairing and empty the wrong
 * tables.
 */
#include "shell/Unit_InitSys.h"

#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "shell/AdminLogic.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmInitSys::TfrmInitSys(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmInitSys"));
    setWindowTitle(QStringLiteral("系统初始化"));

    // Created without a parent; the layouts installed below hand the buttons to the dialog.
    // Sharing that parent is also what makes the radio buttons exclude one another.
    auto radio = [](const char *name, const QString &text) {
        auto *r = new QRadioButton(text);
        r->setObjectName(QString::fromLatin1(name));
        return r;
    };
    rbAll = radio("rbAll", QStringLiteral("全选"));
    rbNone = radio("rbNone", QStringLiteral("全不选"));
    rbBusiness = radio("rbBusiness", QStringLiteral("清空业务数据，保留基础资料"));
    rbSystem = radio("rbSystem", QStringLiteral("清空系统所有数据"));
    lblBusinessNote = new QLabel(QStringLiteral("说明：此项操作会清空销售送货单、收款单等，只保留基础资料信息"));
    lblBusinessNote->setObjectName(QStringLiteral("lblBusinessNote"));
    lblSystemNote = new QLabel(QStringLiteral("说明：此项操作将清空所有系统数据，操作前请谨慎"));
    lblSystemNote->setObjectName(QStringLiteral("lblSystemNote"));

    btnAdvanced = new QPushButton(QStringLiteral("高级选项>>"));
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    btnStart = new QPushButton(QStringLiteral("开始清除(&Y)"));
    btnStart->setObjectName(QStringLiteral("btnStart"));

    lstView = new QTreeWidget;
    lstView->setObjectName(QStringLiteral("lstView"));
    lstView->setRootIsDecorated(false);
    lstView->setColumnCount(3);
    lstView->setHeaderLabels({QStringLiteral("表名"), QStringLiteral("表名描述"), QStringLiteral("状态")});
    lstView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const admin::ClearTable &t : admin::ClearTables()) {
        auto *item = new QTreeWidgetItem(lstView, {t.table, t.desc, QString()});
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        // An explicit state is needed for the check box to appear at all; the checkable flag alone
        // does not draw one.
        item->setCheckState(0, Qt::Unchecked);
    }

    auto *presets = new QGridLayout;
    presets->addWidget(rbAll, 0, 0);
    presets->addWidget(rbNone, 0, 1);
    presets->addWidget(rbBusiness, 1, 0);
    presets->addWidget(lblBusinessNote, 1, 1);
    presets->addWidget(rbSystem, 2, 0);
    presets->addWidget(lblSystemNote, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdvanced);
    buttons->addStretch();
    buttons->addWidget(btnStart);
    auto *main = new QVBoxLayout(this);
    main->addLayout(presets);
    main->addLayout(buttons);
    main->addWidget(lstView, 1);

    // clicked rather than toggled: pressing a preset that is already selected applies it again,
    // which restores its ticks after rows were changed by hand. Selecting a button from code does
    // not touch the ticks.
    connect(rbAll, &QRadioButton::clicked, this, &TfrmInitSys::TickAll);
    connect(rbSystem, &QRadioButton::clicked, this, &TfrmInitSys::TickAll);
    connect(rbNone, &QRadioButton::clicked, this, &TfrmInitSys::TickNone);
    connect(rbBusiness, &QRadioButton::clicked, this, &TfrmInitSys::TickBusiness);
    connect(btnAdvanced, &QPushButton::clicked, this, &TfrmInitSys::btnAdvancedClick);
    // Exceptions are stopped here because they must not travel through Qt's event dispatch.
    connect(btnStart, &QPushButton::clicked, this, [this] {
        try {
            btnStartClick();
        } catch (const std::exception &e) {
            ErrMsg(QString::fromStdString(e.what()));
        }
    });

    // Opens compact: the presets only.
    lstView->setVisible(false);
    resize(560, CompactHeight);
}

int TfrmInitSys::rowCount() const { return lstView->topLevelItemCount(); }

bool TfrmInitSys::isTicked(int row) const
{
    // topLevelItem gives null for a row out of range, so such a row counts as not ticked; the
    // other row accessors tolerate it in the same way.
    const QTreeWidgetItem *it = lstView->topLevelItem(row);
    return it && it->checkState(0) == Qt::Checked;
}

void TfrmInitSys::setTicked(int row, bool on)
{
    if (QTreeWidgetItem *it = lstView->topLevelItem(row))
        it->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

QString TfrmInitSys::status(int row) const
{
    const QTreeWidgetItem *it = lstView->topLevelItem(row);
    return it ? it->text(2) : QString();
}

QString TfrmInitSys::tableName(int row) const
{
    const QTreeWidgetItem *it = lstView->topLevelItem(row);
    return it ? it->text(0) : QString();
}

void TfrmInitSys::TickAll()
{
    for (int i = 0; i < rowCount(); ++i)
        setTicked(i, true);
}

void TfrmInitSys::TickNone()
{
    for (int i = 0; i < rowCount(); ++i)
        setTicked(i, false);
}

void TfrmInitSys::TickBusiness()
{
    TickNone();
    const auto &tables = admin::ClearTables();
    // Each row takes the flag of the table with the same index, so row 2 is ticked exactly when
    // tables[2].business is true. The second bound keeps the index inside the table list.
    for (int i = 0; i < rowCount() && size_t(i) < tables.size(); ++i)
        setTicked(i, tables[size_t(i)].business);
}

void TfrmInitSys::btnAdvancedClick()
{
    m_full = !m_full;
    lstView->setVisible(m_full);
    // Only the height switches, so a width chosen by the operator survives. The first press turns
    // m_full to true and gives 603, the next one returns to 198.
    resize(width(), m_full ? FullHeight : CompactHeight);
}

void TfrmInitSys::btnStartClick()
{
    if (!AskMsg(QStringLiteral("是否真的要执行此操作，数据将不能再恢复，继续吗？")))
        return;
    // Holds one entry per row, unticked ones included, so that positions still match the table
    // list. With three rows and only the middle one ticked it is {false, true, false}.
    std::vector<bool> ticked;
    bool any = false;
    for (int i = 0; i < rowCount(); ++i) {
        ticked.push_back(isTicked(i));
        any = any || ticked.back();
    }
    if (!any) {
        WarnMsg(QStringLiteral("至少要选中一个项目。"));
        return;
    }
    // Results of an earlier run are wiped first, so the status column never mixes two runs.
    for (int i = 0; i < rowCount(); ++i)
        lstView->topLevelItem(i)->setText(2, QString());
    // The preset is passed separately from the ticks: rbBusiness stays checked even when rows were
    // ticked or unticked by hand afterwards.
    const admin::ClearResult res = admin::ClearData(dm->fdCon, ticked, rbBusiness->isChecked(), [this](int) {
        // Lets the window repaint during the long call. User input is held back, so the start
        // button cannot be pressed again and begin a second clearing inside the first.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // Filled in for failed runs too, so the list already shows the outcome when the error message
    // appears.
    for (int i = 0; i < rowCount() && size_t(i) < res.status.size(); ++i)
        lstView->topLevelItem(i)->setText(2, res.status[size_t(i)]);
    // One transaction: a failure leaves every table as it was, which the operator must know.
    if (!res.ok)
        ErrMsg(QStringLiteral("清除失败，所有数据均未清除：") + res.error);
}

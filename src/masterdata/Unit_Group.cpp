/*
 * Shows the values of one lookup list for choosing, adding, renaming and deleting. ShowME calls
 * OpenList, which sets the list number, the rights of the writing buttons and the query
 * dm->fdZlType, then runs the dialog. The grid and TfrmEditType work on that same query, so an
 * edit appears in the grid once the query is reopened. A choice is left in FClassName, and done
 * closes the query on the way out.
 */
#include "masterdata/Unit_Group.h"

#include "core/MsgBox.h"
#include "core/Rights.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "masterdata/LookupLogic.h"
#include "masterdata/PartyWindows.h"
#include "masterdata/Unit_EditType.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmGroup::TfrmGroup(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmGroup"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(420, 420);

    auto *outer = new QVBoxLayout(this);
    gdGrid = new ui::DataGrid(this);
    gdGrid->setObjectName(QStringLiteral("gdGrid"));
    gdGrid->setDataSet(&dm->fdZlType);
    gdGrid->setColumns({{QStringLiteral("TYPENAME"), QStringLiteral("名称")}});
    gdGrid->setEmptyText(QStringLiteral("暂无数据显示"));
    outer->addWidget(gdGrid, 1);

    auto *bar = new QHBoxLayout;
    auto make = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter would then
        // press one of them.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    btnAdd = make("btnAdd", "新增(&A)");
    btnMod = make("btnMod", "修改(&M)");
    btnDel = make("btnDel", "删除(&D)");
    btnClose = make("btnClose", "关闭(&C)");
    btnSelect = make("btnSelect", "选择(&S)");
    outer->addLayout(bar);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmGroup::btnAddClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmGroup::btnModClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmGroup::btnDelClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmGroup::btnCloseClick);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmGroup::btnSelectClick);
    connect(gdGrid, &ui::DataGrid::rowDoubleClicked, this, [this] { btnSelectClick(); });
    // No list yet: the writing commands are the administrator's only, until OpenList names one.
    for (QPushButton *b : {btnAdd, btnMod, btnDel})
        FollowListRow(*dm, b, QString());
}

// The numbers are values of ZLTYPE.TYPE. A number without a case, such as 12, gives an empty
// string.
QString TfrmGroup::MenuCommandOf(int TableType)
{
    switch (TableType) {
    case 1: return QStringLiteral("mmColor");
    case 2: return QStringLiteral("mmPinPai");
    case 3: return QStringLiteral("mmSpKG");
    case 6: return QStringLiteral("mmDW");
    case 7: return QStringLiteral("mmMoneyType");
    case 8: return QStringLiteral("mmShType");
    case 9: return QStringLiteral("mmCarNO");
    case 10: return QStringLiteral("mmInType");
    case 11: return QStringLiteral("mmOutType");
    default: return {};
    }
}

// List 12 borrows the key of the income and expense window; the others use their menu command, so
// 1 gives "mmColor" and 5 gives an empty key.
QString TfrmGroup::ListKeyOf(int TableType)
{
    return TableType == 12 ? QStringLiteral("mmSZMoney") : MenuCommandOf(TableType);
}

void TfrmGroup::OpenList(int TableType)
{
    FTableType = TableType;
    setWindowTitle(masterdata::LookupCaption(TableType));
    // The writing commands follow the list's window, whatever window opened the list. The fee types
    // have no window of their own: each command follows the one of the same name (新增, 修改, 删除)
    // of the daily income and expense window, not that window as a whole.
    for (QPushButton *b : {btnAdd, btnMod, btnDel})
        FollowListRow(*dm, b, ListKeyOf(TableType), TableType == 12 ? b->objectName() : QString());
    db::Query &q = dm->fdZlType;
    q.close();
    // Rows in the order they were added.
    q.setSql(QStringLiteral("SELECT * FROM ZLTYPE WHERE TYPE = :t ORDER BY ID"));
    q.setParam(QStringLiteral("t"), TableType);
    q.open();
}

void TfrmGroup::ShowME(int TableType)
{
    OpenList(TableType);
    exec();
}

// Accepting, rejecting and the window's close button all end in QDialog's done, which makes this
// the one place to close the shared query. After exec a caller can read FClassName but no longer
// the row.
void TfrmGroup::done(int r)
{
    dm->fdZlType.close();
    TfrmBase::done(r);
}

// Also runs on a double click. A list without a current row, or a row with a blank name, leaves
// the dialog open; the name is stored before done closes the query.
void TfrmGroup::btnSelectClick()
{
    db::Query &q = dm->fdZlType;
    if (!q.isOpen() || q.isEmpty() || q.recNo() < 0)
        return;
    const QString name = q.field(QStringLiteral("TYPENAME")).asString().trimmed();
    if (name.isEmpty())
        return;
    FClassName = name;
    done(QDialog::Accepted);
}

void TfrmGroup::btnAddClick()
{
    if (!btnAdd->isEnabled())
        return;
    // The editor lives on the stack of the lambda, so it is destroyed as soon as its modal run
    // returns.
    party::OpenEditor([this] {
        TfrmEditType editor;
        editor.FType = FTableType;
        editor.AddRecord();
    });
}

// A disabled command is refused silently, as its right is missing; an empty or closed list is
// refused with a message.
bool TfrmGroup::rowToChange(const QPushButton *command)
{
    if (!command->isEnabled())
        return false;
    const db::Query &q = dm->fdZlType;
    if (q.isOpen() && !q.isEmpty())
        return true;
    WarnMsg(QStringLiteral("当前没有数据。"));
    return false;
}

void TfrmGroup::btnModClick()
{
    if (!rowToChange(btnMod))
        return;
    db::Query &q = dm->fdZlType;
    party::OpenEditor([this, &q] {
        TfrmEditType editor;
        editor.FType = FTableType;
        editor.EditRecord(q.field(QStringLiteral("ID")).asString());
    });
}

void TfrmGroup::btnDelClick()
{
    // Nothing to delete: the same answer as "修改" gives, instead of a question about no row.
    if (!rowToChange(btnDel))
        return;
    db::Query &q = dm->fdZlType;
    if (!AskMsg(QStringLiteral("确定要删除选中的项目吗？")))
        return;
    try {
        // Position and id are read first, because the delete and the reopening lose the current
        // row.
        const int row = q.recNo();
        const int id = q.field(QStringLiteral("ID")).asInt32();
        // Records hold the value as text and keep it: no usage check.
        masterdata::DeleteLookupValue(dm->fdCon, id);
        q.close();
        q.open();
        // The row that moved up becomes current, or the new last one: deleting row 4 of 5, counted
        // from 0, leaves 4 rows and min(4, 3) selects row 3. An emptied list has no row to select.
        if (!q.isEmpty())
            q.setRecNo(std::min(row, q.recordCount() - 1));
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// FClassName is left untouched, so closing does not count as a choice.
void TfrmGroup::btnCloseClick()
{
    done(QDialog::Rejected);
}

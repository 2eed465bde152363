/*
 * Lets the operator choose which columns of a grid are shown and, in windows that allow it, what
 * they are called. Fill copies the grid's columns into a check list and keeps the grid, table name
 * and list key for later; the buttons for marking and renaming then change only that list.
 * btnSaveClick is where the changes take effect: it sets visibility on the grid and writes
 * captions to SYSFIELDINFO and the open cache. Fill must run first, since saving without a grid
 * returns at once.
 */
#include "Unit_ColSet.h"

#include "MsgBox.h"
#include "UnitDm.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmSetCol::TfrmSetCol(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmSetCol"));
    setWindowTitle(QStringLiteral("表格列设置"));
    setFixedSize(408, 509);
    auto *outer = new QVBoxLayout(this);
    lView = new QTreeWidget(this);
    lView->setObjectName(QStringLiteral("lView"));
    lView->setRootIsDecorated(false);
    lView->setHeaderLabels({QStringLiteral("是否显示"), QStringLiteral("列名"), QStringLiteral("系统字段")});
    // The hidden third column carries the field name, the key under which btnSaveClick stores a
    // caption.
    lView->setColumnHidden(2, true);
    outer->addWidget(lView, 1);
    auto *row = new QHBoxLayout;
    auto make = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog a push button is auto-default unless told otherwise, and Enter would then
        // press one of them.
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    btnAll = make("btnAll", QStringLiteral("全选"));
    btnNone = make("btnNone", QStringLiteral("全不选"));
    btnRename = make("btnRename", QStringLiteral("更改名称"));
    btnSave = make("btnSave", QStringLiteral("保存设置(&S)"));
    btnSave->setStyleSheet(QStringLiteral("color: red"));
    btnClose = make("btnClose", QStringLiteral("关闭(&C)"));
    outer->addLayout(row);
    connect(btnAll, &QPushButton::clicked, this, &TfrmSetCol::btnAllClick);
    connect(btnNone, &QPushButton::clicked, this, &TfrmSetCol::btnNoneClick);
    connect(btnRename, &QPushButton::clicked, this, &TfrmSetCol::btnRenameClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSetCol::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Window names are compared without regard to case, and the first kind that matches wins. A kind
// with no caption flag is passed over, even if its list form matches.
QString TfrmSetCol::ListKeyOf(const QString &formName)
{
    // A bill list keeps its captions under its kind's key, the settlement accounts under their own.
    for (const bills::BillKind &k : bills::AllBillKinds())
        if (!k.captionFlag.isEmpty() && formName.compare(k.listForm, Qt::CaseInsensitive) == 0)
            return k.captionFlag;
    if (formName.compare(QLatin1String("frmZlBank"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ZLBANK");
    return {};
}

// A null grid empties the list and clears gGrid, which makes a later save return before it asks
// anything.
void TfrmSetCol::Fill(ui::DataGrid *dbgrid, const QString &sTName, bool isEdit, const QString &fFormName)
{
    gGrid = dbgrid;
    FisEdit = isEdit;
    m_table = sTName;
    lView->clear();
    if (!dbgrid)
        return;
    for (const QString &f : dbgrid->fields()) {
        auto *it = new QTreeWidgetItem(lView);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, dbgrid->isColumnVisible(f) ? Qt::Checked : Qt::Unchecked);
        it->setText(1, dbgrid->columnTitle(f));
        it->setText(2, f);
    }
    FFlag = ListKeyOf(fFormName);
    // These windows keep the rename button hidden even when isEdit is true. The names are in lower
    // case because the lookup lowers fFormName first.
    static const QStringList noRename = {
        QStringLiteral("frminitgetmoney"), QStringLiteral("frminitpaymoney"), QStringLiteral("frmysmoney"),
        QStringLiteral("frmyfmoney"), QStringLiteral("frmsxsk"), QStringLiteral("frmjhfk"),
        QStringLiteral("frmszmoney"), QStringLiteral("frmbankdetail")};
    btnRename->setVisible(isEdit && !noRename.contains(fFormName.toLower()));
}

void TfrmSetCol::ShowMe(ui::DataGrid *dbgrid, const QString &sTName, bool isEdit, const QString &fFormName)
{
    if (!dbgrid)
        return;
    Fill(dbgrid, sTName, isEdit, fFormName);
    exec();
}

// Only the check boxes of the list change here; the grid follows on save, so closing the dialog
// drops the choice.
void TfrmSetCol::btnAllClick()
{
    for (int i = 0; i < lView->topLevelItemCount(); ++i)
        lView->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TfrmSetCol::btnNoneClick()
{
    for (int i = 0; i < lView->topLevelItemCount(); ++i)
        lView->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

QString TfrmSetCol::AskNewName(const QString &current)
{
    bool ok = false;
    const QString s = QInputDialog::getText(this, QStringLiteral("更改名称"), QStringLiteral("请输入列名："),
                                            QLineEdit::Normal, current, &ok);
    // Cancel and an empty entry give the same result, which btnRenameClick takes as no change.
    return ok ? s : QString();
}

void TfrmSetCol::btnRenameClick()
{
    QTreeWidgetItem *it = lView->currentItem();
    if (!it) {
        TipMsg(QStringLiteral("请选择表格中需要修改的名称。"));
        return;
    }
    const QString s = AskNewName(it->text(1)).trimmed();
    if (!s.isEmpty())
        it->setText(1, s);
}

void TfrmSetCol::btnSaveClick()
{
    // Declining the question leaves the dialog open with its edits intact.
    if (!gGrid || !AskMsg(QStringLiteral("确定要设置当前的列参数吗？")))
        return;
    // isHidden() reports the explicit setVisible(false) from Fill. isVisible() would also be false
    // while the dialog itself is not on screen, and a save after Fill alone would then skip the
    // captions.
    const bool rename = !btnRename->isHidden();
    const QString flag = FFlag.trimmed();
    for (int i = 0; i < lView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = lView->topLevelItem(i);
        const QString caption = it->text(1).trimmed();
        const QString field = it->text(2).trimmed();
        // A caption changed just now matches no column: its check box waits for the next save.
        for (const QString &f : gGrid->fields())
            if (gGrid->columnTitle(f).trimmed() == caption)
                gGrid->setColumnVisible(f, it->checkState(0) == Qt::Checked);
        // Visibility has been applied by now; what follows is for captions only and needs both the
        // right to rename and a data module.
        if (!rename || !dm)
            continue;

        // The caption row of this window's list key only; a window without a key has its own
        // rows (empty key) and never rewrites the rows of the lists that have one.
        const QString cond = QStringLiteral(
            " WHERE FTABLENAME=:sTName AND FFIELDNAME=:sFName AND COALESCE(TRIM(FLAG), '')=:sFlag");
        std::vector<std::pair<QString, db::Value>> all = {{QStringLiteral("sTName"), db::Value(m_table)},
                                                          {QStringLiteral("sFName"), db::Value(field)},
                                                          {QStringLiteral("sFlag"), db::Value(flag)}};
        const db::Value found = dm->fdCon.scalar(QStringLiteral("SELECT COUNT(*) FROM SYSFIELDINFO") + cond, all);
        // The UPDATE needs the new values besides those of its WHERE clause. The key goes in twice
        // under different names: sFlag finds the row through TRIM, sNewFlag writes it back
        // trimmed.
        auto withShow = all;
        withShow.push_back({QStringLiteral("sShow"), db::Value(caption)});
        withShow.push_back({QStringLiteral("sNewFlag"), db::Value(flag)});
        // Each listed column is written, renamed or not, so a save also inserts rows for those
        // that had none.
        if (found.asInt() > 0)
            dm->fdCon.execute(QStringLiteral("UPDATE SYSFIELDINFO SET SHOWNAME=:sShow, FLAG=:sNewFlag") + cond, withShow);
        else
            dm->fdCon.execute(QStringLiteral("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME, FLAG) "
                                             "VALUES (:sTName, :sFName, :sShow, :sNewFlag)"),
                              {{QStringLiteral("sTName"), db::Value(m_table)},
                               {QStringLiteral("sFName"), db::Value(field)},
                               {QStringLiteral("sShow"), db::Value(caption)},
                               {QStringLiteral("sNewFlag"), db::Value(flag)}});

        // The cache, kept in step with the table.
        db::MemTable &cache = dm->fdMemField;
        // A closed cache, or one lacking a needed field, is skipped; the table has been written
        // already.
        if (!cache.isOpen())
            continue;
        const int ft = cache.fieldIndex(QStringLiteral("FTABLENAME"));
        const int ff = cache.fieldIndex(QStringLiteral("FFIELDNAME"));
        const int fs = cache.fieldIndex(QStringLiteral("SHOWNAME"));
        const int fl = cache.fieldIndex(QStringLiteral("FLAG"));
        if (ft < 0 || ff < 0 || fs < 0 || fl < 0)
            continue;
        int row = -1;
        // The search stops at the first match, as row is then no longer negative. Case is ignored
        // in all three parts of the key.
        for (int r = 0; r < cache.recordCount() && row < 0; ++r)
            if (cache.value(r, ft).asString().compare(m_table, Qt::CaseInsensitive) == 0 &&
                cache.value(r, ff).asString().compare(field, Qt::CaseInsensitive) == 0 &&
                cache.value(r, fl).asString().trimmed().compare(flag, Qt::CaseInsensitive) == 0)
                row = r;
        if (row < 0)
            row = cache.append();
        cache.setValue(row, ft, db::Value(m_table));
        cache.setValue(row, ff, db::Value(field));
        cache.setValue(row, fs, db::Value(caption));
        cache.setValue(row, fl, db::Value(flag));
    }
    TipMsg(QStringLiteral("设置成功,下次进入该窗口后生效。"));
    accept();
}

#include "Rights.h"

#include "Globals.h"
#include "UnitDm.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QWidget>

namespace {

void dropCache(db::MemTable &t)
{
    t.define({});
    t.close();
}

struct RightRow
{
    int mainKey;
    int upKey;
    QString name;
    int canPop;
    int ifForm;
};

std::vector<RightRow> cachedRows(const db::DataSet &t)
{
    std::vector<RightRow> rows;
    const int cMain = t.fieldIndex(QStringLiteral("MAINKEY"));
    const int cUp = t.fieldIndex(QStringLiteral("UPKEY"));
    const int cName = t.fieldIndex(QStringLiteral("MODULEENNAME"));
    const int cPop = t.fieldIndex(QStringLiteral("CANPOP"));
    const int cForm = t.fieldIndex(QStringLiteral("IFFORM"));
    if (cMain < 0 || cUp < 0 || cName < 0 || cPop < 0 || cForm < 0)
        return rows;
    const int n = t.recordCount();
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        rows.push_back({int(t.value(r, cMain).asInt()), int(t.value(r, cUp).asInt()),
                        t.value(r, cName).asString().trimmed(), int(t.value(r, cPop).asInt()),
                        int(t.value(r, cForm).asInt())});
    return rows;
}

// The top-level items of the menu bar and the items directly under each, in menu order.
template <typename Fn>
void forEachMenuItem(QMenuBar *menuBar, Fn fn)
{
    for (QAction *top : menuBar->actions()) {
        fn(top, true);
        if (QMenu *m = top->menu())
            for (QAction *item : m->actions())
                fn(item, false);
    }
}

} // namespace

bool IsAdminOperator(const QString &userCode)
{
    return userCode.trimmed().toLower() == QLatin1String("admin");
}

bool IsRightsFreeCommand(const QString &itemName)
{
    static const QSet<QString> free = {
        QStringLiteral("mmClose"), QStringLiteral("N9"),    QStringLiteral("mmLock"),
        QStringLiteral("mmOut"),   QStringLiteral("mmHelp"), QStringLiteral("N11"),
        QStringLiteral("mmUrl"),   QStringLiteral("QQQQ1"),  QStringLiteral("mmAbout")};
    return free.contains(itemName);
}

bool LoadUserRights(Tdm &dm, const QString &userCode)
{
    try {
        dm.fdUserRight.close();
        // Every module of the set's rights tree, with the operator's row where he has one: a module
        // he has no row for (one an update added after his rights were given) is not granted.
        // His rows of modules the tree no longer has are read as they are.
        dm.fdUserRight.setSql(QStringLiteral(
            "SELECT f.MAINKEY, COALESCE(u.UPKEY, f.UPKEY) AS UPKEY, COALESCE(u.MODULEENNAME, f.MODULEENNAME) AS "
            "MODULEENNAME, COALESCE(u.CANPOP, 0) AS CANPOP, COALESCE(u.IFFORM, f.IFFORM) AS IFFORM, "
            "IIF(u.MAINKEY IS NULL, 0, 1) AS OWNROW FROM ZLFUNMODULE f LEFT JOIN ZLUSERMODULE u "
            "ON u.MAINKEY = f.MAINKEY AND u.USERCODE = :sCode "
            "UNION ALL SELECT u.MAINKEY, u.UPKEY, u.MODULEENNAME, u.CANPOP, u.IFFORM, 1 FROM ZLUSERMODULE u "
            "WHERE u.USERCODE = :sCode AND NOT EXISTS (SELECT 1 FROM ZLFUNMODULE f WHERE f.MAINKEY = u.MAINKEY)"));
        dm.fdUserRight.setParam(QStringLiteral("sCode"), db::Value(userCode.trimmed()));
        dm.fdUserRight.open();
        dm.fdUserRight.fetchAll();
        // An operator without a single row of his own is unknown: fail closed (below).
        bool any = false;
        const int own = dm.fdUserRight.fieldIndex(QStringLiteral("OWNROW"));
        for (int r = 0; r < dm.fdUserRight.recordCount() && !any; ++r)
            any = dm.fdUserRight.value(r, own).asInt() == 1;
        if (any) {
            dm.FDMemRight.copyFrom(dm.fdUserRight);
            dm.fdMemRight_2.copyFrom(dm.fdUserRight);
        }
        dm.fdUserRight.close();
        if (any)
            return true;
    } catch (...) {
        // A rights table that cannot be read restricts the operator (below), it never frees him.
        try {
            dm.fdUserRight.close();
        } catch (...) {
        }
    }
    dropCache(dm.FDMemRight);
    dropCache(dm.fdMemRight_2);
    return false;
}

bool UserRightsLoaded(const Tdm &dm)
{
    return dm.FDMemRight.isOpen() && dm.fdMemRight_2.isOpen() &&
           dm.FDMemRight.fieldIndex(QStringLiteral("CANPOP")) >= 0;
}

void DisableGovernedMenuItems(QMenuBar *menuBar)
{
    if (!menuBar)
        return;
    forEachMenuItem(menuBar, [](QAction *item, bool topLevel) {
        if (topLevel || item->isSeparator())
            return;
        if (!IsRightsFreeCommand(item->objectName()))
            item->setEnabled(false);
    });
}

void MenuPop(Tdm &dm, QMenuBar *menuBar)
{
    MenuPop(dm, strUserCode, menuBar);
}

void MenuPop(Tdm &dm, const QString &userCode, QMenuBar *menuBar)
{
    if (IsAdminOperator(userCode) || !menuBar)
        return;

    if (!LoadUserRights(dm, userCode)) {
        DisableGovernedMenuItems(menuBar);
        return;
    }

    // Window modules only; for a name with several rows the last row decides.
    QHash<QString, int> canPop;
    for (const RightRow &r : cachedRows(dm.FDMemRight))
        if (r.ifForm == 1)
            canPop.insert(r.name.toUpper(), r.canPop);

    // A command below the top level without a row is one nobody granted: disabled, like one
    // refused. The top-level menus and the rights-free commands keep their state.
    forEachMenuItem(menuBar, [&canPop](QAction *item, bool topLevel) {
        const QString name = item->objectName().toUpper();
        if (name.isEmpty() || item->isSeparator())
            return;
        auto it = canPop.constFind(name);
        if (it != canPop.constEnd())
            item->setEnabled(it.value() == 1);
        else if (!topLevel && !IsRightsFreeCommand(item->objectName()))
            item->setEnabled(false);
    });
}

void ModuleIfTrue(Tdm &dm, const QString &parentName, QObject *frm)
{
    ModuleIfTrue(dm, strUserCode, parentName, frm);
}

bool ControlRights::allows(const QString &controlName) const
{
    if (failClosed)
        return !(controlName.startsWith(QLatin1String("btn"), Qt::CaseInsensitive) &&
                 controlName.compare(QLatin1String("btnClose"), Qt::CaseInsensitive) != 0);
    return unrestricted || !denied.contains(controlName.toLower());
}

ControlRights RightsOfControls(Tdm &dm, const QString &parentName)
{
    return RightsOfControls(dm, strUserCode, parentName);
}

ControlRights RightsOfControls(Tdm &dm, const QString &userCode, const QString &parentName)
{
    ControlRights r;
    if (IsAdminOperator(userCode))
        return r;
    if (!UserRightsLoaded(dm)) {
        r.unrestricted = false;
        r.failClosed = true;
        return r;
    }
    // The window's own row, found in the second copy; no row selects the top-level rows.
    int key = 0;
    for (const RightRow &row : cachedRows(dm.fdMemRight_2))
        if (row.name.compare(parentName.trimmed(), Qt::CaseInsensitive) == 0) {
            key = row.mainKey;
            break;
        }
    for (const RightRow &row : cachedRows(dm.FDMemRight))
        if (row.upKey == key && row.canPop == 0 && !row.name.isEmpty())
            r.denied.insert(row.name.toLower());
    r.unrestricted = r.denied.isEmpty();
    return r;
}

void ModuleIfTrue(Tdm &dm, const QString &userCode, const QString &parentName, QObject *frm)
{
    if (!frm)
        return;
    const ControlRights rights = RightsOfControls(dm, userCode, parentName);
    if (rights.unrestricted && !rights.failClosed)
        return;
    // Buttons only when the rights could not be read; every named control otherwise.
    for (QWidget *w : frm->findChildren<QWidget *>())
        if ((!rights.failClosed || qobject_cast<QAbstractButton *>(w)) && !rights.allows(w->objectName()))
            w->setEnabled(false);
    for (QAction *a : frm->findChildren<QAction *>())
        if (!rights.allows(a->objectName()))
            a->setEnabled(false);
}

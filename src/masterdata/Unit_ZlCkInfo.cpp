/*
 * Connects the warehouse table to the common list window. Adding and editing open a fresh editor
 * from EditorFactory, and deleting hands the lookup, the question and the delete itself to one
 * shared routine.
 */
#include "masterdata/Unit_ZlCkInfo.h"

#include "core/rules/Fields.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/PartyWindows.h"
#include "masterdata/Unit_ZlCkInfoEdit.h"
#include "masterdata/WarehouseLogic.h"
#include "platform/db/Query.h"

#include <QToolButton>

using namespace masterdata;

namespace {

const QString kNoRows = QStringLiteral("当前没有仓库信息。");

} // namespace

TfrmZlCkInfo::TfrmZlCkInfo(QWidget *parent) : TfrmBaseBaseInfoManager(parent)
{
    setObjectName(QStringLiteral("frmZlCkInfo"));
    setWindowTitle(QStringLiteral("仓库设置"));
    btnClass->hide();

    // Only an empty query gets this default text, so SQL set elsewhere beforehand is kept.
    if (dm->fdZlCkInfo.sql().trimmed().isEmpty())
        dm->fdZlCkInfo.setSql(QStringLiteral("SELECT * FROM ZLCKINFO"));
    TListSpec s;
    s.query = &dm->fdZlCkInfo;
    s.table = QStringLiteral("ZLCKINFO");
    s.rightsKey = QStringLiteral("mmCkInfo");
    fields::Apply(s, {{"CKNAME"}, {"ADDR"}, {"CKMAN"}, {"CKPHONE"}, {"CKSTATE"}, {"CKNOTE"}, {"INPUTDATE"},
                      {"LASTDATE"}, {"OPERMAN"}});
    SetListSpec(s);

    EditorFactory = [] { return std::make_unique<TfrmEditCkInfo>(); };
}

void TfrmZlCkInfo::AddRecord()
{
    // The editor is a temporary owned by this expression, so it lives until AddRecord returns and
    // is then destroyed.
    party::OpenEditor([this] { EditorFactory()->AddRecord(); });
}

void TfrmZlCkInfo::EditRecord()
{
    if (!HasRows()) {
        WarnMsg(kNoRows);
        return;
    }
    party::OpenEditor([this] { EditorFactory()->EditRecord(QString()); });
}

void TfrmZlCkInfo::DelRecord()
{
    db::Query &q = dm->fdZlCkInfo;
    if (!party::HasCurrentRow(*this, q, kNoRows))
        return;
    // The name is copied out of the row first; the lookup and the delete then work on this key,
    // not on the query's position.
    const QString name = q.field(QStringLiteral("CKNAME")).asString().trimmed();
    party::DeleteUnusedKey(
        q, name, [](const QString &k) { return FindWarehouseUse(dm->fdCon, k); }, kWarehouseInUse,
        QStringLiteral("是否真的要删除该仓库资料。"), [](const QString &k) { DeleteWarehouse(dm->fdCon, k); });
}

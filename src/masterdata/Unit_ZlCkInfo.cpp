#include "masterdata/Unit_ZlCkInfo.h"

#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/Unit_ZlCkInfoEdit.h"
#include "masterdata/WarehouseLogic.h"
#include "platform/db/Query.h"

#include <QToolButton>

using namespace masterdata;

namespace {

const QString kNoRows = QStringLiteral("当前没有仓库信息。");

} // namespace

TfrmZlCkInfo::TfrmZlCkInfo(QWidget *parent) : TfrmBaseBaseInfoNotLeftManager(parent)
{
    setObjectName(QStringLiteral("frmZlCkInfo"));
    setWindowTitle(QStringLiteral("仓库设置"));
    btnClass->hide();

    if (dm->fdZlCkInfo.sql().trimmed().isEmpty())
        dm->fdZlCkInfo.setSql(QStringLiteral("SELECT * FROM ZLCKINFO"));
    TListSpec s;
    s.query = &dm->fdZlCkInfo;
    s.table = QStringLiteral("ZLCKINFO");
    s.rightsKey = QStringLiteral("mmCkInfo");
    s.columns = {{QStringLiteral("CKNAME"), QStringLiteral("仓库名称")},
                 {QStringLiteral("ADDR"), QStringLiteral("所在位置")},
                 {QStringLiteral("CKMAN"), QStringLiteral("仓库员")},
                 {QStringLiteral("CKPHONE"), QStringLiteral("联系电话")},
                 {QStringLiteral("CKSTATE"), QStringLiteral("使用状态")},
                 {QStringLiteral("CKNOTE"), QStringLiteral("备注说明")},
                 {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
                 {QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")},
                 {QStringLiteral("OPERMAN"), QStringLiteral("操作员")}};
    SetListSpec(s);

    EditorFactory = [] { return std::make_unique<TfrmEditCkInfo>(); };
}

void TfrmZlCkInfo::AddRecord()
{
    try {
        std::unique_ptr<TfrmEditCkInfo> ed = EditorFactory();
        ed->AddRecord();
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + ExceptionText(e), QStringLiteral("错误提示"));
    }
}

void TfrmZlCkInfo::EditRecord()
{
    if (!HasRows()) {
        WarnMsg(kNoRows, QStringLiteral("系统警告"));
        return;
    }
    try {
        std::unique_ptr<TfrmEditCkInfo> ed = EditorFactory();
        ed->EditRecord(QString());
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + ExceptionText(e), QStringLiteral("错误提示"));
    }
}

void TfrmZlCkInfo::DelRecord()
{
    db::Query &q = dm->fdZlCkInfo;
    if (!HasRows() || q.recNo() < 0) {
        WarnMsg(kNoRows, QStringLiteral("系统警告"));
        return;
    }
    const QString name = q.field(QStringLiteral("CKNAME")).asString().trimmed();
    try {
        if (!FindWarehouseUse(dm->fdCon, name).isEmpty()) {
            WarnMsg(kWarehouseInUse, QStringLiteral("系统警告"));
            return;
        }
        if (!AskMsg(QStringLiteral("是否真的要删除该仓库资料。"), QStringLiteral("系统询问")))
            return;
        DeleteWarehouse(dm->fdCon, name);
    } catch (const InputError &e) {
        WarnMsg(e.message(), QStringLiteral("系统警告"));
        return;
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("删除失败。错误信息：") + ErrorText(e), QStringLiteral("错误提示"));
        return;
    }
    // The deleted row leaves the list; the cursor stays near where it was.
    const int row = q.recNo();
    q.close();
    q.open();
    if (!q.isEmpty())
        q.setRecNo(std::min(row, q.recordCount() - 1));
}

#include "production/ProductionListSteps.h"

#include "core/Common.h"
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitBaseDataManager.h"
#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "platform/db/Query.h"

namespace production {

void DeleteCurrentDraft(TfrmBaseDataManager &list, const QString &question)
{
    const TBillListSpec &spec = list.BillSpec();
    if (!spec.kind || !spec.query)
        return;
    if (!list.HasCurrentBill()) {
        WarnMsg(QStringLiteral("当前没有记录。"));
        return;
    }
    if (list.CurrentBillAudited()) {
        WarnMsg(QStringLiteral("单据已审核不能删除，请点击去审后再删除。"));
        return;
    }
    if (!AskMsg(question))
        return;
    try {
        bills::DeleteDraft(spec.query->connection(), *spec.kind, list.CurrentBillCode());
    } catch (const bills::AuditRefusal &e) {
        WarnMsg(e.message());
        return;
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("单据删除失败。错误信息：") + ExceptionText(e));
        return;
    }
    list.ReloadKeeping(QString());
}

void UnauditCurrentBill(TfrmBaseDataManager &list, const UnauditTexts &texts)
{
    const TBillListSpec &spec = list.BillSpec();
    if (!list.HasCurrentBill()) {
        TipMsg(QStringLiteral("当前没有单据。"));
        return;
    }
    if (!list.CurrentBillAudited()) {
        WarnMsg(texts.notAudited);
        return;
    }
    if (!spec.postBill) {
        ErrMsg(texts.failed + QStringLiteral("本窗口的单据暂不能审核。"));
        return;
    }
    const QString code = list.CurrentBillCode();
    try {
        spec.postBill(code, false);
    } catch (const bills::AuditRefusal &e) {
        WarnMsg(e.message());
        list.ReloadKeeping(code);
        return;
    } catch (const std::exception &e) {
        ErrMsg(texts.failed + ExceptionText(e));
        list.ReloadKeeping(code);
        return;
    }
    list.ReloadKeeping(code);
    TipMsg(texts.done);
}

} // namespace production

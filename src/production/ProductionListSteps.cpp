/*
 * Runs a list's delete and un-audit with the caller's own wording. An un-audit goes on only if a
 * bill is current, it is audited and its kind has a postBill; it then posts and reloads the list.
 */
#include "production/ProductionListSteps.h"

#include "core/Common.h"
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitBaseDataManager.h"
#include "core/rules/AuditFrame.h"

namespace production {

void DeleteCurrentDraft(TfrmBaseDataManager &list, const QString &question)
{
    list.DeleteCurrentDraft(question);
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
    // Read once before posting, so the post and the reload after it name the same bill.
    const QString code = list.CurrentBillCode();
    try {
        spec.postBill(code, false);
    } catch (const bills::AuditRefusal &e) {
        // A refusal shows its own text without the failed prefix. The list is reloaded here too,
        // so it shows the stored state.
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

// An editor of a kind nobody can audit: the save stands, the audit fails with a message and the
// "已审核" stamp never shows, whether the audit follows the save or comes from the audit button.
#include "BillFormFixture.h"

#include <QLabel>
#include <QToolButton>

namespace {

TEST_F(BillFormTest, AKindWithoutAnAuditorIsNeverStampedAudited)
{
    bills::ClearBillRegistries();
    const struct
    {
        int saveAndSh;
        QStringList msgs;
    } cases[] = {
        {1, {QStringLiteral("提示：其它入库单的审核暂不可用。"), QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。")}},
        {0, {QStringLiteral("提示：其它入库单的审核暂不可用。"), QStringLiteral("审核失败，请关闭窗口重新打开再试。")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saveAndSh);
        SaveAndSh = c.saveAndSh;
        auto e = newBill();
        e->line(1, QStringLiteral("G1"), "4", "2");
        if (c.saveAndSh == 0)
            msgs->queueAnswer(false);  // not at once: from the audit button below
        ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
        const QString code = e->edtCode->text();
        if (c.saveAndSh == 0) {
            msgs->clear();
            e->btnSHClick();
        }
        EXPECT_EQ(msgs->texts(), c.msgs);
        EXPECT_FALSE(e->imgYes->isVisibleTo(e.get()));
        EXPECT_TRUE(e->btnSH->isEnabled());
        EXPECT_FALSE(scalar(QStringLiteral("SELECT ISSH FROM RKBILL WHERE BILLCODE=:c"), {{"c", code}}).asBool());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKINFO")), 0);
        msgs->clear();
    }
}

} // namespace

// A bill of materials of 250 components, entered in its editor and audited, picked in the
// material issue editor through the source-bill picker: every line comes in as the bill of
// materials holds it (the grid grows past its 200 rows, quantities unscaled), all 250 are saved,
// audited into stock and reversed.
#include "ProductionFixture.h"

#include "core/Unit_SelectDBill.h"
#include "core/rules/BillPickers.h"

using namespace prod;

TEST_F(ProductionTest, ABillOfMaterialsOf250LinesIsPickedSavedAuditedAndReversedWhole)
{
    constexpr int kLines = 250;
    std::vector<Line> lines;
    std::vector<QByteArray> codes;
    codes.reserve(kLines);
    for (int i = 1; i <= kLines; ++i)
        codes.push_back(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1());
    for (int i = 0; i < kLines; ++i) {
        addGoods(codes[size_t(i)].constData());   // the components exist as goods
        lines.push_back({codes[size_t(i)].constData(), "1.5", i % 2 ? "2" : "0.5"});
    }
    auto b = enter(BillKindId::BOM, {"", "P1", "4"}, lines);
    // 125 lines of 2 and 125 of 0.5 at 1.5: 375 worth 375 for 4 products.
    EXPECT_EQ(static_cast<TfrmProductBillEditor *>(b.get())->edtBillQty->text(), QStringLiteral("312.5"));  // no digit hidden
    EXPECT_EQ(HeadFields::BoxNumber(b->Head().edtMoney), D("468.75"));
    const QString bom = save(*b, true);
    EXPECT_EQ(head(BillKindId::BOM, bom, QStringLiteral("SPQTY || '|' || SPPRICE || '|' || SPMONEY || '|' || BILLQTY"
                                                          " || '|' || IIF(ISSH, 'Y', 'N') || IIF(BILLSTATE, 'Y', 'N')")),
              QStringLiteral("4.0000|117.1900|468.7500|312.5000|YY"));   // the unit cost at the price format

    // The picker as the operator confirms it: this month's bills of materials, every line ticked.
    int picked = 0;
    BillHooks().selectSourceBill = [&picked](const QString &mode, const QString &orderKind, const QString &partner) {
        TfrmSelectDBill w;
        w.FstrBillType = mode;
        w.FstrOrderKind = orderKind;
        w.FstrCusCode = partner;
        w.FormShow();
        ++picked;
        return std::optional<pickers::PickedBill>(
            pickers::SourcePick(mode, *w.FDQuery1, 0, *w.fdQuery2, w.SelectedLines()));
    };
    setStock(QStringLiteral("主仓/C001 10@3"));
    auto e = enter(BillKindId::LR, {}, {{"G1", "9", "9"}});
    e->N4->trigger();
    ASSERT_EQ(picked, 1);
    // The pick replaced the grid: 250 lines in the order of the bill of materials, then an empty row.
    EXPECT_EQ(e->strGrid->rowCount(), 1 + kLines + 1);
    EXPECT_EQ(e->strGrid->cell(1, 1), QStringLiteral("C001"));
    EXPECT_EQ(e->strGrid->cell(1, kLines), QStringLiteral("C250"));
    EXPECT_TRUE(e->strGrid->isBlank(1, kLines + 1));
    EXPECT_EQ(e->strGrid->number(9, 1), D("0.5"));
    EXPECT_EQ(e->strGrid->number(9, 2), D("2"));
    EXPECT_EQ(HeadFields::BoxNumber(e->Head().edtSumMoney), D("468.75"));
    const QString code = save(*e, false);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || '|' || MIN(SH) || '|' || MAX(SH) || '|' || SUM(SPQTY)"
                                    " FROM LRBILL_2 WHERE BILLCODE=:c"),
                     {{"c", code}})
                  .asString(),
              QStringLiteral("250|1|250|312.5000"));

    auto l = list(BillKindId::LR);
    select(*l, code);
    l->ConfirRecord();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("审核成功"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || '|' || SUM(SPQTY) FROM STOCKINFO WHERE CKNAME='主仓'")).asString(),
              QStringLiteral("250|-302.5000"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPQTY || '@' || SPPRICE FROM STOCKINFO WHERE SPCODE='C001'")).asString(),
              QStringLiteral("9.5000@3.0000"));
    l->CancelRecord();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("去审成功。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || '|' || SUM(SPQTY) FROM STOCKINFO WHERE CKNAME='主仓'")).asString(),
              QStringLiteral("250|10.0000"));
}

#include "trade/TradeBillList.h"

#include "core/MsgBox.h"
#include "platform/db/Query.h"
#include "trade/rules/GoodsBillRules.h"

#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>

fields::Column TradeSummed(const char *field, const char *caption)
{
    return fields::Column(field, caption).summed();
}

QStringList TradeFields(const char *names)
{
    return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QList<TFieldObj> TradeSearchFields(std::initializer_list<std::pair<const char *, const char *>> fields)
{
    QList<TFieldObj> out;
    for (const auto &f : fields)
        out.append({QString::fromLatin1(f.first), QString::fromUtf8(f.second)});
    return out;
}

namespace {

const QString kOutstanding = QStringLiteral("NOGET");

TBillListSpec withOutstanding(TBillListSpec spec)
{
    if (spec.kind && bills::KindOf(*spec.kind).headTable == QLatin1String("BUSBILL"))
        spec.sumExpressions.insert(kOutstanding, trade::OutstandingAmountSql());
    return spec;
}

} // namespace

TfrmTradeBillList::TfrmTradeBillList(const TTradeListSpec &spec, QWidget *parent)
    : TfrmBaseDataLeftManager(parent), m_noBillText(spec.noBillText)
{
    SetBillListSpec(withOutstanding(spec.list));
    if (BillSpec().sumExpressions.contains(kOutstanding) && BillSpec().query)
        BillSpec().query->addCalcField(kOutstanding, db::FieldType::Decimal, [](const db::DataSet &ds, int row) {
            const int due = ds.fieldIndex(QStringLiteral("YSMONEY"));
            const int got = ds.fieldIndex(QStringLiteral("GETEDMONEY"));
            if (due < 0)
                return db::Value();
            return trade::OutstandingAmount(ds.value(row, due), got < 0 ? db::Value() : ds.value(row, got));
        });
    if (spec.settlementFilters) {
        // With the state buttons one exclusive set: either searches the audited bills, and its
        // condition holds for every search while it is chosen ("刷新" included).
        btnOvered = new QRadioButton(QStringLiteral("已结算单据"), RadioGroup1);
        btnOvered->setObjectName(QStringLiteral("btnOvered"));
        btnNoOver = new QRadioButton(QStringLiteral("未结算单据"), RadioGroup1);
        btnNoOver->setObjectName(QStringLiteral("btnNoOver"));
        RadioGroup1->layout()->addWidget(btnOvered);
        RadioGroup1->layout()->addWidget(btnNoOver);
        connect(btnOvered, &QRadioButton::clicked, this, &TfrmTradeBillList::btnShedClick);
        connect(btnNoOver, &QRadioButton::clicked, this, &TfrmTradeBillList::btnShedClick);
    }
}

QString TfrmTradeBillList::ExtraCondition(SqlParams &params) const
{
    if (!btnOvered)
        return TfrmBaseDataLeftManager::ExtraCondition(params);
    if (btnOvered->isChecked())
        return QStringLiteral(" AND IsOver = TRUE ");
    if (btnNoOver && btnNoOver->isChecked())
        return QStringLiteral(" AND IsOver = FALSE ");
    return {};
}

void TfrmTradeBillList::ConfirRecord()
{
    if (!HasCurrentBill()) {
        TipMsg(m_noBillText);
        return;
    }
    TfrmBaseDataLeftManager::ConfirRecord();
}

void TfrmTradeBillList::CancelRecord()
{
    if (!HasCurrentBill()) {
        TipMsg(m_noBillText);
        return;
    }
    TfrmBaseDataLeftManager::CancelRecord();
}

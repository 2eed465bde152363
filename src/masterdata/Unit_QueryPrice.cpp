/*
 * Lets the operator look through past prices and returns the one picked as text. The rows live in
 * the data module's fdQueryPrice, shared by QueryRecentPrice and the window. QueryRecentPrice
 * writes the SQL and hands the filter to the window before the first opening; BitBtn1Click only
 * reopens that SQL with other dates, so it depends on this preparation. A pick is left in
 * FstrPrice, which QueryRecentPrice reads after the modal display.
 */
#include "masterdata/Unit_QueryPrice.h"

#include "core/Common.h"
#include "core/rules/Formats.h"
#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace masterdata;

namespace {

const QString kQueryFailed = QStringLiteral("查询近期价格失败：");

QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Keeps Enter for the grid, where it picks the current row, instead of letting it press a
    // button.
    b->setAutoDefault(false);
    return b;
}

QDateEdit *dateBox(QWidget *parent, const QDate &d, const char *name)
{
    auto *e = new QDateEdit(d, parent);
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(fmt::kDateFormat);
    return e;
}

} // namespace

TfrmQueryPrice::TfrmQueryPrice(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmQueryPrice"));
    setWindowTitle(QStringLiteral("近期价格比较"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(560, 380);

    const QDate today = QDate::currentDate();
    auto *outer = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // The period runs over the whole current month, including days still to come: opened on 15
    // March, it covers 1 to 31 March.
    dt1 = dateBox(this, QDate(today.year(), today.month(), 1), "dt1");
    dt2 = dateBox(this, GetMonthEnd(today), "dt2");
    BitBtn1 = button(this, QStringLiteral("查询"), "BitBtn1");
    BitBtn2 = button(this, QStringLiteral("选择价格"), "BitBtn2");
    bar->addWidget(new QLabel(QStringLiteral("从"), this));
    bar->addWidget(dt1);
    bar->addWidget(new QLabel(QStringLiteral("至"), this));
    bar->addWidget(dt2);
    bar->addWidget(BitBtn1);
    bar->addStretch(1);
    bar->addWidget(BitBtn2);
    outer->addLayout(bar);

    DBGridEh1 = new ui::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFontSize(FontSize);
    DBGridEh1->setDataSet(&dm->fdQueryPrice);
    DBGridEh1->setColumns({{QStringLiteral("BILLCODE"), QStringLiteral("单据编号")},
                           {QStringLiteral("DDATE"), QStringLiteral("业务日期")},
                           {QStringLiteral("BILLMAN"), QStringLiteral("经手人")},
                           {QStringLiteral("SPPRICE"), QStringLiteral("单价")}});
    DBGridEh1->setFieldWidth(QStringLiteral("BILLCODE"), 170);
    outer->addWidget(DBGridEh1, 1);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmQueryPrice::BitBtn1Click);
    // The button, a double-click and Enter on a row share one handler, so its checks apply to all
    // three.
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmQueryPrice::DBGridEh1DblClick);
    connect(DBGridEh1, &ui::DataGrid::rowDoubleClicked, this, &TfrmQueryPrice::DBGridEh1DblClick);
    connect(DBGridEh1, &ui::DataGrid::rowEnterPressed, this, &TfrmQueryPrice::DBGridEh1DblClick);
}

TfrmQueryPrice::~TfrmQueryPrice()
{
    // The query belongs to the data module; the grid lets go of it.
    DBGridEh1->setDataSet(nullptr);
}

int TfrmQueryPrice::ShowModal()
{
    return exec();
}

// A failure is reported and the window stays open, so the operator can change the dates and query
// again. The price format is set after each opening, as in QueryRecentPrice.
void TfrmQueryPrice::BitBtn1Click()
{
    try {
        OpenPriceQuery(dm->fdQueryPrice, sWhere, sWhereParams, dt1->date(), dt2->date());
        dm->fdQueryPrice.setDisplayFormat(QStringLiteral("SPPRICE"), PriceSet);
    } catch (const std::exception &e) {
        ErrMsg(kQueryFailed + ExceptionText(e));
    }
}

void TfrmQueryPrice::DBGridEh1DblClick()
{
    db::Query &q = dm->fdQueryPrice;
    // The button can be pressed with no row to take: the query may be closed after a failure, be
    // empty, or have no current record.
    if (!q.isOpen() || q.isEmpty() || q.recNo() < 0) {
        TipMsg(QStringLiteral("没有数据可选择。"));
        return;
    }
    // The price comes from the field, not from the grid's formatted text, and must be read before
    // the query is closed.
    FstrPrice = BcdToMoney(q.field(QStringLiteral("SPPRICE"))).toString();
    q.close();
    accept();
}

QString QueryRecentPrice(const PriceQueryFilter &filter, const std::function<std::unique_ptr<TfrmQueryPrice>()> &make)
{
    QString price;
    try {
        std::unique_ptr<TfrmQueryPrice> f = make ? make() : std::make_unique<TfrmQueryPrice>();
        // The query of the filter for the period the window starts with.
        db::Query &q = dm->fdQueryPrice;
        q.close();
        q.setSql(PriceQuerySelect(filter) + PriceQueryWhere() + kPriceQueryPeriod);
        // The window keeps the filter and its values so that BitBtn1Click can bind them again
        // together with new dates.
        f->sWhere = PriceQueryWhere();
        f->sWhereParams = PriceQueryWhereParams(filter);
        OpenPriceQuery(q, f->sWhere, f->sWhereParams, f->dt1->date(), f->dt2->date());
        q.setDisplayFormat(QStringLiteral("SPPRICE"), PriceSet);
        // Enter or a double-click on a row picks its price at once.
        if (!q.isEmpty())
            f->DBGridEh1->setFocus();
        f->ShowModal();
        price = f->FstrPrice;
    } catch (const std::exception &e) {
        ErrMsg(kQueryFailed + ExceptionText(e));
    }
    // Runs after a pick, a plain close and a failure alike. The window is already destroyed at
    // this point, so its grid has let go of the query. price is still empty unless a row was
    // picked.
    dm->fdQueryPrice.close();
    return price;
}

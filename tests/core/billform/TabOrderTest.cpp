// Tab in every bill editor goes as the operator reads the window: the code row, the head row by
// row from left to right, the barcode row, then the lines. The editors make their fields in
// another order (the handler and the note first, the partner after them), which Tab used to follow.
#include "BillFormFixture.h"

#include "finance/Unit_JHFKBill.h"
#include "finance/Unit_SXSKBill.h"
#include "inventory/Unit_CKDBBill.h"
#include "inventory/Unit_KCPDBill.h"
#include "inventory/Unit_SPCKBill.h"
#include "inventory/Unit_SPRKBill.h"
#include "platform/ui/StringGrid.h"
#include "production/Unit_BOMBill.h"
#include "production/Unit_LRCHBill.h"
#include "production/Unit_LRTHBill.h"
#include "production/Unit_SCRKBill.h"
#include "production/Unit_SpCXBill.h"
#include "production/Unit_SpZZBill.h"
#include "purchasing/Unit_CKJHBill.h"
#include "purchasing/Unit_CKJHDBill.h"
#include "purchasing/Unit_CKTHBill.h"
#include "sales/Unit_SXCHBill.h"
#include "sales/Unit_SXCHDBill.h"
#include "sales/Unit_SXTHBill.h"

#include <QApplication>
#include <QLineEdit>
#include <functional>
#include <memory>

namespace {

// The stops Tab makes from the bill code to the grid: the boxes the operator can reach, each with
// where it stands in the window.
struct Stop
{
    QString name;
    QPoint at;
};

QList<Stop> stopsToTheGrid(TfrmBaseBillForm &e)
{
    QList<Stop> stops;
    QWidget *w = e.edtCode;
    for (int i = 0; i < 500 && w; ++i) {
        w = w->nextInFocusChain();
        if (w == e.strGrid || w == e.edtCode)
            break;
        // A date box's own line edit stands for the box.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled() ||
            w->objectName().startsWith(QLatin1String("qt_")) || w->objectName().isEmpty())
            continue;
        stops.append({w->objectName(), w->mapTo(&e, QPoint(0, 0))});
    }
    return stops;
}

QString names(const QList<Stop> &stops)
{
    QStringList n;
    for (const Stop &s : stops)
        n << s.name;
    return n.join(QLatin1Char(' '));
}

class TabOrderTest : public BillFormTest
{
};

TEST_F(TabOrderTest, TabGoesRowByRowFromLeftToRightBeforeTheLines)
{
    const std::vector<std::function<TfrmBaseBillForm *()>> editors = {
        [] { return new TfrmSPRKBill; },  [] { return new TfrmSPCKBill; }, [] { return new TfrmCKDBBill; },
        [] { return new TfrmKCPDBill; },  [] { return new TfrmLRCHBill; }, [] { return new TfrmLRTHBill; },
        [] { return new TfrmSCRKBill; },  [] { return new TfrmBOMBill; },  [] { return new TfrmSpZZBill; },
        [] { return new TfrmSpCXBill; },  [] { return new TfrmCKJHBill; }, [] { return new TfrmCKTHBill; },
        [] { return new TfrmCKJHDBill; }, [] { return new TfrmSXCHBill; }, [] { return new TfrmSXTHBill; },
        [] { return new TfrmSXCHDBill; }, [] { return new TfrmSXSKBill; }};
    for (const auto &make : editors) {
        std::unique_ptr<TfrmBaseBillForm> e(make());
        const QString name = QString::fromLatin1(e->metaObject()->className());
        SCOPED_TRACE(name.toStdString());
        e->resize(1366, 700);
        e->show();
        QApplication::processEvents();
        const QList<Stop> stops = stopsToTheGrid(*e);
        // Every box of the head is on the way.
        const QString way = names(stops);
        const QStringList onTheWay = way.split(QLatin1Char(' '));
        for (QWidget *box : e->Panel2->findChildren<QWidget *>()) {
            if ((box->focusPolicy() & Qt::TabFocus) && box->isVisible() && box->isEnabled() &&
                !box->objectName().isEmpty() && !box->objectName().startsWith(QLatin1String("qt_")))
                EXPECT_TRUE(onTheWay.contains(box->objectName()))
                    << box->objectName().toStdString() << ": " << way.toStdString();
        }
        ASSERT_GE(stops.size(), 4) << way.toStdString();
        for (int i = 1; i < stops.size(); ++i) {
            const QPoint a = stops[i - 1].at, b = stops[i].at;
            // Boxes of one row stand a few pixels apart at most.
            const bool sameRow = std::abs(a.y() - b.y()) <= 4;
            EXPECT_TRUE(sameRow ? a.x() < b.x() : a.y() < b.y())
                << stops[i - 1].name.toStdString() << " before " << stops[i].name.toStdString() << ": "
                << way.toStdString();
        }
    }
}

// A payment takes its account after the choice of the advance balance: the editor's own order,
// which the frame keeps, and from the grid Tab goes on to the foot.
TEST_F(TabOrderTest, APaymentKeepsItsOwnOrderAndTheGridFollowsTheHead)
{
    TfrmJHFKBill e;
    e.resize(1366, 700);
    e.show();
    QApplication::processEvents();
    EXPECT_EQ(names(stopsToTheGrid(e)),
              QStringLiteral("dDate edtMyCode edtEmp edtCustomName edtYs btnYsMoney cbbBank edtNote"));
}

} // namespace

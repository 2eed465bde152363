// What the purchase and the sales line-report tests share: the small book of trade bills on a
// copy of the account set, a report run on it for March 2026 as its window runs it (audit choice
// and one filter set on the panel), and the road of one report from the main menu: run, pictured,
// a row's bill viewed in its own editor, read-only, and printed from there.
#pragma once

#include "e2e/mainroad/UiDriver.h"
#include "support/TradeBookCase.h"
#include "support/Screenshot.h"
#include "support/rules/TradeReportFixture.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitLineReport.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/StringGrid.h"
#include "shell/UnitMain.h"
#include "shell/Unit_BillReport.h"
#include "wiring/Wiring.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

namespace tradelines {

using reports::AuditChoice;

const QDate kMarchFirst(2026, 3, 1);
const QDate kMarchLast(2026, 3, 31);

// A report run: the report, the audit choice, at most one filter (its tick box and the box's
// text) and the lines it lists as "bill/line name quantity" ("/delivered" on orders).
struct ListCase
{
    const char *key;
    AuditChoice audit;
    const char *check;   // null: no filter
    QString value;
    QStringList lines;
};

// One report walked from the menu: the audit choice it is run with, the footer it shows, the bill
// whose row is viewed and printed.
struct ViewCase
{
    const char *key;
    AuditChoice audit;
    const char *qty, *delivered, *money;   // footer sums; delivered null for bills
    const char *bill;
    const char *picture;
};

class TradeLineReportCase : public lztest::TradeBookCase
{
protected:

    static QRadioButton *auditButton(TfrmBaseQueryManager &w, AuditChoice audit)
    {
        switch (audit) {
        case AuditChoice::NotAudited:
            return w.RadioButton2;
        case AuditChoice::All:
            return w.RadioButton3;
        case AuditChoice::Audited:
            break;
        }
        return w.RadioButton1;
    }

    // March 2026 with the audit choice and, when given, the one filter ticked and filled.
    static void runMarch(TfrmBaseQueryManager &w, AuditChoice audit, const char *check = nullptr,
                         const QString &value = QString())
    {
        w.dDate1->setDate(kMarchFirst);
        w.dDate2->setDate(kMarchLast);
        if (check) {
            const QList<reports::ReportFilter> &f = w.ReportSpec().filters.filters;
            int i = 0;
            while (i < f.size() && f.at(i).checkName != QLatin1String(check))
                ++i;
            ASSERT_LT(i, f.size()) << "no filter " << check;
            w.FilterCheck(i)->click();
            w.FilterBox(i)->SetValue(value);
        }
        auditButton(w, audit)->click();
        w.btnCount->click();
    }

    static QStringList lines(const TfrmBaseQueryManager &w)
    {
        QStringList out;
        db::DataSet *ds = w.DBGrid->dataSet();
        if (!ds->isOpen())
            return out;
        ds->fetchAll();
        const bool order = ds->fieldIndex(QStringLiteral("SPDHQTY")) >= 0;
        for (int r = 0; r < ds->recordCount(); ++r) {
            QString s = ds->value(r, "BILLCODE_1").asString().trimmed() + QLatin1Char('/') +
                        ds->value(r, "SH").asString() + QLatin1Char(' ') + ds->value(r, "SPNAME").asString() +
                        QLatin1Char(' ') + ds->value(r, "SPQTY").asDecimal().toString();
            if (order)
                s += QLatin1Char('/') + ds->value(r, "SPDHQTY").asDecimal().toString();
            out << s;
        }
        return out;
    }

    // Each case run in a report window of its own.
    void expectListed(const QList<ListCase> &cases)
    {
        for (const ListCase &c : cases) {
            SCOPED_TRACE(std::string(c.key) + " " + (c.check ? c.check : "") + " " + c.value.toStdString());
            TfrmLineReport w{QString::fromLatin1(c.key)};
            w.FormCreate();
            runMarch(w, c.audit, c.check, c.value);
            EXPECT_EQ(lines(w), c.lines);
            EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
            msgs->clear();
        }
    }

    // ---- From the main menu ----------------------------------------------------------------------

    void openMain() { showMainWindow(); }

    // Left click in the middle of a grid row.
    static void clickRow(ui::DataGrid *grid, int row)
    {
        int col = 0;
        while (col < grid->model()->columnCount() && grid->isColumnHidden(col))
            ++col;
        const QModelIndex idx = grid->model()->index(row, col);
        grid->scrollTo(idx);
        mainroad::mouseClick(grid->viewport(), grid->visualRect(idx).center());
    }

    // The bills of the row's kind marked printed.
    QStringList printed(const bills::BillKind &k)
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT TRIM(BILLCODE) FROM ") + k.headTable +
                                    QStringLiteral(" WHERE ISPRINT = TRUE AND BILLTYPE = :t ORDER BY BILLCODE"));
        q.setParam("t", k.billType);
        q.open();
        q.fetchAll();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, 0).asString();
        return out;
    }

    // The report opened from its menu command, run on March 2026, pictured; the case's bill
    // chosen in the grid and viewed: its editor shows it read-only, and printing it there with
    // the kind's template marks exactly that bill printed.
    void viewAndPrint(const ViewCase &c)
    {
        SCOPED_TRACE(c.key);
        const reports::LineReportRow &row = reports::LineReport(QString::fromLatin1(c.key));
        const bills::BillKind &kind = bills::KindOf(row.kind);
        QAction *a = frm->MenuItem(QString::fromLatin1(c.key));
        ASSERT_TRUE(a && a->isEnabled());
        a->trigger();
        QApplication::processEvents();
        auto *w = qobject_cast<TfrmBaseQueryManager *>(TabWindow(row.className));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), row.caption);
        runMarch(*w, c.audit);
        QApplication::processEvents();
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QString::fromLatin1(c.picture)).isEmpty());
        // The line columns and their footer sit at the right end of the grid.
        w->DBGrid->horizontalScrollBar()->setValue(w->DBGrid->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        EXPECT_FALSE(lztest::SaveScreenshot(frm.get(), QString::fromLatin1(c.picture) + "-lines").isEmpty());
        w->DBGrid->horizontalScrollBar()->setValue(0);
        EXPECT_EQ(w->DBGrid->footerSum("SPQTY"), db::Decimal4::fromString(QString::fromLatin1(c.qty)));
        EXPECT_EQ(w->DBGrid->footerSum("SPMONEY"), db::Decimal4::fromString(QString::fromLatin1(c.money)));
        if (c.delivered) {
            EXPECT_EQ(w->DBGrid->footerSum("SPDHQTY"), db::Decimal4::fromString(QString::fromLatin1(c.delivered)));
        }

        int at = -1;
        for (int r = 0; r < w->DBGrid->rowCount() && at < 0; ++r)
            if (w->DBGrid->cellValue(r, "BILLCODE").asString().trimmed() == QLatin1String(c.bill))
                at = r;
        ASSERT_GE(at, 0) << c.bill << " is not listed";
        clickRow(w->DBGrid, at);
        ASSERT_EQ(w->DBGrid->currentRow(), at);

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("bill.pdf"));
        const QByteArray editorClass = (QStringLiteral("T") + kind.editorForm).toLatin1();
        mainroad::whenModal(editorClass.constData(), [&](QDialog *d) {
            auto *e = static_cast<TfrmBaseBillForm *>(d);
            EXPECT_EQ(e->windowTitle(), kind.captionView());
            EXPECT_EQ(e->edtCode->text().trimmed(), QLatin1String(c.bill));
            EXPECT_TRUE(e->edtNote->isReadOnly());
            EXPECT_TRUE(e->dDate->isReadOnly());
            EXPECT_TRUE(!e->Head().edtCustom || e->Head().edtCustom->isReadOnly() || !e->Head().edtCustom->isEnabled());
            EXPECT_FALSE(e->strGrid->editingEnabled());
            for (QToolButton *b : {e->btnSave, e->btnSH, e->btnAdd})
                EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
            mainroad::whenModal("TfrmBillReport", [&](QDialog *p) {
                auto *r = static_cast<TfrmBillReport *>(p);
                EXPECT_GT(r->TemplateCount(), 0) << "no ready template";
                r->PrintReport = [&](report::Report &rep, const QString &, bool) {
                    QPrinter printer(QPrinter::HighResolution);
                    printer.setOutputFormat(QPrinter::PdfFormat);
                    printer.setOutputFileName(pdf);
                    rep.printTo(printer);
                    return true;
                };
                r->ComboBox1->setEditText(QStringLiteral("PDF"));
                r->btnPrint->click();
            });
            e->btnPrint->click();
            mainroad::expectAllModalStepsRan("print");
            e->btnClose->click();
        });
        w->btnView->click();
        mainroad::expectAllModalStepsRan(c.key);
        EXPECT_GT(QFileInfo(pdf).size(), 0);
        EXPECT_EQ(printed(kind), QStringList{QString::fromLatin1(c.bill)});
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
        w->close();
        QApplication::processEvents();
        msgs->clear();
    }

};

} // namespace tradelines

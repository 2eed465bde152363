// A data module on a private account set, recording message and progress hosts, and helpers that
// store templates and bills.
#pragma once

#include "support/DmCase.h"
#include "core/Globals.h"
#include "platform/report/Report.h"
#include "shell/PrintLogic.h"
#include "shell/Unit_BillReport.h"

#include <QDir>
#include <QFile>
#include <memory>

class PrintTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startEnv(true);
        QDir(strAppPath).mkpath(QStringLiteral("Reports"));
        openTestSet(true);
        // The window's commands follow the rights: these cases print and manage templates as the
        // administrator, who may do all of it (the rights themselves: tests/core/rights).
        strUserCode = QStringLiteral("admin");
        // The cases seed their own templates; the set's ready ones would only get in the way.
        tdm->fdCon.execute(QStringLiteral("DELETE FROM REPORTS"));
    }

    void TearDown() override { endEnv(); }


    // A template of one text object per line of `lines` in the page header (named T0, T1...),
    // and, when withDetail, a detail band with the line's goods code.
    static QByteArray templateXml(const QStringList &lines, bool withDetail = false)
    {
        using namespace report;
        Template t;
        auto &ph = t.addBand(BandType::PageHeader, 8.0 * lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            ReportObject o;
            o.name = QStringLiteral("T%1").arg(i);
            o.geometry = QRectF(0, 8.0 * i, 190, 7);
            o.text = lines[i];
            ph.objects.push_back(o);
        }
        if (withDetail) {
            auto &d = t.addBand(BandType::Detail, 6);
            ReportObject f;
            f.kind = ObjectKind::Field;
            f.name = QStringLiteral("Code");
            f.geometry = QRectF(0, 0, 60, 6);
            f.dataset = QStringLiteral("从表");
            f.field = QStringLiteral("SPCODE");
            d.objects.push_back(f);
        }
        return t.toBytes();
    }

    void addTemplate(const QString &name, TBillType kind, const QByteArray &bytes, bool visible = true, int order = 1)
    {
        exec("INSERT INTO REPORTS (REPORTNAME, ISVISIBLE, REPORTOBJ, ORDERNO, TYPE) VALUES (:n, :v, :b, :o, :t)",
             {{"n", name}, {"v", visible}, {"b", bytes}, {"o", order}, {"t", int(kind)}});
    }

    // A sales delivery head with `lines` goods lines.
    void addDelivery(const QString &code, int lines, const QString &money = QStringLiteral("100.50"))
    {
        exec("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, CUSNAME, BILLMONEY, ISPRINT) VALUES (:c, 'XS', :n, :m, FALSE)",
             {{"c", code}, {"n", QStringLiteral("客户") + code}, {"m", db::Decimal4::fromString(money)}});
        for (int i = 1; i <= lines; ++i)
            exec("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE) VALUES (:c, :sh, :sp)",
                 {{"c", code}, {"sh", i}, {"sp", QStringLiteral("SP%1-%2").arg(code).arg(i)}});
    }

    bool isPrinted(const QString &code)
    {
        return scalar("SELECT ISPRINT FROM BUSBILL WHERE BILLCODE=:c", {{"c", code}}).asBool();
    }

    // Texts of every item of the prepared pages.
    static QStringList preparedTexts(const report::Report &r)
    {
        QStringList out;
        for (const auto &pg : r.prepared().pages)
            for (const auto &it : pg.items)
                out << it.text;
        return out;
    }

    // A window whose modal steps record what they were asked instead of showing anything.
    std::unique_ptr<TfrmBillReport> makeWindow()
    {
        auto w = std::make_unique<TfrmBillReport>();
        TfrmBillReport *p = w.get();
        w->ShowPreview = [this](report::Report &r) {
            ++previews;
            lastTexts = preparedTexts(r);
        };
        w->PrintReport = [this](report::Report &r, const QString &printer, bool dialog) {
            printCalls.push_back({printer, dialog});
            lastTexts = preparedTexts(r);
            return true;
        };
        w->InstalledPrinters = [this] { return printers; };
        w->InputBox = [this](const QString &, const QString &, const QString &) -> std::optional<QString> {
            if (answers.empty())
                return std::nullopt;
            const QString a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
        w->show();
        (void)p;
        return w;
    }

    QString readIni() const
    {
        QFile f(app->path() + "SysSet.ini");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    int previews = 0;
    QStringList lastTexts;
    std::vector<std::pair<QString, bool>> printCalls;
    QStringList printers;
    std::vector<QString> answers;
};

// The search panel of a bill list (see UnitBaseDataManager.h), a part the list holds: at its
// left the page "查询信息" of the tabs "pgLeft" with the year and month lists, the period, the
// search by field (ListParts.h) and the audit-state choice "选项", and under the heads the grid of
// the current bill's lines "DBGridDetail" in the splitter "Splitter2". The part builds them into
// the list's components and loads the lines; the search itself is the list's.
#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class ListBody;
class ListSearch;
class TfrmBaseDataManager;
struct TBillListSpec;
namespace db {
class Query;
}

class BillListPanel : public QObject
{
    Q_OBJECT
public:
    BillListPanel(TfrmBaseDataManager &list, ListBody &body);
    ~BillListPanel() override;

    ListSearch &search() { return *m_search; }
    // What a description gives the lines' grid: its footer sums over every line of the bill.
    void SpecApplied(const TBillListSpec &spec);
    // The first show: the designed line columns, the operator's captions over them, the lines.
    void ShowLines(const TBillListSpec &spec);
    // The lines of the current bill, with the masks of their figures.
    void LoadLines(const TBillListSpec &spec, const QString &billCode);

    // The year an item of the year list means ("今年", "去年", "前年"; "上一年" and "下一年" from
    // the year of `shown`, the period's beginning, or today's when invalid).
    static int YearOf(const QString &item, const QDate &shown, const QDate &today);
    // The period an item of the month list means in the year ("N月份", "全年", "上半年", "下半年");
    // nothing for another item.
    static std::optional<std::pair<QDate, QDate>> PeriodOf(const QString &item, int year);

private:
    TfrmBaseDataManager &m_list;
    ListSearch *m_search;
    std::unique_ptr<db::Query> m_lines;
};

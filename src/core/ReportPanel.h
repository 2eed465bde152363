// The filter panel of a report (see UnitBaseQueryManager.h), a part the report holds: under the
// toolbar the line "Bevel1", at the left of the grid the page "查询信息" of the tabs "pgLeft",
// scrolling when it is taller than the window, with the period, the preset periods, the choice
// of "统计类型", a tick box and box per filter of the description, "生成报表", the audit-state
// choice "状态选项" and the description's notes. The part builds them into the report's
// components, reads them into the input of a run and fills the filter boxes; the run itself is
// the report's.
#pragma once

#include "core/rules/ReportConditions.h"

#include <QList>
#include <QObject>

class ListBody;
class QCheckBox;
class QVBoxLayout;
class TfrmBaseQueryManager;
class TReportFilterBox;
struct TReportSpec;

class ReportPanel : public QObject
{
    Q_OBJECT
public:
    // The fixed controls: the period (this month), "生成报表" and the audit states, the panel at
    // the left of the grid, and the red rows of bills not audited.
    ReportPanel(TfrmBaseQueryManager &report, ListBody &body);

    // What the description adds: the period at opening, the preset, the choice and the filters,
    // then "生成报表", the audit states (shown when the report has an audit-state column) and the
    // notes.
    void SpecApplied(const TReportSpec &spec);

    // The panel's values; category filters get their sub-categories. Throws
    // reports::ReportInputError for a value that cannot be used.
    reports::ReportInput Input() const;
    // The chosen "统计类型" (0 without the choice).
    int Choice() const;

    QCheckBox *Check(int index) const { return m_checks.value(index); }
    TReportFilterBox *Box(int index) const { return m_boxes.value(index); }

    // Lets a box that takes typing take no more characters than the column its filter compares
    // holds, as the statement's prepared parameters describe it (one preparation of each grouping
    // of "统计类型", when the window opens). A statement that cannot be prepared limits nothing:
    // running it says why.
    void LimitFilterLengths(const TReportSpec &spec, const reports::ReportStatement &st);

    // A preset period chosen: the period's dates follow it.
    void MonthChosen();
    void YearChosen();
    // Fills a filter's box as its description says (picker, lookup list, warehouses).
    void DropDown(int index);

protected:
    // Enter in any box of the panel runs the report, as "生成报表" does; boxes that take no
    // typing swallow every other key but the focus keys.
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    // Enter goes to the panel, and the form does not take it as moving on.
    void WatchKeys(QWidget *w);

    TfrmBaseQueryManager &m_report;
    QVBoxLayout *m_layout;
    QList<QCheckBox *> m_checks;
    QList<TReportFilterBox *> m_boxes;
};

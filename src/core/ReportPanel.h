// The filter panel of a report (see UnitBaseQueryManager.h), a part the report holds: under the
// toolbar the line "Bevel1", at the left of the grid the page "查询信息" of the tabs "pgLeft",
// scrolling when it is taller than the window, with the period, the preset periods, the choice
// of "统计类型", a tick box and box per filter of the description, "生成报表", the audit-state
// choice "状态选项" and the description's notes. The part builds them into the controls it is
// given (the report's), reads them into the input of a run and fills the filter boxes; the run
// itself is the report's, which the part is given as a callback.
#pragma once

#include "core/rules/ReportConditions.h"

#include <QComboBox>
#include <QList>
#include <QObject>
#include <functional>

class ListBody;
class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TReportFilterBox;

// What a report's description says about its panel.
struct ReportPanelSpec
{
    reports::ReportQuery filters;   // period, audit-state column, filters
    enum class Preset { None, Month, Year };
    Preset preset = Preset::None;   // "月份选择" (cbbMonth) or "年份选择" (cbbYear)
    bool openOnYear = false;        // the period at opening: this year (else this month)
    QStringList notes;              // lines under the panel ("未审核单据不在汇总范围")
    QString choiceCaption;          // "统计类型"
    QStringList choiceItems;        // "按往来单位统计", ...; the first is chosen at opening
};

// The panel's controls; null until the panel makes them (and for a report without the panel).
struct ReportPanelControls
{
    QFrame *Bevel1 = nullptr;
    QTabWidget *pgLeft = nullptr;
    QScrollArea *sbLeft = nullptr;  // the page "查询信息": scrolls tsLeft
    QWidget *tsLeft = nullptr;
    QSplitter *Splitter1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QDateEdit *dDate1 = nullptr, *dDate2 = nullptr;
    QComboBox *cbbMonth = nullptr, *cbbYear = nullptr, *cbbType = nullptr;
    QToolButton *btnCount = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr;
};

class ReportPanel : public QObject
{
    Q_OBJECT
public:
    // The fixed controls into c: the period (this month), "生成报表" and the audit states (both
    // run the report, connected with the window as receiver), the line under the toolbar (the
    // second item of the window's column), the panel at the left of the body's grid, and the red
    // rows of bills not audited.
    ReportPanel(QWidget &window, QVBoxLayout *column, ListBody &body, ReportPanelControls &c,
                std::function<void()> run);

    // What the description adds: the period at opening, the preset, the choice and the filters,
    // then "生成报表", the audit states (shown when the report has an audit-state column) and the
    // notes.
    void SpecApplied(const ReportPanelSpec &spec);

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
    void LimitFilterLengths(const ReportPanelSpec &spec, const reports::ReportStatement &st);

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

    QWidget &m_window;
    ReportPanelControls &m_c;
    std::function<void()> m_run;
    QVBoxLayout *m_layout;
    QList<QCheckBox *> m_checks;
    QList<TReportFilterBox *> m_boxes;
};

// A filter box: an own list (warehouses, fixed items) drops down as usual; a picker box opens
// its picker instead of a list.
class TReportFilterBox : public QComboBox
{
    Q_OBJECT
public:
    TReportFilterBox(const reports::ReportFilter &filter, QWidget *parent);
    void showPopup() override;
    const reports::ReportFilter &Filter() const { return m_filter; }
    // Sets the box's text (a picker's choice), whole.
    void SetValue(const QString &text);
Q_SIGNALS:
    void dropDown();

private:
    reports::ReportFilter m_filter;
};

// The bill lists: a read-only grid of bill heads with the toolbar and pop-up menu of new, edit,
// delete, view, refresh, export, print, audit and un-audit, and the red drawing of bills not
// audited (TfrmBaseDataManager); as every list but one has it, the search panel at its left
// (period, field and audit-state filters) with the grid of the current bill's lines under the
// heads. A list made with Panel::None is without the panel; its heads' grid marks the current
// row.
//
// The frame holds parts (ListParts.h): its commands, its body with the heads' grid, and with the
// panel the part of the search panel and the lines (BillListPanel.h).
//
// A concrete list gives a TBillListSpec: the list query and its columns, the bill kind (whose row
// in core/rules/BillKinds.h gives tables, BILLTYPE, captions key and rights key, and through whose
// registries the list opens the editor, prints and audits), and the searchable fields. The
// operations then behave as every bill list does; a list overrides one only where it differs.
// Every search value is a bound parameter; rows load on demand and the footer sums are the totals
// of the whole search. Audit, un-audit and delete go through the kind's one path (its auditor and
// the bill store), which lists and editors share; a kind nobody can audit fails with a message,
// and a list without a kind deletes nothing.
//
// Order lists declare their completion (TOrderCompletion): the frame then adds the filters
// "已完成订单" / "未完成订单", draws complete orders green and computes the progress text.
#pragma once

#include "UnitBaseManager.h"
#include "core/rules/BillKinds.h"
#include "core/rules/Fields.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <functional>
#include <memory>

class QDateEdit;
class QGroupBox;
class QListWidget;
class QRadioButton;
class QSplitter;
class QTabWidget;
class BillListPanel;

// An order is complete once its delivered (received) quantity reaches the ordered one
// (bills::OrderComplete). Column names come from the code.
struct TOrderCompletion
{
    QString ordered = QStringLiteral("BILLQTY");
    QString done = QStringLiteral("BILLDHQTY");
    // The calculated progress text (bills::OrderProgressText) added to the list query.
    QString stateField = QStringLiteral("DHState");
};

struct TBillListSpec : TListSpec
{
    // The kind of the bills listed. Unless given here, table, line table, BILLTYPE, captions key
    // and rights key come from its row, and the editor, printing and audit from its registries.
    std::optional<bills::BillKindId> kind;
    db::Value billType;                        // 'RK'; null for tables of one kind
    QString lineTable;                         // "RKBILL_2"
    QList<ui::GridColumn> lineColumns;
    QString lineCaptionTable = QStringLiteral("ZLSPINFO");
    QStringList linePriceFields = {QStringLiteral("SPPRICE")};
    QStringList lineCountFields = {QStringLiteral("SPQTY")};
    QStringList lineMoneyFields = {QStringLiteral("SPMONEY")};
    // Footer sums of the line grid, over every line of the bill; empty: no sums.
    QStringList lineSumFields;
    // Overrides of the kind's registries. Opens the bill editor modally: otAdd (empty code),
    // otEdit or otView of the bill.
    std::function<void(TOpType mode, const QString &billCode)> openEditor;
    // Prints the bill (the list's print kind).
    std::function<void(const QString &billCode)> printBill;
    // Audits (true) or un-audits (false) the stored bill in one transaction; throws on failure
    // (bills::AuditRefusal: a rule refuses, shown as a warning).
    std::function<void(const QString &billCode, bool audit)> postBill;
    // Order lists: the completion filter, the green rows of complete orders and the progress text.
    std::optional<TOrderCompletion> orderCompletion;
    // Footer sums of calculated fields (upper case): the SQL expression over the list query's
    // columns that each row's value is (NOGET of the goods-bill lists).
    QHash<QString, QString> sumExpressions;
};

// The line grid's columns, footer sums and masks from the lines' fields, as fields::Apply gives a
// list its head columns.
void ApplyLineFields(TBillListSpec &spec, const QList<fields::Column> &columns,
                     fields::Footer footer = fields::Footer::None);

class TfrmBaseDataManager : public TfrmBaseManager
{
    Q_OBJECT
public:
    // The list with the search panel and the lines' grid.
    explicit TfrmBaseDataManager(QWidget *parent = nullptr);
    ~TfrmBaseDataManager() override;

    void SetBillListSpec(const TBillListSpec &spec);
    const TBillListSpec &BillSpec() const { return m_spec; }

    // The operations of the toolbar; with the list description's callbacks they run the usual bill-list flow.
    void AddRecord();
    void EditRecord();
    virtual void DelRecord();
    void ViewRecord();
    virtual void RefreshRecord();
    void PrintRecord();
    virtual void ConfirRecord();
    virtual void CancelRecord();

    // The first show: the first search, the grid layout, captions and rights.
    virtual void FormShow();

    // Loads the list query: design SQL before WHERE + AWhere + " ORDER BY BILLCODE ASC", bound
    // parameters, rows on demand, display masks. The footer sums are the totals of the whole
    // search; they are counted afterwards, while the first rows already show.
    void OpenBillQuery(const QString &AWhere, const SqlParams &AParams);
    // Waits (running the event loop) until the footer totals of the last search arrived; false
    // after `ms` without them.
    bool WaitForTotals(int ms = 30000);
    bool HasCurrentBill() const;
    QString CurrentBillCode() const;
    bool CurrentBillAudited() const;
    // "删除": the current draft after the question, through the kind's guards; the list then
    // reloads. DelRecord asks the kind's question.
    void DeleteCurrentDraft(const QString &question);
    // Reloads the list as last searched (without the panel: the whole list) and returns to the
    // bill.
    void ReloadKeeping(const QString &billCode);
    // An editor this list opened stored a new bill: the list returns to it when the editor
    // closes, as the bill its commands act on next.
    void BillSaved(const QString &billCode) { m_savedCode = billCode.trimmed(); }

    // ---- The search (lists with the panel) ----------------------------------------------------
    // Adds the searchable columns to cbbField: the described search fields.
    void FillComboBoxField();
    // Rebuilds and opens the list query for the search: kind, period, field filter, audit state,
    // plus ExtraCondition().
    void SearchRecord(const QString &ABeginDate, const QString &AEndDate, const QString &AFieldName,
                      const QString &AFieldValue, bool ALike, TBillState ABs);
    // A list's own further condition (settlement or order completion), starting with " AND ".
    virtual QString ExtraCondition(SqlParams &params) const;
    // The search step: progress window and wait cursor around SearchRecord with FSearchObj.
    void DoSearch();
    // Loads the lines of the current bill into DBGridDetail.
    void LoadDetail();
    void AddSearchField(const QString &caption, const QString &column);

    QWidget *ttBar;
    QToolButton *btnAdd, *btnMod, *btnDel, *btnView, *btnRefresh, *btnExcel, *btnPrint, *btnSh,
        *btnNoSh, *btnSet, *btnClose;
    QWidget *Panel22;
    QWidget *Panel1;
    ui::DataGrid *DBGridMain;
    QMenu *PopupMenu;
    QAction *N1, *N2, *N3, *N4, *N5, *N7, *N8, *N15, *N16, *N18;
    QMenu *MoreMenu;
    QAction *N9;

    // The search panel and the lines' grid; null without the panel.
    TSearchObj FSearchObj;
    QTabWidget *pgLeft = nullptr;
    QWidget *stLeft = nullptr;
    QSplitter *Splitter1 = nullptr, *Splitter2 = nullptr;
    QListWidget *lsbYear = nullptr, *lsbMonth = nullptr;
    QDateEdit *dt1 = nullptr, *dt2 = nullptr;
    TDropDownComboBox *cbbField = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QToolButton *btnSearch = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *btnShed = nullptr, *btnNotSh = nullptr, *btnAll = nullptr;
    // Order lists only (TOrderCompletion): "已完成订单", "未完成订单"; null otherwise.
    QRadioButton *btnOver = nullptr, *btnNoOver = nullptr;
    ui::DataGrid *DBGridDetail = nullptr;

public Q_SLOTS:
    void DBGridMainDblClick();
    void N9Click();
    void btnSearchClick();
    void btnShedClick();
    void btnNotShClick();
    void btnAllClick();
    void lsbYearClick();
    void lsbMonthClick();
    void cbbFieldDropDown();

protected:
    enum class Panel { Search, None };
    TfrmBaseDataManager(QWidget *parent, Panel panel);
    void showEvent(QShowEvent *e) override;
    // Runs an operation from a handler: no exception leaves it.
    void Guarded(const std::function<void()> &fn);
    // One of the texts the list's kind gives (the usual one for a list without a kind).
    QString KindText(QString bills::BillKind::*text) const;
    QVBoxLayout *Panel1Layout;  // the heads' grid, and what a list puts above or around it

private:
    // The text colour of a row of the bill grid; invalid: the grid's own. Complete orders are
    // green; with the panel, bills not audited are red.
    QColor RowColor(const db::DataSet &ds, int row) const;
    // Audits (true) or un-audits the current bill through the description, then shows the list
    // again on it and says how it went.
    void PostCurrent(bool audit);
    // The search period, kept as text in FSearchObj.
    void setPeriod(const QDate &begin, const QDate &end);
    void showPeriod();
    void StartPendingTotals();

    // The filters "已完成订单" / "未完成订单" of an order list beside the audit states.
    void AddCompletionFilters();

    std::unique_ptr<ListBody> m_body;
    std::unique_ptr<BillListPanel> m_panel;
    TBillListSpec m_spec;
    QString m_designSql;
    QHash<QString, db::Decimal4> m_totals;
    class BackgroundTotals *m_totalsJob = nullptr;
    // The count of the latest search waits until its first rows are painted; cleared once started.
    std::function<void()> m_startTotals;
    bool m_shown = false;
    bool m_searched = false;
    QString m_savedCode;   // the last bill stored by the editor of "新建"
};

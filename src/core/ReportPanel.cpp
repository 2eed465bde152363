/*
 * Builds the filter panel of a report window and turns its state into the input of a report run.
 * The constructor makes the fixed controls; SpecApplied then adds the preset, grouping choice and
 * filters of one report, and has to run before Input or LimitFilterLengths can see any filter.
 * m_checks and m_boxes are parallel lists in the order of spec.filters.filters, and the same index
 * serves values, parameter names and DropDown. TReportFilterBox is the combo of one filter:
 * opening it emits dropDown, which the panel answers with a picker or a fresh list.
 */
#include "ReportPanel.h"

#include "Common.h"
#include "ListParts.h"
#include "MsgBox.h"
#include "PickerHooks.h"
#include "UnitBaseForm.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "platform/db/Query.h"
#include "platform/ui/PickOnly.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

ReportPanel::ReportPanel(QWidget &window, QVBoxLayout *column, ListBody &body, ReportPanelControls &c,
                         std::function<void()> run)
    : m_window(window), m_c(c), m_run(std::move(run))
{
    ReportPanelControls &r = c;
    QWidget &report = window;
    r.Bevel1 = new QFrame(&report);
    r.Bevel1->setObjectName(QStringLiteral("Bevel1"));
    r.Bevel1->setFixedHeight(2);
    r.Bevel1->setFrameShape(QFrame::HLine);
    column->insertWidget(1, r.Bevel1);

    r.pgLeft = new QTabWidget(&report);
    r.pgLeft->setObjectName(QStringLiteral("pgLeft"));
    r.tsLeft = new QWidget(r.pgLeft);
    r.tsLeft->setObjectName(QStringLiteral("tsLeft"));
    // The panel scrolls: a dozen filters with the period, "生成报表" and "状态选项" are taller than
    // a small screen, and the splitter would squeeze them until the last ones are cut off.
    r.sbLeft = new QScrollArea(r.pgLeft);
    r.sbLeft->setObjectName(QStringLiteral("sbLeft"));
    r.sbLeft->setFrameShape(QFrame::NoFrame);
    // tsLeft follows the width of the scroll area, which matters because the horizontal bar is
    // switched off.
    r.sbLeft->setWidgetResizable(true);
    r.sbLeft->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    r.sbLeft->setWidget(r.tsLeft);
    r.pgLeft->addTab(r.sbLeft, QStringLiteral("查询信息"));
    m_layout = new QVBoxLayout(r.tsLeft);

    r.Label1 = new QLabel(QStringLiteral("开始日期 "), r.tsLeft);
    r.Label1->setObjectName(QStringLiteral("Label1"));
    r.dDate1 = NewDateEdit(r.tsLeft, QStringLiteral("dDate1"));
    r.Label2 = new QLabel(QStringLiteral("结束日期 "), r.tsLeft);
    r.Label2->setObjectName(QStringLiteral("Label2"));
    r.dDate2 = NewDateEdit(r.tsLeft, QStringLiteral("dDate2"));
    for (QDateEdit *d : {r.dDate1, r.dDate2})
        WatchKeys(d);
    r.Label1->setBuddy(r.dDate1);
    r.Label2->setBuddy(r.dDate2);
    m_layout->addWidget(r.Label1);
    m_layout->addWidget(r.dDate1);
    m_layout->addWidget(r.Label2);
    m_layout->addWidget(r.dDate2);

    // Created here but not yet placed: SpecApplied adds the button and the audit group to the
    // layout after the filters, so that they end up below them.
    r.btnCount = new QToolButton(r.tsLeft);
    r.btnCount->setObjectName(QStringLiteral("btnCount"));
    r.btnCount->setText(QStringLiteral("生成报表"));
    r.btnCount->setToolButtonStyle(Qt::ToolButtonTextOnly);

    r.RadioGroup1 = new QGroupBox(QStringLiteral("状态选项"), r.tsLeft);
    r.RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *rg = new QVBoxLayout(r.RadioGroup1);
    int n = 0;
    for (const char *text : {"统计已审核单据", "统计未审核单据", "统计全部单据"}) {
        auto *b = new QRadioButton(QString::fromUtf8(text), r.RadioGroup1);
        // n is raised here first, so the next line sees 1, 2 and 3: the second text becomes
        // "RadioButton2" and goes to r.RadioButton2.
        b->setObjectName(QStringLiteral("RadioButton%1").arg(++n));
        (n == 1 ? r.RadioButton1 : n == 2 ? r.RadioButton2 : r.RadioButton3) = b;
    }
    r.RadioButton1->setChecked(true);
    // A report's own button may take over "生成报表": its connections are the report's.
    for (QRadioButton *b : {r.RadioButton1, r.RadioButton2, r.RadioButton3}) {
        rg->addWidget(b);
        // clicked does not come from setChecked, so selecting a button in code starts no run. The
        // context object is the window, not the panel, so the panel must not be freed while these
        // buttons can still be clicked.
        connect(b, &QRadioButton::clicked, &report, [this] { m_run(); });
    }

    r.Splitter1 = body.SetLeftPane(r.pgLeft, {220, 800}, true);

    // Rows of bills not audited are drawn red; a report without ISSH draws nothing red.
    body.grid->setRowColor(&UnauditedRowColor);

    const reports::Period month = reports::MonthOf(QDate::currentDate());
    r.dDate1->setDate(month.begin);
    r.dDate2->setDate(month.end);
    connect(r.btnCount, &QToolButton::clicked, &report, [this] { m_run(); });
}

// Sends the key presses of w through eventFilter. An input that should start the report on Enter
// has to pass through here, as the filter sees only watched objects.
void ReportPanel::WatchKeys(QWidget *w)
{
    w->installEventFilter(this);
    TfrmBase::KeepEnterKey(w);
}

// Adds one report's own controls in display order and sets its opening period. Call it once: a
// second call would append another set of filters, whose DropDown indexes start at 0 again and so
// point at the first set.
void ReportPanel::SpecApplied(const ReportPanelSpec &spec)
{
    ReportPanelControls &r = m_c;
    const QDate today = QDate::currentDate();
    const reports::Period start = spec.openOnYear ? reports::YearOf(today.year()) : reports::MonthOf(today);
    r.dDate1->setDate(start.begin);
    r.dDate2->setDate(start.end);

    // box is a reference to the field in the controls struct, so the lambda both creates the combo
    // and stores it there. Fields of choices the spec leaves out are not touched; Choice tests
    // cbbType for null.
    auto addChoice = [&](QComboBox *&box, const char *name, const QStringList &items, const char *labelName,
                         const QString &label) {
        box = new QComboBox(r.tsLeft);
        box->setObjectName(QLatin1String(name));
        box->addItems(items);
        box->setCurrentIndex(0);
        auto *l = new QLabel(label, r.tsLeft);
        l->setObjectName(QLatin1String(labelName));
        l->setBuddy(box);
        m_layout->addWidget(l);
        m_layout->addWidget(box);
        WatchKeys(box);
        // Chosen from its list only: no key, no input method's text.
        ui::SetPickOnly(box);
    };
    if (spec.preset == ReportPanelSpec::Preset::Month) {
        addChoice(r.cbbMonth, "cbbMonth", reports::MonthPresetItems(), "lblMonth", QStringLiteral("月份选择"));
        // activated comes only from the operator's choice, so filling the combo leaves the dates
        // alone, while picking the same month again applies it again.
        connect(r.cbbMonth, &QComboBox::activated, this, &ReportPanel::MonthChosen);
    } else if (spec.preset == ReportPanelSpec::Preset::Year) {
        addChoice(r.cbbYear, "cbbYear", reports::YearPresetItems(), "lblYear", QStringLiteral("年份选择"));
        connect(r.cbbYear, &QComboBox::activated, this, &ReportPanel::YearChosen);
    }
    if (!spec.choiceItems.isEmpty())
        addChoice(r.cbbType, "cbbType", spec.choiceItems, "lblType", spec.choiceCaption);

    for (int i = 0; i < spec.filters.filters.size(); ++i) {
        const reports::ReportFilter &f = spec.filters.filters.at(i);
        auto *check = new QCheckBox(f.caption, r.tsLeft);
        check->setObjectName(f.checkName);
        auto *box = new TReportFilterBox(f, r.tsLeft);
        // Matches the unticked check box; from here on toggled keeps the two in step.
        box->setEnabled(false);
        m_layout->addWidget(check);
        m_layout->addWidget(box);
        WatchKeys(box);
        // An editable box has a separate line edit that needs watching too; a list-only box has
        // none.
        if (box->lineEdit())
            WatchKeys(box->lineEdit());
        connect(check, &QCheckBox::toggled, box, &QWidget::setEnabled);
        // Captures the position, not the box, so the appends below must keep box i at index i of
        // m_boxes.
        connect(box, &TReportFilterBox::dropDown, this, [this, i] { DropDown(i); });
        m_checks << check;
        m_boxes << box;
    }

    m_layout->addWidget(r.btnCount);
    m_layout->addWidget(r.RadioGroup1);
    // Hiding the group does not take the buttons out of use: Input still reads them, with the
    // first one checked by default.
    r.RadioGroup1->setVisible(!spec.filters.auditColumn.isEmpty());
    for (int i = 0; i < spec.notes.size(); ++i) {
        auto *note = new QLabel(spec.notes.at(i), r.tsLeft);
        note->setObjectName(QStringLiteral("lblNote%1").arg(i + 1));
        note->setWordWrap(true);
        m_layout->addWidget(note);
    }
    // Takes up the spare height, so the controls stay together at the top.
    m_layout->addStretch(1);
}

int ReportPanel::Choice() const
{
    // A combo without a selection gives -1, which is raised to 0, so the result always serves as a
    // grouping index.
    return m_c.cbbType ? std::max(0, m_c.cbbType->currentIndex()) : 0;
}

// Reads the controls into one ReportInput, with a value for each filter whether ticked or not, so
// that position i keeps meaning filter i. Throws ReportInputError when a ticked category text
// yields no id, so callers must be ready for that. Resolving a category goes to the database and
// needs dm.
reports::ReportInput ReportPanel::Input() const
{
    const ReportPanelControls &r = m_c;
    reports::ReportInput in;
    in.begin = r.dDate1->date();
    in.end = r.dDate2->date();
    in.audit = r.RadioButton1->isChecked()   ? reports::AuditChoice::Audited
               : r.RadioButton2->isChecked() ? reports::AuditChoice::NotAudited
                                             : reports::AuditChoice::All;
    for (int i = 0; i < m_boxes.size(); ++i) {
        const reports::ReportFilter &f = m_boxes.at(i)->Filter();
        reports::FilterValue v;
        v.on = m_checks.at(i)->isChecked();
        v.text = m_boxes.at(i)->currentText();
        // An unticked or blank category filter is not resolved: it passes on its text with
        // categoryIds left empty.
        if (v.on && f.match == reports::FilterMatch::CategoryTree && !v.text.trimmed().isEmpty()) {
            const auto id = reports::CategoryIdOf(v.text);
            if (!id)
                throw reports::ReportInputError(QStringLiteral("类别选择无效，请重新选择：") + v.text);
            // For category filters pickField names the category table; for goods, partners and
            // employees it names a column of the picker's dataset.
            const QString table = f.pickField.isEmpty() ? QStringLiteral("ZLSPCLASS") : f.pickField;
            v.categoryIds = reports::CategorySubtree(dm->fdCon, table, *id);
        }
        in.values << v;
    }
    return in;
}

// Caps typed filter boxes at the length their statement parameters can take. The statement is
// built once for each grouping and TextParamLimits is asked about its parameters; the tightest
// answer wins. Needs SpecApplied first with the same spec, so that m_boxes matches the filters.
// Without an open connection or without filters nothing changes.
void ReportPanel::LimitFilterLengths(const ReportPanelSpec &spec, const reports::ReportStatement &st)
{
    if (!dm || !dm->fdCon.isOpen() || spec.filters.filters.isEmpty())
        return;
    // Every filter ticked with a value of its kind, so that each takes its part of the statement.
    reports::ReportInput all;
    all.begin = all.end = QDate::currentDate();
    for (const reports::ReportFilter &f : spec.filters.filters) {
        reports::FilterValue v;
        v.on = true;
        // Shaped like a category text with id 0 and no name. Category filters also need their id
        // list set by hand, because Input, which otherwise fills it, is not used here; a filter
        // with fixed items takes its first one.
        v.text = QStringLiteral("0)");
        if (f.match == reports::FilterMatch::CategoryTree)
            v.categoryIds = {0};
        else if (f.source == reports::FilterSource::Items && !f.items.isEmpty())
            v.text = f.items.first();
        all.values << v;
    }
    QList<int> limits(m_boxes.size(), 0);
    QStringList params;
    // The name follows the position of the filter: three boxes give f0, f1 and f2.
    for (int i = 0; i < m_boxes.size(); ++i)
        params << QStringLiteral("f%1").arg(i);
    // A report without choice items still has one grouping, number 0.
    const int choices = std::max<int>(1, int(spec.choiceItems.size()));
    for (int choice = 0; choice < choices; ++choice) {
        QString sql;
        try {
            sql = reports::BuildStatement(st, all, choice).sql;
        } catch (const std::exception &) {
            continue;  // this grouping limits nothing
        }
        const QList<int> most = TextParamLimits(dm->fdCon, sql, params);
        // 0 stands for no limit, so the first positive value is taken and later ones can only
        // lower it: answers of 0, 20, 12 and 30 for one filter end at 12.
        for (int i = 0; i < m_boxes.size(); ++i)
            if (most.at(i) > 0 && (limits[i] == 0 || most.at(i) < limits[i]))
                limits[i] = most.at(i);
    }
    for (int i = 0; i < m_boxes.size(); ++i) {
        QLineEdit *edit = m_boxes.at(i)->lineEdit();
        // Only a box the operator types into: a picked or listed value is set whole.
        if (limits[i] > 0 && edit && !edit->isReadOnly() && m_boxes.at(i)->Filter().typing)
            edit->setMaxLength(limits[i]);
    }
}

void ReportPanel::MonthChosen()
{
    ReportPanelControls &r = m_c;
    // The end date now shown is passed in as well, so it has to be read before it is overwritten
    // below. An empty result leaves both dates as they are, and no report is started.
    if (const auto p = reports::MonthPreset(r.cbbMonth->currentText(), QDate::currentDate(), r.dDate2->date())) {
        r.dDate1->setDate(p->begin);
        r.dDate2->setDate(p->end);
    }
}

void ReportPanel::YearChosen()
{
    ReportPanelControls &r = m_c;
    if (const auto p = reports::YearPreset(r.cbbYear->currentText(), QDate::currentDate())) {
        r.dDate1->setDate(p->begin);
        r.dDate2->setDate(p->end);
    }
}

// Answers the dropDown signal of box number index. Picker sources run their modal picker and put
// the choice into the box; Warehouses refills the list that showPopup opens right afterwards;
// Typed and Items need nothing. A hook that is not installed is skipped, and a std::exception ends
// in an error box here instead of passing through Qt's signal code.
void ReportPanel::DropDown(int index)
{
    using reports::FilterSource;
    // value() gives nullptr for an index out of range, where at() would assert.
    TReportFilterBox *box = m_boxes.value(index);
    if (!box || !dm)
        return;
    const reports::ReportFilter &f = box->Filter();
    // The chosen row's column of a picker's dataset, which is closed in every case.
    auto takeFrom = [box](db::Query &ds, const QString &column, bool chosen) {
        try {
            if (chosen && ds.isOpen() && ds.recNo() >= 0)
                box->SetValue(ds.field(column).asString());
        } catch (...) {
            // The rethrow skips the close below, so the dataset is closed here before the outer
            // handler gets the error.
            ds.close();
            throw;
        }
        ds.close();
    };
    try {
        switch (f.source) {
        case FilterSource::Typed:
            break;
        case FilterSource::Goods:
            // No warehouse, bill kind or scan filter is given, and nullptr declines the list of
            // chosen rows: only the current row counts. Unlike partners and employees, goods have
            // no default column, so the filter must name pickField.
            if (SelectGoodsHook)
                takeFrom(dm->fdSelectSP, f.pickField, SelectGoodsHook(QString(), QString(), false, nullptr));
            break;
        case FilterSource::Partner:
            if (SelectCustomHook)
                takeFrom(dm->fdSelectCustom, f.pickField.isEmpty() ? QStringLiteral("CUSNAME") : f.pickField,
                         SelectCustomHook());
            break;
        case FilterSource::Employee:
            if (SelectEmpHook)
                takeFrom(dm->fdSelectEmp, f.pickField.isEmpty() ? QStringLiteral("EMPNAME") : f.pickField,
                         SelectEmpHook());
            break;
        case FilterSource::Category:
            if (SelectClassHook) {
                const QString picked = SelectClassHook(f.pickField.isEmpty() ? QStringLiteral("ZlSpClass") : f.pickField);
                // A cancelled picker returns an empty text. It empties the box only with
                // clearOnCancel; otherwise the earlier value stays.
                if (!picked.isEmpty() || f.clearOnCancel)
                    box->SetValue(picked);
            }
            break;
        case FilterSource::Lookup:
            if (ShowGroupHook) {
                const QString picked = ShowGroupHook(f.lookupType).trimmed();
                if (!picked.isEmpty())
                    box->SetValue(picked);
            }
            break;
        case FilterSource::Warehouses: {
            // Noted before clear() so that the selection survives the refill. Signals are blocked
            // meanwhile, so listeners do not see the box emptied and filled. If the name is no
            // longer in the table, findText gives -1 and nothing is selected.
            const QString current = box->currentText();
            QSignalBlocker block(box);
            box->clear();
            db::Query q(dm->fdCon, QStringLiteral("SELECT CKName FROM ZlCKInfo"));
            q.open();
            for (int r = 0; r < q.recordCount(); ++r)
                box->addItem(q.value(r, 0).asString());
            box->setCurrentIndex(box->findText(current));
            break;
        }
        case FilterSource::Items:
            break;
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// Handles keys for the watched widgets. Enter in a date, combo or line edit runs the report and is
// swallowed even while the button is disabled. Tab and Backtab pass, so focus can move on. Other
// keys are swallowed on the preset, choice and non-typing filter boxes, including those that would
// open the list, so only the mouse changes them.
bool ReportPanel::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress) {
        ReportPanelControls &r = m_c;
        auto *k = static_cast<QKeyEvent *>(ev);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && (obj == r.dDate1 || obj == r.dDate2 || qobject_cast<QComboBox *>(obj) ||
                      qobject_cast<QLineEdit *>(obj))) {
            if (r.btnCount->isEnabled())
                m_run();
            return true;
        }
        if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) {
            if (obj == r.cbbMonth || obj == r.cbbYear || obj == r.cbbType)
                return true;
            // lineEdit() is null for a list-only box and then never equals obj.
            for (TReportFilterBox *b : m_boxes)
                if (!b->Filter().typing && (obj == b || obj == b->lineEdit()))
                    return true;
        }
    }
    return QObject::eventFilter(obj, ev);
}

// ---- TReportFilterBox --------------------------------------------------------------------------

TReportFilterBox::TReportFilterBox(const reports::ReportFilter &filter, QWidget *parent)
    : QComboBox(parent), m_filter(filter)
{
    using reports::FilterSource;
    setObjectName(filter.boxName);
    // These two sources show entries of their own; the others are made editable because their
    // value is in no list.
    const bool ownList = filter.source == FilterSource::Warehouses || filter.source == FilterSource::Items;
    if (!ownList) {
        // A picker box shows the picked text; without typing it cannot be edited by hand.
        setEditable(true);
        lineEdit()->setReadOnly(!filter.typing);
    } else if (filter.typing) {
        setEditable(true);
    }
    // Without typing, neither keys nor an input method's text change it.
    if (!filter.typing)
        ui::SetPickOnly(this);
    if (filter.source == FilterSource::Items) {
        addItems(filter.items);
        // Adding items to an empty combo selects the first one; this undoes it, so the filter
        // starts without a value.
        setCurrentIndex(-1);
    }
}

void TReportFilterBox::showPopup()
{
    using reports::FilterSource;
    // Must come before the popup: a directly connected slot finishes before this returns, so a
    // warehouse list is already refilled when it opens. Sources without an own list open no popup.
    Q_EMIT dropDown();
    if (m_filter.source == FilterSource::Warehouses || m_filter.source == FilterSource::Items)
        QComboBox::showPopup();
}

void TReportFilterBox::SetValue(const QString &text)
{
    // An editable box shows any text without needing a list entry.
    if (isEditable()) {
        // A picked value is set whole, also past the typing limit: cut short it would filter by
        // another value; a run refuses it as too long instead.
        if (QLineEdit *edit = lineEdit(); edit && text.size() > edit->maxLength())
            edit->setMaxLength(int(text.size()));
        setEditText(text);
        return;
    }
    // A list-only box can show nothing but its entries, so an unknown text is appended and
    // selected: with three entries it becomes index 3. An empty text that is not found keeps -1,
    // which clears the selection.
    int at = findText(text);
    if (at < 0 && !text.isEmpty()) {
        addItem(text);
        at = count() - 1;
    }
    setCurrentIndex(at);
}


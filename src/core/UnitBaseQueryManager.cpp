#include "UnitBaseQueryManager.h"

#include "Common.h"
#include "core/rules/Formats.h"
#include "Globals.h"
#include "GridLayout.h"
#include "MsgBox.h"
#include "PickerHooks.h"
#include "Rights.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "Unit_ColSet.h"
#include "Unit_Process.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

ReportPrinterFn &reportPrinter()
{
    static ReportPrinterFn printer;
    return printer;
}

bool isEnter(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// The statement a description runs, for a run and for the length limits alike.
reports::ReportStatement StatementOf(const TReportSpec &spec)
{
    reports::ReportStatement st;
    st.select = spec.select;
    st.where = spec.where;
    st.fixedParams = spec.fixedParams;
    st.tail = spec.tail;
    st.compose = spec.compose;
    st.query = spec.filters;
    return st;
}

} // namespace

void RegisterReportPrinter(ReportPrinterFn printer)
{
    reportPrinter() = std::move(printer);
}

// ---- TfrmBaseQueryManager ----------------------------------------------------------------------

void TakeStatement(TReportSpec &spec, const reports::ReportStatement &st)
{
    spec.select = st.select;
    spec.where = st.where;
    spec.fixedParams = st.fixedParams;
    spec.tail = st.tail;
    spec.compose = st.compose;
    spec.filters = st.query;
}

TfrmBaseQueryManager::TfrmBaseQueryManager(QWidget *parent) : TfrmBaseManager(parent)
{
    auto *column = NewWindowColumn();
    ListCommands commands(*this, column);
    using F = TfrmBaseQueryManager;
    commands.Build<F>(*this,
                      {{&F::btnView, "btnView", "      查看      ", &F::btnViewClick},
                       {&F::btnRefresh, "btnRefresh", "      刷新      ", &F::btnRefreshClick},
                       {&F::btnExcel, "btnExcel", "导出", &F::btnExcelClick},
                       {&F::btnPrint, "btnPrint", "打印", &F::btnPrintClick},
                       {&F::btnSet, "btnSet", "更多"},
                       {&F::btnClose, "btnClose", "退出"}},
                      true);
    ttBar = commands.bar();

    m_body = std::make_unique<ListBody>(*this, column, QStringLiteral("DBGrid"), ListBody::Shape::Row);
    BodyLayout = m_body->row;
    Panel1 = m_body->Panel1;
    DBGrid = m_body->grid;
    SetListGrid(DBGrid);
    N1 = commands.AddMoreMenu(btnSet, MoreMenu, QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this, &TfrmBaseQueryManager::N1Click);
    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(DBGrid, &ui::DataGrid::rowDoubleClicked, this, &TfrmBaseQueryManager::DBGridDblClick);
}

TfrmBaseQueryManager::~TfrmBaseQueryManager()
{
    // The body closes the grid's dataset first, while everything the grid asks of the frame as
    // it empties (footer totals, row colours) is still there.
    m_body.reset();
}

void TfrmBaseQueryManager::SetReportSpec(const TReportSpec &spec)
{
    m_spec = spec;
    if (!spec.formName.isEmpty())
        setObjectName(spec.formName);
    if (!spec.caption.isEmpty())
        setWindowTitle(spec.caption);
    if (spec.query) {
        // The footer sums the rows the grid holds: a report holds all of them.
        spec.query->setFetchMode(db::FetchMode::All);
        DBGrid->setDataSet(spec.query);
    }
    DesignGrid(DBGrid, spec.columns, spec.sumFields);
    btnView->setVisible(spec.view.by != reports::ViewRule::By::None);
    btnPrint->setVisible(spec.printKind >= 0);
}

reports::Period TfrmBaseQueryManager::CurrentPeriod() const
{
    return {};
}

void TfrmBaseQueryManager::OpenReport(const reports::ReportInput &input, int choice)
{
    db::Query *q = m_spec.query;
    if (!q)
        return;
    q->close();
    const reports::ReportStatement st = StatementOf(m_spec);
    const reports::BuiltStatement built = reports::BuildStatement(st, input, choice);
    q->setSql(built.sql);
    for (const auto &p : built.params)
        q->setParam(p.first, p.second);
    q->open();
    ApplyMasks(*q, m_spec.priceFields, m_spec.countFields, m_spec.moneyFields);
    if (m_spec.autoColWidth)
        AutoColWidth(DBGrid);
    DBGrid->refreshFooter();
    DBGrid->viewport()->update();
}

void TfrmBaseQueryManager::ShowRunError(const QString &reason)
{
    if (m_spec.errorAsWarning)
        WarnMsg(m_spec.errorPrefix + reason);
    else
        ErrMsg(m_spec.errorPrefix + reason);
}

void TfrmBaseQueryManager::RefreshRecord()
{
    if (!m_spec.query)
        return;
    ProgressWindow progress(QStringLiteral("下载数据"));
    TWaitCursor wait;
    try {
        OpenReport(reports::ReportInput{}, 0);
    } catch (const std::exception &e) {
        ShowRunError(ExceptionText(e));
    }
}

void TfrmBaseQueryManager::ViewRecord()
{
    db::DataSet *ds = DBGrid->dataSet();
    if (!ds || !ds->isOpen() || ds->recNo() < 0)
        return;
    auto field = [ds](const QString &name) {
        return ds->hasField(name) ? ds->field(name) : db::Value();
    };
    const QString code = field(m_spec.view.codeColumn).asString().trimmed();
    if (code.isEmpty())
        return;
    const bills::BillKind *kind = reports::KindOfRow(m_spec.view, field);
    if (!kind) {
        WarnMsg(QStringLiteral("无法确定当前行的单据类型。"));
        return;
    }
    try {
        bills::OpenBillEditor(kind->id, otView, code);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + ExceptionText(e));
    }
}

void TfrmBaseQueryManager::PrintRecord()
{
    if (m_spec.printKind < 0)
        return;
    try {
        if (!reportPrinter())
            throw std::runtime_error("打印功能暂不可用。");
        const reports::Period p = CurrentPeriod();
        reportPrinter()(m_spec.printKind, p.begin, p.end);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmBaseQueryManager::btnViewClick()
{
    if (!HasRows()) {
        WarnMsg(m_spec.noRowsToView);
        return;
    }
    ViewRecord();
}

void TfrmBaseQueryManager::btnRefreshClick()
{
    RefreshRecord();
}

void TfrmBaseQueryManager::btnExcelClick()
{
    // ToExcel refuses an empty or closed report with "没有数据可导出。".
    try {
        ExportList();
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmBaseQueryManager::btnPrintClick()
{
    if (!HasRows()) {
        WarnMsg(QStringLiteral("没有数据可打印。"));
        return;
    }
    PrintRecord();
}

void TfrmBaseQueryManager::DBGridDblClick()
{
    if (m_spec.viewOnDoubleClick && ButtonActs(btnView, true))
        btnViewClick();
}

void TfrmBaseQueryManager::N1Click()
{
    TfrmSetCol dlg;
    dlg.ShowMe(DBGrid, m_spec.table, false, objectName());
}

void TfrmBaseQueryManager::FormCreate()
{
    m_created = true;
    try {
        RefreshRecord();
        GetDBGridCol(objectName(), DBGrid);
        if (dm) {
            for (const auto &[table, flag] : m_spec.captionTables) {
                QString filter = QStringLiteral("FTABLENAME='%1'").arg(table);
                if (!flag.isEmpty())
                    filter += QStringLiteral(" AND FLAG='%1'").arg(flag);
                GetFieldInfo(dm->fdMemField, DBGrid, filter);
            }
        }
        // Without a saved layout the columns fit their titles and contents, so a report of many
        // short columns shows more of them without scrolling sideways. A report that opens empty
        // leaves them to the grid, which fits them to the first rows a run brings.
        if (HasRows() && !QFile::exists(GridLayoutFile(objectName())))
            AutoColWidth(DBGrid);
        if (dm && !m_spec.rightsKey.isEmpty())
            ModuleIfTrue(*dm, m_spec.rightsKey, this);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("初始化失败。") + ExceptionText(e));
    }
}

void TfrmBaseQueryManager::showEvent(QShowEvent *e)
{
    TfrmBaseManager::showEvent(e);
    if (!m_created)
        FormCreate();
}

// ---- TReportFilterBox --------------------------------------------------------------------------

TReportFilterBox::TReportFilterBox(const reports::ReportFilter &filter, QWidget *parent)
    : QComboBox(parent), m_filter(filter)
{
    using reports::FilterSource;
    setObjectName(filter.boxName);
    const bool ownList = filter.source == FilterSource::Warehouses || filter.source == FilterSource::Items;
    if (!ownList) {
        // A picker box shows the picked text; without typing it cannot be edited by hand.
        setEditable(true);
        lineEdit()->setReadOnly(!filter.typing);
    } else if (filter.typing) {
        setEditable(true);
    }
    if (filter.source == FilterSource::Items) {
        addItems(filter.items);
        setCurrentIndex(-1);
    }
}

void TReportFilterBox::showPopup()
{
    using reports::FilterSource;
    Q_EMIT dropDown();
    if (m_filter.source == FilterSource::Warehouses || m_filter.source == FilterSource::Items)
        QComboBox::showPopup();
}

void TReportFilterBox::SetValue(const QString &text)
{
    if (isEditable()) {
        // A picked value is set whole, also past the typing limit: cut short it would filter by
        // another value; a run refuses it as too long instead.
        if (QLineEdit *edit = lineEdit(); edit && text.size() > edit->maxLength())
            edit->setMaxLength(int(text.size()));
        setEditText(text);
        return;
    }
    int at = findText(text);
    if (at < 0 && !text.isEmpty()) {
        addItem(text);
        at = count() - 1;
    }
    setCurrentIndex(at);
}

// ---- TfrmBaseQueryLeftManager ------------------------------------------------------------------

TfrmBaseQueryLeftManager::TfrmBaseQueryLeftManager(QWidget *parent) : TfrmBaseQueryManager(parent)
{
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFixedHeight(2);
    Bevel1->setFrameShape(QFrame::HLine);
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, Bevel1);

    pgLeft = new QTabWidget(this);
    pgLeft->setObjectName(QStringLiteral("pgLeft"));
    tsLeft = new QWidget(pgLeft);
    tsLeft->setObjectName(QStringLiteral("tsLeft"));
    // The panel scrolls: a dozen filters with the period, "生成报表" and "状态选项" are taller than
    // a small screen, and the splitter would squeeze them until the last ones are cut off.
    sbLeft = new QScrollArea(pgLeft);
    sbLeft->setObjectName(QStringLiteral("sbLeft"));
    sbLeft->setFrameShape(QFrame::NoFrame);
    sbLeft->setWidgetResizable(true);
    sbLeft->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbLeft->setWidget(tsLeft);
    pgLeft->addTab(sbLeft, QStringLiteral("查询信息"));
    m_panel = new QVBoxLayout(tsLeft);

    Label1 = new QLabel(QStringLiteral("开始日期 "), tsLeft);
    Label1->setObjectName(QStringLiteral("Label1"));
    dDate1 = NewDateEdit(tsLeft, QStringLiteral("dDate1"));
    Label2 = new QLabel(QStringLiteral("结束日期 "), tsLeft);
    Label2->setObjectName(QStringLiteral("Label2"));
    dDate2 = NewDateEdit(tsLeft, QStringLiteral("dDate2"));
    for (QDateEdit *d : {dDate1, dDate2}) {
        d->installEventFilter(this);
        KeepEnterKey(d);
    }
    Label1->setBuddy(dDate1);
    Label2->setBuddy(dDate2);
    m_panel->addWidget(Label1);
    m_panel->addWidget(dDate1);
    m_panel->addWidget(Label2);
    m_panel->addWidget(dDate2);

    btnCount = new QToolButton(tsLeft);
    btnCount->setObjectName(QStringLiteral("btnCount"));
    btnCount->setText(QStringLiteral("生成报表"));
    btnCount->setToolButtonStyle(Qt::ToolButtonTextOnly);

    RadioGroup1 = new QGroupBox(QStringLiteral("状态选项"), tsLeft);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *rg = new QVBoxLayout(RadioGroup1);
    RadioButton1 = new QRadioButton(QStringLiteral("统计已审核单据"), RadioGroup1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("统计未审核单据"), RadioGroup1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3 = new QRadioButton(QStringLiteral("统计全部单据"), RadioGroup1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton1->setChecked(true);
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3}) {
        rg->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &TfrmBaseQueryLeftManager::btnCountClick);
    }

    Splitter1 = Body().SetLeftPane(pgLeft, {220, 800}, true);

    // Rows of bills not audited are drawn red; a report without ISSH draws nothing red.
    DBGrid->setRowColor(&UnauditedRowColor);

    const reports::Period month = reports::MonthOf(QDate::currentDate());
    dDate1->setDate(month.begin);
    dDate2->setDate(month.end);
    connect(btnCount, &QToolButton::clicked, this, &TfrmBaseQueryLeftManager::btnCountClick);
}

void TfrmBaseQueryLeftManager::SetReportSpec(const TReportSpec &spec)
{
    TfrmBaseQueryManager::SetReportSpec(spec);
    const QDate today = QDate::currentDate();
    const reports::Period start = spec.openOnYear ? reports::YearOf(today.year()) : reports::MonthOf(today);
    dDate1->setDate(start.begin);
    dDate2->setDate(start.end);

    auto addLabelled = [this](const QString &labelName, const QString &label, QComboBox *box) {
        auto *l = new QLabel(label, tsLeft);
        l->setObjectName(labelName);
        l->setBuddy(box);
        m_panel->addWidget(l);
        m_panel->addWidget(box);
        box->installEventFilter(this);
        KeepEnterKey(box);
    };
    if (spec.preset == TReportSpec::Preset::Month) {
        cbbMonth = new QComboBox(tsLeft);
        cbbMonth->setObjectName(QStringLiteral("cbbMonth"));
        cbbMonth->addItems(reports::MonthPresetItems());
        cbbMonth->setCurrentIndex(0);
        addLabelled(QStringLiteral("lblMonth"), QStringLiteral("月份选择"), cbbMonth);
        connect(cbbMonth, &QComboBox::activated, this, &TfrmBaseQueryLeftManager::cbbMonthChange);
    } else if (spec.preset == TReportSpec::Preset::Year) {
        cbbYear = new QComboBox(tsLeft);
        cbbYear->setObjectName(QStringLiteral("cbbYear"));
        cbbYear->addItems(reports::YearPresetItems());
        cbbYear->setCurrentIndex(0);
        addLabelled(QStringLiteral("lblYear"), QStringLiteral("年份选择"), cbbYear);
        connect(cbbYear, &QComboBox::activated, this, &TfrmBaseQueryLeftManager::cbbYearChange);
    }
    if (!spec.choiceItems.isEmpty()) {
        cbbType = new QComboBox(tsLeft);
        cbbType->setObjectName(QStringLiteral("cbbType"));
        cbbType->addItems(spec.choiceItems);
        cbbType->setCurrentIndex(0);
        addLabelled(QStringLiteral("lblType"), spec.choiceCaption, cbbType);
    }

    for (int i = 0; i < spec.filters.filters.size(); ++i) {
        const reports::ReportFilter &f = spec.filters.filters.at(i);
        auto *check = new QCheckBox(f.caption, tsLeft);
        check->setObjectName(f.checkName);
        auto *box = new TReportFilterBox(f, tsLeft);
        box->setEnabled(false);
        m_panel->addWidget(check);
        m_panel->addWidget(box);
        box->installEventFilter(this);
        KeepEnterKey(box);
        if (box->lineEdit()) {
            box->lineEdit()->installEventFilter(this);
            KeepEnterKey(box->lineEdit());
        }
        connect(check, &QCheckBox::toggled, box, &QWidget::setEnabled);
        connect(box, &TReportFilterBox::dropDown, this, [this, i] { FilterDropDown(i); });
        m_checks << check;
        m_boxes << box;
    }

    m_panel->addWidget(btnCount);
    m_panel->addWidget(RadioGroup1);
    RadioGroup1->setVisible(!spec.filters.auditColumn.isEmpty());
    for (int i = 0; i < spec.notes.size(); ++i) {
        auto *note = new QLabel(spec.notes.at(i), tsLeft);
        note->setObjectName(QStringLiteral("lblNote%1").arg(i + 1));
        note->setWordWrap(true);
        m_panel->addWidget(note);
    }
    m_panel->addStretch(1);
}

reports::Period TfrmBaseQueryLeftManager::CurrentPeriod() const
{
    return {dDate1->date(), dDate2->date()};
}

reports::ReportInput TfrmBaseQueryLeftManager::PanelInput() const
{
    reports::ReportInput in;
    in.begin = dDate1->date();
    in.end = dDate2->date();
    in.audit = RadioButton1->isChecked()   ? reports::AuditChoice::Audited
               : RadioButton2->isChecked() ? reports::AuditChoice::NotAudited
                                           : reports::AuditChoice::All;
    for (int i = 0; i < m_boxes.size(); ++i) {
        const reports::ReportFilter &f = m_boxes.at(i)->Filter();
        reports::FilterValue v;
        v.on = m_checks.at(i)->isChecked();
        v.text = m_boxes.at(i)->currentText();
        if (v.on && f.match == reports::FilterMatch::CategoryTree && !v.text.trimmed().isEmpty()) {
            const auto id = reports::CategoryIdOf(v.text);
            if (!id)
                throw reports::ReportInputError(QStringLiteral("类别选择无效，请重新选择：") + v.text);
            const QString table = f.pickField.isEmpty() ? QStringLiteral("ZLSPCLASS") : f.pickField;
            v.categoryIds = reports::CategorySubtree(dm->fdCon, table, *id);
        }
        in.values << v;
    }
    return in;
}

void TfrmBaseQueryLeftManager::FormCreate()
{
    TfrmBaseQueryManager::FormCreate();
    LimitFilterLengths();
}

void TfrmBaseQueryLeftManager::LimitFilterLengths()
{
    const TReportSpec &spec = ReportSpec();
    if (!dm || !dm->fdCon.isOpen() || spec.filters.filters.isEmpty())
        return;
    // Every filter ticked with a value of its kind, so that each takes its part of the statement.
    reports::ReportInput all;
    all.begin = all.end = QDate::currentDate();
    for (const reports::ReportFilter &f : spec.filters.filters) {
        reports::FilterValue v;
        v.on = true;
        v.text = QStringLiteral("0)");
        if (f.match == reports::FilterMatch::CategoryTree)
            v.categoryIds = {0};
        else if (f.source == reports::FilterSource::Items && !f.items.isEmpty())
            v.text = f.items.first();
        all.values << v;
    }
    const reports::ReportStatement st = StatementOf(spec);
    QList<int> limits(m_boxes.size(), 0);
    const int choices = std::max<int>(1, int(spec.choiceItems.size()));
    for (int choice = 0; choice < choices; ++choice) {
        try {
            db::Query q(dm->fdCon, reports::BuildStatement(st, all, choice).sql);
            const QStringList names = q.paramNames();
            for (int i = 0; i < m_boxes.size(); ++i) {
                const QString param = QStringLiteral("f%1").arg(i);
                if (!names.contains(param, Qt::CaseInsensitive))
                    continue;
                const int most = q.paramMaxChars(param);
                if (most > 0 && (limits[i] == 0 || most < limits[i]))
                    limits[i] = most;
            }
        } catch (const std::exception &) {
            // Not prepared: this grouping limits nothing.
        }
    }
    for (int i = 0; i < m_boxes.size(); ++i) {
        QLineEdit *edit = m_boxes.at(i)->lineEdit();
        // Only a box the operator types into: a picked or listed value is set whole.
        if (limits[i] > 0 && edit && !edit->isReadOnly() && m_boxes.at(i)->Filter().typing)
            edit->setMaxLength(limits[i]);
    }
}

void TfrmBaseQueryLeftManager::RefreshRecord()
{
    if (!ReportSpec().query)
        return;
    const int choice = cbbType ? std::max(0, cbbType->currentIndex()) : 0;
    if (ReportSpec().choiceColumns && choice != m_columnsOf) {
        // Each choice has columns of its own; left alone, the grid would keep the order of the
        // choice shown before and add the new ones at its end.
        ReportSpec().query->close();
        QList<ui::GridColumn> columns;
        for (const QString &c : ReportSpec().choiceColumns(choice))
            columns.append({c, c});
        DBGrid->setColumns(columns);
        m_columnsOf = choice;
    }
    ProgressWindow progress(QStringLiteral("下载数据"));
    TWaitCursor wait;
    try {
        const reports::ReportInput in = PanelInput();
        OpenReport(in, choice);
    } catch (const std::exception &e) {
        ShowRunError(ExceptionText(e));
    }
}

void TfrmBaseQueryLeftManager::btnCountClick()
{
    RefreshRecord();
}

void TfrmBaseQueryLeftManager::cbbMonthChange()
{
    if (const auto p = reports::MonthPreset(cbbMonth->currentText(), QDate::currentDate(), dDate2->date())) {
        dDate1->setDate(p->begin);
        dDate2->setDate(p->end);
    }
}

void TfrmBaseQueryLeftManager::cbbYearChange()
{
    if (const auto p = reports::YearPreset(cbbYear->currentText(), QDate::currentDate())) {
        dDate1->setDate(p->begin);
        dDate2->setDate(p->end);
    }
}

void TfrmBaseQueryLeftManager::FilterDropDown(int index)
{
    using reports::FilterSource;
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

bool TfrmBaseQueryLeftManager::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        // Enter in any box of the panel runs the report, as "生成报表" does.
        if (isEnter(k) && (obj == dDate1 || obj == dDate2 || qobject_cast<QComboBox *>(obj) ||
                           qobject_cast<QLineEdit *>(obj))) {
            if (btnCount->isEnabled())
                btnCountClick();
            return true;
        }
        // Boxes that take no typing swallow every other key but the focus keys.
        if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) {
            if (obj == cbbMonth || obj == cbbYear || obj == cbbType)
                return true;
            for (TReportFilterBox *b : m_boxes)
                if (!b->Filter().typing && (obj == b || obj == b->lineEdit()))
                    return true;
        }
    }
    return TfrmBaseQueryManager::eventFilter(obj, ev);
}

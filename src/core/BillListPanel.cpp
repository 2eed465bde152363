/*
 * Builds the search pane and the lines' grid of a bill list into the list's own component
 * pointers, and loads the lines of one bill into a query the panel owns. The heads' grid must
 * exist before the constructor runs, since it is moved into a splitter there. ShowLines lays out
 * the columns and ends in LoadLines, which can be called again for each bill. When the data module
 * is absent there is no line query, and loading lines does nothing. YearOf and PeriodOf use no
 * state and turn list items into dates.
 */
#include "BillListPanel.h"

#include "Common.h"
#include "GridLayout.h"
#include "MsgBox.h"
#include "UnitBaseDataManager.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "platform/db/Query.h"
#include "core/rules/SqlText.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

BillListPanel::BillListPanel(TfrmBaseDataManager &list, ListBody &body) : QObject(&list), m_list(list)
{
    TfrmBaseDataManager &l = list;
    l.pgLeft = new QTabWidget(&list);
    l.pgLeft->setObjectName(QStringLiteral("pgLeft"));
    l.stLeft = new QWidget(l.pgLeft);
    l.stLeft->setObjectName(QStringLiteral("stLeft"));
    l.pgLeft->addTab(l.stLeft, QStringLiteral("查询信息"));
    auto *left = new QVBoxLayout(l.stLeft);

    auto *panel2 = new QWidget(l.stLeft);
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto *lists = new QHBoxLayout(panel2);
    lists->setContentsMargins(0, 0, 0, 0);
    l.lsbYear = new QListWidget(panel2);
    l.lsbYear->setObjectName(QStringLiteral("lsbYear"));
    l.lsbYear->addItems({QStringLiteral("上一年"), QStringLiteral("下一年"), QStringLiteral("前年"),
                         QStringLiteral("去年"), QStringLiteral("今年")});
    l.lsbMonth = new QListWidget(panel2);
    l.lsbMonth->setObjectName(QStringLiteral("lsbMonth"));
    for (int m = 1; m <= 12; ++m)
        l.lsbMonth->addItem(QStringLiteral("%1月份").arg(m));
    l.lsbMonth->addItems({QStringLiteral("全年"), QStringLiteral("上半年"), QStringLiteral("下半年")});
    lists->addWidget(l.lsbYear);
    lists->addWidget(l.lsbMonth);
    left->addWidget(panel2, 1);

    // Appends the label and then its widget to the pane's layout, so the order of these calls is
    // the order on screen.
    auto addRow = [&](const char *labelName, const QString &label, QWidget *w) {
        auto *lb = new QLabel(label, l.stLeft);
        lb->setObjectName(QString::fromLatin1(labelName));
        lb->setBuddy(w);
        left->addWidget(lb);
        left->addWidget(w);
    };
    l.dt1 = NewDateEdit(l.stLeft, QStringLiteral("dt1"));
    addRow("Label2", QStringLiteral("开始日期 "), l.dt1);
    l.dt2 = NewDateEdit(l.stLeft, QStringLiteral("dt2"));
    addRow("Label3", QStringLiteral("结束日期"), l.dt2);
    // The two callbacks capture the list by reference, so they must not run once it is gone. The
    // boxes made here are copied into the list's pointers below, so both work on the same widgets.
    m_search = new ListSearch(
        l.stLeft, QStringLiteral("确精查询"), QStringLiteral("查询(&S)"), [&list] { list.FillComboBoxField(); },
        [&list] { list.btnSearchClick(); });
    l.cbbField = m_search->cbbField;
    l.edtKey = m_search->edtKey;
    l.cbxLike = m_search->cbxLike;
    l.btnSearch = m_search->btnSearch;
    addRow("Label1", QStringLiteral("查询字段 "), l.cbbField);
    addRow("edtKeyLabel", QStringLiteral("查询内容"), l.edtKey);
    left->addWidget(l.cbxLike);
    left->addWidget(l.btnSearch);

    l.RadioGroup1 = new QGroupBox(QStringLiteral("选项"), l.stLeft);
    l.RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *states = new QVBoxLayout(l.RadioGroup1);
    // The buttons share one group box as parent, which makes them exclusive: checking one unchecks
    // the others. The handlers hang on clicked, which setChecked does not emit, so preselecting
    // btnAll starts no search.
    auto state = [&](const char *name, const QString &text, void (TfrmBaseDataManager::*click)()) {
        auto *r = new QRadioButton(text, l.RadioGroup1);
        r->setObjectName(QString::fromLatin1(name));
        states->addWidget(r);
        connect(r, &QRadioButton::clicked, &list, click);
        return r;
    };
    l.btnShed = state("btnShed", QStringLiteral("已审核单据"), &TfrmBaseDataManager::btnShedClick);
    l.btnNotSh = state("btnNotSh", QStringLiteral("未审核单据"), &TfrmBaseDataManager::btnNotShClick);
    l.btnAll = state("btnAll", QStringLiteral("全部单据"), &TfrmBaseDataManager::btnAllClick);
    l.btnAll->setChecked(true);
    left->addWidget(l.RadioGroup1);

    // The search panel keeps to what its lists and boxes need; the bills take the rest.
    l.Splitter1 = body.SetLeftPane(l.pgLeft, {230, 1000}, false);

    // Lines of the current bill under the heads.
    body.panelLayout->removeWidget(l.DBGridMain);
    l.Splitter2 = new QSplitter(Qt::Vertical, body.Panel1);
    l.Splitter2->setObjectName(QStringLiteral("Splitter2"));
    // Adding the heads' grid reparents it to the splitter, which then takes the grid's former
    // place in the panel's layout.
    l.Splitter2->addWidget(l.DBGridMain);
    l.DBGridDetail = NewListGrid(l.Splitter2, QStringLiteral("DBGridDetail"));
    l.DBGridDetail->setMinimumHeight(60);
    l.Splitter2->addWidget(l.DBGridDetail);
    l.Splitter2->setSizes({400, 214});
    body.panelLayout->addWidget(l.Splitter2, 1);
    if (dm) {
        m_lines = std::make_unique<db::Query>(dm->fdCon);
        l.DBGridDetail->setDataSet(m_lines.get());
    }

    // Row 4 is "今年" and the month's row is its number less one, so March is row 2. The handlers
    // listen to itemClicked, which setCurrentRow does not emit, so this choice changes no dates.
    l.lsbYear->setCurrentRow(4);
    l.lsbMonth->setCurrentRow(QDate::currentDate().month() - 1);
    connect(l.lsbYear, &QListWidget::itemClicked, &list, &TfrmBaseDataManager::lsbYearClick);
    connect(l.lsbMonth, &QListWidget::itemClicked, &list, &TfrmBaseDataManager::lsbMonthClick);
}

BillListPanel::~BillListPanel()
{
    // Members are destroyed after this body, so the grid lets go of m_lines while the query still
    // exists. The grid itself must still be alive here.
    m_list.DBGridDetail->setDataSet(nullptr);
}

void BillListPanel::SpecApplied(const TBillListSpec &spec)
{
    // Without sum fields the line query keeps its fetch mode and the grid gets no footer from
    // here.
    if (spec.lineSumFields.isEmpty())
        return;
    // The footer of the line grid sums every line of the bill.
    if (m_lines)
        m_lines->setFetchMode(db::FetchMode::All);
    DesignGrid(m_list.DBGridDetail, {}, spec.lineSumFields);
}

void BillListPanel::ShowLines(const TBillListSpec &spec)
{
    // The designed columns first, the operator's own captions over them.
    DesignGrid(m_list.DBGridDetail, spec.lineColumns, {});
    if (dm && !spec.lineCaptionTable.isEmpty())
        GetFieldInfo(dm->fdMemField, m_list.DBGridDetail, QStringLiteral("FTABLENAME='%1'").arg(spec.lineCaptionTable));
    LoadLines(spec, m_list.CurrentBillCode());
}

// Runs the line query again for the given bill, in the order of SH. A failure is shown to the
// operator and not passed on to the caller.
void BillListPanel::LoadLines(const TBillListSpec &spec, const QString &billCode)
{
    db::DataSet *head = m_list.DBGridMain->dataSet();
    // When a condition fails the lines already in the grid stay as they are; the query is closed
    // only after this test.
    if (!m_lines || spec.lineTable.isEmpty() || !head || !head->isOpen())
        return;
    try {
        m_lines->close();
        // A table name cannot be bound as a parameter, so it goes through CheckedIdentifier before
        // joining the text; the bill code is a value and is bound.
        m_lines->setSql(QStringLiteral("SELECT * FROM ") + CheckedIdentifier(spec.lineTable) +
                        QStringLiteral(" WHERE billcode=:sCode ORDER BY SH"));
        m_lines->setParam(QStringLiteral("sCode"), db::Value(billCode));
        m_lines->open();
        ApplyMasks(*m_lines, spec.linePriceFields, spec.lineCountFields, spec.lineMoneyFields);
        AutoColWidth(m_list.DBGridDetail);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// With shown in 2021 and today in 2024, "上一年" gives 2020 and "下一年" 2022, while "去年" gives 2023 and
// "前年" 2022: only the first two count from the shown period.
int BillListPanel::YearOf(const QString &item, const QDate &shown, const QDate &today)
{
    const QString i = item.trimmed();
    const int shownYear = shown.isValid() ? shown.year() : today.year();
    if (i == QStringLiteral("去年"))
        return today.year() - 1;
    if (i == QStringLiteral("前年"))
        return today.year() - 2;
    if (i == QStringLiteral("上一年"))
        return shownYear - 1;
    if (i == QStringLiteral("下一年"))
        return shownYear + 1;
    // Reached by "今年" and by text not matched above, so an unknown item means this year.
    return today.year();
}

// Both dates belong to the period: "上半年" of 2024 is January 1 to June 30.
std::optional<std::pair<QDate, QDate>> BillListPanel::PeriodOf(const QString &item, int year)
{
    const QString i = item.trimmed();
    if (i == QStringLiteral("全年"))
        return std::make_pair(QDate(year, 1, 1), QDate(year, 12, 31));
    if (i == QStringLiteral("上半年"))
        return std::make_pair(QDate(year, 1, 1), QDate(year, 6, 30));
    if (i == QStringLiteral("下半年"))
        return std::make_pair(QDate(year, 7, 1), QDate(year, 12, 31));
    // For "3月份" the sign stands at index 1, so left(1) is "3" and m is 3. Without the sign indexOf
    // gives -1 and left returns the whole text; text that is no number becomes 0 and is refused by
    // the range test.
    const int m = i.left(i.indexOf(QStringLiteral("月"))).toInt();
    if (m < 1 || m > 12)
        return std::nullopt;
    const QDate b(year, m, 1);
    return std::make_pair(b, GetMonthEnd(b));
}

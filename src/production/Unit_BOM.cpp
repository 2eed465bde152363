/*
 * Shows the BOM heads in one grid and the BOM_2 lines of the current head in a second grid below
 * it. The constructor builds the keyword and state bar, hands the frame its list spec and wires
 * the signals. Search, state choice and plain refresh all end in RefreshRecord with a WHERE text,
 * which reopens the head query and then calls LoadDetail; moving to another head row calls
 * LoadDetail alone. Keyword and state each replace the whole condition, so the two do not combine.
 */
#include "production/Unit_BOM.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/GridLayout.h"
#include "core/ListParts.h"
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "core/rules/Fields.h"
#include "core/rules/SqlText.h"
#include "platform/db/Query.h"
#include "production/ProductionListSteps.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>

namespace {

// A second text in an entry is the caption wanted here: SPCODE reads "产品编码" among the heads but
// "物料编码" among the lines. An entry with a name alone sets no caption of its own.
TBillListSpec listSpec()
{
    TBillListSpec s;
    s.kind = bills::BillKindId::BOM;
    fields::Apply(s, {{"BILLCODE", "单据编码"}, {"DDATE"}, {"BILLMAN"}, {"BILLNOTE"}, {"OPERMAN"}, {"INPUTDATE"},
                      {"LASTDATE"}, {"SPCODE", "产品编码"}, {"SPNAME", "产品名称"}, {"SPKG"}, {"SPDW", "计量单位"},
                      {"SPSN"}, {"SPPINPAI", "品牌名称"}, {"SPCOLOR"}, {"SPQTY", "产品数量"}, {"SPPRICE", "成本单价"},
                      {"SPMONEY", "成本金额"}, {"BILLQTY", "所需物料数量"}, {"SPNOTE", "产品备注"}, {"BILLSTATE"},
                      {"MYBILLCODE"}, {"ISSH"}, {"SHMAN"}}, fields::Footer::None);
    s.lineColumns = fields::Columns<ui::GridColumn>({{"SH"}, {"SPCODE", "物料编码"}, {"SPNAME", "物料名称"}, {"SPKG"},
        {"SPDW"}, {"SPSN"}, {"SPPINPAI"}, {"SPCOLOR"}, {"SPQTY", "所需数量"}, {"SPPRICE"}, {"SPMONEY"},
        {"SPNOTE", "备注"}});
    return s;
}

// The head's texts a keyword is looked for in.
const char *const kKeywordColumns[] = {"BILLCODE", "BILLMAN", "SPCODE", "SPNAME", "SPSN", "SPKG",
                                       "SPDW",     "SPPINPAI", "SPCOLOR", "SPNOTE", "BILLNOTE"};

} // namespace

TfrmBOM::TfrmBOM(QWidget *parent) : TfrmBaseDataManager(parent, Panel::None)
{
    auto *bar = new QWidget(Panel1);
    bar->setObjectName(QStringLiteral("Panel3"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    auto *lbKey = new QLabel(QStringLiteral("查询关键字"), bar);
    lbKey->setObjectName(QStringLiteral("Label1"));
    edtKey = new QLineEdit(bar);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    edtKey->setMaximumWidth(240);
    btnSearch = new QToolButton(bar);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setText(QStringLiteral("查询"));
    auto *lbState = new QLabel(QStringLiteral("使用状态"), bar);
    lbState->setObjectName(QStringLiteral("Label2"));
    // Typed keys and an input method's text are ignored: the state is chosen from the list.
    auto *state = new TDropDownComboBox(bar);
    state->setChosenByPickOnly(true);
    cbbState = state;
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({QStringLiteral("全部"), QStringLiteral("使用"), QStringLiteral("停用")});
    for (QWidget *w : {static_cast<QWidget *>(lbKey), static_cast<QWidget *>(edtKey), static_cast<QWidget *>(btnSearch),
                       static_cast<QWidget *>(lbState), static_cast<QWidget *>(cbbState)})
        row->addWidget(w);
    row->addStretch();
    Panel1Layout->insertWidget(0, bar);

    // The component lines of the current bill under the heads.
    Panel1Layout->removeWidget(DBGridMain);
    // The splitter becomes the parent of DBGridMain, which is why the grid is taken out of the
    // panel's layout first.
    auto *split = new QSplitter(Qt::Vertical, Panel1);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(DBGridMain);
    DBGridDetail = NewListGrid(split, QStringLiteral("DBGridDetail"));
    split->addWidget(DBGridDetail);
    split->setSizes({400, 214});
    Panel1Layout->addWidget(split, 1);

    // The spec is set before BillSpec() is read: the search box takes its connection and SQL from
    // the head query.
    SetBillListSpec(listSpec());
    if (const db::Query *q = BillSpec().query) {
        QStringList columns;
        for (const char *c : kKeywordColumns)
            columns << QLatin1String(c);
        LimitSearchBox(edtKey, q->connection(), q->sql(), columns);
    }
    // Without dm there is no connection, fdQuery stays null and LoadDetail returns at once.
    if (dm) {
        fdQuery = std::make_unique<db::Query>(dm->fdCon);
        DBGridDetail->setDataSet(fdQuery.get());
    }
    connect(btnSearch, &QToolButton::clicked, this, &TfrmBOM::btnSearchClick);
    connect(edtKey, &QLineEdit::returnPressed, this, &TfrmBOM::btnSearchClick);
    connect(cbbState, &QComboBox::activated, this, &TfrmBOM::cbbStateChange);
    // Connected last, so nothing set up above can reach LoadDetail through a row change.
    connect(DBGridMain, &ui::DataGrid::currentRowChanged, this, [this] { Guarded([this] { LoadDetail(); }); });
}

TfrmBOM::~TfrmBOM()
{
    // fdQuery is destroyed as soon as this body ends, while the grid, a child widget, lives on
    // until the QWidget base is destroyed. The grid must let go of the query before that.
    DBGridDetail->setDataSet(nullptr);
}

// aWhere is a whole clause with a leading space and the word WHERE, not a bare condition. Its
// named parameters get their values from params.
void TfrmBOM::RefreshRecord(const QString &aWhere, const SqlParams &params)
{
    {
        // The block ends the lives of the progress window and the wait cursor before the lines are
        // loaded, also when OpenBillQuery throws.
        ProgressWindow progress(QStringLiteral("下载数据"));
        TWaitCursor wait;
        OpenBillQuery(aWhere.trimmed().isEmpty() ? QStringLiteral(" WHERE 1=1") : aWhere, params);
    }
    LoadDetail();
}

void TfrmBOM::RefreshRecord()
{
    // The QString argument selects the overload with a condition. The keyword and state shown in
    // the bar are left as they stand.
    RefreshRecord(QString());
}

// The text in edtKey plays no part here. By SQL's rules a bill whose BILLSTATE is NULL matches
// neither TRUE nor FALSE, so it would appear only under "全部", the else branch.
void TfrmBOM::cbbStateChange()
{
    const QString state = cbbState->currentText();
    Guarded([this, state] {
        if (state == QStringLiteral("使用"))
            RefreshRecord(QStringLiteral(" WHERE BILLSTATE=TRUE "));
        else if (state == QStringLiteral("停用"))
            RefreshRecord(QStringLiteral(" WHERE BILLSTATE=FALSE "));
        else
            RefreshRecord(QString());
    });
}

void TfrmBOM::btnSearchClick()
{
    const QString key = edtKey->text().trimmed();
    if (key.isEmpty())
        return;
    // The pattern is bound as the parameter sKey. Each of the eleven columns gets its own term,
    // and OR lets a match in one column suffice.
    const QString pattern = ContainsPattern(key);
    const QString like = QLatin1Char(' ') + LikeParamTerm(QStringLiteral("sKey"), pattern);
    QStringList terms;
    for (const char *c : kKeywordColumns)
        terms << QLatin1String(c) + like;
    const SqlParams params{{QStringLiteral("sKey"), db::Value(pattern)}};
    Guarded([&] { RefreshRecord(QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" OR ")), params); });
}

void TfrmBOM::DelRecord()
{
    production::DeleteCurrentDraft(*this, QStringLiteral("是否要删除当前选中的单据？"));
}

void TfrmBOM::FormShow()
{
    TfrmBaseDataManager::FormShow();
    // The columns are set before LoadDetail, which ends by fitting their widths.
    DBGridDetail->setColumns(BillSpec().lineColumns);
    LoadDetail();
}

// Returns early when there is no line query or the head query is not open, leaving the lines grid
// as it was. A standard exception from the query is shown here and does not reach the caller.
void TfrmBOM::LoadDetail()
{
    db::DataSet *head = DBGridMain->dataSet();
    if (!fdQuery || !head || !head->isOpen())
        return;
    try {
        fdQuery->close();
        fdQuery->setSql(QStringLiteral("SELECT * FROM BOM_2 WHERE billcode=:sCode ORDER BY SH"));
        fdQuery->setParam(QStringLiteral("sCode"), db::Value(CurrentBillCode()));
        fdQuery->open();
        // Formats are set again after each open, and before the widths are fitted.
        fdQuery->setDisplayFormat(QStringLiteral("SPQTY"), CountSet);
        fdQuery->setDisplayFormat(QStringLiteral("SPPRICE"), PriceSet);
        fdQuery->setDisplayFormat(QStringLiteral("SPMONEY"), MoneySet);
        AutoColWidth(DBGridDetail);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

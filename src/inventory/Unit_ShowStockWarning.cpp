/*
 * Shows the rows that dm->fdShowWarning holds and exports them on request. The window does not
 * open the query itself, so its caller has to fill it first. The first show restores the grid
 * layout and the first done() saves it, each guarded by a flag. The query outlives the window,
 * which only borrows it between constructor and destructor.
 */
#include "inventory/Unit_ShowStockWarning.h"

#include "core/Globals.h"
#include "core/GridExport.h"
#include "core/GridLayout.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "core/rules/Fields.h"
#include "platform/sys/OpenUrl.h"
#include "platform/ui/DataGrid.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Short columns narrower than the default, so the quantity shows without scrolling; a layout the
// operator saved wins over them.
void designedWidths(ui::DataGrid *grid)
{
    const std::pair<const char *, int> widths[] = {
        {"CKNAME", 90}, {"SPCODE", 90}, {"SPNAME", 150}, {"SPKG", 90}, {"SPDW", 60}, {"SPCOLOR", 60},
        {"SPPINPAI", 70}, {"SPSN", 110}, {"SPLOW", 80}, {"SPHI", 80}, {"SPQTY", 80},
    };
    for (const auto &w : widths)
        grid->setFieldWidth(QLatin1String(w.first), w.second);
}

} // namespace

TfrmShowStockWarning::TfrmShowStockWarning(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmShowStockWarning"));
    setWindowTitle(QStringLiteral("库存警报簿"));
    resize(1000, 520);

    auto *outer = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("提示：在【系统管理】-【系统参数设置】中可以取消该窗口的显示 "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QPalette p = Label1->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(p);
    outer->addWidget(Label1);

    DBGrid = new ui::DataGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setFontSize(FontSize);
    DBGrid->setFooterVisible(false);
    DBGrid->setAlternatingRowColors(true);
    DBGrid->verticalHeader()->setMinimumSectionSize(25);
    DBGrid->verticalHeader()->setDefaultSectionSize(25);
    DBGrid->setColumns(fields::Columns<ui::GridColumn>({{"CKNAME"}, {"SPCODE"}, {"SPNAME"}, {"SPKG"},
                                                        {"SPDW", "计量单位"}, {"SPCOLOR"}, {"SPPINPAI"}, {"SPSN"},
                                                        {"SPLOW"}, {"SPHI"}, {"SPQTY", "库存数量"}}));
    // Needs a living data module: dm is used without a test.
    DBGrid->setDataSet(&dm->fdShowWarning);
    outer->addWidget(DBGrid, 1);

    auto *row = new QHBoxLayout;
    btnExcel = new QPushButton(QStringLiteral("导出EXCEL(&E)"), this);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    btnExcel->setAutoDefault(false);
    row->addStretch(1);
    row->addWidget(btnExcel);
    outer->addLayout(row);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmShowStockWarning::btnExcelClick);

    // Defaults for the two export hooks. btnExcelClick reads the members at the click, so a
    // replacement set after construction takes effect.
    ChooseExportFile = [this] { return ChooseExportFileName(this); };
    OpenExportedFile = [](const QString &path) { sys::openUrlOrFile(path); };
}

TfrmShowStockWarning::~TfrmShowStockWarning()
{
    // The query belongs to the data module; the grid only lets go of it.
    DBGrid->setDataSet(nullptr);
}

void TfrmShowStockWarning::FormShow()
{
    try {
        GetDBGridCol(objectName(), DBGrid);
        // The designed widths are applied only while no layout file exists for this window;
        // otherwise they would overwrite what GetDBGridCol has just restored.
        if (!QFileInfo::exists(GridLayoutFile(objectName())))
            designedWidths(DBGrid);
    } catch (const std::exception &e) {
        ErrMsg(QString::fromUtf8(e.what()));
    }
}

void TfrmShowStockWarning::FormClose()
{
    if (m_closed)
        return;
    // Set before the save, so a second call does not write again even when the first save failed.
    m_closed = true;
    // A layout that cannot be written must not keep the window from closing, so the exception ends
    // here without a message.
    try {
        SaveDBGridCol(objectName(), DBGrid);
    } catch (...) {
    }
}

void TfrmShowStockWarning::showEvent(QShowEvent *e)
{
    TfrmBase::showEvent(e);
    // Show events come again whenever a hidden window reappears; restoring the layout then would
    // undo column changes made since the first show.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmShowStockWarning::done(int r)
{
    // Accepting, rejecting and closing a dialog all end in done(), so saving here covers each way
    // out.
    FormClose();
    TfrmBase::done(r);
}

void TfrmShowStockWarning::btnExcelClick()
{
    // The export of the list windows, under the sheet name "StockWarning".
    ExportToNewFile(DBGrid, DBGrid->dataSet(), QStringLiteral("StockWarning"), ChooseExportFile, OpenExportedFile);
}

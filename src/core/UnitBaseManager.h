// The list windows of the main window's tab strip.
//
// TfrmBaseManager: the base of every list and report window: a tab window that gives up its tab
// and frees itself when it closes (saving the layout of the grid it lists in), and exports a grid
// to a spreadsheet file. The list, report and master-data frames are built of the parts of
// ListParts.h: commands, body and search.
//
// TfrmBaseBaseInfoManager: the master-data list: one read-only grid over the list's query, the
// toolbar, the pop-up menu (its entries and the grid's double-click act only while the matching
// toolbar button is enabled and shown, so rights that disable a button silence them too), the
// column dialog and the saving of the grid layout. A list that names search fields has the search
// strip above the grid (its field list, the text, "精确查询" and "查找(&S)", ListParts.h), and may
// put a category tree at the grid's left.
//
// A concrete list describes itself with a TListSpec (query, columns, captions key, rights key,
// searchable fields, display masks) and overrides only the operations that are its own. The
// described query is loaded through OpenListQuery, always with bound parameters.
#pragma once

#include "ListParts.h"
#include "Types.h"
#include "core/rules/SqlText.h"
#include "UnitBaseForm.h"
#include "platform/db/Value.h"
#include "platform/ui/DataGrid.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;

namespace db {
class DataSet;
class Query;
}

// Named parameters of a list condition.
using SqlParams = std::vector<std::pair<QString, db::Value>>;


// What a concrete list window is made of.
struct TListSpec
{
    db::Query *query = nullptr;        // the data module's list query; its SQL is the design SQL
    QString table;                     // source table: captions (SYSFIELDINFO) and the column dialog
    QString captionFlag;               // list key of the captions ("SPRK"), empty for none
    QString rightsKey;                 // "mmSPRK"
    QList<ui::GridColumn> columns;     // designed columns; empty: every field
    QStringList sumFields;             // footer sums
    QList<TFieldObj> searchFields;     // the search strip's field list; none: no strip
    QStringList priceFields, countFields, moneyFields;  // display masks PriceSet, CountSet, MoneySet
    QString orderBy;                   // " ORDER BY SPCODE ASC" or empty
};

// The wait cursor while a list loads; put back however the load ends.
class TWaitCursor
{
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

class TfrmBaseManager : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseManager(QWidget *parent = nullptr);

    // Export of a grid: the dataset's rows as the grid shows them into a new .xlsx file chosen by
    // the operator.
    void ToExcel(ui::DataGrid *DBGrid, db::DataSet *ADataSet, const QString &ASheetName);

    // The close handling: the tab is given up (CloseMPISheet), the list grid's layout saved and
    // the window freed; derived windows add their steps after the inherited ones.
    virtual void FormClose();

    // The list grid's dataset is open and has rows.
    bool HasRows() const;

public Q_SLOTS:
    // "导出": the list grid's rows, the window's title as the sheet's name.
    void ExportList();

protected:
    void closeEvent(QCloseEvent *e) override;
    // The save dialog of the export; empty when cancelled. Tests replace it.
    virtual QString ChooseExportFile();
    // Opens an exported file with the desktop's default program.
    virtual void OpenExportedFile(const QString &path);

    // The grid the window lists in: exported, its layout saved on close.
    void SetListGrid(ui::DataGrid *grid) { m_listGrid = grid; }

    // Helpers for the toolbars of the derived windows.
    static QToolButton *AddToolButton(QWidget *bar, const QString &name, const QString &caption);
    // The window's margin-less column and, on top of it, the toolbar strip "ttBar" that
    // AddToolButton fills; EndToolBar closes the strip's row and puts the strip in the column.
    QVBoxLayout *NewWindowColumn();
    QWidget *NewToolBar();
    static void EndToolBar(QVBoxLayout *column, QWidget *bar);
    // The show steps every list shares: the grid's saved column layout, the column captions of
    // table (with captionFlag) from the captions table, and the module rights of rightsKey.
    void LoadGridSetup(ui::DataGrid *grid, const QString &table, const QString &captionFlag,
                       const QString &rightsKey);

private:
    ui::DataGrid *m_listGrid = nullptr;
    bool m_closing = false;
};

class TfrmBaseBaseInfoManager : public TfrmBaseManager
{
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoManager(QWidget *parent = nullptr);
    ~TfrmBaseBaseInfoManager() override;

    // Applies a list description: query, columns, footer sums, and with search fields the search
    // strip. Call once from the constructor, before the window adds controls of its own.
    void SetListSpec(const TListSpec &spec);
    const TListSpec &ListSpec() const { return m_spec; }

    // The six operations of the toolbar. AddRecord .. DelRecord and PrintRecord are empty here,
    // as is ViewRecord ("查看" is hidden); RefreshRecord loads the described query with the
    // condition (empty: " WHERE 1=1").
    virtual void AddRecord();
    virtual void EditRecord();
    virtual void DelRecord();
    void ViewRecord();
    virtual void RefreshRecord(const QString &AWhere, const SqlParams &AParams = {});
    virtual void PrintRecord();

    // The show steps of a list: first load, layout, captions, rights.
    virtual void FormShow();

    // Loads the described query: design SQL before WHERE + AWhere + order, bound parameters, masks.
    void OpenListQuery(const QString &AWhere, const SqlParams &AParams);

    // ---- The search (lists that name search fields) -------------------------------------------
    // Fills cbbField with the described search fields.
    void FillSearchField();
    // Builds the condition with the value bound and reloads through RefreshRecord.
    void SearchByField(const QString &AFieldName, const QString &AValue, bool AExact);
    // Adds one item to the field list.
    void AddSearchField(const QString &caption, const QString &column);

    QWidget *ttBar;
    QToolButton *btnClass, *btnAdd, *btnMod, *btnDel, *btnView, *btnRefresh, *btnExcel, *btnPrint,
        *btnSet, *btnClose;
    QWidget *Panel1;
    ui::DataGrid *DBGrid;
    QMenu *PopupMenu;
    QAction *N1, *N2, *N3, *N4, *N5, *N6, *N7, *N12;
    QMenu *MoreMenu;
    QAction *N8;

    // The search strip; null without search fields.
    QWidget *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    TDropDownComboBox *cbbField = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QToolButton *btnSearch = nullptr;

public Q_SLOTS:
    void DBGridDblClick();
    void N8Click();
    // "刷新": the whole list.
    void btnRefreshClick();
    void btnSearchClick();
    void cbbFieldDropDown();

protected:
    void showEvent(QShowEvent *e) override;
    // A category tree at the left of the grid. StartClassTree takes the grid out of Panel1 and
    // makes the splitter "Splitter1" holding the tree "tvClass"; EndClassTree puts the tree and
    // right (the grid, or a panel holding it) side by side in Panel1, right taking the room.
    QSplitter *StartClassTree(QTreeWidget *&tree);
    void EndClassTree(QSplitter *split, QTreeWidget *tree, QWidget *right);
    QVBoxLayout *MainLayout;   // toolbar, optional strip, grid

private:
    // The strip under the toolbar; built with the description, before the window adds controls of
    // its own, so that it follows the toolbar in the Tab order.
    void AddSearchStrip();

    std::unique_ptr<ListBody> m_body;
    ListSearch *m_search = nullptr;
    TListSpec m_spec;
    QString m_designSql;
    bool m_shown = false;
};

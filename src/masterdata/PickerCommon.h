// What the master-data pickers share: the category condition of a tree node, the search box with
// its grey hint text, and the partner and employee pickers' common window (TfrmSelectRecord),
// which the two pickers describe with a TSelectRecordSpec.
#pragma once

#include "core/UnitBaseForm.h"
#include "core/UnitBaseManager.h"
#include "platform/ui/DataGrid.h"

#include <QLineEdit>
#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>

class QPushButton;
class QSplitter;
class QVBoxLayout;
class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class Query;
}

namespace masterdata {

// The category ids of a node and of every node below it, depth first, children in tree order.
// Empty for the root "所有类别" (or no node).
QList<int> ClassSubtreeIds(const QTreeWidgetItem *node);
// "<head><ids>)" (head "CLASSID IN(" and the like) for the ids; where there are more than the
// database takes in one IN list, several such lists joined by OR, the whole in parentheses.
// Empty for no ids. The ids are integers, never typed text.
QString IdListCondition(const QString &head, const QList<int> &ids);
// " AND CLASSID IN (<ids>)" for the node's subtree; empty for the root. Lists longer than the
// database takes in one IN are split into IN lists joined by OR. The ids are the tree's integers.
QString ClassFilterClause(const QTreeWidgetItem *node, const QString &column = QStringLiteral("CLASSID"));

// A picker's push button with its object name; Enter never presses it by default.
QPushButton *NewPickerButton(QWidget *form, const QString &text, const char *name);
// The pickers' frame: the buttons in a row at the top of outer, then the category tree at the
// left of right (which holds the search and the grid), right taking the room; leftWidth and
// rightWidth are the first sizes.
void LayOutPicker(QVBoxLayout *outer, std::initializer_list<QPushButton *> buttons, QSplitter *split,
                  QTreeWidget *tree, QWidget *right, int leftWidth, int rightWidth);
// Saves a picker's grid columns when it closes; a layout that cannot be written costs the
// operator only the column widths.
void SaveGridLayoutQuietly(const QString &formName, ui::DataGrid *grid);

// A search box that shows a grey hint while it holds no keyword: entering it empties it and
// writes in black; leaving it blank puts the hint back. Enter and the down arrow are reported.
class TSearchEdit : public QLineEdit
{
    Q_OBJECT
public:
    TSearchEdit(const QString &hint, QWidget *parent = nullptr);

    QString hint() const { return m_hint; }
    // The grey hint text back (the typed keyword dropped).
    void showHint();
    // The trimmed keyword; empty while the box shows its hint.
    QString keyword() const;

    // The handlers of entering and leaving, callable without focus changes.
    void enterBox();
    void leaveBox();

Q_SIGNALS:
    void enterPressed();
    void downPressed();

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void setGrey(bool grey);
    QString m_hint;
};

// How one record picker differs from the other.
struct TSelectRecordSpec
{
    QString formName;                 // "frmSelectCustom": object name and grid layout file
    QString caption;                  // "往来单位选择"
    db::Query *query = nullptr;       // dm->fdSelectCustom
    QString classTable;               // "ZlCustomClass"
    QString stateColumn;              // "CUSSTATE"
    QString orderBy;                  // " ORDER BY CUSCODE ASC"
    QStringList keywordColumns;       // CusCode, CusName, ... in the order of the condition
    QString nothingToSelect;          // "没有客户信息。"
    QString loadFailPrefix;           // "错误提示："
    QList<ui::GridColumn> columns;
    db::Query *editorQuery = nullptr; // dm->fdZlCustom: opened empty for the editor when closed
    std::function<void()> addRecord;  // runs the record editor's AddRecord modally
    QString listKey;                  // "mmCustom": the list whose 新增 row "新增" follows
    bool enterMovesOn = false;        // Enter in the search box moves on after the search
};

inline const QString kRecordSearchHint =
    QStringLiteral("输入编码、名称、联系人、电话等关键字并按回车键搜索");

// The partner and employee pickers: a modal window created by the caller without an owner. The
// choice is the current row of the described query when FIsSelect is true; the picker never closes
// that query.
class TfrmSelectRecord : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSelectRecord(const TSelectRecordSpec &spec, QWidget *parent = nullptr);

    bool FIsSelect = false;

    TSearchEdit *edtCustom;
    QTreeWidget *tvClass;
    ui::DataGrid *gdGrid;
    QPushButton *btnSelect;
    QPushButton *btnAddUnit;          // needs the editor and the list's 新增 row
    QPushButton *btnClose;

    // The show steps: the category tree (its root selected, which loads the list), then the
    // grid layout. Runs when the window is shown; tests call it directly.
    void FormShow();
    // Saves the grid layout (errors ignored).
    void FormClose();

    // Loads the records in use with an extra condition (empty, a category clause or a keyword
    // clause) and its parameters. A failure shows its message; the list stays closed.
    void RefreshList(const QString &AFilter, const SqlParams &AParams = {});

    // The filters and commands, as the window's controls run them.
    void tvClassChange(QTreeWidgetItem *node);
    void edtCustomKeyDown(int key);
    void btnSelectClick();
    void btnAddUnitClick();
    void btnCloseClick();

    const TSelectRecordSpec &spec() const { return m_spec; }

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    TSelectRecordSpec m_spec;
    bool m_closed = false;
};

} // namespace masterdata

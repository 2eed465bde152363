// What the windows of warehouses, customers and suppliers, and employees share. The partner and employee lists are one design (a
// category tree at the left of the searchable list, pinyin regeneration, import through the print
// button, stopped records in grey), so that design lives once in TfrmClassTreeList; the editors
// share the code row, the automatic code, the key rename and the steps that put a saved record
// back in front of the operator; the lists share the guarded opening of an editor and the delete.
//
// The pickers and import windows these windows open belong to other units; they are reached
// through the picker hooks of core and the main window's command registry.
#pragma once

#include "core/UnitBaseManager.h"
#include "masterdata/MasterDataCommon.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QLabel;
class QLineEdit;
class TfrmBaseInput;
class QMenu;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace party {

// Commands under which the spreadsheet imports of partners and employees are registered
// (RegisterCommand of core/MainForm.h) by the unit that owns them.
inline const QString kCustomImportCommand = QStringLiteral("TfrmExcelToCustom");
inline const QString kEmployeeImportCommand = QStringLiteral("TfrmExceltoEmp");

// The category picker on a category table (core/PickerHooks.h): "<id>)<name>", empty when closed
// without a choice; nothing when no picker is installed.
std::optional<QString> PickClass(const QString &classTable);
// The employee picker: the chosen employee's trimmed name; nothing when none was chosen.
std::optional<QString> PickEmployeeName();

// Asks a text with an input box; empty when cancelled.
QString AskText(const QString &title, const QString &prompt);

// The open list window of a tab class when its query is open; nullptr otherwise.
TfrmBaseBaseInfoManager *OpenListWindow(const QString &className);

// Labels take the titles of the list's grid columns (field, label); a missing column keeps the
// label's designed caption.
void CopyGridCaptions(const QString &listClass, const QList<QPair<QString, QLabel *>> &labels);

// Runs the open list query again and makes the row holding key current (the first row when it
// is gone). A closed query stays closed.
void ReloadAndLocate(db::Query &q, const QString &keyField, const QString &key);

// Shows an editor's refusal (WarnMsg, "系统警告"), puts the focus on the named control (a combo
// box drops down, a line edit is selected) and aborts silently.
[[noreturn]] void Refuse(QWidget *form, const QString &message, const QString &control);

// The condition of a category node: its ID and those of all its descendants, depth first in tree
// order (" WHERE ClassID IN(...)"); empty for the root. Lists longer than the database takes in
// one IN are split over several joined by OR, the whole in parentheses.
QString ClassCondition(const QTreeWidgetItem *node);

// The rows whose state field is false (stopped records) in grey, the others in black.
void GreyStoppedRows(ui::DataGrid *grid, const QString &stateField);

// A line edit with the picker button inside it; the button triggers onClick.
void AddPickerButton(class QLineEdit *edit, std::function<void()> onClick);

// A line edit on parent with the given object name.
QLineEdit *NewLineEdit(QWidget *parent, const char *name);
// A combo box of fixed choices on parent with the given object name, the first one chosen.
QComboBox *NewChoiceBox(QWidget *parent, const char *name, const QStringList &choices);
// The rename button of an editor ("修改编码" ...) on parent, hidden until a record is edited.
QPushButton *NewRenameButton(QWidget *parent, const QString &text);

// Puts the widgets to the right of the editor's code box, on the code's row.
void PutBesideCode(TfrmBaseInput *form, std::initializer_list<QWidget *> widgets);

// The automatic code of an add, with the setting on: the box is ticked, the code box is locked
// and filled with draw(), and the focus goes to name. When nothing can be drawn the operator
// types a code: the box is unticked and switchOff runs (the box's own click step). With the
// setting off the box is only unticked.
void StartAutoCode(int setting, QCheckBox *box, QLineEdit *code, QWidget *name,
                   const std::function<QString()> &draw, const std::function<void()> &switchOff);

// The click of an automatic-code box: stores the choice in setting and under key in the system
// settings (a failure to store is shown and the choice still holds), then draws the code or
// clears it for typing.
void ToggleAutoCode(QCheckBox *box, QLineEdit *code, int &setting, const QString &key,
                    const std::function<QString()> &draw);

// The rename of an edited record's key: asks the new value (ask(title, prompt), trimmed; empty
// does nothing), runs rename(old, new), and on success puts the new value in code and tells
// done ("友情提示"). A refusal is shown with WarnMsg ("系统警告"), a database error with
// TipMsg("错误：..."). True when renamed: the editor closes then.
bool RenameKeyFromBox(const std::function<QString(const QString &, const QString &)> &ask,
                      const QString &title, const QString &prompt, QLineEdit *code,
                      const std::function<bool(const QString &, const QString &)> &rename,
                      const QString &done);

// The editor's save failure: WarnMsg(text, "系统警告") after the default box is cleared (may be
// null). Always false, the failed save's result.
bool SaveFailed(const QString &text, QCheckBox *defaultBox = nullptr);

// Whether the list shows rows and its query stands on one; says noRows (WarnMsg) when not.
bool HasCurrentRow(const TfrmBaseManager &list, const db::Query &q, const QString &noRows);

// The category tree's pop-up menu (named menuName, owned by the window) with its one command, which
// reads the categories again (named itemName, free of rights rows: it writes nothing), popped up
// where the tree is right-clicked. Returns the command.
QAction *AttachClassTreeMenu(QWidget *window, QTreeWidget *tree, QMenu *&menu, const QString &menuName,
                             const QString &itemName, const QString &text);

// Opens an editor from a list; a failure is shown as "打开窗体失败。" with its text.
void OpenEditor(const std::function<void()> &open);

// Shows a failed delete ("删除失败。错误信息：...", "错误提示").
void DeleteFailed(const std::exception &e);

// After a delete: runs the list query again and keeps the cursor near the row it was on.
void ReopenNear(db::Query &q);

// The delete of the list row holding key: refused with WarnMsg(inUse) while findUse names a
// table that stores the key, asked (ask, "系统询问"), then del. A refusal of del shows its
// message, another failure DeleteFailed; after a delete the list is reopened near the row.
void DeleteUnusedKey(db::Query &q, const QString &key, const std::function<QString(const QString &)> &findUse,
                     const QString &inUse, const QString &ask, const std::function<void(const QString &)> &del);

} // namespace party

// The list with a category tree at the left: partners and employees.
struct TClassTreeSpec
{
    QString classTable;        // "ZlCustomClass"
    QString dataTable;         // "ZLCUSTOM"
    QString codeField;         // "CUSCODE"
    QString nameField;         // "CUSNAME"
    QString stateField;        // "CUSSTATE": false rows in grey
    QString noRowsForPinyin;   // "当前没有往来单位记录。"
    QString pinyinDone;        // "生成拼音简码成功。刷新后可看到效果"
};

class TfrmClassTreeList : public TfrmBaseBaseInfoManager
{
    Q_OBJECT
public:
    // The list of the description (with its search strip) and its tree.
    TfrmClassTreeList(const TClassTreeSpec &spec, const TListSpec &list, QWidget *parent = nullptr);

    // Loads the tree (without a reload of its own), then the list's show steps.
    void FormShow() override;
    // The import of the print button; the list is reloaded after it.
    virtual void RunImport() = 0;

    QTreeWidget *tvClass;
    QMenu *TreeMenu;
    QAction *N16;   // "刷新类别"
    QAction *N9;    // "生成拼音简码"

public Q_SLOTS:
    void tvClassChange();
    void btnClassClick();
    void N16Click();
    void N9Click();
    void btnPrintClick();

protected:
    TClassTreeSpec m_tree;
};

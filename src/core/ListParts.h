// The parts a list window is built of. The three list frames hold them (bill lists
// UnitBaseDataManager.h, reports UnitBaseQueryManager.h, master-data lists UnitBaseManager.h), as
// the bill editor frame holds its head and lines:
//
//   ListCommands  the toolbar "ttBar" made from the frame's table of commands: a button for each,
//                 and where it has one its entry in the grid's pop-up menu "PopupMenu", which acts
//                 by clicking the button and so only while the button acts (rights that disable a
//                 button silence its entry too); and the menu "MoreMenu" of "更多" with
//                 "表格列设置".
//   ListBody      below the toolbar: the panel "Panel1" holding the frame's grid (in bill lists
//                 inside the panel "Panel22"), and the left pane a frame may set beside it in the
//                 splitter "Splitter1".
//   ListSearch    the search by one field: the field list "cbbField", refilled as it drops down
//                 and closed to typing (Enter moves on to the text), the text "edtKey" (Enter
//                 searches), the tick box "cbxLike" and "btnSearch".
//
// and what every frame does with its grid's dataset: the designed columns and footer sums, the
// account set's display masks.
#pragma once

#include "Types.h"
#include "platform/ui/DataGrid.h"

#include <QColor>
#include <QComboBox>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QAction;
class QCheckBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace db {
class Connection;
class DataSet;
}

// A combo box that says when its list is about to drop down.
class TDropDownComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

    // The search's field list: an entry shows caption and carries the TFieldObj of column.
    void addSearchField(const QString &caption, const QString &column);
    // Empties the list and runs fill; the caption chosen before stays chosen.
    void refill(const std::function<void()> &fill);
    // A list closed to typing whose text changes only by a pick from its dropped-down list (a
    // click on an item, or Enter on one): opening it (a click on the arrow, F4, Alt+Down) and
    // leaving it (Esc, a second click, the focus elsewhere) choose nothing, nor do the step keys,
    // Enter, a typed character, an input method's preedit or commit (ui::SetPickOnly) or a wheel
    // notch over it while it is closed; those keys go on to the window as from any other box.
    // (Qt's editable box takes its shown text for a choice whenever it loses the focus, also to
    // its own list as that opens; one that is no text box chooses the item a typed character
    // begins.)
    void setChosenByPickOnly(bool on);

protected:
    bool event(QEvent *e) override;

Q_SIGNALS:
    void dropDown();

private:
    // What Qt's box would take for a choice without its list: a step key, Enter, a character
    // typed into a box that is no text box, a wheel notch.
    bool choosesWithoutList(const QEvent *e) const;

    bool m_pickOnly = false;
};

// A list of stored records (warehouses, accounts) chosen only by a pick (setChosenByPickOnly),
// closed to typing; editable only so that a stored value shows before the list was ever dropped
// down, and then shows it even when it is no longer listed.
TDropDownComboBox *NewPickOnlyList(QWidget *parent, const QString &name);

// Whether a toolbar button acts: enabled (and shown, when needShown).
bool ButtonActs(const QToolButton *b, bool needShown);
// A list grid with its footer shown, in the program's font size.
ui::DataGrid *NewListGrid(QWidget *parent, const QString &name);

// One command of a frame F: its toolbar button, what a click runs, and its pop-up menu entry.
template <class F>
struct ListCommand
{
    QToolButton *F::*button;
    const char *name;     // "btnAdd"
    const char *caption;  // "      新建      "
    // What a click runs; null: the frame connects the button itself.
    void (F::*run)() = nullptr;
    // The pop-up menu's entry; null: none.
    QAction *F::*entry = nullptr;
    const char *entryName = nullptr;
    const char *entryText = nullptr;
    const char *shortcut = nullptr;  // works anywhere in the window
    bool separated = false;          // a separator above the entry
};

class ListCommands
{
public:
    // Runs what a command does: the frame's guard around it, or nothing more.
    using Runner = std::function<void(const std::function<void()> &)>;

    // The toolbar strip as the top of the window's column; its buttons are added by Build. The
    // menus and shortcuts belong to the window.
    ListCommands(QWidget &window, QVBoxLayout *column);

    // A toolbar strip "ttBar" of the window, its row open for buttons; AddButton puts a text
    // button in it; CloseBar ends the row and puts the strip in the window's column.
    static QWidget *NewBar(QWidget &window);
    static QToolButton *AddButton(QWidget *bar, const QString &name, const QString &caption);
    static void CloseBar(QVBoxLayout *column, QWidget *bar);

    // Makes the commands of the table in order, closes the strip and fills the pop-up menu.
    // entriesNeedShownButtons: an entry acts only while its button is also shown.
    template <class F>
    void Build(F &frame, std::initializer_list<ListCommand<F>> commands, bool entriesNeedShownButtons,
               const Runner &runner = {})
    {
        for (const ListCommand<F> &c : commands) {
            QToolButton *b = AddButton(c.name, c.caption);
            frame.*c.button = b;
            if (c.run) {
                void (F::*run)() = c.run;
                Connect(b, [&frame, run] { (frame.*run)(); }, runner);
            }
            if (c.entry) {
                if (c.separated)
                    AddSeparator();
                frame.*c.entry = AddEntry(c.entryName, c.entryText, c.shortcut, b, entriesNeedShownButtons);
            }
        }
        EndBar();
    }

    QWidget *bar() const { return m_bar; }
    // The pop-up menu "PopupMenu"; created with the first entry (null without entries).
    QMenu *popup() const { return m_popup; }
    // Pops the menu up where the grid is right-clicked.
    void AttachPopup(ui::DataGrid *grid);
    // The menu "MoreMenu" of the button with its one entry "表格列设置" (named actionName).
    QAction *AddMoreMenu(QToolButton *moreButton, QMenu *&moreMenu, const QString &actionName);

private:
    QToolButton *AddButton(const char *name, const char *caption);
    void Connect(QToolButton *b, const std::function<void()> &run, const Runner &runner);
    QAction *AddEntry(const char *name, const char *text, const char *shortcut, QToolButton *gate,
                      bool needShown);
    void AddSeparator();
    void EndBar();

    QWidget &m_frame;
    QVBoxLayout *m_column;
    QWidget *m_bar;
    QMenu *m_popup = nullptr;
};

class ListBody
{
public:
    enum class Shape {
        Panel,    // Panel1 straight in the window's column (master-data lists)
        Row,      // Panel1 in a row the left pane can join (reports)
        Framed,   // Panel1 inside Panel22 in such a row (bill lists)
    };
    ListBody(QWidget &frame, QVBoxLayout *column, const QString &gridName, Shape shape);
    // Closes the grid's dataset (a query of the data module, which the grid only shows) and lets
    // it go.
    ~ListBody();

    // Puts the pane at the left of the grid's panel in the splitter "Splitter1", the panel taking
    // the room; sizes: both parts at first. A pane that may not collapse keeps to what it needs.
    QSplitter *SetLeftPane(QWidget *pane, const QList<int> &sizes, bool paneCollapsible);

    QWidget *Panel1;             // holds the grid
    QVBoxLayout *panelLayout;    // Panel1's
    QWidget *outer;              // Panel22 for bill lists, else Panel1
    QHBoxLayout *row = nullptr;  // the row of the left pane and outer; null for Shape::Panel
    ui::DataGrid *grid;

private:
    QWidget &m_frame;
};

class ListSearch : public QObject
{
    Q_OBJECT
public:
    // The four boxes on parent, in tab order; fill adds the fields to the list when it drops
    // down, search runs a search.
    ListSearch(QWidget *parent, const QString &likeText, const QString &searchText, std::function<void()> fill,
               std::function<void()> search);

    // Adds a field to the list: its caption shown, its column carried.
    void AddField(const QString &caption, const QString &column);
    // The text takes no more characters than the chosen field's column holds: limitOf gives that
    // (0: no limit), asked once per column. A longer text typed before is kept whole.
    void LimitKeyBy(std::function<int(const QString &column)> limitOf);
    // Whether a field is chosen, and its column.
    bool HasField() const;
    QString FieldName() const;

    TDropDownComboBox *cbbField;
    QLineEdit *edtKey;
    QCheckBox *cbxLike;
    QToolButton *btnSearch;

    // The list's refill when it drops down; the caption chosen before stays chosen.
    void Refill();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void FieldChosen();

    std::function<void()> m_fill;
    std::function<void()> m_search;
    std::function<int(const QString &column)> m_limitOf;
    QHash<QString, int> m_limits;
};

// A date box of a list's panel: the program's date format, a calendar to pick from.
QDateEdit *NewDateEdit(QWidget *parent, const QString &name);
// The text colour of a row of bills: red while the bill is not audited; the grid's own for an
// audited one or a row without the audit state ISSH.
QColor UnauditedRowColor(const db::DataSet &ds, int row);

// The most characters each named text parameter of a statement takes, as the prepared statement
// describes it: 0 where nothing limits it (not text, not in the statement), and for every name
// when the statement cannot be prepared (running it says why).
QList<int> TextParamLimits(db::Connection &conn, const QString &sql, const QStringList &params);

// The most characters a list's search by the column takes: what the column holds written as
// text, as the list statement (the design SQL, its condition replaced) describes a text compared
// with it; 0 for no limit. column may name its table ("b.SpCode").
int SearchKeyLimit(db::Connection &conn, const QString &designSql, const QString &column);
// The same for a search in any of the columns: the widest of them; 0 when one has no limit.
int SearchKeyLimit(db::Connection &conn, const QString &designSql, const QStringList &columns);
// Bounds a search box to what the columns it searches hold (no bound where one has none); never
// below what the box shows already.
void LimitSearchBox(QLineEdit *box, db::Connection &conn, const QString &designSql, const QStringList &columns);

// The designed columns and footer sums of a grid (no columns: every field of the dataset).
void DesignGrid(ui::DataGrid *grid, const QList<ui::GridColumn> &columns, const QStringList &sumFields);
// The account set's display masks (PriceSet, CountSet, MoneySet) on those fields of a dataset.
void ApplyMasks(db::DataSet &ds, const QStringList &priceFields, const QStringList &countFields,
                const QStringList &moneyFields);

// The declared fields of a bill's head, whatever window shows them: each field is bound to its
// head column (how a loaded bill shows in it, what a save stores), may be required (the save then
// stops with the field's message and opens its picker), may hold a typed number (checked before a
// save) and carries the label a list caption replaces. Money and quantity fields hold the exact
// value behind their display mask (masks format only): a field shows the value through the mask
// and stores exactly what was loaded, picked or typed.
//
// The bill editor's head (BillHead.h) declares on it, and so do the entry dialogs of the kinds
// whose bill is a head alone.
#pragma once

#include "core/rules/BillStore.h"
#include "core/rules/GoodsLines.h"

#include "platform/db/Decimal4.h"
#include "platform/db/Value.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

class HeadFields : public QObject
{
    Q_OBJECT
public:
    explicit HeadFields(QObject *parent = nullptr);
    ~HeadFields() override;

    // ---- Bindings: how a head column is read from and written to the window --------------------
    void BindHeadText(const QString &column, QLineEdit *edit);
    void BindHeadText(const QString &column, QComboBox *combo);
    void BindHeadText(const QString &column, QPlainTextEdit *edit);
    // A box "code)name" stored in two columns.
    void BindHeadPartner(const QString &codeColumn, const QString &nameColumn, QLineEdit *edit);
    void BindHeadPartner(const QString &codeColumn, const QString &nameColumn, QComboBox *combo);
    // A number box holding its exact value behind the mask (PriceSet, CountSet or MoneySet ...).
    void BindHeadNumber(const QString &column, QLineEdit *edit, const QString *mask);
    void BindHeadValue(const QString &column, std::function<db::Value()> read,
                       std::function<void(const db::Value &)> write = {});
    // Runs after the write of the binding of `column` when values are shown (the last one bound).
    void AfterShown(const QString &column, std::function<void()> then);
    // The label a list caption of `column` replaces.
    void SetHeadLabel(const QString &column, QLabel *label);

    // ---- Declarations ------------------------------------------------------------------------------
    // A field declared by the window: cleared by "新建", read-only in view mode.
    void DeclareField(QWidget *field) { m_declared << field; }
    // A declared field that must be filled: its message and what to open afterwards.
    void AddRequired(QWidget *field, const QString &message, std::function<void()> open);
    // A box that changes only by a pick (a partner, a handler, a lookup): what the window puts into
    // it (a pick, a loaded bill, "新建") is a pick; text that came into it by a hand (a key, an
    // input method) is none. The save refuses such a box, naming its label, while it shows text no
    // pick put there, and a required one is filled only by a pick.
    // label: null for the label whose buddy the box is.
    void DeclarePicked(QLineEdit *box, QLabel *label);
    // Whether the box shows what the window put into it (always for a box not so declared).
    static bool HoldsPick(const QLineEdit *box);
    // For a declared box whose text no pick put there: the refusal naming its label shown, the box
    // focused, Abort().
    void CheckPicked(QLineEdit *box) const;
    // CheckPicked on every declared box, in the order declared.
    void CheckPickedBoxes() const;
    // A typed number box: an empty one is 0 at the save, one that is no number (or has more than
    // four decimals) stops it, naming its label; the box keeps what was typed. A box that takes no
    // sign (its keys drop the minus) refuses a negative number the same way, so a pasted "-5" is
    // refused under the box's name.
    void AddNumberField(QLineEdit *box, QLabel *label, bool negative = true)
    {
        m_numbers.push_back({box, label, negative});
    }
    // The first typed number field whose text is no number or has more than four decimals (a blank
    // one is 0), or is negative where no sign is taken: its box and the refusal naming its label as
    // the window shows it. For windows whose own checks read the numbers and only this refusal is
    // asked of the fields.
    std::optional<std::pair<QLineEdit *, QString>> TypedNumberRefusal() const;
    // A typed number box that, when it is left holding a text that is no number, tells so at once
    // (naming its label in the words a line cell uses when it is left), once for each entry.
    // Left holding a number, that number becomes the one its figures stand on (FigureNumber).
    // The focus going to another window (a question, a message, a picker) does not leave it: the
    // refusal waits until the box is left, or a save names it, so two questions never stack.
    static void TellRefusalWhenLeft(QLineEdit *box, QLabel *label);
    // For a typed box no save stores but whose text must be a number: while it holds text that is
    // no number, shows the refusal naming its label, focuses it and calls Abort().
    static void StopOnRefusedText(QLineEdit *box, QLabel *label);
    // A box that shows a number through a mask (emptied to 0 by "新建") without a binding of its own.
    void SetNumberMask(const QLineEdit *box, const QString *mask) { m_masks.emplace_back(box, mask); }
    // A check run after the required fields and the number fields: it shows its message and calls
    // Abort() when the head cannot be saved.
    void AddHeadCheck(std::function<void()> check);

    // ---- What the window does with them -------------------------------------------------------------
    // The head's values for a save: every binding, in the order bound.
    bills::ColumnValues HeadValues() const;
    // Shows head values through the bindings: every bound column (a missing one as null), or with
    // onlyGiven only the columns the values name (what a pick brings).
    void ShowHeadValues(const bills::ColumnValues &values, bool onlyGiven);
    // "新建": the declared fields emptied, numbers 0, dates today.
    void ClearHead();
    // The picked boxes, the declared required fields, then the number fields; a failure shows its
    // message and aborts silently.
    void CheckRequiredFields();
    // The head checks, in the order added.
    void RunHeadChecks();
    // Makes the declared fields read-only (view mode).
    void SetDeclaredReadOnly();
    // The labels a list's captions replace, by column.
    const QList<QPair<QString, QLabel *>> &HeadLabels() const { return m_headLabels; }

    // ---- Exact numbers in boxes ------------------------------------------------------------------
    // Shows a value through a mask and keeps it exact behind the text.
    static void SetBoxNumber(QLineEdit *box, db::Decimal4 value, const QString &mask);
    // The box's exact value: what was set, as long as its text was not changed since, else the
    // typed text; 0 when empty; nothing when the text is no number or has more than four decimals.
    static std::optional<db::Decimal4> BoxNumber(const QLineEdit *box);
    // The number the figures that follow a typed box are computed from: its number while its text
    // is one; while it is not, the number it last held when it was set, loaded or left (0 before
    // any), so a text that is no number moves no figure.
    static db::Decimal4 FigureNumber(const QLineEdit *box);
    // The decimals a figure derived on a line keeps: those of PriceSet and MoneySet.
    static goods::LinePlaces DerivedPlaces();
    // A typed number box: the keys a number is typed with (ui::FilterNumberKeys), right-aligned.
    static QLineEdit *NumberBox(QWidget *parent, const QString &name);

private:
    struct HeadBinding
    {
        QString column;
        std::function<db::Value()> read;
        std::function<void(const db::Value &)> write;
    };
    struct RequiredField
    {
        QWidget *field;
        QString message;
        std::function<void()> open;
    };
    struct PickedBox
    {
        QLineEdit *box;
        QLabel *label;
    };
    struct NumberField
    {
        QLineEdit *box;
        QLabel *label;
        bool negative;   // a negative number is taken
    };

    // The refusal of a number field's text, naming `where`; nothing when it is taken.
    static std::optional<QString> refusalOf(const NumberField &n, const QString &where);

    // The mask a number box shows its value with; null when it is no number box.
    const QString *maskOf(const QLineEdit *box) const;
    // Binds a "code)name" pair over a box's text.
    void bindPair(const QString &codeColumn, const QString &nameColumn, std::function<QString()> text,
                  std::function<void(const QString &)> setText);

    std::vector<HeadBinding> m_head;
    std::vector<RequiredField> m_required;
    std::vector<PickedBox> m_picked;                // boxes that change only by a pick
    std::vector<NumberField> m_numbers;             // typed number fields, checked before a save
    std::vector<std::function<void()>> m_checks;    // the window's head checks
    // Number box -> the mask it shows its value with.
    std::vector<std::pair<const QLineEdit *, const QString *>> m_masks;
    QList<QPair<QString, QLabel *>> m_headLabels;   // column -> label
    QList<QWidget *> m_declared;                    // declared head fields
};

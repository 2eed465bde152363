// The fields of a master-data record editor, each declared once on HeadFields: its column (how
// the list's current row shows in it, and which member of the rules' input it fills), its label
// (which the list's column title replaces) and, for a typed number, the refusal of a fifth
// decimal. The rules read the input as typed and make their own checks; the editor keeps its
// own widgets and layout, and its flow is RecordEditor's (whose HeadFields these are).
#pragma once

#include "core/HeadFields.h"
#include "platform/db/DataSet.h"

#include <QDate>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace masterdata {

// ---- Bindings the editors share ----------------------------------------------------------------
// A typed number read as typed: shown exactly, in the form of *mask when that form holds every
// digit (the column a number), or trimmed as stored without a mask (the column a text).
void BindNumberText(HeadFields &fields, const QString &column, QLineEdit *box, const QString *mask);
// A state box: the item at onIndex for a true column, the other one otherwise; read as its text.
void BindState(HeadFields &fields, const QString &column, QComboBox *box, int onIndex);
// A category box "<id>)<name>" of classTable; a row without a category shows it empty.
void BindClass(HeadFields &fields, const QString &column, QLineEdit *box, const QString &classTable);
// A date box; a row without a date shows today.
void BindDate(HeadFields &fields, const QString &column, QDateEdit *box);
// Shows the current row of a list's query through every binding.
void ShowRow(HeadFields &fields, const db::DataSet &row);

template <class Input>
class RecordFields
{
public:
    explicit RecordFields(HeadFields &head) : m_head(&head) {}

    // A text box (line edit or combo box), shown and read trimmed: the rules trim every text.
    template <class Box>
    void Text(const QString &column, Box *box, QLabel *label, QString Input::*member)
    {
        m_head->BindHeadText(column, box);
        add(column, label, member);
    }
    // A text box the rules do not read (they make the pinyin code themselves).
    template <class Box>
    void Shown(const QString &column, Box *box, QLabel *label)
    {
        m_head->BindHeadText(column, box);
        m_head->SetHeadLabel(column, label);
    }
    // A typed number (see BindNumberText), refused with a fifth decimal under its label; none
    // takes a sign (the rules read no negative number), so a pasted "-5" is refused under it too.
    void Number(const QString &column, QLineEdit *box, QLabel *label, QString Input::*member,
                const QString *mask = nullptr)
    {
        BindNumberText(*m_head, column, box, mask);
        m_head->AddNumberField(box, label, false);
        add(column, label, member);
    }
    void State(const QString &column, QComboBox *box, QLabel *label, QString Input::*member, int onIndex)
    {
        BindState(*m_head, column, box, onIndex);
        add(column, label, member);
    }
    // The category takes no list caption: the lists show no category column of their own.
    void Class(const QString &column, QLineEdit *box, QString Input::*member, const QString &classTable)
    {
        BindClass(*m_head, column, box, classTable);
        add(column, nullptr, member);
    }
    void Date(const QString &column, QDateEdit *box, QLabel *label, QDate Input::*member)
    {
        BindDate(*m_head, column, box);
        m_head->SetHeadLabel(column, label);
        m_dates.emplace_back(column, member);
    }
    // A field the editor shows and reads in its own way.
    void Value(const QString &column, QLabel *label, QString Input::*member, std::function<db::Value()> read,
               std::function<void(const db::Value &)> write)
    {
        m_head->BindHeadValue(column, std::move(read), std::move(write));
        add(column, label, member);
    }

    // The rules' input: each declared member from its field (members of no field stay as they are).
    Input Read() const
    {
        Input in;
        const bills::ColumnValues v = m_head->HeadValues();
        for (const auto &[column, member] : m_texts)
            in.*member = bills::ColumnValue(v, column).asString();
        for (const auto &[column, member] : m_dates)
            in.*member = bills::ColumnValue(v, column).asDate();
        return in;
    }
    // The labels by column, for the list's column titles.
    const QList<QPair<QString, QLabel *>> &Labels() const { return m_head->HeadLabels(); }

private:
    void add(const QString &column, QLabel *label, QString Input::*member)
    {
        m_head->SetHeadLabel(column, label);
        m_texts.emplace_back(column, member);
    }

    HeadFields *m_head;   // the editor's
    std::vector<std::pair<QString, QString Input::*>> m_texts;
    std::vector<std::pair<QString, QDate Input::*>> m_dates;
};

} // namespace masterdata

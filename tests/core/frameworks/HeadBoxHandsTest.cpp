// The choice boxes of every bill editor (the head's warehouse, account, 收支类型 and state lists and
// the lists beside the grid), found by walking the editor's widgets so that a box added later is
// covered, as an operator's hands meet them: over a closed box a wheel notch, the step keys,
// Enter, Tab, a typed character or an input method's commit change nothing in the box or the
// bill's head; F4 and Alt+Down open its list, and Esc closes it with nothing chosen; a pick
// changes it. The daily bill keeps the kind picked through a stray notch, and its audit moves the
// account by the kind picked.
#include "WiredWindowsTest.h"
#include "support/CellTyping.h"
#include "support/ListHands.h"

#include "core/HeadFields.h"
#include "core/MainForm.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/BillKinds.h"
#include "finance/FinanceEntry.h"
#include "finance/Unit_SZBill.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>
#include <tuple>

namespace {

using lztest::Click;
using lztest::Dropped;
using lztest::Key;

const QString kAddWarehouse = QStringLiteral("==新增仓库==");

// A box is closed to typing or a search typed into; only the first is a choice.
bool isChoiceBox(const QComboBox *box)
{
    return !box->isEditable() || box->lineEdit()->isReadOnly();
}

// The focus on a closed box as an operator gives it: a click on the text of a box that shows it
// in a line (a click on one that is no text box opens its list), Tab to the other.
void focusBox(QComboBox *box)
{
    if (box->isEditable())
        Click(box, lztest::TextPoint(box));
    else
        box->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

// A stray hand over the closed box, and what it is called in a fault.
struct Stray
{
    const char *name;
    std::function<void(QComboBox *)> play;
};

QList<Stray> strays(const QString &otherItem)
{
    auto key = [](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        return [k, mods](QComboBox *box) {
            focusBox(box);
            Key(k, mods);
        };
    };
    const QString first = otherItem.left(1);
    return {
        {"a wheel notch up", [](QComboBox *box) { lztest::WheelNotch(box, 1); }},
        {"a wheel notch down", [](QComboBox *box) { lztest::WheelNotch(box, -1); }},
        {"Up", key(Qt::Key_Up)},
        {"Down", key(Qt::Key_Down)},
        {"PageUp", key(Qt::Key_PageUp)},
        {"PageDown", key(Qt::Key_PageDown)},
        {"Home", key(Qt::Key_Home)},
        {"End", key(Qt::Key_End)},
        {"Enter", key(Qt::Key_Return)},
        {"keypad Enter", key(Qt::Key_Enter, Qt::KeypadModifier)},
        {"Tab", key(Qt::Key_Tab)},
        {"the first character of another item typed",
         [first](QComboBox *box) {
             focusBox(box);
             lztest::PressKey(0, first);
             QCoreApplication::processEvents();
         }},
        {"the first character of another item committed",
         [first](QComboBox *box) {
             focusBox(box);
             lztest::CommitText(first);
             QCoreApplication::processEvents();
         }},
    };
}

class HeadBoxHandsTest : public WiredWindowsTest
{
protected:
    void SetUp() override
    {
        WiredWindowsTest::SetUp();
        for (const char *w : {"主仓", "北仓", "成品仓"})
            exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES (:n, TRUE)"), {{"n", QString::fromUtf8(w)}});
        for (const char *b : {"B1", "B2", "B3"})
            exec(QStringLiteral("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY) "
                                "VALUES (:c, :n, TRUE, 0, 0)"),
                 {{"c", QString::fromLatin1(b)}, {"n", QStringLiteral("帐户") + QLatin1String(b)}});
    }

    static HeadFields *headOf(QWidget *w)
    {
        if (auto *bill = qobject_cast<TfrmBaseBillForm *>(w))
            return &bill->Head();
        if (auto *entry = qobject_cast<TfrmFinanceEntry *>(w))
            return &entry->Head();
        return nullptr;
    }

    // What the box shows and what the head would store.
    static QString state(HeadFields &head, QComboBox *box)
    {
        QStringList out{QStringLiteral("[%1 #%2]").arg(box->currentText()).arg(box->currentIndex())};
        for (const auto &[column, value] : head.HeadValues())
            out << column + QLatin1Char('=') + value.asString();
        return out.join(QLatin1Char(' '));
    }

    // Plays every hand over the box; each fault is added to m_faults naming where.
    void play(HeadFields &head, QComboBox *box, const QString &where);

    QStringList m_faults;
    QStringList m_walked;
};

void HeadBoxHandsTest::play(HeadFields &head, QComboBox *box, const QString &where)
{
    m_walked << where;
    msgs->clear();
    // Its list filled by the arrow and an item other than the one shown picked, from the middle
    // of the list so that a step either way would reach another.
    Click(box, lztest::ArrowRect(box).center());
    if (!Dropped(box)) {
        m_faults << where + QStringLiteral(": the arrow opens no list");
        return;
    }
    QString target;
    for (int d = 0; d <= box->count() && target.isEmpty(); ++d)
        for (int i : {box->count() / 2 + d, box->count() / 2 - d}) {
            const QString t = i >= 0 && i < box->count() ? box->itemText(i) : QString();
            if (!t.isEmpty() && t != kAddWarehouse && t != box->currentText()) {
                target = t;
                break;
            }
        }
    if (target.isEmpty()) {
        m_faults << where + QStringLiteral(": the list holds nothing else to pick");
        Key(Qt::Key_Escape);
        return;
    }
    lztest::PickItem(box, target, lztest::Pick::ClickItem);
    if (box->currentText() != target)
        m_faults << where + QStringLiteral(": a pick of “%1” shows “%2”").arg(target, box->currentText());

    QString other;
    for (int i = 0; i < box->count() && other.isEmpty(); ++i)
        if (box->itemText(i) != target && box->itemText(i) != kAddWarehouse)
            other = box->itemText(i);

    QString before = state(head, box);
    auto check = [&](const QString &what) {
        if (Dropped(box)) {
            m_faults << where + QStringLiteral(": %1 opened the list").arg(what);
            Key(Qt::Key_Escape);
        }
        const QString after = state(head, box);
        if (after != before) {
            m_faults << where + QStringLiteral(": %1 changed %2 into %3").arg(what, before, after);
            before = after;
        }
    };
    for (const Stray &s : strays(other)) {
        s.play(box);
        check(QString::fromLatin1(s.name));
    }
    for (const auto &[name, key, mods] : {std::make_tuple("F4", Qt::Key_F4, Qt::KeyboardModifiers()),
                                          std::make_tuple("Alt+Down", Qt::Key_Down, Qt::KeyboardModifiers(Qt::AltModifier))}) {
        focusBox(box);
        Key(key, mods);
        if (!Dropped(box)) {
            m_faults << where + QStringLiteral(": %1 opens no list").arg(QString::fromLatin1(name));
            continue;
        }
        Key(Qt::Key_Escape);
        check(QString::fromLatin1(name) + QStringLiteral(" and Esc"));
    }
    if (!msgs->texts().isEmpty())
        m_faults << where + QStringLiteral(": told “%1”").arg(msgs->texts().join(QLatin1Char('|')));
}

} // namespace

TEST_F(HeadBoxHandsTest, EveryChoiceBoxOfEveryBillEditorChangesOnlyByAPick)
{
    forEveryNewEntry([this](const bills::BillKind &k, QWidget *w) {
        HeadFields *head = headOf(w);
        ASSERT_NE(head, nullptr);
        for (QComboBox *box : w->findChildren<QComboBox *>())
            if (box->isVisible() && box->isEnabled() && isChoiceBox(box))
                play(*head, box, k.editorForm + QLatin1Char('/') + box->objectName());
    });
    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.join(QLatin1Char('\n')).toStdString();
    // The walk reached the boxes it is about (a walk that finds nothing proves nothing).
    for (const char *place : {"frmSZBill/cbbSZType", "frmSZBill/edtBank", "frmYsYfMoneyBill/edtBank",
                              "frmSXSKBill/cbbBank", "frmJHFKBill/cbbBank", "frmBOMBill/cbbState",
                              "frmCKDBBill/cbbOutStock", "frmCKDBBill/cbbInStock", "frmSpZZBill/cbbStock",
                              "frmSpZZBill/cbbSelectStock"})
        EXPECT_TRUE(m_walked.contains(QString::fromLatin1(place))) << place << "\n"
                                                                   << m_walked.join(QLatin1Char(' ')).toStdString();
}

TEST_F(HeadBoxHandsTest, AnExpenseKeepsItsKindAndAccountThroughStrayNotchesAndItsAuditTakesTheAccountDown)
{
    TfrmSZBill daily;
    daily.NewInput();
    daily.show();
    QApplication::setActiveWindow(&daily);
    QCoreApplication::processEvents();
    lztest::OpenList(daily.edtBank, lztest::Open::Arrow);
    lztest::PickItem(daily.edtBank, QStringLiteral("B1)帐户B1"), lztest::Pick::ClickItem);
    lztest::OpenList(daily.cbbSZType, lztest::Open::Arrow);
    lztest::PickItem(daily.cbbSZType, QStringLiteral("日常支出"), lztest::Pick::Keys);
    daily.edtFeeType->setText(QStringLiteral("房租"));
    daily.edtMoney->setText(QStringLiteral("500"));
    daily.edtMan->setText(QStringLiteral("张三"));
    // The hand on the wheel passes over the kind and the account, each a notch towards another item.
    lztest::WheelNotch(daily.cbbSZType, 1);
    lztest::WheelNotch(daily.edtBank, -1);

    msgs->clear();
    daily.btnSave->click();
    daily.btnSH->click();
    EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("已成功保存为草稿单据，需【审核】后单据才能生效入账。"),
                                          QStringLiteral("单据审核成功,本单已生效！")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRIM(SZTYPE) || '/' || TRIM(BANKCODE) FROM SZBILL WHERE ISSH")).asString(),
              QStringLiteral("日常支出/B1"));
    auto money = [this](const char *bank) {
        return scalar(QStringLiteral("SELECT BANKMONEY FROM ZLBANK WHERE BANKCODE=:c"), {{"c", QString::fromLatin1(bank)}})
            .asDecimal();
    };
    EXPECT_EQ(money("B1"), db::Decimal4::fromString(QStringLiteral("-500")));
    EXPECT_EQ(money("B2"), db::Decimal4());
}

// The date boxes of every bill editor's head: a wheel notch passing over one, focused or not,
// moves no date.
TEST_F(HeadBoxHandsTest, AWheelNotchOverADateBoxMovesNoDate)
{
    QStringList faults, walked;
    forEveryNewEntry([&](const bills::BillKind &k, QWidget *w) {
        for (QDateTimeEdit *box : w->findChildren<QDateTimeEdit *>()) {
            if (!box->isVisible() || !box->isEnabled())
                continue;
            const QString where = k.editorForm + QLatin1Char('/') + box->objectName();
            walked << where;
            const QDateTime before = box->dateTime();
            for (const bool focused : {false, true}) {
                if (focused)
                    lztest::Click(box, QPoint(8, box->height() / 2));
                for (const int dir : {1, -1}) {
                    lztest::WheelNotch(box, dir);
                    if (box->dateTime() != before) {
                        faults << QStringLiteral("%1: a notch %2%3 moved %4 to %5")
                                      .arg(where, dir > 0 ? QStringLiteral("up") : QStringLiteral("down"),
                                           focused ? QStringLiteral(" (focused)") : QString(),
                                           before.toString(Qt::ISODate), box->dateTime().toString(Qt::ISODate));
                        box->setDateTime(before);
                    }
                }
            }
        }
    });
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    for (const char *place : {"frmSXCHBill/dDate", "frmSZBill/dDate", "frmCKJHDBill/dDate"})
        EXPECT_TRUE(walked.contains(QString::fromLatin1(place))) << place << "\n"
                                                                 << walked.join(QLatin1Char(' ')).toStdString();
}

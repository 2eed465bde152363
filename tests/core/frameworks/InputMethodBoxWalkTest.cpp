// Every text box and list of every window the program registers (its tab windows: lists with their
// search fields, reports with their filter boxes; the master-data editors its lists open; the
// editor of every bill kind, finance dialogs included; the pickers with a date range), read-only
// and pick-only ones included, gets what an input method sends where the system sends it, to the
// focused box: a preedit, then the commit. A box takes the commit as it takes the same characters
// typed as keys; a box that takes no typed text (read-only, or changed only by a pick) does not
// change at all, does not show the preedit, and answers that it takes no input method, so none is
// engaged on it. Boxes are found by walking the windows' widgets, so a box added later is covered.
#include "WiredWindowsTest.h"
#include "support/CellTyping.h"
#include "support/ProgramWindows.h"

#include "platform/ui/NumberKeys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

const QString kText = QStringLiteral("张三");

// What a box shows: its text, and for a list the item chosen.
QString stateOf(QWidget *box)
{
    if (auto *list = qobject_cast<QComboBox *>(box))
        return QStringLiteral("“%1” #%2").arg(list->currentText()).arg(list->currentIndex());
    return QStringLiteral("“%1”").arg(static_cast<QLineEdit *>(box)->text());
}

// Puts the box back as it was (the window's own way of setting it, as a pick does).
struct Kept
{
    explicit Kept(QWidget *box) : box(box)
    {
        if (auto *list = qobject_cast<QComboBox *>(box)) {
            index = list->currentIndex();
            text = list->currentText();
        } else {
            text = static_cast<QLineEdit *>(box)->text();
        }
    }
    void restore() const
    {
        if (auto *list = qobject_cast<QComboBox *>(box.data())) {
            list->setCurrentIndex(index);
            if (list->isEditable())
                list->setEditText(text);
        } else if (auto *line = qobject_cast<QLineEdit *>(box.data())) {
            line->setText(text);
        }
    }
    QPointer<QWidget> box;
    QString text;
    int index = -1;
};

// The box focused as Tab reaches it; false when it takes no focus.
bool focusByTab(QWidget *box)
{
    box->clearFocus();
    box->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QObject *f = QGuiApplication::focusObject();
    return f == box;
}

// The characters typed one key each, to the focused box.
void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        const int key = c.unicode() < 0x80 ? c.toUpper().unicode() : 0;
        lztest::PressKey(key, QString(c));
    }
    QCoreApplication::processEvents();
}

void sendToFocus(QEvent *e)
{
    if (QObject *to = QGuiApplication::focusObject())
        QApplication::sendEvent(to, e);
    QCoreApplication::processEvents();
}

bool focusTakesInputMethod()
{
    QInputMethodQueryEvent query(Qt::ImEnabled);
    sendToFocus(&query);
    return query.value(Qt::ImEnabled).toBool();
}

class InputMethodBoxWalkTest : public WiredWindowsTest
{
protected:
    void SetUp() override
    {
        WiredWindowsTest::SetUp();
        exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)"));
        exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('C1', '客户一', TRUE)"));
    }

    void walk(QWidget *w, const QString &window);
    void play(QWidget *box, const QString &where);

    QStringList m_faults;
    QStringList m_walked;     // window/box of every box played into
    QStringList m_pickOnly;   // window/box of those that take no typed text
};

void InputMethodBoxWalkTest::play(QWidget *box, const QString &where)
{
    const Kept kept(box);
    const QString before = stateOf(box);
    if (!focusByTab(box))
        return;
    m_walked << where;
    msgs->clear();

    // The same characters typed as keys, and a probe of digits: a box that takes neither takes no
    // typed text.
    typeKeys(kText);
    const QString typed = stateOf(box);
    kept.restore();
    focusByTab(box);
    typeKeys(QStringLiteral("12"));
    // (A number box takes digits, also where its window puts its figure back at once.)
    auto *line = qobject_cast<QLineEdit *>(box);
    const bool takesNoKeys = typed == before && stateOf(box) == before && !(line && ui::TakesNumberKeys(line));
    kept.restore();

    // The input method: a preedit while the syllables are typed, then the characters chosen.
    focusByTab(box);
    const QImage look = box->grab().toImage();
    QInputMethodEvent preedit(QStringLiteral("zhang san"), {});
    sendToFocus(&preedit);
    const QString duringPreedit = stateOf(box);
    const bool preeditShown = box->grab().toImage() != look;
    const bool engaged = focusTakesInputMethod();
    QInputMethodEvent commit;
    commit.setCommitString(kText);
    sendToFocus(&commit);
    const QString committed = stateOf(box);
    kept.restore();

    if (committed != typed)
        m_faults << QStringLiteral("%1: the input method's “%2” leaves %3 where the keys leave %4")
                        .arg(where, kText, committed, typed);
    if (takesNoKeys) {
        m_pickOnly << where;
        if (duringPreedit != before || preeditShown)
            m_faults << QStringLiteral("%1: the preedit shows in it (%2)").arg(where, duringPreedit);
        if (engaged)
            m_faults << QStringLiteral("%1: it answers that it takes an input method").arg(where);
    }
    if (!msgs->texts().isEmpty())
        m_faults << QStringLiteral("%1: told “%2”").arg(where, msgs->texts().join(QLatin1Char('|')));
}

void InputMethodBoxWalkTest::walk(QWidget *w, const QString &window)
{
    w->show();
    QApplication::setActiveWindow(w->window());
    QCoreApplication::processEvents();
    // A report's filter boxes are open while their tick boxes are ticked.
    for (QWidget *panel : w->findChildren<QWidget *>(QStringLiteral("tsLeft")))
        for (QCheckBox *tick : panel->findChildren<QCheckBox *>())
            tick->setChecked(true);
    QList<QPointer<QWidget>> boxes;
    for (QWidget *b : w->findChildren<QWidget *>()) {
        if (!qobject_cast<QLineEdit *>(b) && !qobject_cast<QComboBox *>(b))
            continue;
        // A list's line and a date box's text are their box's; a grid's cells are walked elsewhere.
        bool inner = false;
        for (QWidget *p = b->parentWidget(); p && p != w && !inner; p = p->parentWidget())
            inner = qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p) ||
                    qobject_cast<QAbstractItemView *>(p);
        if (!inner)
            boxes << b;
    }
    for (const QPointer<QWidget> &b : boxes)
        if (b && b->isVisibleTo(w) && b->isEnabled() && b->focusPolicy() != Qt::NoFocus)
            play(b, window + QLatin1Char('/') + b->objectName());
}

} // namespace

TEST_F(InputMethodBoxWalkTest, EveryBoxTakesAnInputMethodsTextAsItsKeysAndPickOnlyBoxesNone)
{
    lztest::ForEachProgramWindow(*msgs, [this](QWidget *w, const QString &name) { walk(w, name); });

    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.join(QLatin1Char('\n')).toStdString();
    // The walk met the pick-only boxes it is about, as boxes that take no typed text (a walk that
    // finds nothing proves nothing), and text boxes beside them.
    for (const char *place :
         {"frmSXCHBill/edtCustom", "frmSXCHBill/edtEmp", "frmSXCHBill/edtMoneyType", "frmSXCHBill/edtShType",
          "frmSXCHBill/edtCarNo", "frmSXCHBill/cbbStock", "frmSXCHBill/edtCode", "frmCKJHBill/edtCustom",
          "frmSXSKBill/edtCustomName", "frmSXSKBill/cbbBank", "frmYsYfMoneyBill/edtCustom", "frmYsYfMoneyBill/edtMan",
          "frmSZBill/edtMan", "frmSZBill/cbbSZType", "frmSpZZBill/edtSpCode", "frmLRCHBill/edtDept",
          "frmInitMoneyBill/edtCustom", "TfrmBOM/cbbState", "TfrmSXCH/cbbField", "TfrmViewStock/cbbCK",
          "TfrmXSCount/cbbClass", "TfrmMonthSale/cbbMonth", "TfrmZlEmployee 新增/edtClass"})
        EXPECT_TRUE(m_pickOnly.contains(QString::fromUtf8(place))) << place << "\n"
                                                                  << m_pickOnly.join(QLatin1Char(' ')).toStdString();
    for (const char *place : {"frmSXCHBill/edtNote", "frmSXCHBill/edtAddr", "TfrmSXCH/edtKey", "TfrmBOM/edtKey"})
        EXPECT_TRUE(m_walked.contains(QString::fromUtf8(place)) && !m_pickOnly.contains(QString::fromUtf8(place)))
            << place;
}

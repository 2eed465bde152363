// The habits every window inherits: Enter moves to the next control, buttons show the hand.
#include "core/UnitBaseForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QKeyEvent>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Form : TfrmBase
{
    QLineEdit *edt1 = new QLineEdit(this);
    QLineEdit *edt2 = new QLineEdit(this);
    QTextEdit *memo = new QTextEdit(this);
    QTableWidget *grid = new QTableWidget(3, 3, this);
    QPushButton *btnSave = new QPushButton("保存(&S)", this);
    int saved = 0;
    Form()
    {
        auto *lay = new QVBoxLayout(this);
        for (QWidget *w : std::initializer_list<QWidget *>{edt1, edt2, memo, grid, btnSave})
            lay->addWidget(w);
        connect(btnSave, &QPushButton::clicked, this, [this] { ++saved; });
    }
};

void showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    for (int i = 0; i < 50 && !w.isActiveWindow(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(w.isActiveWindow());
}

// Enter as the keyboard delivers it: to the focused widget, through the application's filters.
void pressEnter(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &release);
}

} // namespace

TEST(BaseForm, EnterMovesToTheNextControl)
{
    Form f;
    showActive(f);
    f.edt1->setFocus();
    ASSERT_TRUE(f.edt1->hasFocus());

    pressEnter(f.edt1);
    EXPECT_TRUE(f.edt2->hasFocus());
    pressEnter(f.edt2);
    EXPECT_TRUE(f.memo->hasFocus());
    pressEnter(f.memo);   // a memo takes no line break either
    EXPECT_EQ(f.memo->toPlainText(), QString());
    EXPECT_TRUE(f.grid->hasFocus());

    // The grid handles Enter itself.
    pressEnter(f.grid);
    EXPECT_TRUE(f.grid->hasFocus() || f.grid->isAncestorOf(QApplication::focusWidget()));

    // A focused button acts.
    f.btnSave->setFocus();
    pressEnter(f.btnSave);
    EXPECT_EQ(f.saved, 1);

    // Disabled controls are passed over.
    f.edt2->setEnabled(false);
    f.edt1->setFocus();
    pressEnter(f.edt1);
    EXPECT_TRUE(f.memo->hasFocus());
}

TEST(BaseForm, WindowMayKeepEnterForItself)
{
    Form f;
    f.setEnterMovesFocus(false);
    showActive(f);
    f.memo->setFocus();
    pressEnter(f.memo);
    EXPECT_TRUE(f.memo->hasFocus());
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("\n"));
    // Nor does Enter click a default button of the dialog.
    f.edt1->setFocus();
    pressEnter(f.edt1);
    EXPECT_EQ(f.saved, 0);
}

TEST(BaseForm, ButtonsShowTheHandCursor)
{
    Form f;
    auto *later = new QPushButton("later", &f);   // added after construction
    QPushButton outside("outside");
    f.show();
    outside.show();
    later->show();
    EXPECT_EQ(f.btnSave->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(later->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(outside.cursor().shape(), Qt::PointingHandCursor);
}

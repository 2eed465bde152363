/*
 * Pins down the exact results of the helpers in core/Common.h: amounts written in Chinese capital
 * numerals, money and date values, string cutting, clearing and locking forms, column widths and
 * version numbers. One table of amounts feeds both the decimal and the floating-point test, so the
 * two overloads have to agree to the fen. The two form tests each build their own EditorForm, so
 * what one clears or disables cannot reach the other. The widget tests need a QApplication to
 * exist before they run.
 */
#include "core/Common.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QWidget>

using db::Decimal4;

namespace {

// The amount is kept as text so that one test can parse it exactly and the other can turn it into
// a double.
struct BigCase
{
    const char *amount;
    const char *text;
};

// Each digit is followed by its unit, zeros are spelled out, and 角 and 分 appear even when they are
// zero. So 20000.07 reads 贰万, 零仟, 零佰, 零拾, 零元, 零角, 柒分.
const BigCase kBigCases[] = {
    {"0", "零元零角零分"},
    {"100.5", "壹佰零拾零元伍角零分"},
    {"-12.3", "负壹拾贰元叁角零分"},
    {"0.005", "零元零角壹分"},
    {"20000.07", "贰万零仟零佰零拾零元零角柒分"},
    {"9876543210.45", "玖拾捌亿柒仟陆佰伍拾肆万叁仟贰佰壹拾零元肆角伍分"},
    // Rounding to fen is half away from zero, on both sides of zero.
    {"0.0049", "零元零角零分"},
    {"-0.005", "负零元零角壹分"},
    {"1.995", "贰元零角零分"},
    // Rounded to nothing, a small negative amount carries no sign.
    {"-0.004", "零元零角零分"},
};

} // namespace

// Parsing the text gives exact decimals, so 0.005 is a true half fen here and has to round up to
// 壹分.
TEST(SmallToBig, DecimalTable)
{
    for (const BigCase &c : kBigCases)
        EXPECT_EQ(SmallToBig(Decimal4::fromString(QString::fromUtf8(c.amount))), QString::fromUtf8(c.text))
            << c.amount;
}

TEST(SmallToBig, DoubleTable)
{
    // The same amounts as doubles. 1.995 and 0.005 have no exact binary form, yet the texts must
    // equal those of the decimal test.
    for (const BigCase &c : kBigCases)
        EXPECT_EQ(SmallToBig(QString::fromUtf8(c.amount).toDouble()), QString::fromUtf8(c.text)) << c.amount;
    // Binary 1.005 lies just below 1.005; the amount the report meant is 1.005 and rounds up.
    EXPECT_EQ(SmallToBig(1.005), QStringLiteral("壹元零角壹分"));
    // The sum is slightly more than 0.3 in binary; the excess must not show up as an extra fen.
    EXPECT_EQ(SmallToBig(0.1 + 0.2), QStringLiteral("零元叁角零分"));
    // Not-a-number has no reading and gives an empty string, not a zero amount.
    EXPECT_EQ(SmallToBig(std::nan("")), QString());
}

TEST(SmallToBig, TrillionsContinueTheUnitCycle)
{
    // 12 345 678 901 234.56: 拾贰万 (of 亿) 叁仟肆佰伍拾陆亿 ...
    const QString expected = QStringLiteral(
        "壹拾贰万叁仟肆佰伍拾陆亿柒仟捌佰玖拾零万壹仟贰佰叁拾肆元伍角陆分");
    // Digit by digit: 1拾 2万 3仟 4佰 5拾 6亿, then 7仟 8佰 9拾 0万, then 1仟 2佰 3拾 4元, 5角 6分. The units 拾佰仟万
    // start over above 亿, and the 0 before 万 still takes its unit.
    EXPECT_EQ(SmallToBig(Decimal4::fromString(u"12345678901234.56")), expected);
    // Doubles of this size lie about 0.002 apart, so the fen still come out right.
    EXPECT_EQ(SmallToBig(12345678901234.56), expected);
    // The largest money value still converts without overflow.
    EXPECT_TRUE(SmallToBig(Decimal4::max()).startsWith(QStringLiteral("壹佰零拾零万零仟零佰零拾零亿")));
    // Only the opening is compared. In the line above, 壹佰零拾零万 in front of 亿 stands for 1,000,000
    // times 100,000,000, or 10 to the 14th. For the minimum the sign has to come first.
    EXPECT_TRUE(SmallToBig(Decimal4::min()).startsWith(QStringLiteral("负壹佰零拾零万")));
}

TEST(Common, BcdToMoney)
{
    // Eighteen significant digits are more than a double can hold, so this fails if the value
    // passes through floating point on its way.
    EXPECT_EQ(BcdToMoney(db::Value(Decimal4::fromString(u"12345678901234.5678"))),
              Decimal4::fromString(u"12345678901234.5678"));
    // A null database value counts as zero money.
    EXPECT_EQ(BcdToMoney(db::Value()), Decimal4());
    EXPECT_EQ(BcdToMoney(db::Value(42)), Decimal4::fromInt(42));
    // Raw -1 is the smallest step below zero; it must come through without being rounded away.
    EXPECT_EQ(BcdToMoney(Decimal4::fromRaw(-1)), Decimal4::fromRaw(-1));
}

TEST(Common, GetMonthEnd)
{
    // February is tried in a leap year and, on the next line, in a common one: 29 and 28 days.
    EXPECT_EQ(GetMonthEnd(QDate(2024, 2, 10)), QDate(2024, 2, 29));
    EXPECT_EQ(GetMonthEnd(QDate(2023, 2, 1)), QDate(2023, 2, 28));
    EXPECT_EQ(GetMonthEnd(QDate(2023, 12, 5)), QDate(2023, 12, 31));
    // A date that already is the last day of its month comes back unchanged.
    EXPECT_EQ(GetMonthEnd(QDate(2024, 4, 30)), QDate(2024, 4, 30));
    // An invalid date stays invalid and is not turned into some real month end.
    EXPECT_FALSE(GetMonthEnd(QDate()).isValid());
}

TEST(Common, GetSQLBeforeWhere)
{
    // The text is cut right before "where", so the blank in front of it stays, and the part that
    // is kept comes back in upper case.
    EXPECT_EQ(GetSQLBeforeWhere(QStringLiteral("select * from BUSBILL WHERE BILLTYPE='XT'")),
              QStringLiteral("SELECT * FROM BUSBILL "));
    // Without a "where" the statement is returned as it was, lower case included.
    EXPECT_EQ(GetSQLBeforeWhere(QStringLiteral("select * from pdbill")), QStringLiteral("select * from pdbill"));
    // The first "where" counts wherever it stands, also inside a word; only a-z are upper-cased.
    EXPECT_EQ(GetSQLBeforeWhere(QStringLiteral("select somewhere, 名称 from t where x=1")),
              QStringLiteral("SELECT SOME"));
    // The search ignores case, and the line break before "Where" belongs to the part that is kept.
    EXPECT_EQ(GetSQLBeforeWhere(QStringLiteral("select 'ä' from t\nWhere 1=1")),
              QStringLiteral("SELECT 'ä' FROM T\n"));
}

TEST(Common, GetStrBeforeAndAfter)
{
    // A code and a name joined by ")": the code is the part before it, the name the part after.
    const QString picked = QStringLiteral("KH0001)上海岚舟贸易有限公司");
    EXPECT_EQ(GetStrBefore(picked, ")"), QStringLiteral("KH0001"));
    EXPECT_EQ(GetStrAfter(picked, ")"), QStringLiteral("上海岚舟贸易有限公司"));
    // The first separator splits; later ones stay in the name.
    EXPECT_EQ(GetStrAfter(QStringLiteral("7)A)B"), ")"), QStringLiteral("A)B"));
    EXPECT_EQ(GetStrBefore(QStringLiteral(")name"), ")"), QString());
    // Without a separator both halves are empty; the whole text is not taken for a code or a name.
    for (const QString &s : {QStringLiteral("没有分隔符"), QString()}) {
        EXPECT_EQ(GetStrBefore(s, ")"), QString());
        EXPECT_EQ(GetStrAfter(s, ")"), QString());
    }
    // An empty separator finds nothing, although an empty string could be said to match at the
    // start.
    EXPECT_EQ(GetStrAfter(QStringLiteral("a)b"), QString()), QString());
}

TEST(Common, IsDateStr)
{
    // Blanks around the date are ignored, and the next line shows that month and day may have one
    // digit. The separator has to be a dash.
    EXPECT_TRUE(IsDateStr(QStringLiteral("  2024-02-29 ")));
    EXPECT_TRUE(IsDateStr(QStringLiteral("2024-1-5")));
    EXPECT_FALSE(IsDateStr(QStringLiteral("2024/02/01")));
    // The right shape is not enough: the day has to exist, so 29 February passes for 2024 and
    // fails for 2023.
    EXPECT_FALSE(IsDateStr(QStringLiteral("2023-02-30")));
    EXPECT_FALSE(IsDateStr(QStringLiteral("2023-02-29")));
    EXPECT_FALSE(IsDateStr(QString()));
    EXPECT_FALSE(IsDateStr(QStringLiteral("KH0001")));
}

namespace {

// A small record editor: edits on the form and on a panel, a button edit, combo, date, memo.
struct EditorForm
{
    // Owns the widgets below, directly or through pnlBottom, so the raw pointers are not deleted
    // by hand and stay valid as long as the EditorForm lives.
    QWidget form;
    QLineEdit *edtCode, *edtName, *edtClass;
    QComboBox *cbbState;
    QDateEdit *dtpDate;
    QSpinBox *spnCount;
    QTextEdit *mmoRemark;
    QPlainTextEdit *mmoNote;
    QLabel *lblName;
    QFrame *pnlBottom;
    QPushButton *btnSave, *btnClose, *btnPrint, *btnPrintOnPanel;

    EditorForm()
    {
        // Parents and names the widget and returns it with its concrete type, so the result fits
        // the typed pointers. The object names matter: SetFormReadOnly picks the buttons it leaves
        // usable by name.
        auto make = [this](auto *w, const char *name, QWidget *parent) {
            w->setParent(parent);
            w->setObjectName(QString::fromLatin1(name));
            return w;
        };
        // Has to exist before the widgets that are placed on it.
        pnlBottom = make(new QFrame, "pnlBottom", &form);
        edtCode = make(new QLineEdit(QStringLiteral("SP001")), "edtCode", &form);
        edtCode->setClearButtonEnabled(true);  // a clear button does not make a button edit
        edtName = make(new QLineEdit(QStringLiteral("旧名称")), "edtName", pnlBottom);
        edtClass = make(new QLineEdit(QStringLiteral("01)食品")), "edtClass", &form);
        // The trailing action is what makes this a button edit, whose content ClearForm keeps.
        edtClass->addAction(new QAction(edtClass), QLineEdit::TrailingPosition);
        cbbState = make(new QComboBox, "cbbState", &form);
        // An editable combo box contains a line edit of its own, which a search for line edits in
        // the form would also come across.
        cbbState->setEditable(true);
        cbbState->setEditText(QStringLiteral("正常"));
        dtpDate = make(new QDateEdit(QDate(2001, 1, 1)), "dtpDate", &form);
        spnCount = make(new QSpinBox, "spnCount", &form);
        spnCount->setValue(7);
        mmoRemark = make(new QTextEdit(QStringLiteral("备注")), "mmoRemark", pnlBottom);
        mmoNote = make(new QPlainTextEdit(QStringLiteral("说明")), "mmoNote", &form);
        lblName = make(new QLabel(QStringLiteral("名称")), "lblName", &form);
        btnSave = make(new QPushButton, "btnSave", &form);
        btnClose = make(new QPushButton, "btnClose", &form);
        // The capital B is intended; it shows that the comparison of names ignores case.
        btnPrint = make(new QPushButton, "BtnPrint", &form);
        btnPrintOnPanel = make(new QPushButton, "btnPrint", pnlBottom);
    }
};

} // namespace

TEST(Common, ClearFormClearsEditsAndKeepsChoices)
{
    EditorForm f;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Has to reach the edits on the form itself as well as those on pnlBottom.
    ClearForm(&f.form);
    EXPECT_TRUE(f.edtCode->text().isEmpty());
    EXPECT_TRUE(f.edtName->text().isEmpty()) << "edits on panels are part of the form";
    EXPECT_TRUE(f.mmoRemark->toPlainText().isEmpty());
    EXPECT_TRUE(f.mmoNote->toPlainText().isEmpty());
    EXPECT_GE(f.dtpDate->dateTime(), QDateTime(before.date(), QTime()));
    // A date edit cannot be empty, so clearing sets it to today instead of the 2001 date it
    // started with.
    EXPECT_EQ(f.dtpDate->date(), QDate::currentDate());
    // Button edits, combo boxes (also their inner line edit) and spin boxes keep what they hold.
    EXPECT_EQ(f.edtClass->text(), QStringLiteral("01)食品"));
    EXPECT_EQ(f.cbbState->currentText(), QStringLiteral("正常"));
    EXPECT_EQ(f.spnCount->value(), 7);
    EXPECT_EQ(f.lblName->text(), QStringLiteral("名称"));
    // A null form has to be accepted; returning without a crash is the whole check.
    ClearForm(nullptr);
}

TEST(Common, SetFormReadOnlyLeavesOnlyCloseAndPrint)
{
    EditorForm f;
    // Disabled beforehand, so the check below shows that the close button is actively enabled and
    // not just left alone.
    f.btnClose->setEnabled(false);
    SetFormReadOnly(&f.form);
    // The form itself must stay enabled, because a disabled parent would take the close and print
    // buttons with it.
    EXPECT_TRUE(f.form.isEnabled());
    // The casts give the list a single element type. isEnabled() also takes the parents into
    // account, so edtName and mmoRemark count as disabled through the panel alone.
    for (QWidget *w : {static_cast<QWidget *>(f.edtCode), static_cast<QWidget *>(f.edtName),
                       static_cast<QWidget *>(f.edtClass), static_cast<QWidget *>(f.cbbState),
                       static_cast<QWidget *>(f.dtpDate), static_cast<QWidget *>(f.mmoRemark),
                       static_cast<QWidget *>(f.lblName), static_cast<QWidget *>(f.pnlBottom),
                       static_cast<QWidget *>(f.btnSave)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(f.btnClose->isEnabled());
    EXPECT_TRUE(f.btnPrint->isEnabled()) << "names compare without regard to case";
    EXPECT_FALSE(f.btnPrintOnPanel->isEnabled()) << "a disabled panel disables its buttons";
    SetFormReadOnly(nullptr);
}

TEST(Common, AutoColWidthFitsContentPlusTwenty)
{
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("隐藏")});
    model.setItem(0, 1, new QStandardItem(QStringLiteral("一个相当长的商品名称用来撑开列宽")));
    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(2, true);
    view.resize(800, 300);
    view.show();
    view.resizeColumnToContents(1);
    // Qt's own fitting width serves as the reference, so the test does not depend on fonts or
    // style.
    const int fitted = view.columnWidth(1);
    // Squeezed first, so that the width left over from fitting cannot pass for a result of
    // AutoColWidth.
    view.setColumnWidth(1, 5);
    AutoColWidth(&view);
    EXPECT_EQ(view.columnWidth(1), fitted + 20);
    // Column 0 has no items, only a header, and still has to be wider than the bare margin of 20.
    EXPECT_GT(view.columnWidth(0), 20);
    EXPECT_TRUE(view.isColumnHidden(2));
    AutoColWidth(nullptr);
}

TEST(Common, VersionOfAFileWithoutOne)
{
    QTemporaryFile plain;
    ASSERT_TRUE(plain.open());
    plain.write("no version marker here");
    // The helper opens the file by name, so the bytes have to leave the write buffer first.
    plain.flush();
    EXPECT_EQ(GetFileVersion(plain.fileName()), QString());
    EXPECT_EQ(GetVersionNo(plain.fileName()), QString());
    // A file that does not exist gives an empty version as well, not an error.
    EXPECT_EQ(GetVersionNo(QStringLiteral("/nonexistent/file")), QString());
}

TEST(Common, VersionOfTheProgram)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString full = GetFileVersion(self);
    if (full.isEmpty())
        GTEST_SKIP() << "this binary carries no version marker";
    const QStringList parts = full.split('.');
    ASSERT_EQ(parts.size(), 4) << full.toStdString();
    EXPECT_EQ(GetVersionNo(self), parts[0] + '.' + parts[1]);
}

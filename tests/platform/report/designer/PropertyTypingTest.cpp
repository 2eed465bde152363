// The designer's property table takes what is typed into a value cell whose editor is closed as
// its first keys, an input method's commits included, and reads an input method's digits and
// point as those keys: "。" then 8 into 上 (mm) is 0.8, "２５" is 25, "新" then "标题" is 新标题.
#include "platform/report/Designer.h"
#include "support/CellTyping.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace report;

namespace {

struct Case
{
    const char *property;
    QStringList typed;   // a key for a plain digit, else an input method's commit
    const char *value;   // the property afterwards
    const char *told;    // what the status line says ("" nothing)
};

TEST(DesignerPropertyTyping, WhatIsTypedIntoAClosedCellIsItsFirstKeysReadAsTheKeys)
{
    Template t;
    ReportObject title;
    title.name = "Title";
    title.geometry = QRectF(0, 3, 60, 8);
    title.text = "旧标题";
    t.addBand(BandType::ReportTitle, 12).objects.push_back(title);
    Report r;
    r.setTemplate(t);
    DesignerDialog d(r);
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(d.selectObject("Title"));
    auto *panel = d.findChild<QTableWidget *>("propertyPanel");
    auto *status = d.findChild<QLabel *>("lblStatus");
    ASSERT_TRUE(panel && status);

    const Case cases[] = {
        {"y", {"。", "8"}, "0.8", ""},
        {"y", {"２５"}, "25", ""},
        {"w", {"1", "２。5"}, "12.5", ""},
        {"size", {"１２"}, "12", ""},
        {"text", {"新", "标题"}, "新标题", ""},
        {"name", {"Ｔ", "2"}, "Ｔ2", ""},
        // No number: refused with the text as typed, the value kept.
        {"y", {"1，5"}, "25", "属性 上 (mm) 的值 \"1，5\" 不是数字"},
        {"x", {"inf"}, "0", "属性 左 (mm) 的值 \"inf\" 不是数字"},
        {"h", {"nan"}, "8", "属性 高 (mm) 的值 \"nan\" 不是数字"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.property) + ": " + c.typed.join(" + ").toStdString());
        const int row = int(d.propertyNames().indexOf(QString::fromLatin1(c.property)));
        ASSERT_GE(row, 0);
        // The value cell chosen by a click, its editor (if one opened) left with Esc.
        const QModelIndex cell = panel->model()->index(row, 1);
        lztest::ClickCell(panel, cell);
        if (panel->indexWidget(cell))
            lztest::PressKey(Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_EQ(QGuiApplication::focusObject(), panel) << "the cell's editor is closed";
        lztest::Type(c.typed);
        lztest::PressKey(Qt::Key_Return, "\r");
        QApplication::processEvents();
        EXPECT_EQ(d.propertyValue(QString::fromLatin1(c.property)), QString::fromUtf8(c.value));
        EXPECT_EQ(status->text(), QString::fromUtf8(c.told));
    }
}

} // namespace

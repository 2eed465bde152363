// The employee list and editor: a new employee in a department with an automatic number and the
// default-handler setting, the number changed in place (a taken number refused by the database),
// the department filter with sub-departments, the delete that leaves bills alone, and pinyin
// regeneration.
#include "PartyFixture.h"

#include "masterdata/Unit_ZlEmployee.h"
#include "masterdata/Unit_ZlEmployeeEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Every case starts with two levels of departments: 华东组 lies below 销售部, and 仓储部 stands apart. A
// filter on 销售部 therefore has a sub-department to take in and a department to leave out.
class EmployeeWindowTest : public PartyTest
{
protected:
    void SetUp() override
    {
        PartyTest::SetUp();
        sales = addClass("ZLEMPLOYEECLASS", 0, "销售部");
        east = addClass("ZLEMPLOYEECLASS", sales, "华东组");
        store = addClass("ZLEMPLOYEECLASS", 0, "仓储部");
    }
    // Writes the row straight to the table, past the editor's checks and pinyin. IMCODE stays
    // unset, which the regeneration check relies on, and an open list shows the row only after its
    // next load.
    void addEmployee(const QString &code, const QString &name, int cls)
    {
        exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSEX, EMPSTATE, CLASSID) VALUES (:c, :n, '男性', TRUE, :k)",
             {{"c", code}, {"n", name}, {"k", cls}});
    }
    // Reads the dataset behind the list, not the table, so the result is what the current filter
    // loaded. Row order counts in the comparisons.
    QStringList codes()
    {
        QStringList out;
        for (int r = 0; r < dm->fdZlEmployee.recordCount(); ++r)
            out << dm->fdZlEmployee.value(r, "EMPCODE").asString();
        return out;
    }
    // When no department bears the text, findItems returns an empty list and value(0) gives a null
    // pointer instead of reading out of range.
    QTreeWidgetItem *node(TfrmZlEmployee &list, const QString &text)
    {
        return list.tvClass->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
    int sales = 0, east = 0, store = 0;
};

TEST_F(EmployeeWindowTest, NewEmployeeInADepartmentBecomesTheDefaultHandler)
{
    // Has to be set before the editor appears: the script's first check already expects the
    // generated number in a locked field.
    AutoEmpCode = 1;
    // The editor handles a department as "ID)name"; with ID 2 the text is 2)华东组. The saved CLASSID
    // is the number before the bracket.
    const QString dept = QString::number(east) + ")华东组";
    SelectClassHook = [dept](const QString &table) {
        EXPECT_EQ(table, "ZlEmployeeClass");
        return dept;
    };
    TfrmZlEmployee list;
    list.FormShow();
    // The script is only stored here. It runs inside list.AddRecord() below, so the queries after
    // that call see what the script saved.
    scriptEditors<TfrmEditEmployee>(list, [&](Scripted<TfrmEditEmployee> &ed) {
        EXPECT_EQ(ed.edtCode->text(), "E00001");
        EXPECT_FALSE(ed.edtCode->isEnabled());
        EXPECT_EQ(ed.cbbSex->currentText(), "男性");
        EXPECT_EQ(ed.cbbState->currentText(), "在职");
        EXPECT_EQ(ed.dDate->date(), QDate::currentDate());

        // The spaces check two things: the pinyin LS comes from the characters alone, and the name
        // is stored trimmed, as the query after AddRecord shows.
        ed.edtName->setText(" 李四 ");
        EXPECT_EQ(ed.edtIMCode->text(), "LS");
        // A refused save uses up no number; the row stored by the second click is still E00001.
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "请选择所属分类。");
        ed.edtClassRightButtonClick();
        EXPECT_EQ(ed.edtClass->text(), dept);
        ed.cbbSex->setCurrentText("女性");
        ed.dDate->setDate(QDate(2023, 3, 15));
        ed.mmNote->setPlainText(" 备注 ");
        ed.btnDefault->setChecked(true);
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "保存成功，可继续录入下笔记录。");
        EXPECT_FALSE(ed.btnDefault->isChecked());
        EXPECT_EQ(ed.edtCode->text(), "E00002");
        EXPECT_EQ(ed.edtClass->text(), dept);      // the department carries over
        EXPECT_EQ(ed.cbbSex->currentText(), "女性");
        EXPECT_EQ(ed.mmNote->toPlainText(), "");
    });
    list.AddRecord();

    EXPECT_EQ(text("SELECT EMPNAME FROM ZLEMPLOYEE WHERE EMPCODE='E00001'"), "李四");
    EXPECT_EQ(text("SELECT EMPSEX FROM ZLEMPLOYEE WHERE EMPCODE='E00001'"), "女性");
    EXPECT_EQ(text("SELECT EMPNOTE FROM ZLEMPLOYEE WHERE EMPCODE='E00001'"), "备注");
    EXPECT_EQ(text("SELECT IMCODE FROM ZLEMPLOYEE WHERE EMPCODE='E00001'"), "LS");
    EXPECT_EQ(scalar("SELECT EMPINDATE FROM ZLEMPLOYEE WHERE EMPCODE='E00001'").asDate(), QDate(2023, 3, 15));
    EXPECT_EQ(scalar("SELECT CLASSID FROM ZLEMPLOYEE WHERE EMPCODE='E00001'").asInt(), east);
    EXPECT_TRUE(scalar("SELECT EMPSTATE FROM ZLEMPLOYEE WHERE EMPCODE='E00001'").asBool());
    // The default handler is kept by name, not by number, both in memory and in the settings file.
    EXPECT_EQ(DefaultEmp, "李四");
    EXPECT_EQ(sysSet("DefaultEmp"), "李四");

    // The department filter includes sub-departments at any depth.
    addEmployee("X1", "王五", store);
    // E00001 belongs to 华东组, one level further down, so it appears here only because
    // sub-departments are included.
    list.tvClass->setCurrentItem(node(list, "销售部"));
    EXPECT_EQ(codes(), QStringList{"E00001"});
    list.tvClass->setCurrentItem(node(list, "仓储部"));
    EXPECT_EQ(codes(), QStringList{"X1"});
    // The first top-level node stands above the departments, and choosing it lifts the filter.
    list.tvClass->setCurrentItem(list.tvClass->topLevelItem(0));
    EXPECT_EQ(codes(), (QStringList{"E00001", "X1"}));
}

TEST_F(EmployeeWindowTest, NumberIsChangedInPlaceAndATakenNumberIsRefused)
{
    addEmployee("E1", "张三", sales);
    addEmployee("E2", "李四", store);
    exec("INSERT INTO BUSBILL (BILLCODE, BILLMAN) VALUES ('B1', '张三')");
    DefaultEmp = "张三";
    TfrmZlEmployee list;
    list.FormShow();
    // The editor opens on the dataset's current row, so E1 must be made current before btnMod is
    // clicked.
    ASSERT_TRUE(dm->fdZlEmployee.locate("EMPCODE", QString("E1")));
    scriptEditors<TfrmEditEmployee>(list, [&](Scripted<TfrmEditEmployee> &ed) {
        EXPECT_TRUE(ed.edtCode->isEnabled());
        EXPECT_FALSE(ed.btnAutoCode->isEnabled());
        EXPECT_TRUE(ed.btnDefault->isChecked());
        EXPECT_EQ(ed.edtClass->text(), QString::number(sales) + ")销售部");
        ed.edtCode->setText("E2");
        // E2 belongs to 李四. The refusal leaves the editor usable, so the same script goes on with
        // another number.
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "系统已存在相同工号，请重新输入。");
        ed.edtCode->setText(" E9 ");
        ed.cbbState->setCurrentText("离职");
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "保存成功，即将关闭该窗口。");
    });
    list.btnMod->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLEMPLOYEE WHERE EMPCODE='E9' AND EMPSTATE=FALSE"), 1);
    // After the save the list stands on the renumbered row; the colour check below and the delete
    // both work on that current row.
    EXPECT_EQ(dm->fdZlEmployee.field("EMPCODE").asString(), "E9");
    EXPECT_EQ(list.DBGrid->rowColor(dm->fdZlEmployee.recNo()), QColor(128, 128, 128));

    // Deleting an employee named in bills is allowed; the bill keeps the name.
    list.btnDel->click();
    // No answer was queued, and the question then counts as confirmed, as the shortened list
    // shows.
    EXPECT_EQ(msgs->last().msg, "是否真的要删除该员工资料。");
    EXPECT_EQ(codes(), QStringList{"E2"});
    EXPECT_EQ(text("SELECT BILLMAN FROM BUSBILL WHERE BILLCODE='B1'"), "张三");

    // E2 was inserted without a pinyin code, so LS can only come from this command.
    list.N9->trigger();
    EXPECT_EQ(msgs->last().msg, "生成拼音简码成功。刷新数据后可看到效果");
    EXPECT_EQ(text("SELECT IMCODE FROM ZLEMPLOYEE WHERE EMPCODE='E2'"), "LS");
}

TEST_F(EmployeeWindowTest, EmptyListWarnsAndTheEditorCaptionsFollowTheGrid)
{
    TfrmZlEmployee list;
    list.FormShow();
    for (QToolButton *b : {list.btnMod, list.btnDel}) {
        b->click();
        EXPECT_EQ(msgs->last().msg, "当前没有员工记录。");
    }
    list.N9->trigger();
    EXPECT_EQ(msgs->last().msg, "当前没有职员记录。");

    // The editor finds its captions through this registration: the retitled EMPNAME column reaches
    // the name label, while the number label keeps 工号.
    SetTabWindow("TfrmZlEmployee", &list);
    list.DBGrid->setColumnTitle("EMPNAME", "员工名");
    // With automatic numbers off, a new employee's number field is open and empty.
    AutoEmpCode = 0;
    scriptEditors<TfrmEditEmployee>(list, [&](Scripted<TfrmEditEmployee> &ed) {
        EXPECT_EQ(ed.lblName->text(), "员工名");
        EXPECT_EQ(ed.lblCode->text(), "工号");
        EXPECT_TRUE(ed.edtCode->isEnabled());
        EXPECT_EQ(ed.edtCode->text(), "");
    });
    list.btnAdd->click();
    // The registered pointer is to a local window, so it is withdrawn before that window is
    // destroyed.
    SetTabWindow("TfrmZlEmployee", nullptr);
}

} // namespace

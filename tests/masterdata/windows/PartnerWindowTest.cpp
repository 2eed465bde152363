// The partner list and editor: automatic codes and pinyin, the stop question, the code rename
// through the editor, the delete with its usage check, literal search texts, and the list's
// registration, import button and pinyin regeneration.
#include "PartyFixture.h"

#include "core/ClassTree.h"
#include "core/IMCode.h"
#include "masterdata/PartyWindows.h"
#include "masterdata/MasterDataRegistry.h"
#include "masterdata/Unit_ClassSelect.h"
#include "masterdata/Unit_ZlCustom.h"
#include "masterdata/Unit_ZlCustomEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// One category serves all the cases. It is held as an ID for direct inserts and as the "ID)name"
// text that the picker hook returns and the editor displays.
class PartnerWindowTest : public PartyTest
{
protected:
    void SetUp() override
    {
        PartyTest::SetUp();
        classId = addClass("ZLCUSTOMCLASS", 0, "批发客户");
        classText = QString::number(classId) + ")批发客户";
    }
    // Inserts an active partner in the shared category with both money columns at zero. IMCODE is
    // not set, so a pinyin code found later was made by the program.
    void addPartner(const QString &code, const QString &name)
    {
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, CLASSID, YSMONEY, YFMONEY) "
             "VALUES (:c, :n, TRUE, :k, 0, 0)",
             {{"c", code}, {"n", name}, {"k", classId}});
    }
    // Gives the codes in the order of the loaded rows, so it shows the effect of filters, searches
    // and reloads that a query on the table would miss.
    QStringList codes()
    {
        QStringList out;
        for (int r = 0; r < dm->fdZlCustom.recordCount(); ++r)
            out << dm->fdZlCustom.value(r, "CUSCODE").asString();
        return out;
    }
    int classId = 0;
    QString classText;
};

TEST_F(PartnerWindowTest, NewCustomerGetsAnAutomaticCodePinyinAndTheNextCodeAfterSaving)
{
    AutoCusCode = 1;
    // The hook captures this and must not outlive the case; PartyTest clears it in TearDown.
    SelectClassHook = [this](const QString &table) {
        EXPECT_EQ(table, "ZlCustomClass");
        return classText;
    };
    TfrmZlCustom list;
    list.FormShow();
    // The returned counter is shared with the editor and can still be read after the editor is
    // gone. Without the check that it is 1, a script that never ran would let its expectations
    // pass unnoticed.
    auto shown = scriptEditors<TfrmEditCustom>(list, [&](Scripted<TfrmEditCustom> &ed) {
        EXPECT_EQ(ed.edtCode->text(), "K00001");
        EXPECT_FALSE(ed.edtCode->isEnabled());
        EXPECT_TRUE(ed.btnAutoCode->isChecked());
        // isHidden tells whether the button itself was hidden. isVisible would be false for every
        // control here, because the scripted editor is never really shown.
        EXPECT_TRUE(ed.btnEditCode->isHidden());

        ed.edtName->setText(" 张三商行 ");
        EXPECT_EQ(ed.edtIMCode->text(), "ZSSH");
        // The name is filled in but the category is missing. The refusal uses up no code: the
        // later save still stores K00001.
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "所属分类不能为空。");

        ed.edtClassRightButtonClick();
        EXPECT_EQ(ed.edtClass->text(), classText);
        // No popup opens in the test, so the drop-down handler is called directly before the
        // entries are counted.
        ed.cbbPriceDropDown();
        // ASSERT leaves only the script, not the test; the checks after AddRecord still run.
        ASSERT_EQ(ed.cbbPrice->count(), 4);
        EXPECT_EQ(ed.cbbPrice->itemText(1), "1)预设出库价1");
        ed.cbbPrice->setCurrentIndex(1);
        ed.edtPhone->setText(" 123 ");
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "保存成功，可继续录入下笔记录。");
        // Ready for the next partner: a fresh code, the category and price source carried over.
        EXPECT_EQ(ed.edtCode->text(), "K00002");
        EXPECT_EQ(ed.edtName->text(), "");
        EXPECT_EQ(ed.edtClass->text(), classText);
        EXPECT_EQ(ed.cbbPrice->currentText(), "1)预设出库价1");

        // Switching automatic codes off is stored at once and empties the code.
        ed.btnAutoCode->click();
        EXPECT_EQ(AutoCusCode, 0);
        EXPECT_EQ(sysSet("AutoCusCode"), "0");
        EXPECT_TRUE(ed.edtCode->isEnabled());
        EXPECT_EQ(ed.edtCode->text(), "");
    });
    list.AddRecord();
    EXPECT_EQ(*shown, 1);

    EXPECT_EQ(text("SELECT CUSNAME FROM ZLCUSTOM WHERE CUSCODE='K00001'"), "张三商行");
    EXPECT_EQ(text("SELECT IMCODE FROM ZLCUSTOM WHERE CUSCODE='K00001'"), "ZSSH");
    EXPECT_EQ(text("SELECT CUSPHONE FROM ZLCUSTOM WHERE CUSCODE='K00001'"), "123");
    // The price source is stored as its whole display text, whereas the category below is stored
    // as the bare ID.
    EXPECT_EQ(text("SELECT CUSFIELD1 FROM ZLCUSTOM WHERE CUSCODE='K00001'"), "1)预设出库价1");
    EXPECT_EQ(scalar("SELECT CLASSID FROM ZLCUSTOM WHERE CUSCODE='K00001'").asInt(), classId);
    EXPECT_EQ(scalar("SELECT YSMONEY FROM ZLCUSTOM WHERE CUSCODE='K00001'").asDecimal(), db::Decimal4());
    // The list has been reloaded and stands on the partner just saved, although the editor had
    // already moved on to K00002.
    EXPECT_EQ(dm->fdZlCustom.field("CUSCODE").asString(), "K00001");
}

TEST_F(PartnerWindowTest, StoppingAPartnerIsAskedAndEditingKeepsBillCopies)
{
    addPartner("K1", "老客户");
    // The bill carries its own copy of the customer's name next to the code, so a later change of
    // name can be told apart from it.
    exec("INSERT INTO BUSBILL (BILLCODE, CUSCODE, CUSNAME) VALUES ('B1', 'K1', '老客户')");
    TfrmZlCustom list;
    list.FormShow();
    scriptEditors<TfrmEditCustom>(list, [&](Scripted<TfrmEditCustom> &ed) {
        EXPECT_EQ(ed.edtCode->text(), "K1");
        // The code cannot be typed over while editing; changing it is left to btnEditCode, because
        // other tables refer to it.
        EXPECT_FALSE(ed.edtCode->isEnabled());
        EXPECT_FALSE(ed.btnAutoCode->isEnabled());
        EXPECT_EQ(ed.edtClass->text(), classText);
        ed.edtName->setText("新名字");
        ed.cbbState->setCurrentText("停用");
        // One queued answer serves one question. The first save is declined, and the second click
        // finds the queue empty and counts as yes.
        msgs->queueAnswers({false});
        ed.btnSave->click();
        EXPECT_EQ(msgs->last().msg, "是否要停用该信息？停用后在业务单据中将不能使用本信息，继续吗？");
        // Checked while the editor is still open: declining the stop question holds back the whole
        // save, the new name included, not just the change of state.
        EXPECT_EQ(text("SELECT CUSNAME FROM ZLCUSTOM WHERE CUSCODE='K1'"), "老客户");
        ed.btnSave->click();   // answered "是" this time
        EXPECT_EQ(msgs->last().msg, "保存成功，即将关闭该窗口。");
    });
    list.btnMod->click();
    EXPECT_EQ(text("SELECT CUSNAME FROM ZLCUSTOM WHERE CUSCODE='K1'"), "新名字");
    EXPECT_FALSE(scalar("SELECT CUSSTATE FROM ZLCUSTOM WHERE CUSCODE='K1'").asBool());
    EXPECT_EQ(text("SELECT CUSNAME FROM BUSBILL WHERE BILLCODE='B1'"), "老客户");
    // The stopped partner is drawn in grey.
    EXPECT_EQ(list.DBGrid->rowColor(dm->fdZlCustom.recNo()), QColor(128, 128, 128));
}

TEST_F(PartnerWindowTest, CodeRenameRewritesEveryTableAndRefusesAnExistingCode)
{
    addPartner("K1", "甲");
    addPartner("K2", "乙");
    // Three tables besides ZLCUSTOM get a row that names K1, so the rename has something to
    // rewrite in each.
    exec("INSERT INTO BUSBILL (BILLCODE, CUSCODE) VALUES ('B1', 'K1')");
    exec("INSERT INTO SKFKBILL (BILLCODE, CUSCODE) VALUES ('F1', 'K1')");
    exec("INSERT INTO CUSTOMPRICE (CUSCODE, SPCODE) VALUES ('K1', 'S1')");
    TfrmZlCustom list;
    list.FormShow();
    // The rename works on the partner that the editor was opened for, so K1 must be the current
    // row first.
    ASSERT_TRUE(dm->fdZlCustom.locate("CUSCODE", QString("K1")));
    // Each click on btnEditCode takes the next answer: K2 is taken and refused, then K9 is
    // accepted without its spaces. The list must hold as many answers as there are clicks.
    QStringList answers{"K2", " K9 "};
    scriptEditors<TfrmEditCustom>(list, [&](Scripted<TfrmEditCustom> &ed) {
        // Replaces the input dialog. The lambda returns a value, so EXPECT is used; ASSERT works
        // only in functions that return nothing.
        ed.InputBox = [&](const QString &title, const QString &) {
            EXPECT_EQ(title, "编码修改");
            return answers.takeFirst();
        };
        ed.btnEditCode->click();
        EXPECT_EQ(msgs->last().msg, "系统已存在该编码，请输入另一个。");
        // A refused rename leaves the references alone: the bill still names K1.
        EXPECT_EQ(count("SELECT COUNT(*) FROM BUSBILL WHERE CUSCODE='K1'"), 1);
        ed.btnEditCode->click();
        EXPECT_EQ(msgs->last().msg, "编码修改成功，刷新客户供应商资料窗口将会看到已修改的编码。");
        // The editor shows the new code at once, without a save of the partner.
        EXPECT_EQ(ed.edtCode->text(), "K9");
    });
    list.EditRecord();
    // Each of these tables began with exactly one K1 row. One row for K9 together with none for K1
    // shows that the row was rewritten, not copied.
    for (const char *t : {"BUSBILL", "SKFKBILL", "CUSTOMPRICE", "ZLCUSTOM"}) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CUSCODE='K9'").arg(t)), 1) << t;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CUSCODE='K1'").arg(t)), 0) << t;
    }
}

TEST_F(PartnerWindowTest, DeleteRefusesAUsedPartnerAndTakesCustomerPricesAlong)
{
    addPartner("K1", "甲");
    addPartner("K2", "乙");
    // K1 is named in no bill, only in YSYFMONEY, and this single row is enough to refuse the
    // delete.
    exec("INSERT INTO YSYFMONEY (BILLCODE, CUSCODE) VALUES ('Y1', 'K1')");
    // A customer price does not count as use. It does not hold up the delete of K2 and goes away
    // with it.
    exec("INSERT INTO CUSTOMPRICE (CUSCODE, SPCODE) VALUES ('K2', 'S1')");
    TfrmZlCustom list;
    list.FormShow();
    ASSERT_TRUE(dm->fdZlCustom.locate("CUSCODE", QString("K1")));
    // The refusal is the last message, and K1 is still listed at the end of the case.
    list.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "该往来位已经开始使用，不能删除，如不使用请修改为停用状态。");
    ASSERT_TRUE(dm->fdZlCustom.locate("CUSCODE", QString("K2")));
    list.btnDel->click();
    EXPECT_EQ(msgs->last().msg, "是否真的要删除当前选中的信息。");
    EXPECT_EQ(codes(), QStringList{"K1"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMPRICE"), 0);
}

TEST_F(PartnerWindowTest, SearchTextsAreTakenLiterally)
{
    // The names contain characters with a meaning in SQL: a quote, a comment mark, a semicolon and
    // a percent sign. K3 has none of them and serves as the contrast.
    addPartner("K1", "O'Brien -- ; 商行");
    addPartner("K2", "100% 纯");
    addPartner("K3", "普通");
    addPartner("K4", "O'Brien");
    TfrmZlCustom list;
    list.FormShow();
    // Searches through the controls as an operator would. The field list is filled first, since
    // the field is chosen by its caption. A ticked cbxLike means an exact match, a cleared one a
    // match on part of the text.
    auto search = [&](const QString &caption, const QString &value, bool exact) {
        list.cbbFieldDropDown();
        list.cbbField->setCurrentIndex(list.cbbField->findText(caption));
        list.edtKey->setText(value);
        list.cbxLike->setChecked(exact);
        list.btnSearch->click();
        return codes();
    };
    EXPECT_EQ(search("名称", "O'Brien -- ;", false), QStringList{"K1"});
    // As a wildcard the percent sign would match all four names; taken literally it is found only
    // in "100% 纯".
    EXPECT_EQ(search("名称", "%", false), QStringList{"K2"});
    // K1 also begins with O'Brien, so getting K4 alone shows that the whole name is compared.
    EXPECT_EQ(search("名称", "O'Brien", true), QStringList{"K4"});
    // The text matches no name, and the count below shows that no part of it was run as a
    // statement.
    EXPECT_EQ(search("名称", "'; DELETE FROM ZLCUSTOM --", false), QStringList{});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZLCUSTOM"), 4);
    // An empty search text sets no condition, so all four partners come back.
    EXPECT_EQ(search("编码", "", false).size(), 4);
    // The drop-down handler has run five times by now. A count of 13 shows that the entries are
    // replaced, not appended.
    EXPECT_EQ(list.cbbField->count(), 13);
}

TEST_F(PartnerWindowTest, CategoryTreeImportAndPinyinRegeneration)
{
    const int sub = addClass("ZLCUSTOMCLASS", classId, "华东");
    const int other = addClass("ZLCUSTOMCLASS", 0, "零售");
    addPartner("K1", "甲");
    addPartner("K2", "乙");
    addPartner("K3", "丙");
    // addPartner puts everyone into 批发客户, so two are moved afterwards: K2 into its sub-category 华东
    // and K3 into the unrelated 零售.
    exec("UPDATE ZLCUSTOM SET CLASSID=:s WHERE CUSCODE='K2'", {{"s", sub}});
    exec("UPDATE ZLCUSTOM SET CLASSID=:s WHERE CUSCODE='K3'", {{"s", other}});
    TfrmZlCustom list;
    list.FormShow();
    EXPECT_EQ(codes().size(), 3);
    list.tvClass->setCurrentItem(list.tvClass->findItems("批发客户", Qt::MatchExactly | Qt::MatchRecursive).first());
    EXPECT_EQ(codes(), (QStringList{"K1", "K2"}));   // sub-categories included
    list.tvClass->setCurrentItem(list.tvClass->topLevelItem(0));
    EXPECT_EQ(codes().size(), 3);

    // The print button is the import; the list is reloaded after it.
    EXPECT_EQ(list.btnPrint->text(), "导入");
    EXPECT_FALSE(list.btnPrint->isHidden());
    int imported = 0;
    // Takes the place of the real import under the same command name. It captures locals by
    // reference, so it may run only while this case does.
    RegisterCommand(party::kCustomImportCommand, [&] {
        ++imported;
        addPartner("K4", "丁");
    });
    list.btnPrint->click();
    EXPECT_EQ(imported, 1);
    // K4 was written straight to the table, so the fourth row can only come from a reload of the
    // list.
    EXPECT_EQ(codes().size(), 4);

    list.N9->trigger();
    EXPECT_EQ(msgs->last().msg, "生成拼音简码成功。刷新后可看到效果");
    // The expected code is computed with GetIMCode, so the test holds whatever code that function
    // gives for 丁.
    EXPECT_EQ(text("SELECT IMCODE FROM ZLCUSTOM WHERE CUSCODE='K4'"), GetIMCode("丁"));
    // The list is back on its first row; record numbers count from 0, like the rows in codes().
    EXPECT_EQ(dm->fdZlCustom.recNo(), 0);
}

TEST_F(PartnerWindowTest, RegistrationOpensTheThreeTabWindows)
{
    RegisterMasterDataWindows();
    const struct { const char *cls, *caption, *name; } windows[] = {
        {"TfrmZlCkInfo", "仓库设置", "frmZlCkInfo"},
        {"TfrmZlCustom", "客户供应商资料管理", "frmZlCustom"},
        {"TfrmZlEmployee", "员工资料管理", "frmZlEmployee"},
    };
    for (const auto &w : windows) {
        // ASSERT stops the case here, because the next lines call the factory of this class and
        // need it to exist.
        ASSERT_TRUE(IsTabWindowRegistered(w.cls)) << w.cls;
        EXPECT_EQ(TabWindowCaption(w.cls), QString::fromUtf8(w.caption));
        // The factory hands over a bare pointer to a window without an owner. The unique_ptr
        // deletes it at the end of each round, before the next window is made.
        std::unique_ptr<QWidget> form(TabWindowFactory(w.cls)());
        EXPECT_EQ(form->objectName(), w.name);
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(w.caption));
    }
}

} // namespace

// A category added from the editor's category picker shows in the open list's tree at once; the
// list stays on the category it showed.
TEST_F(PartnerWindowTest, ACategoryAddedInThePickerShowsInTheOpenListsTree)
{
    addPartner("K001", "张三商行");
    TfrmZlCustom list;
    list.FormShow();
    // Looks the node up afresh on each call, so no item pointer is kept while the tree changes.
    auto node = [&list](const QString &text) {
        return list.tvClass->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    // Selects a category first, so there is a filter that the picker's change could disturb.
    list.tvClass->setCurrentItem(node("批发客户"));
    ASSERT_EQ(codes(), QStringList{"K001"});

    // Answers the picker's prompt for a name; returning true accepts the text. The function is
    // shared by the whole program, so the previous one is kept and put back below.
    const classtree::InputFn previous = classtree::setInputFn([](const QString &, const QString &, QString &text) {
        text = QStringLiteral("零售客户");
        return true;
    });
    {
        TfrmClassSelect picker;   // as the customer editor opens it
        picker.LoadTree("ZlCustomClass");
        // The new category goes below the current node. With the top node selected it becomes a
        // first-level category, which the parent check below relies on.
        picker.TreeView1->setCurrentItem(picker.TreeView1->topLevelItem(0));
        picker.btnAddSubClick();
    }
    classtree::setInputFn(previous);

    // ASSERT, because the next line follows this pointer.
    ASSERT_NE(node("零售客户"), nullptr);
    EXPECT_EQ(node("零售客户")->parent(), list.tvClass->topLevelItem(0));
    EXPECT_EQ(list.tvClass->currentItem(), node("批发客户"));
    EXPECT_EQ(codes(), QStringList{"K001"});
}

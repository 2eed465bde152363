// The settings dialog: each tab loads from storage, saves only itself, and sets the run-time
// settings together with the file or the company row.
#include "AdminFixture.h"

#include "e2e/mainroad/UiDriver.h"
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "shell/AdminLogic.h"
#include "shell/SetVersion.h"
#include "shell/Unit_SysSet.h"
#include "support/KeyEntry.h"
#include "support/OperatorText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <optional>

namespace {
// Each call builds its own IniFile, so the value comes from the settings file and not from the
// dialog or the globals. The fallback "<absent>" tells a key that was never written from one
// stored as an empty string.
QString readKey(const QString &section, const QString &key)
{
    return ini::IniFile(strAppPath + "SysSet.ini").readString(section, key, "<absent>");
}
} // namespace

// Decimals are counted after the point, and a mask without a point counts its whole length: "0"
// gives 1 and "" gives 0, while "0." gives 0. This is why DecimalsMask(0) has to return "0." with
// the point; a bare "0" would read back as one decimal.
TEST(AdminMasks, DecimalsOfAMaskAndBack)
{
    const struct { const char *mask; int n; } cases[] = {
        {"0.00", 2}, {"0.", 0}, {"0.0000", 4}, {"0", 1}, {"", 0}, {"#,##0.000", 3}};
    for (const auto &c : cases)
        EXPECT_EQ(admin::MaskDecimals(c.mask), c.n) << c.mask;
    EXPECT_EQ(admin::DecimalsMask(0), "0.");
    EXPECT_EQ(admin::DecimalsMask(2), "0.00");
    EXPECT_EQ(admin::DecimalsMask(4), "0.0000");
}

TEST_F(AdminTest, DecimalTabShowsStoredMasksAndSavesMasksAndGlobals)
{
    {
        // PriceSet and MoneySet are stored and CountSet is left out, so one dialog covers a normal
        // mask, a mask without a point and a missing key. The inner block ends the writer before
        // the dialog is created.
        ini::IniFile f(strAppPath + "SysSet.ini");
        f.writeString("FloatSet", "PriceSet", "0.0000");
        f.writeString("FloatSet", "MoneySet", "0");
    }
    TfrmSysSet dlg;
    // The dialog opens on the company tab and btnSaveClick saves just the current tab, so the page
    // has to be selected before anything is read or saved.
    dlg.PageControl1->setCurrentWidget(dlg.tsFloat);
    EXPECT_EQ(dlg.cbbPrice->currentText(), "4");
    EXPECT_EQ(dlg.cbbCnt->currentText(), "0");    // CountSet absent: the dialog shows "0."
    EXPECT_EQ(dlg.cbbMoney->currentText(), "1");  // no point: the whole length

    dlg.cbbPrice->setCurrentText("3");
    // The box already shows 0, but its key is not in the file yet. Saving must still write it, as
    // "0.".
    dlg.cbbCnt->setCurrentText("0");
    dlg.cbbMoney->setCurrentText("2");
    EXPECT_TRUE(dlg.btnSaveClick());
    EXPECT_EQ(readKey("FloatSet", "PriceSet"), "0.000");
    EXPECT_EQ(readKey("FloatSet", "CountSet"), "0.");
    EXPECT_EQ(readKey("FloatSet", "MoneySet"), "0.00");
    // The globals hold the mask text itself, the same string as the file, and not the number of
    // decimals.
    EXPECT_EQ(PriceSet, "0.000");
    EXPECT_EQ(CountSet, "0.");
    EXPECT_EQ(MoneySet, "0.00");
    EXPECT_EQ(msgs->texts(), QStringList{"小数点设置成功！"});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(AdminTest, ASettingsFileThatCannotBeWrittenIsReportedInChineseAndChangesNothing)
{
    // The dialog is built while the settings file's name is still free, so the blocked name is met
    // by the save and not by the load.
    TfrmSysSet dlg;
    dlg.PageControl1->setCurrentWidget(dlg.tsFloat);
    dlg.cbbPrice->setCurrentText("3");
    // The settings file's name is taken by a directory.
    QFile::remove(strAppPath + "SysSet.ini");
    ASSERT_TRUE(QDir().mkdir(strAppPath + "SysSet.ini"));
    // PriceSet is noted before the click because a failed write must leave the run-time mask as it
    // was; otherwise the program would run with a setting that the file does not hold.
    const QString price = PriceSet;
    dlg.btnSave->click();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_TRUE(msgs->last().msg.startsWith("小数点设置没有保存：设置文件“SysSet.ini”无法写入。")) << msgs->last().msg.toStdString();
    EXPECT_TRUE(msgs->last().msg.contains("\n详细信息：")) << msgs->last().msg.toStdString();
    EXPECT_TRUE(lztest::EnglishOnlyInDetail(msgs->last().msg)) << msgs->last().msg.toStdString();
    EXPECT_EQ(PriceSet, price);
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    try {
        admin::SaveSysParams(strAppPath, admin::SysParams{});
        // Reached only if SaveSysParams returns normally. The storage function has to throw by
        // itself, with its own prefix for the system parameters, without a dialog around it.
        ADD_FAILURE() << "saved";
    } catch (const admin::AdminError &e) {
        EXPECT_TRUE(e.message().startsWith("系统参数没有保存：")) << e.message().toStdString();
        EXPECT_TRUE(lztest::EnglishOnlyInDetail(e.message())) << e.message().toStdString();
    }
}

TEST_F(AdminTest, SystemTabWritesEveryKeyAndItsGlobal)
{
    TfrmSysSet dlg;
    dlg.PageControl1->setCurrentWidget(dlg.tsSys);
    // The read defaults of a fresh program directory.
    EXPECT_EQ(dlg.edtAutoDir->text(), strAppPath + "Backup");
    EXPECT_TRUE(dlg.btnSpAutoCode->isChecked());
    EXPECT_TRUE(dlg.btnSXPrice1->isChecked());
    EXPECT_EQ(dlg.cbbDefaultUI->currentIndex(), 1);

    dlg.btnUpUser->setChecked(true);
    // The blanks around the path are there to be trimmed: the file and AutoDir must both end up
    // with "/srv/备份".
    dlg.edtAutoDir->setText("  /srv/备份  ");
    dlg.cbbFontSize->setCurrentText("12");
    dlg.btnSpAutoCode->setChecked(false);
    dlg.btnEmpAutoCode->setChecked(false);
    dlg.btnCusAutoCode->setChecked(true);
    dlg.btnSavedPopPrint->setChecked(true);
    dlg.btnSaveAndSh->setChecked(true);
    // In a combo box that is not editable, setCurrentText selects only an item that exists, so the
    // entry is added first.
    dlg.cbbIme->addItem("fcitx");
    dlg.cbbIme->setCurrentText("fcitx");
    dlg.btnOpMan->setChecked(true);
    dlg.btnOutPriceInCos->setChecked(true);
    dlg.btnInPriceInCos->setChecked(true);
    dlg.btnStockTip->setChecked(true);
    dlg.btnShowZero->setChecked(true);
    dlg.btnShowWarning->setChecked(true);
    dlg.btnPage->setChecked(true);
    dlg.cbbPage->setCurrentText("250");
    // The position in the list is what gets stored, not the text: index 6 becomes "6".
    dlg.cbbDefaultUI->setCurrentIndex(6);
    dlg.btnState->setChecked(true);
    dlg.btnSameName->setChecked(true);
    dlg.btnSameKg->setChecked(true);
    dlg.btnSXPrice3->setChecked(true);
    dlg.btnCosprice->setChecked(true);
    ASSERT_TRUE(dlg.btnSaveClick());
    EXPECT_EQ(msgs->texts(), QStringList{"参数已更改成功！"});

    // The third column copies the globals at the moment the table is built, so the table must come
    // after the save. Built earlier, it would hold the old values.
    const struct { const char *key; QString stored; QString global; } keys[] = {
        {"IfLogin", "1", QString::number(IfLogin)},
        {"AutoDir", "/srv/备份", AutoDir},
        {"FontSize", "12", QString::number(FontSize)},
        {"AutoSpCode", "0", QString::number(AutoSpCode)},
        {"AutoEmpCode", "0", QString::number(AutoEmpCode)},
        {"AutoCusCode", "1", QString::number(AutoCusCode)},
        {"SavedPopPrint", "1", QString::number(SavedPopPrint)},
        {"SaveAndSh", "1", QString::number(SaveAndSh)},
        {"IME", "fcitx", IME},
        {"ManType", "1", QString::number(ManType)},
        {"iOutPriceInCos", "1", QString::number(iOutPriceInCos)},
        {"iInPriceInCos", "1", QString::number(iInPriceInCos)},
        {"iStockTip", "1", QString::number(iStockTip)},
        {"iShowZero", "1", QString::number(iShowZero)},
        {"iShowWarning", "1", QString::number(iShowWarning)},
        {"iPage", "1", QString::number(iPage)},
        {"PageCount", "250", QString::number(PageCount)},
        {"iDefaultUI", "6", QString::number(iDefaultUI)},
        {"SpState", "1", QString::number(SpState)},
        {"SameSpName", "1", QString::number(SameSpName)},
        {"SameSpKg", "1", QString::number(SameSpKg)},
        {"SXPrice", "3", QString::number(SXPrice)},
        {"JHPrice", "4", QString::number(JHPrice)},
    };
    // File and global are both checked against the same expected text, so a key that is written
    // but not applied, or applied but not written, fails under its own name.
    for (const auto &k : keys) {
        EXPECT_EQ(readKey("SysSet", k.key), k.stored) << k.key;
        EXPECT_EQ(k.global, k.stored) << "global " << k.key;
    }
    // One section, whatever spelling each key was written under.
    EXPECT_EQ(iniText().count("[", Qt::CaseInsensitive), 1);
}

// A stored value with no matching radio button, here 5, must not break the load. The group then
// has no checked button, which QButtonGroup reports as -1, and saving in that state writes 1 to
// the file and the global, not 5 or -1.
TEST_F(AdminTest, UnknownPriceSourceTicksNothingAndSavesAsOne)
{
    {
        ini::IniFile f(strAppPath + "SysSet.ini");
        f.writeInteger("SysSet", "SXPrice", 5);
    }
    TfrmSysSet dlg;
    dlg.PageControl1->setCurrentWidget(dlg.tsSys);
    EXPECT_EQ(dlg.grpSXPrice->checkedId(), -1);
    EXPECT_TRUE(dlg.btnJHprice1->isChecked());
    ASSERT_TRUE(dlg.btnSaveClick());
    EXPECT_EQ(readKey("SysSet", "SXPrice"), "1");
    EXPECT_EQ(SXPrice, 1);
}

// Entering a tab loads it from storage again, so a tick that was not saved is gone after going to
// another tab and back.
TEST_F(AdminTest, SwitchingTabsDropsUnsavedEntriesAndSavingOneTabLeavesTheOthers)
{
    TfrmSysSet dlg;
    dlg.PageControl1->setCurrentWidget(dlg.tsSys);
    dlg.btnStockTip->setChecked(true);
    dlg.PageControl1->setCurrentWidget(dlg.tsFloat);
    dlg.PageControl1->setCurrentWidget(dlg.tsSys);
    EXPECT_FALSE(dlg.btnStockTip->isChecked());

    // A company edit, then the decimals tab saved: the company row is untouched.
    dlg.PageControl1->setCurrentWidget(dlg.tsCompany);
    dlg.edtName->setText("改过的名称");
    dlg.PageControl1->setCurrentWidget(dlg.tsFloat);
    ASSERT_TRUE(dlg.btnSaveClick());
    EXPECT_EQ(scalar("SELECT COMPANYNAME FROM ZLCOMPANY").asString(), "");
    // The tick on the system tab was never saved, and saving the decimals must not write that
    // tab's keys, so the key is still missing.
    EXPECT_EQ(readKey("SysSet", "iStockTip"), "<absent>");
}

TEST_F(AdminTest, CompanyTabRefusesAnEmptyNameAndSavesRowAndGlobals)
{
    TfrmSysSet dlg;
    ASSERT_EQ(dlg.PageControl1->currentWidget(), dlg.tsCompany);
    dlg.edtName->setText("   ");
    // A valid address goes along with the blank name to show that a refused save writes nothing at
    // all, not even the good fields.
    dlg.edtAddr->setText("某地");
    EXPECT_FALSE(dlg.btnSaveClick());
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
    EXPECT_EQ(msgs->last().msg, "公司名称不能为空，这里将作为所有报表的标题信息打印。");
    EXPECT_EQ(msgs->last().title, "系统警告");
    EXPECT_EQ(scalar("SELECT COMPANYADDR FROM ZLCOMPANY").asString(), "");
    // A QDialog starts with result 0 and gets another one through accept or done, so 0 here means
    // that the refusal did not accept the dialog.
    EXPECT_EQ(dlg.result(), 0);   // still open
    // The name rule also holds in SaveCompany itself, so callers that bypass the dialog are
    // refused too.
    EXPECT_THROW(admin::SaveCompany(tdm->fdCon, admin::CompanyInfo{}), admin::AdminError);

    // A set whose company table is empty gets its row.
    exec("DELETE FROM ZLCOMPANY");
    msgs->clear();
    dlg.edtName->setText("  岚舟贸易  ");
    dlg.edtPhone->setText(" 0571-1234 ");
    dlg.edtNote->setText("描述");
    EXPECT_TRUE(dlg.btnSaveClick());
    EXPECT_EQ(msgs->texts(), QStringList{"公司信息保存成功！"});
    EXPECT_EQ(count("ZLCOMPANY"), 1);
    // In SQL, joining with NULL gives NULL, so this one comparison also fails if any of the three
    // columns was left unset.
    EXPECT_EQ(scalar("SELECT COMPANYNAME || '|' || COMPANYPHONE || '|' || COMPANYNOTE FROM ZLCOMPANY").asString(),
              "岚舟贸易|0571-1234|描述");
    EXPECT_EQ(CompanyName, "岚舟贸易");
    EXPECT_EQ(CompanyPhone, "0571-1234");
    EXPECT_EQ(CompanyNote, "描述");

    // Saving again updates that row instead of adding one.
    admin::CompanyInfo c = admin::LoadCompany(tdm->fdCon);
    c.CompanyName = "新名称";
    admin::SaveCompany(tdm->fdCon, c);
    EXPECT_EQ(count("ZLCOMPANY"), 1);
    EXPECT_EQ(admin::LoadCompany(tdm->fdCon).CompanyPhone, "0571-1234");
    // No dialog took part in this save: SaveCompany sets the globals itself.
    EXPECT_EQ(CompanyName, "新名称");
}

// Another workstation entering an updated set holds the set's turn, which keeps the company table
// from being written: the save says so in Chinese and the dialog stays open with what was typed;
// once the turn has ended the same click saves it.
TEST_F(AdminTest, ACompanySaveWhileAnotherWorkstationHoldsTheSetsTurnKeepsWhatWasTyped)
{
    TfrmSysSet dlg;
    dlg.show();
    ASSERT_EQ(dlg.PageControl1->currentWidget(), dlg.tsCompany);
    // A second connection with the same parameters plays the other workstation.
    db::Connection other;
    other.open(tdm->fdCon.params());
    // The optional lets the test end the turn at a chosen point with reset() instead of at the end
    // of the scope.
    std::optional<shell::SetTurn> turn(std::in_place, other);

    // The same pairs drive the typing and the later check that each box still holds its text.
    const std::pair<QLineEdit *, QString> typed[] = {
        {dlg.edtName, QStringLiteral("岚舟贸易")}, {dlg.edtPhone, QStringLiteral("0571-1234")},
        {dlg.edtNote, QStringLiteral("五金批发")}};
    for (const auto &[box, text] : typed) {
        mainroad::mouseClick(box);
        lztest::EnterText(box, text);
    }
    mainroad::mouseClick(dlg.btnSave);
    ASSERT_EQ(msgs->count(), 1) << msgs->texts().join('|').toStdString();
    const QString said = msgs->last().msg;
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_TRUE(said.startsWith(QStringLiteral("公司信息没有保存：其他工作站正在更新本账套"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("\n详细信息："))) << said.toStdString();
    EXPECT_TRUE(lztest::EnglishOnlyInDetail(said)) << said.toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    for (const auto &[box, text] : typed)
        EXPECT_EQ(box->text(), text) << box->objectName().toStdString();
    EXPECT_EQ(scalar("SELECT COMPANYNAME FROM ZLCOMPANY").asString(), "");
    EXPECT_EQ(CompanyName, "");

    // The turn works on the other connection, so it is ended before that connection is closed.
    turn.reset();
    other.close();
    msgs->clear();
    // Nothing is typed again: the second click saves what the boxes kept after the failure.
    mainroad::mouseClick(dlg.btnSave);
    EXPECT_EQ(msgs->texts(), QStringList{"公司信息保存成功！"});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(scalar("SELECT COMPANYNAME || '|' || COMPANYPHONE || '|' || COMPANYNOTE FROM ZLCOMPANY").asString(),
              "岚舟贸易|0571-1234|五金批发");
    EXPECT_EQ(CompanyName, "岚舟贸易");
}

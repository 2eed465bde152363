// The template list of a print kind and its management: hidden templates, rename, order,
// show/hide, delete, export and import.
#include "PrintFixture.h"

#include "platform/ini/IniFile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>

namespace {

// Reads the window's rows in the order they are listed, so comparing the result checks filter and
// sorting together. A list without rows gives an empty result.
QStringList names(const TfrmBillReport &w)
{
    QStringList out;
    for (int r = 0; r < w.TemplateRows().recordCount(); ++r)
        out << w.TemplateRows().value(r, "REPORTNAME").asString();
    return out;
}

} // namespace

// The order numbers are mixed on purpose: hidden B has 1, A has 2, C has 3, and the return
// template has 0 but belongs to another kind. The first list is therefore A, C, and with hidden
// ones shown B, A, C.
TEST_F(PrintTest, ListShowsVisibleTemplatesOfTheKindInOrderAndHiddenOnesOnRequest)
{
    const QByteArray t = templateXml({"x"});
    addTemplate("送货单A", btSXCH, t, true, 2);
    addTemplate("送货单B", btSXCH, t, false, 1);
    addTemplate("送货单C", btSXCH, t, true, 3);
    addTemplate("退货单", btSXTH, t, true, 0);

    auto w = makeWindow();
    ASSERT_TRUE(w->LoadReport(btSXCH, QString()));
    EXPECT_EQ(names(*w), (QStringList{"送货单A", "送货单C"}));
    QAbstractItemModel *m = w->DBGrid->model();
    ASSERT_EQ(m->columnCount(), 3);
    // Joined into one string, the three headers 序号, 报表格式 and 状态 are checked for text and order at
    // once.
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString() + m->headerData(1, Qt::Horizontal).toString()
                  + m->headerData(2, Qt::Horizontal).toString(),
              "序号报表格式状态");
    EXPECT_EQ(m->index(0, 2).data().toString(), "显示");
    EXPECT_TRUE(progress->texts().contains("正在载入模版文件..."));
    EXPECT_EQ(progress->open(), 0);

    // "显示隐藏报表" lists every template of the kind and is remembered.
    w->btnState->setChecked(true);
    // setChecked() does not emit clicked(), so the handler is called directly. It reloads the list
    // without another LoadReport.
    w->btnStateClick();
    EXPECT_EQ(names(*w), (QStringList{"送货单B", "送货单A", "送货单C"}));
    // The column is a boolean in the table, but the window's rows hold the display text.
    EXPECT_EQ(w->TemplateRows().value(0, "ISVISIBLE").asString(), "隐藏");
    EXPECT_EQ(ini::IniFile(app->path() + "SysSet.ini").readInteger("SysSet", "reportsstate", 0), 1);

    // The new window takes the option from SysSet.ini, and showing hidden templates still does not
    // mix in those of another kind.
    auto again = makeWindow();
    EXPECT_TRUE(again->btnState->isChecked());
    ASSERT_TRUE(again->LoadReport(btSXTH, QString()));
    EXPECT_EQ(names(*again), (QStringList{"退货单"}));
}

// The only template is hidden, and a list that shows no row counts as having none. Every action
// then gives the same message and leaves the window open, unlike a run that fails.
TEST_F(PrintTest, KindWithoutTemplatesSaysSoForEveryAction)
{
    addTemplate("隐藏的", btSXCH, templateXml({"x"}), false);
    auto w = makeWindow();
    ASSERT_TRUE(w->LoadReport(btSXCH, QString()));
    EXPECT_EQ(w->TemplateCount(), 0);
    EXPECT_EQ(w->DBGrid->property("emptyText").toString(), "无格式数据");

    for (const char *b : {"btnYes", "btnPrint", "btnDes"})
        w->RunTemplate(b);
    w->btnDelClick();
    w->btnRenameClick();
    w->btnOrderNoClick();
    w->btnHideClick();
    w->btnExportClick();
    // Three RunTemplate calls and five button handlers make eight equal messages.
    EXPECT_EQ(msgs->texts(), QStringList(8, "没有报表记录"));
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(printCalls.empty());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(PrintTest, RenameRefusesATakenNameAndKeepsTheOld)
{
    addTemplate("甲", btSXCH, templateXml({"x"}));
    addTemplate("乙", btCKJH, templateXml({"x"}));
    auto w = makeWindow();
    ASSERT_TRUE(w->LoadReport(btSXCH, QString()));

    // The InputBox hook takes one answer per call, so these serve the three rename clicks in turn:
    // a name taken by another kind, the row's own name with blanks, and blanks only.
    answers = {"乙", "  甲 ", "   "};
    w->btnRenameClick();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_TRUE(msgs->last().msg.startsWith("更改失败：")) << msgs->last().msg.toStdString();
    EXPECT_GT(msgs->last().msg.size(), QString("更改失败：").size());   // the database's reason follows
    EXPECT_EQ(msgs->last().title, "错误提示");
    // The row in the list must show the old name again after the database has refused the new one.
    EXPECT_EQ(names(*w), QStringList{"甲"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REPORTS WHERE REPORTNAME='甲'").asInt(), 1);

    // The same name (trimmed) and an empty answer change nothing.
    w->btnRenameClick();
    w->btnRenameClick();
    // Still the one message from the refused name.
    EXPECT_EQ(msgs->count(), 1);

    answers = {" 丙 "};
    w->btnRenameClick();
    EXPECT_EQ(names(*w), QStringList{"丙"});
    // The blanks around 丙 are cut off before storing, or this query would find no row. The kind is
    // left as it was.
    EXPECT_EQ(scalar("SELECT TYPE FROM REPORTS WHERE REPORTNAME='丙'").asInt(), int(btSXCH));
}

TEST_F(PrintTest, OrderNumberAndVisibilityChangeTheRowInPlace)
{
    addTemplate("甲", btSXCH, templateXml({"x"}), true, 1);
    addTemplate("乙", btSXCH, templateXml({"x"}), true, 2);
    auto w = makeWindow();
    ASSERT_TRUE(w->LoadReport(btSXCH, QString()));
    w->SelectRow(0);

    answers = {"12a"};
    w->btnOrderNoClick();
    EXPECT_EQ(msgs->texts(), QStringList{"不是合法的数字，请输入数字。"});
    EXPECT_EQ(msgs->last().title, "友情提示");

    // 甲 already has number 1, so the first answer changes nothing; neither click may add a
    // message.
    answers = {"1", ""};
    w->btnOrderNoClick();
    w->btnOrderNoClick();
    EXPECT_EQ(msgs->count(), 1);

    answers = {" 9 "};
    w->btnOrderNoClick();
    EXPECT_EQ(scalar("SELECT ORDERNO FROM REPORTS WHERE REPORTNAME='甲'").asInt(), 9);
    // Not re-sorted until the list is loaded again.
    EXPECT_EQ(names(*w), (QStringList{"甲", "乙"}));
    // The new number must be in the listed row as well as in the table, without a reload.
    EXPECT_EQ(w->TemplateRows().value(0, "ORDERNO").asInt(), 9);

    // Hiding keeps the row listed, marked hidden; the next load leaves it out.
    w->btnHideClick();
    EXPECT_FALSE(scalar("SELECT ISVISIBLE FROM REPORTS WHERE REPORTNAME='甲'").asBool());
    EXPECT_EQ(w->TemplateRows().value(0, "ISVISIBLE").asString(), "隐藏");
    w->btnShowClick();
    EXPECT_TRUE(scalar("SELECT ISVISIBLE FROM REPORTS WHERE REPORTNAME='甲'").asBool());
    // Hidden once more, so that the reload leaves 乙 as the only row and the delete below acts on
    // it.
    w->btnHideClick();
    w->LoadTemplateList();
    EXPECT_EQ(names(*w), QStringList{"乙"});

    // Deleting asks first.
    msgs->queueAnswers({false, true});
    w->btnDelClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REPORTS WHERE REPORTNAME='乙'").asInt(), 1);
    w->btnDelClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REPORTS WHERE REPORTNAME='乙'").asInt(), 0);
    EXPECT_EQ(w->TemplateCount(), 0);
    // The question is still the last message, so a successful delete reports nothing.
    EXPECT_EQ(msgs->last().msg, "是否要删除？");
    EXPECT_EQ(msgs->last().title, "系统询问");
}

TEST_F(PrintTest, ExportAddsTheExtensionOnlyWhenMissing)
{
    const QByteArray bytes = templateXml({"导出 [CompanyName]"});
    addTemplate("甲", btSXCH, bytes);
    auto w = makeWindow();
    ASSERT_TRUE(w->LoadReport(btSXCH, QString()));

    // The extension is compared without regard to case: "abc" becomes "abc.fr3", while "abc.FR3"
    // stays as typed. Blanks around the path are cut off first.
    const struct { QString chosen, written; } cases[] = {
        {app->path() + "abc", app->path() + "abc.fr3"},
        {app->path() + "abc.FR3", app->path() + "abc.FR3"},
        {"  " + app->path() + "def.fr3  ", app->path() + "def.fr3"},
    };
    for (const auto &c : cases) {
        msgs->clear();
        w->GetSaveFileName = [&] { return c.chosen; };
        w->btnExportClick();
        QFile f(c.written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.written.toStdString();
        EXPECT_EQ(f.readAll(), bytes);
        // The message names the file actually written, with the added extension, not the name that
        // was chosen.
        EXPECT_EQ(msgs->texts(), QStringList{"已成功导出到：" + c.written});
    }
    EXPECT_FALSE(QFile::exists(app->path() + "abc.FR3.fr3"));

    msgs->clear();
    // A blank file name counts as a cancelled dialog: no export and no message.
    w->GetSaveFileName = [] { return QString("  "); };
    w->btnExportClick();
    EXPECT_EQ(msgs->count(), 0);

    // The directory does not exist and is not created, so writing fails and the reason is shown.
    w->GetSaveFileName = [&] { return app->path() + "no/such/dir/x"; };
    w->btnExportClick();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_TRUE(msgs->last().msg.startsWith("导出失败：")) << msgs->last().msg.toStdString();
}

TEST_F(PrintTest, ImportChecksInOrderAndStoresANewVisibleRowOfTheKind)
{
    addTemplate("已有", btCKJH, templateXml({"x"}));   // another kind: names are unique over all kinds
    const QByteArray bytes = templateXml({"导入的"});
    const QString file = app->path() + "new.fr3";
    printing::WriteTemplateFile(file, bytes);

    auto w = makeWindow();
    ASSERT_TRUE(w->LoadReport(btSXCH, QString()));

    struct Case { QString name, file, message; bool nameFocused; };
    // Each case passes the checks before the one it is meant to hit: name given, file chosen, name
    // free, file present. " 已有 " also shows that the name is trimmed before it is compared.
    const Case refusals[] = {
        {"  ", file, "请输入报表格式名称。", true},
        {"新格式", "", "请选择格式文件。", false},
        {" 已有 ", file, "已存在该格式名称，请重新输入另外一个名称。", true},
        {"新格式", app->path() + "gone.fr3", "选择的格式文件已不存在，请重新选择。", false},
    };
    for (const Case &c : refusals) {
        msgs->clear();
        w->RunImportDialog = [&](TfrmImPortReport &dlg) {
            dlg.show();
            dlg.edtName->setText(c.name);
            dlg.edtFileName->setText(c.file);
            // Focus starts on the file box, so finding it on the name box afterwards proves that
            // the refusal moved it there.
            dlg.edtFileName->setFocus();
            EXPECT_FALSE(dlg.btnImportClick());
            EXPECT_FALSE(dlg.FisSelect);
            if (c.nameFocused)
                EXPECT_EQ(dlg.focusWidget(), dlg.edtName) << c.message.toStdString();
        };
        w->btnImportClick();
        EXPECT_EQ(msgs->texts(), QStringList{c.message});
    }
    // Only the seeded row is left: none of the four refusals stored anything.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REPORTS").asInt(), 1);

    msgs->clear();
    w->RunImportDialog = [&](TfrmImPortReport &dlg) {
        dlg.edtName->setText("  新格式 ");
        // Stands in for the file dialog; ChooseFile puts the path it returns into the read-only
        // box.
        dlg.GetOpenFileName = [&] { return file; };
        dlg.ChooseFile();
        EXPECT_TRUE(dlg.edtFileName->isReadOnly());
        EXPECT_TRUE(dlg.btnImportClick());
    };
    w->btnImportClick();
    EXPECT_EQ(msgs->texts(), QStringList{"导入成功，如需更改显示顺序，可点击更改序号进行排序"});
    // A query of its own checks what was stored, independent of the rows the window keeps.
    db::Query q(tdm->fdCon, "SELECT ISVISIBLE, ORDERNO, TYPE, REPORTOBJ FROM REPORTS WHERE REPORTNAME=:n");
    q.setParam("n", "新格式");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.value(0, 0).asBool());
    EXPECT_EQ(q.value(0, 1).asInt(), 1);
    EXPECT_EQ(q.value(0, 2).asInt(), int(btSXCH));
    EXPECT_EQ(q.value(0, 3).asBytes(), bytes);
    EXPECT_EQ(names(*w), QStringList{"新格式"});
    // The imported template becomes the current row, ready for the next command.
    EXPECT_EQ(w->CurrentName(), "新格式");

    // With the list closed there is nothing to import into.
    tdm->fdReports.close();
    msgs->clear();
    // The import hook from above is still set, but the closed list is noticed before the dialog
    // opens, so its message is the only one.
    w->btnImportClick();
    EXPECT_EQ(msgs->texts(), QStringList{"当前数据集不可用，请重新打开软件重试"});
}

// Qt's own texts after the program's start-up routine: standard buttons, the input box, the
// widget file dialog and the context menu of an edit box read in Chinese.
#include "shell/StartUp.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A caption without its mnemonic: "保存(&S)" and "&Save" become "保存" and "Save".
QString plain(QString text)
{
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
    return text.remove(mnemonic).trimmed();
}

QStringList buttonTexts(const QWidget &w)
{
    QStringList out;
    for (const QPushButton *b : w.findChildren<QPushButton *>())
        if (!b->text().isEmpty())
            out << plain(b->text());
    return out;
}

} // namespace

TEST(QtTranslations, StandardDialogsAndMenusAreChineseAfterStartUp)
{
    shell::InitApplication(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    EXPECT_TRUE(shell::LoadQtTranslations());   // already there: loaded once

    // The standard buttons of a question box.
    QMessageBox ask(QMessageBox::Question, QStringLiteral("系统询问"), QStringLiteral("继续？"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(plain(ask.button(QMessageBox::Ok)->text()), QStringLiteral("确定"));
    EXPECT_EQ(plain(ask.button(QMessageBox::Cancel)->text()), QStringLiteral("取消"));
    EXPECT_EQ(plain(ask.button(QMessageBox::Yes)->text()), QStringLiteral("是"));
    EXPECT_EQ(plain(ask.button(QMessageBox::No)->text()), QStringLiteral("否"));

    // The input box the category and account-set windows use.
    QInputDialog input;
    input.setLabelText(QStringLiteral("请输入名称："));
    input.show();
    const QStringList inputButtons = buttonTexts(input);
    EXPECT_TRUE(inputButtons.contains(QStringLiteral("确定"))) << inputButtons.join('|').toStdString();
    EXPECT_TRUE(inputButtons.contains(QStringLiteral("取消"))) << inputButtons.join('|').toStdString();
    input.hide();

    // The file dialog of backups and exports, as Qt's own widget dialog.
    QFileDialog save(nullptr, QStringLiteral("备份当前帐套"));
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.show();
    const QStringList fileButtons = buttonTexts(save);
    EXPECT_TRUE(fileButtons.contains(QStringLiteral("保存"))) << fileButtons.join('|').toStdString();
    EXPECT_TRUE(fileButtons.contains(QStringLiteral("取消"))) << fileButtons.join('|').toStdString();
    QStringList labels;
    for (const QLabel *l : save.findChildren<QLabel *>())
        labels << plain(l->text());
    EXPECT_FALSE(labels.contains(QStringLiteral("Look in:"))) << labels.join('|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("File name:"))) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.filter(QStringLiteral("文件")).size() >= 1) << labels.join('|').toStdString();
    save.hide();

    // The context menu of an edit box.
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList entries;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator())
            entries << plain(a->text()).section(QLatin1Char('\t'), 0, 0);
    // Qt's own catalogue writes "撤消" for undo.
    for (const char *want : {"撤消", "重做", "剪切", "复制", "粘贴", "删除", "全选"})
        EXPECT_TRUE(entries.contains(QString::fromUtf8(want))) << want << ": " << entries.join('|').toStdString();
}

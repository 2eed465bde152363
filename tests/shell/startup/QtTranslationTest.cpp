// Qt's own texts after the program's start-up routine: standard buttons, the input box, the
// widget file dialog (its buttons and its columns) and the context menu of an edit box read in
// Chinese.
#include "shell/StartUp.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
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

// The open dialog of an import, through QFileDialog's static function as the windows call it:
// a folder's type, a file's type, its size and date read in Chinese (Qt writes "Folder",
// "4.88 KiB", the MIME type's English name and the session's date format).
TEST(QtTranslations, FileDialogColumnsAreChinese)
{
    shell::InitApplication(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("子目录")));
    QFile sheet(dir.filePath(QStringLiteral("商品资料.xls")));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write(QByteArray(5000, 'x'));
    sheet.close();

    QStringList header;
    QMap<QString, QStringList> rows;   // name -> size, type, date
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        auto *tree = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
        const QAbstractItemModel *m = tree ? tree->model() : nullptr;
        if (!m || m->rowCount(tree->rootIndex()) < 2)
            return;   // the folder is still being read
        look.stop();
        for (int c = 0; c < m->columnCount(); ++c)
            header << m->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < m->rowCount(tree->rootIndex()); ++r) {
            QStringList cells;
            for (int c = 1; c < m->columnCount(tree->rootIndex()); ++c)
                cells << m->index(r, c, tree->rootIndex()).data().toString();
            rows.insert(m->index(r, 0, tree->rootIndex()).data().toString(), cells);
        }
        dlg->setViewMode(QFileDialog::Detail);
        dlg->resize(800, 400);
        lztest::SaveScreenshot(dlg, QStringLiteral("file_open_dialog"));
        // Choosing works through the Chinese columns as before.
        for (int r = 0; r < m->rowCount(tree->rootIndex()); ++r) {
            const QModelIndex at = m->index(r, 0, tree->rootIndex());
            if (at.data().toString() == QStringLiteral("商品资料.xls"))
                tree->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
        }
        QMetaObject::invokeMethod(dlg, "accept");
    });
    look.start(20);
    QTimer::singleShot(20000, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();   // the dialog never filled: fail instead of hanging
    });
    const QString chosen = QFileDialog::getOpenFileName(nullptr, QStringLiteral("打开"), dir.path(),
                                                        QStringLiteral("Excel文件类型 (*.xls *.xlsx)"), nullptr,
                                                        QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(chosen, sheet.fileName());

    EXPECT_EQ(header, (QStringList{"名称", "体积", "类型", "修改日期"}));   // Qt's own catalogue
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"));
    ASSERT_EQ(rows.size(), 2);
    const QStringList folder = rows.value(QStringLiteral("子目录"));
    ASSERT_EQ(folder.size(), 3);
    EXPECT_EQ(folder.at(0), QString());
    EXPECT_EQ(folder.at(1), QStringLiteral("文件夹"));
    EXPECT_TRUE(stamp.match(folder.at(2)).hasMatch()) << folder.at(2).toStdString();
    const QStringList file = rows.value(QStringLiteral("商品资料.xls"));
    ASSERT_EQ(file.size(), 3);
    EXPECT_EQ(file.at(0), QStringLiteral("4.88 KB"));
    EXPECT_EQ(file.at(1), QStringLiteral("Excel 电子表格"));
    EXPECT_TRUE(stamp.match(file.at(2)).hasMatch()) << file.at(2).toStdString();
}

/*
 * Collects barcode and quantity rows from text files into an in-memory preview and lets the caller
 * take them once the operator accepts. BitBtn1Click insists on a separator, asks for a path and
 * hands it to ReadFile, which merges the file into a copy of m_rows on a background task and puts
 * the copy in place only on success. The grid and the row count are just a picture of m_rows,
 * redrawn by showRows after a change. BitBtn2Click sets iFlag and closes the window, after which
 * the caller reads Rows().
 */
#include "inventory/Unit_ExportInPD.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/Unit_Process.h"
#include "platform/ui/PickOnly.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// The parent owns the label and deletes it with the window, so the member pointers must not be
// deleted by hand.
QLabel *redLine(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("color: red;"));
    l->setWordWrap(true);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TfrmExportInPD::TfrmExportInPD(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmExportInPD"));
    setWindowTitle(QStringLiteral("盘点机数据导入"));
    setFixedSize(370, 560);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Label1 = redLine(this, "Label1", QStringLiteral("1.导入TXT文件，分成两列，即条码和数量，单次导入最多1000条"));
    Label2 = redLine(this, "Label2", QStringLiteral("2.导入文件后点生成盘点按钮即可把数据导入到盘点单中"));
    Label3 = redLine(this, "Label3", QStringLiteral("3.导入前请选择好条码与数量之间的分隔符，否则显示不正确"));
    Label4 = new QLabel(QStringLiteral("请选择条码与数量的分隔符"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("逗号"), QStringLiteral("TAB制表符")});
    // Filling an empty combo box selects its first entry; -1 undoes that, so the operator has to
    // choose a separator and BitBtn1Click can tell when none was chosen.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->installEventFilter(this);
    ui::SetPickOnly(ComboBox1);
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("导入TXT文件"));

    // The grid starts with kMaxRows empty lines, and showRows keeps at least that many, so the
    // preview looks the same size however few rows it holds.
    strGrid = new QTableWidget(kMaxRows, 2, this);
    strGrid->setObjectName(QStringLiteral("strGrid"));
    strGrid->setHorizontalHeaderLabels({QStringLiteral("条形码"), QStringLiteral("数量")});
    strGrid->verticalHeader()->hide();
    strGrid->verticalHeader()->setDefaultSectionSize(22);
    strGrid->setColumnWidth(0, 241);
    strGrid->setColumnWidth(1, 88);
    strGrid->horizontalHeader()->setFixedHeight(30);
    strGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    strGrid->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background-color: rgb(218, 236, 249); color: black; padding-left: 6px;"
        " border: none; border-right: 1px solid rgb(215, 215, 215);"
        " border-bottom: 1px solid rgb(215, 215, 215); }"));
    strGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    strGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    strGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Odd data rows light grey, even rows white, thin grey grid lines.
    strGrid->setAlternatingRowColors(true);
    QPalette gp = strGrid->palette();
    gp.setColor(QPalette::Base, QColor(245, 245, 245));
    gp.setColor(QPalette::AlternateBase, Qt::white);
    gp.setColor(QPalette::Text, Qt::black);
    strGrid->setPalette(gp);
    strGrid->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: rgb(215, 215, 215); }"));

    auto *lbQty = new QLabel(QStringLiteral("共计行数"), this);
    lbQty->setObjectName(QStringLiteral("Label5"));
    edtQty = new QLineEdit(QStringLiteral("0"), this);
    edtQty->setObjectName(QStringLiteral("edtQty"));
    edtQty->setReadOnly(true);
    edtQty->setFixedWidth(80);
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("生成盘点"));
    BitBtn2->setStyleSheet(QStringLiteral("color: red;"));
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("清空表格"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->addWidget(Label1);
    outer->addWidget(Label2);
    outer->addWidget(Label3);
    auto *sepRow = new QHBoxLayout;
    sepRow->addWidget(Label4);
    sepRow->addWidget(ComboBox1, 1);
    outer->addLayout(sepRow);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(BitBtn1);
    fileRow->addStretch();
    fileRow->addWidget(lbQty);
    fileRow->addWidget(edtQty);
    outer->addLayout(fileRow);
    outer->addWidget(strGrid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    outer->addLayout(buttons);

    // A cancelled dialog returns an empty path, which BitBtn1Click takes as nothing to do. A
    // replacement must keep to that.
    GetOpenFileName = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("打开"), QString(),
                                            QStringLiteral("txt文本文件 (*.txt)"));
    };
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmExportInPD::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmExportInPD::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmExportInPD::BitBtn3Click);
}

// Returning true swallows the key before the box sees it. Space counts as printable and is let
// through by name; arrows, Enter and other keys without printable text go on to the box as well.
bool TfrmExportInPD::eventFilter(QObject *obj, QEvent *ev)
{
    // The separator is chosen from the list only: typed characters are discarded.
    if (obj == ComboBox1 && ev->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent *>(ev)->text();
        if (!t.isEmpty() && t.at(0).isPrint() && t != QStringLiteral(" "))
            return true;
    }
    return TfrmBase::eventFilter(obj, ev);
}

void TfrmExportInPD::BitBtn1Click()
{
    if (ComboBox1->currentText().trimmed().isEmpty() || ComboBox1->currentIndex() < 0) {
        TipMsg(QStringLiteral("请选择条码与数量之间的分隔符"));
        ComboBox1->setFocus();
        // The slot can also be called while the window is not shown, and then no popup is opened.
        if (isVisible())
            ComboBox1->showPopup();
        return;
    }
    const QString path = GetOpenFileName ? GetOpenFileName() : QString();
    if (path.trimmed().isEmpty())
        return;
    ReadFile(path);
}

bool TfrmExportInPD::ReadFile(const QString &path)
{
    // Any index but 1 reads as comma, even -1 when nothing is chosen. ReadFile does not check the
    // choice itself; BitBtn1Click does so before calling it.
    const inventory::DeviceSeparator sep =
        ComboBox1->currentIndex() == 1 ? inventory::DeviceSeparator::Tab : inventory::DeviceSeparator::Comma;
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ErrMsg(QStringLiteral("不能打开文件【%1】，请确认文件存在并且可以读取。").arg(name));
        return false;
    }
    const qint64 size = f.size();
    // The file is merged into a copy, so a cancel or an error halfway leaves the preview as it
    // was. Because the copy starts with the rows already held, the limit covers all files
    // together: with 990 rows held, a file bringing 11 new barcodes is refused whole.
    std::vector<inventory::DeviceRow> merged = m_rows;
    int records = 0;
    try {
        // Off the window's thread: a long file leaves the window painting and "取消" working.
        RunInBackground(QStringLiteral("正在读取文件【%1】，请稍后...").arg(name), [&](TaskControl &task) {
            // This runs on the background task and uses f, merged and records by reference, so
            // they must stay alive and untouched until RunInBackground returns. The progress
            // callback is where a cancel takes effect: task.check() throws TaskCancelled out of
            // the reader.
            records = inventory::ReadDeviceFile(f, sep, merged, kMaxRows, [&](qint64 bytes) {
                task.check();
                // An empty file would divide by zero here. Otherwise 512 of 2048 bytes read shows
                // 25%.
                if (size > 0)
                    task.setText(QStringLiteral("正在读取文件【%1】，请稍后...（%2%）").arg(name).arg(bytes * 100 / size));
            });
        });
    } catch (const TaskCancelled &) {
        TipMsg(QStringLiteral("已取消，文件【%1】没有导入。").arg(name));
        return false;
    } catch (const inventory::DeviceLimitError &e) {
        WarnMsg(QStringLiteral("导入文件【%1】时，从第%2行起条码超过了单次导入最多%3条的限制，该文件没有导入。\n"
                               "请先点【生成盘点】导入表格中的数据，再分次导入其余的文件。")
                    .arg(name)
                    .arg(e.line())
                    .arg(kMaxRows));
        return false;
    } catch (const inventory::DeviceFileError &e) {
        WarnMsg(QStringLiteral("文件【%1】%2\n该文件没有导入，请改正后再导入。").arg(name, e.message()));
        return false;
    } catch (const std::exception &e) {
        ErrMsg(QString::fromStdString(e.what()) + QStringLiteral("\n该文件没有导入。"));
        return false;
    }
    f.close();
    // A file without a single record is reported and counts as not taken, so the preview is not
    // redrawn.
    if (records == 0) {
        TipMsg(QStringLiteral("文件【%1】中没有盘点数据。").arg(name));
        return false;
    }
    // The only place where a file's rows enter the preview, reached when the whole file was read
    // without an error.
    m_rows = std::move(merged);
    showRows();
    return true;
}

void TfrmExportInPD::showRows()
{
    // Deletes the old cells but keeps the headers. Without it, going from 5 rows to none would
    // leave the 5 old lines on show.
    strGrid->clearContents();
    // Three rows still give 1000 lines, 997 of them blank, so the line count of the grid says
    // nothing about the data; edtQty shows the real number.
    strGrid->setRowCount(std::max(kMaxRows, int(m_rows.size())));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const inventory::DeviceRow &row = m_rows[size_t(r)];
        strGrid->setItem(r, 0, new QTableWidgetItem(row.barcode));
        auto *qty = new QTableWidgetItem(row.qty.format(CountSet));
        // The exact quantity travels with the cell; the mask is for the eye only.
        qty->setData(Qt::UserRole, row.qty.toString());
        qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        strGrid->setItem(r, 1, qty);
    }
    edtQty->setText(QString::number(m_rows.size()));
}

void TfrmExportInPD::BitBtn2Click()
{
    // An empty preview is never accepted, so iFlag being true means that Rows() holds at least one
    // row.
    if (m_rows.empty()) {
        TipMsg(QStringLiteral("请导入盘点机的TXT文件数据。"));
        return;
    }
    // Set before accept() ends the dialog, because the caller tests iFlag, not the dialog's result
    // code. Nothing here sets it back to false, so each import needs a new window.
    iFlag = true;
    accept();
}

void TfrmExportInPD::BitBtn3Click()
{
    if (!AskMsg(QStringLiteral("确定要清除表格中的数据吗？")))
        return;
    // Only the rows go; the chosen separator stays for the next file.
    m_rows.clear();
    showRows();
}

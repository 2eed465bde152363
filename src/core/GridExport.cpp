/*
 * Writes the rows of a data set to an .xlsx sheet, taking the columns, titles and row order from
 * the grid that shows them. Both public exports end in writeGrid, which reports trouble by
 * exception; DataToExcel turns that into a plain false, while GridToXls shows the message itself.
 * ExportToNewFile wraps DataToExcel in the dialogue with the operator: it obtains a name, refuses
 * one that exists, exports, then offers to open the result.
 */
#include "GridExport.h"

#include "core/rules/Formats.h"
#include "IMCode.h"
#include "MsgBox.h"
#include "Unit_Process.h"
#include "platform/db/DataSet.h"
#include "platform/sheet/XlsxWriter.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// Display width in characters, a CJK character counting twice.
int textWidth(const QString &s)
{
    int w = 0;
    // "数量A" gives 2 + 2 + 1 = 5.
    for (QChar c : s)
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

// Titles go to sheet row 0 and records follow from row 1. The lists fields, cols and widths run in
// parallel, so one index c means the same column in all three and in the sheet.
void writeGrid(ui::DataGrid *grid, db::DataSet *ds, const QString &sheetName, const QString &path)
{
    const QStringList fields = grid->visibleFields();
    sheet::XlsxWriter out(path, sheetName);
    QList<int> widths;
    for (int c = 0; c < fields.size(); ++c) {
        const QString title = grid->columnTitle(fields[c]);
        out.writeText(0, c, title);
        widths << textWidth(title);
    }
    QList<int> cols;
    for (const QString &f : fields)
        cols << ds->requireField(f);

    // Fetching comes before the count, so that the loop covers the whole result rather than the
    // part read so far.
    ds->fetchAll();
    const int rows = ds->recordCount();
    // The rows in the order the grid shows them (a title click may have sorted them).
    for (int pos = 0; pos < rows; ++pos) {
        const int shownAt = grid->recordAt(pos);
        // A negative answer from the grid falls back to the data set's own order.
        const int r = shownAt >= 0 ? shownAt : pos;
        const int line = pos + 1;
        for (int c = 0; c < cols.size(); ++c) {
            const db::Value v = ds->value(r, cols[c]);
            // A null leaves its cell unwritten and has no effect on the column width.
            if (v.isNull())
                continue;
            QString shown;
            switch (ds->fieldDef(cols[c]).type) {
            case db::FieldType::Decimal:
            case db::FieldType::Integer:
            case db::FieldType::Double:
                // Numbers bypass the grid's cell text, so a display mask does not alter what is
                // exported.
                shown = v.asString();
                out.writeDecimal(line, c, shown);
                break;
            case db::FieldType::Date:
                // The formatted text only measures the column; the cell itself receives the date
                // value.
                shown = fmt::FormatDate(v.asDate());
                out.writeDate(line, c, v.asDate());
                break;
            case db::FieldType::DateTime:
                shown = fmt::FormatDateTime(v.asDateTime());
                out.writeDateTime(line, c, v.asDateTime());
                break;
            default:
                // Texts exactly as stored; other kinds as the grid shows them.
                shown = ds->fieldDef(cols[c]).type == db::FieldType::Text ? v.asString()
                                                                         : grid->cellText(r, fields[c]);
                out.writeText(line, c, shown);
                break;
            }
            widths[c] = std::max(widths[c], textWidth(shown));
        }
        // Lets the window repaint after records 499, 999 and so on. User input is held back, so a
        // click cannot start another action halfway through the export.
        if (r % 500 == 499)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Two characters of margin, at most 80 in all: a widest text of 12 gives 14, one of 120 gives
    // 80.
    for (int c = 0; c < widths.size(); ++c)
        out.setColumnWidth(c, std::min(widths[c] + 2, 80));
    out.close();
}

} // namespace

bool DataToExcel(ui::DataGrid *AGrid, db::DataSet *ADataSet, const QString &ASheetName,
                 const QString &AFileName)
{
    if (!AGrid || !ADataSet || !ADataSet->isOpen() || ADataSet->isEmpty() || AFileName.trimmed().isEmpty())
        return false;
    const QString sheetName = GetIMCode(ASheetName, imMarkUnknown, 255);
    ProgressWindow progress(QStringLiteral("正在导出数据，请稍等。请不要执行任何操作..."));
    // The current record is put back after the export, whether it succeeded or failed, provided
    // the number still lies within the data set.
    const int keep = ADataSet->recNo();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    try {
        writeGrid(AGrid, ADataSet, sheetName, AFileName);
        ok = true;
    } catch (const std::exception &) {
        ok = false;
    }
    QGuiApplication::restoreOverrideCursor();
    if (keep >= 0 && keep < ADataSet->recordCount())
        ADataSet->setRecNo(keep);
    return ok;
}

bool GridToXls(ui::DataGrid *AGrid, const QString &AFileName)
{
    QString path = AFileName;
    // "report" becomes "report.xlsx", while "report.XLSX" stays as it is.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    db::DataSet *ds = AGrid ? AGrid->dataSet() : nullptr;
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        writeGrid(AGrid, ds, QStringLiteral("Sheet1"), path);
        // The wait cursor is lifted before the message appears, here and in the handler, so it
        // does not hang over the box.
        QGuiApplication::restoreOverrideCursor();
        TipMsg(QStringLiteral("数据导出成功"));
        return true;
    } catch (const std::exception &e) {
        QGuiApplication::restoreOverrideCursor();
        ErrMsg(QStringLiteral("错误：") + QString::fromStdString(e.what()));
        return false;
    }
}

// The callbacks supply the file name and open the finished file, which keeps this flow free of any
// particular dialog. An empty name, or no choose callback, ends it silently.
void ExportToNewFile(ui::DataGrid *AGrid, db::DataSet *ADataSet, const QString &ASheetName,
                     const std::function<QString()> &choose, const std::function<void(const QString &)> &open)
{
    if (!ADataSet || !ADataSet->isOpen() || ADataSet->isEmpty()) {
        WarnMsg(QStringLiteral("没有数据可导出。"));
        return;
    }
    QString path = choose ? choose().trimmed() : QString();
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // Tested after the suffix is added, so typing "a" is refused when "a.xlsx" exists.
    if (QFileInfo::exists(path)) {
        WarnMsg(QStringLiteral("该文件名已经存在了，请输入其它的文件名。"));
        return;
    }
    if (!DataToExcel(AGrid, ADataSet, ASheetName, path)) {
        ErrMsg(QStringLiteral("导出文件失败，请您重新试一下次。"));
        return;
    }
    if (AskMsg(QStringLiteral("文件已经成功导出，是否现在打开该文件？")) && open)
        open(path);
}

QString ChooseExportFileName(QWidget *parent)
{
    QFileDialog dlg(parent, QStringLiteral("导出EXCEL"), QString(), QStringLiteral("Excel文件类型 (*.xlsx)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("xlsx"));
    // Existing names are refused by the export itself, not overwritten after a question.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Cancelling yields an empty name, which ExportToNewFile takes as giving up.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

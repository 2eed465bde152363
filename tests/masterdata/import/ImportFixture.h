// Import cases: sheets written as .xls (Python's xlwt) or .xlsx (libxlsxwriter) from one table of
// values, read back through the sheet readers as the window reads them.
#pragma once

#include "platform/sheet/Workbook.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <vector>

namespace importtest {

// A cell of a table to write: text, a number, a date, or nothing.
using Table = std::vector<std::vector<QVariant>>;
// An invalid QVariant stands for a cell that is not there: writeXlsx writes nothing for it, and
// writeXls passes it on as JSON null, which the script skips. It is not the same as a cell holding
// an empty text.
inline QVariant none() { return {}; }

enum class Format { Xls, Xlsx };

inline const char *formatName(Format f) { return f == Format::Xls ? "xls" : "xlsx"; }

inline bool writeXlsx(const QString &path, const Table &t)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    for (size_t r = 0; r < t.size(); ++r)
        for (size_t c = 0; c < t[r].size(); ++c) {
            const QVariant &v = t[r][c];
            const auto row = lxw_row_t(r);
            const auto col = lxw_col_t(c);
            // The QVariant's type decides the kind of cell, so "1.5" stays a text while 1.5
            // becomes a number. Ints and doubles both end in the number branch.
            if (v.typeId() == QMetaType::QString) {
                worksheet_write_string(ws, row, col, v.toString().toUtf8().constData(), nullptr);
            } else if (v.typeId() == QMetaType::QDate) {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, row, col, &dt, date);
            } else if (v.isValid()) {
                worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
            }
        }
    // libxlsxwriter assembles the file on closing and frees the workbook there, so only this
    // result tells whether the file was written.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Hands the table to Python as a JSON file next to the target, and the script turns each value
// back into an xlwt cell.
inline bool writeXls(const QString &path, const Table &t)
{
    QJsonArray rows;
    for (const auto &r : t) {
        QJsonArray cells;
        for (const QVariant &v : r) {
            if (v.typeId() == QMetaType::QString)
                cells.append(v.toString());
            else if (v.typeId() == QMetaType::QDate)
                cells.append(QJsonObject{{"date", v.toDate().toString(Qt::ISODate)}});
            else if (v.isValid())
                cells.append(v.toDouble());
            else
                cells.append(QJsonValue());
        }
        rows.append(cells);
    }
    const QString json = path + ".json";
    {
        // The inner block closes and flushes the file before Python opens it.
        QFile f(json);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    }
    const QString script = QStringLiteral(R"(
import datetime, json, sys, xlwt
rows = json.load(open(sys.argv[1], encoding='utf-8'))
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Sheet1')
d = xlwt.easyxf(num_format_str='yyyy-mm-dd')
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v is None: continue
        if isinstance(v, dict):
            ws.write(r, c, datetime.date.fromisoformat(v['date']), d)
        else:
            ws.write(r, c, v)
wb.save(sys.argv[2])
)");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, json, path});
    // A process that cannot start also makes the wait fail, so a missing interpreter ends here as
    // a test failure.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3/xlwt: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Writes the table in the format and reads its first sheet back.
inline sheet::Sheet roundTrip(const QTemporaryDir &dir, Format f, const Table &t, const QString &name = "t")
{
    // A second call with the same name and format in one directory writes over the first file.
    const QString path = dir.filePath(name + (f == Format::Xls ? ".xls" : ".xlsx"));
    const bool ok = f == Format::Xls ? writeXls(path, t) : writeXlsx(path, t);
    // The fatal ASSERT macros need a function returning void, hence EXPECT.
    EXPECT_TRUE(ok);
    return sheet::Workbook::open(path)->readSheet(0);
}

} // namespace importtest

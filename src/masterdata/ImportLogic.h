// The Excel import of goods, partners and employees without its windows: which sheet column feeds
// which table column, the choices the window must have before an import starts, and the import
// itself, which reads every data row of a sheet, checks it as the record editors check a new
// record (duplicate codes, also between rows of the sheet, and the same-name settings of goods)
// and inserts all rows in one transaction: all or nothing. Every refusal names the sheet row.
#pragma once

#include "platform/db/Connection.h"
#include "platform/sheet/Workbook.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace masterdata {

enum class ImportKind { Goods, Partners, Employees };

// One drop-down list of the mapping box.
struct ImportField
{
    enum Source {
        Column,     // a sheet column (its values are read row by row)
        Category,   // the category picked for all rows
        State,      // a fixed list for all rows (in-use state)
        Sex         // a fixed list for all rows (employees' sex)
    };
    QString key;      // the table column ("SPCODE"); for the fixed choices "CLASSID", "STATE", "SEX"
    QString label;    // the list's label ("商品编码")
    QString control;  // the list's component name ("cbbSpCode")
    Source source = Column;
    QStringList items;   // the fixed list's values, the default first
};

// What one import family is: its window, table, lists and texts.
struct ImportFamily
{
    ImportKind kind;
    QString windowClass;    // "TfrmExcelToSp"
    QString caption;        // "商品资料导入"
    QString fileFilter;     // the open dialog's filter
    QString templateFile;   // under the program directory: "Excel/商品资料模板.xls"
    QString classTable;     // the category table of the category list ("ZlSpClass")
    QString emptyNameMessage;
    QString failurePrefix;  // "导入商品资料失败："
    QStringList helpLines;  // the four lines of "导入帮助"
    std::vector<ImportField> fields;   // in the order of the mapping box
    // The required choices in the order they are checked: (field key, message).
    std::vector<std::pair<QString, QString>> required;

    const ImportField *field(const QString &key) const;
};

const ImportFamily &ImportFamilyOf(ImportKind kind);

inline const QString kImportEmptyCode =
    QStringLiteral("编码列有空值，不能导入，请打开EXCEL文件填写好编码列的内容。");
inline const QString kImportDone = QStringLiteral("本次导入操作已完成。");

// The window's choices: a sheet column (from 0) per mapped field key, and the fixed choices.
struct ImportChoices
{
    std::map<QString, int> columns;   // unmapped fields are absent
    QString classText;                // "<id>)<name>" of the category list
    QString stateText;                // "启用"/"停用", employees "在职"/"离职"
    QString sexText;                  // employees: "男性", "女性" or "未知"
};

// The first required choice that is missing, as the key of its field (and its message in
// *message); empty when all are there.
QString MissingChoice(const ImportFamily &family, const ImportChoices &choices, QString *message);

// The names of a sheet's columns as the mapping lists offer them: the texts of its first row,
// trimmed; a column without a name is "F<n>" (n from 1).
QStringList SheetColumnNames(const sheet::Sheet &sheet);

// A refused import. text() is what the operator reads: the sheet row and the reason.
class ImportError : public std::runtime_error
{
public:
    enum Kind {
        EmptyCode,   // shown with TipMsg
        EmptyName,   // shown with WarnMsg
        Rejected     // shown with ErrMsg after the family's failure prefix
    };
    ImportError(Kind kind, const QString &sheetName, int sheetRow, const QString &reason);
    Kind kind() const { return m_kind; }
    int sheetRow() const { return m_row; }
    QString reason() const { return m_reason; }
    // "工作表“Sheet1”第 5 行：" + reason; the reason alone when no row is concerned.
    QString text() const { return m_text; }

private:
    Kind m_kind;
    int m_row;
    QString m_reason;
    QString m_text;
};

// Imports the data rows of the sheet (every row after its first) into the family's table in one
// transaction and returns the number of rows stored. Every row is read and checked first (empty
// codes and names, numbers and dates, numbers with more than four decimals, texts longer than
// their columns); then, inside the transaction, each row passes the editor's check for a new
// record and is inserted. Throws ImportError naming the row (nothing stored); a database error
// outside any row passes as it is, also with nothing stored. checking(done, total) is called as
// rows are checked, progress(done, total) as they are stored; either may throw to stop the
// import, which then stores nothing.
// Memory: no row is kept beyond its own step, so an import needs little more than the sheet.
int ImportSheet(db::Connection &conn, ImportKind kind, const sheet::Sheet &sheet,
                const ImportChoices &choices,
                const std::function<void(int done, int total)> &progress = {},
                const std::function<void(int done, int total)> &checking = {});

} // namespace masterdata

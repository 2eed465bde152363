// Printing without windows: the print kinds and the data each binds, the template table REPORTS
// (list, bytes, management, import and export), the report variables and script functions, and
// marking a printed bill. Everything takes outside values as bound parameters.
#pragma once

#include "core/rules/PrintKinds.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class Tdm;
namespace db {
class Connection;
class DataSet;
class Query;
} // namespace db
namespace report {
class Report;
}

namespace printing {

// What a print kind prints from. The print kinds of bills take theirs from the bill-kind table.
struct BillKindInfo
{
    const char *name;                                  // "btSXCH"
    std::function<db::DataSet &(Tdm &)> master;        // the data module's query (or memory table)
    QString lineSql;                                   // line text with :sCode; empty: lines = master data
    QString headTable;                                 // the head table whose ISPRINT printing sets; empty: none
};
const BillKindInfo &KindInfo(TBillType kind);

// Data source names the templates use.
inline const QString MasterName = QStringLiteral("主表");
inline const QString DetailName = QStringLiteral("从表");

// ---- Template list ------------------------------------------------------------------------
// Reopens q (fdReports) on the templates of the kind, ordered by ORDERNO: all of them when
// showHidden, else only the visible ones. The SQL is q's current text before "WHERE" plus the
// conditions; the kind is bound.
void OpenTemplateList(db::Query &q, TBillType kind, bool showHidden);

// The stored template file of the named template. Throws std::runtime_error when there is no
// such row.
QByteArray TemplateBytes(db::Connection &conn, const QString &name);

// Template management by name; each throws db::Error with the database's reason.
void DeleteTemplate(db::Connection &conn, const QString &name);
void RenameTemplate(db::Connection &conn, const QString &name, const QString &newName);
void SetTemplateOrder(db::Connection &conn, const QString &name, int orderNo);
void SetTemplateVisible(db::Connection &conn, const QString &name, bool visible);
void ReplaceTemplate(db::Connection &conn, const QString &name, const QByteArray &bytes);
// A new row: ORDERNO 1, visible, of the kind, with the file's bytes.
void ImportTemplate(db::Connection &conn, const QString &name, TBillType kind, const QByteArray &bytes);

// The answer of "更改序号": nothing to do, not a number, or the new number.
struct OrderAnswer
{
    enum Kind { Unchanged, Invalid, Number } kind = Unchanged;
    int value = 0;
};
OrderAnswer ParseOrderAnswer(const QString &answer, const std::optional<int> &current);

// The file an export writes: the trimmed name, with ".fr3" added unless it already ends so (in
// any letter case). Empty for an empty name.
QString ExportFileName(const QString &chosen);
// Writes the bytes to the file; throws std::runtime_error with the reason.
void WriteTemplateFile(const QString &path, const QByteArray &bytes);
// Reads a template file to import; throws std::runtime_error with the reason.
QByteArray ReadTemplateFile(const QString &path);

// ---- Running a template --------------------------------------------------------------------
// A text as the engine's string literal: in single quotes, each quote inside doubled.
QString QuotedLiteral(const QString &text);

// The variables every run gets, in two categories (" 用户变量", " 公司信息"), from the company
// globals. Clears the report's variables first.
void SetReportVariables(report::Report &r, int recordCount, const QDateTime &beginDate,
                        const QDateTime &endDate);
// Declares SmallToBig and GetDepotName and answers them (GetDepotName through dm).
void DeclareScriptFunctions(report::Report &r);
// The answer of a script function call (name without regard to case); nothing when unknown.
std::optional<QVariant> CallScriptFunction(const QString &name, const QVariantList &args);

// The zero date of a report period (the date-time origin).
QDateTime ZeroDate();

// Sets ISPRINT of the printed bill of a kind that has the flag; true when a row was marked.
// Kinds without the flag and empty codes mark nothing.
bool MarkPrinted(db::Connection &conn, TBillType kind, const QString &billCode);

} // namespace printing

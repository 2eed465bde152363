// Small stateless routines every window uses: money from database values, date tests, cutting a
// query before its WHERE, splitting picker texts ("code)name"), clearing and locking editor forms,
// fitting grid columns, amounts in Chinese capital numerals and the program file's version.
#pragma once

#include "platform/db/Decimal4.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QString>

class QTableView;
class QWidget;

// A database decimal as a money value. A null value (and text that is no number) gives 0.
db::Decimal4 BcdToMoney(const db::Value &value);
db::Decimal4 BcdToMoney(db::Decimal4 value);

// True when the trimmed text is a date in the program's format "yyyy-mm-dd" (month and day may
// have one digit). "2024/01/05" and "2023-02-30" are not dates.
bool IsDateStr(const QString &text);

// The last day of the date's month.
QDate GetMonthEnd(const QDate &date);

// The SQL upper-cased (a-z only) up to its first "WHERE", which may sit inside a longer word or a
// literal; the blank before it is kept. SQL without "WHERE" comes back unchanged.
QString GetSQLBeforeWhere(const QString &sql);

// Picker texts are "<code>)<name>": the part before the first separator, and the part after the
// separator's first character. Both are empty when the separator does not occur.
QString GetStrBefore(const QString &text, const QString &separator);
QString GetStrAfter(const QString &text, const QString &separator);

// Prepares an editor form for a new record. Plain line edits (also those with a caption label
// beside them) and text edits are cleared; date and date-time edits are set to now. Combo boxes
// and edit boxes with buttons keep their text: an edit box with buttons is a QLineEdit carrying
// actions (QLineEdit::addAction), the Qt form of buttons inside an edit. The inner editors of
// combo boxes, spin boxes and date edits are left alone. A null form does nothing.
void ClearForm(QWidget *form);

// Puts an editor form into view mode: every widget on it, containers and labels included, is
// disabled; the ones named btnClose and btnPrint (in any letter case) are enabled again, which
// makes them usable only where their containers are not disabled, that is when they sit directly
// on the form. A null form does nothing.
void SetFormReadOnly(QWidget *form);

// Fits every visible column to its title and the loaded rows, plus 20 pixels.
void AutoColWidth(QTableView *grid);

// An amount in Chinese capital numerals, every digit with its unit and nothing collapsed:
// 100.5 -> "壹佰零拾零元伍角零分", -12.3 -> "负壹拾贰元叁角零分". The amount is rounded to fen,
// half away from zero; "负" comes first when the rounded amount is below zero. From 10^12 on the
// units go on as 万, 拾, 佰, 仟 (of 亿), then 亿 again.
QString SmallToBig(db::Decimal4 amount);
// For the report engine, which hands over floating values: the amount's shortest decimal text
// (so 1.005 counts as 1.005, not as the binary 1.00499...) rounded as above. Empty for NaN and
// infinities.
QString SmallToBig(double amount);

// The four-part version text of a file of the program ("7.3.0.1"); empty when it has none.
QString GetFileVersion(const QString &fileName);
// Major and minor number of that version ("7.3"); empty when the file has no version.
QString GetVersionNo(const QString &fileName);

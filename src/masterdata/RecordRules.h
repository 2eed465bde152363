// The steps the record rules of goods, partners, employees, warehouses and settlement accounts
// take alike: the editor's required and unique checks, the row a save writes (the record's own
// columns, the operator and the stamps, the pinyin code of the name), the insert and the update
// built from those columns, the delete of an unused record, the text of a failed save and the
// default record of new bills. Each record says only its table, its columns, its messages and its
// own checks.
//
// Every value is bound as a parameter; table and column names come only from the fixed lists of
// the record rules and are checked to be plain identifiers before they reach the database.
#pragma once

#include "masterdata/MasterDataCommon.h"
#include "platform/db/Value.h"

#include <QString>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace masterdata {

// Column name and value, in the order a statement binds them.
using ColumnValues = std::vector<std::pair<QString, db::Value>>;

// A master-data table as its saves write it.
struct RecordTable
{
    KeyColumn key;                      // the table and its key column (code or name)
    const char *nameColumn = nullptr;   // IMCODE holds the pinyin initials of this column's value
    ColumnValues startValues;           // what a new row starts with besides its record's values
};

// A text column stored trimmed from a member of the record's input.
template <class Input>
struct TextColumn
{
    const char *column;
    QString Input::*member;
};

// Appends each text column's trimmed member, in the order of columns.
template <class Input>
void AddTexts(ColumnValues &values, const Input &in, const std::vector<TextColumn<Input>> &columns)
{
    for (const TextColumn<Input> &c : columns)
        values.emplace_back(QString::fromLatin1(c.column), (in.*c.member).trimmed());
}

// ---- Editor checks ---------------------------------------------------------------------------

// A field the editor needs filled: its text, the refusal when blank and the control to focus.
struct RequiredField
{
    QString text;
    QString message;
    QString control;
};
// The first field whose trimmed text is empty, refused; passes when all are filled.
CheckResult FirstBlank(const std::vector<RequiredField> &fields);

// A value no other row may hold: refused when a row of where holds the trimmed value. A check
// that does not apply (a setting off, an empty optional value) is skipped.
struct UniqueField
{
    KeyColumn where;
    QString value;
    QString message;
    QString control;
    bool applies = true;
};
// The first unique field another row holds already, refused; passes otherwise.
CheckResult FirstTaken(db::Connection &conn, const std::vector<UniqueField> &fields);

// An editor's check in its order: the first blank required field; for a new record (addMode),
// the first unique field another row holds; then, with a stop question, a stopped state ("停用")
// passes only with that question.
CheckResult CheckRecord(db::Connection &conn, bool addMode, const std::vector<RequiredField> &required,
                        const std::vector<UniqueField> &unique, const QString &stateText = {},
                        const QString &stopQuestion = {});

// ---- Defaults --------------------------------------------------------------------------------

// A record an editor's box makes the default of new bills: the key of section SysSet of
// SysSet.ini and the run-time value read from it both become the trimmed name.
void SetDefaultName(const QString &iniKey, QString &runtime, const QString &name);
// True when the trimmed default names this record (the editor ticks its box).
bool IsDefaultName(const QString &runtime, const QString &name);

// ---- Saves -----------------------------------------------------------------------------------

// The row a new record stores: the key first, then the record's own values, the operator
// (OPERMAN), LASTDATE and INPUTDATE both the stamp, IMCODE (when the table names a name column)
// and the table's start values.
ColumnValues NewRowValues(const RecordTable &table, const QString &key, ColumnValues own,
                          const QString &stamp);
// "INSERT INTO <table> (<columns>) VALUES (<their parameters>)" for the columns of values.
QString InsertStatement(const RecordTable &table, const ColumnValues &values);
// Inserts the new row of NewRowValues; a database error passes to the caller.
void InsertRecord(db::Connection &conn, const RecordTable &table, const QString &key,
                  ColumnValues own, const QString &stamp);
// Rewrites the record stored under keyValue (trimmed): its own values, OPERMAN, LASTDATE the
// stamp and IMCODE as for a new row; INPUTDATE and the start values stay. A record that no
// longer exists throws InputError(kRecordGone).
void UpdateRecord(db::Connection &conn, const RecordTable &table, const QString &keyValue,
                  ColumnValues own, const QString &stamp);

// The text an editor shows when a save of an existing record failed: a refusal's own message,
// duplicateMessage for the database's key violation, else "错误信息：" and the error's text (also
// for a number field that reads as no number).
QString SaveFailureText(const std::exception &e, const QString &duplicateMessage);

// ---- Deletes ---------------------------------------------------------------------------------

// Deletes the rows of where holding the trimmed value; returns how many.
int64_t DeleteKeyRows(db::Connection &conn, const KeyColumn &where, const QString &value);
// In one transaction: refusal() is asked again for the record's use (a non-empty text is thrown
// as InputError), the rows of alsoDelete holding the key are deleted, then the record. False when
// there was no such record.
bool DeleteUnusedRecord(db::Connection &conn, const KeyColumn &key, const QString &value,
                        const std::function<QString()> &refusal,
                        const std::vector<KeyColumn> &alsoDelete = {});

} // namespace masterdata

// What the master-data rules of goods, warehouses, partners, employees and lookup lists share:
// the refusal type their editors show, the result of an input check, and the key handling that
// renames and deletes build on (look-ups per referring table, one-transaction renames).
//
// Every value goes into SQL as a bound parameter; table and column names come only from the
// fixed lists of this library.
#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Decimal4.h"

#include <QString>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace masterdata {

// Refused input or a refused action. message() is the operator's text exactly as the editor or
// list shows it (WarnMsg, title "系统警告"); control() names the editor control to focus or
// select, when there is one.
class InputError : public std::runtime_error
{
public:
    explicit InputError(const QString &message, const QString &control = {});
    QString message() const { return m_message; }
    QString control() const { return m_control; }

private:
    QString m_message;
    QString m_control;
};

// Text where a number belongs that reads as no number: a failed reading rather than a rule's
// refusal, which a failed edit-save shows as it shows any other error.
class NotANumber : public InputError
{
public:
    using InputError::InputError;
};

// The outcome of an editor's input check.
struct CheckResult
{
    // The first refusal, shown with WarnMsg (title "系统警告"); empty when the input passes.
    QString message;
    // The editor control to focus or select for that refusal.
    QString control;
    // Set only when the input passes: a question (AskMsg, title "系统询问") the operator must
    // answer "是" before the save goes on.
    QString confirm;

    bool ok() const { return message.isEmpty(); }
    static CheckResult refuse(const QString &message, const QString &control)
    {
        CheckResult r;
        r.message = message;
        r.control = control;
        return r;
    }
};

// One place a key is stored: a table and its column.
struct KeyColumn
{
    const char *table;
    const char *column;
};

// The save or rename found no row of the record it was opened on (another workstation deleted
// it or changed its key meanwhile).
extern const QString kRecordGone;

// A table or column name spliced into SQL, checked to be a plain identifier: names come only from
// the fixed lists of this library, and the check keeps a slip in those lists from ever reaching
// the database as SQL (std::logic_error).
QString SqlName(const QString &name);
QString SqlName(const char *name);

// True when a row of the table holds exactly the trimmed value in the column ("%" and "_" are
// ordinary characters here).
bool KeyExists(db::Connection &conn, const KeyColumn &where, const QString &value);

// The first of the tables, in list order, with a row holding the trimmed value; empty when none.
// One query per table, as the delete checks ask.
QString FindReference(db::Connection &conn, const std::vector<KeyColumn> &refs,
                      const QString &value);

// Renames a key everywhere it is stored, in one transaction: a target blank after trimming does
// nothing (false); an existing target in the master table throws InputError(existsMessage) before
// anything changes; then every referring column and last the master row are rewritten from the
// trimmed old to the trimmed new value. The master row must exist (else InputError(kRecordGone)).
// A database error rolls everything back and passes to the caller. True when renamed.
bool RenameKey(db::Connection &conn, const std::vector<KeyColumn> &refs, const KeyColumn &master,
               const QString &oldValue, const QString &newValue, const QString &existsMessage);

// Inserts a new record under a code. With drawCode set (the editor's automatic code is on), the
// code is drawn inside the transaction and drawn again when another workstation took it first
// (a few times); an empty drawn code throws InputError(emptyCodeMessage). Without drawCode the
// trimmed code is used once. insert runs the INSERT for the code; returns the code stored.
QString InsertWithCode(db::Connection &conn, const QString &code,
                       const std::function<QString()> &drawCode, const QString &emptyCodeMessage,
                       const std::function<void(const QString &code)> &insert);

// "生成拼音简码" of a list: rewrites IMCODE of each (code, name) row of the table with the trimmed
// pinyin initials of the name, keyed by the trimmed code, in one transaction (all rows or none).
// table and codeField are fixed names of the calling list, never typed text.
void RewriteIMCodes(db::Connection &conn, const QString &table, const QString &codeField,
                    const std::vector<std::pair<QString, QString>> &codeAndName);

// ---- Editor values ---------------------------------------------------------------------------

// A number typed into an editor field: blank reads as 0; a number with more than four decimals
// throws InputError("<field>“<text>”超过四位小数，不能精确保存，请改为最多四位小数。"), never rounded;
// a text that is not a non-negative number throws NotANumber("'<text>' 不是有效的数值。"). The
// value is kept exactly (four places).
db::Decimal4 ParseEditorNumber(const QString &text, const QString &field);

// A number as text in the form of a display mask ("12.50" under "0.00") when that form holds the
// exact value, else the exact value ("12.346"), so a stored text never loses a digit.
QString NumberText(db::Decimal4 value, const QString &mask);

// The category ID of a picker text "<id>)<name>"; throws InputError(message, control) when the
// text has no whole number before ")".
int ClassIdOf(const QString &classText, const QString &message, const QString &control);

// The stamp stored in INPUTDATE and LASTDATE: now as "yyyy-mm-dd hh:mm:ss".
QString NowText();

// The text of an exception as the operator reads it: the database's own message for db::Error.
QString ErrorText(const std::exception &e);

// Writes a key of section SysSet of SysSet.ini in the program directory.
void WriteSysSetString(const QString &key, const QString &value);

} // namespace masterdata

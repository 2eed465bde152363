/*
 * Checks and converts values typed into editors, and runs the key handling that the master tables
 * share: existence tests, renames and inserts under a code. Table and column names can't be bound
 * as parameters, so they are spliced into the SQL through SqlName, while the values are bound.
 * Refusals travel as InputError; thrown inside a rename or an insert, one leaves the block before
 * the commit, so nothing of that attempt is kept.
 */
#include "masterdata/MasterDataCommon.h"

#include "core/Common.h"
#include "core/rules/Formats.h"
#include "core/Globals.h"
#include "core/IMCode.h"
#include "core/SysSet.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ProgramDir.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace masterdata {

const QString kRecordGone = QStringLiteral("该记录已不存在，可能已被其他用户删除或修改，请刷新后重试。");

// The text is kept twice: what() carries it as UTF-8, which ErrorText relies on, and m_message
// keeps the QString.
InputError::InputError(const QString &message, const QString &control)
    : std::runtime_error(message.toStdString()), m_message(message), m_control(control)
{
}

QString SqlName(const QString &s)
{
    if (!IsSqlIdentifier(s))
        throw std::logic_error("not an SQL identifier: " + s.toStdString());
    return s;
}

QString SqlName(const char *name)
{
    return SqlName(QString::fromLatin1(name));
}

bool KeyExists(db::Connection &conn, const KeyColumn &where, const QString &value)
{
    // The query selects the constant 1 rather than a column, so a null scalar can only mean that
    // no row matched, and FIRST 1 ends the search at the first hit.
    const QString sql = QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2=:v")
                            .arg(SqlName(where.table), SqlName(where.column));
    return !conn.scalar(sql, {{QStringLiteral("v"), value.trimmed()}}).isNull();
}

QString FindReference(db::Connection &conn, const std::vector<KeyColumn> &refs,
                      const QString &value)
{
    for (const KeyColumn &r : refs)
        if (KeyExists(conn, r, value))
            return QString::fromLatin1(r.table);
    return {};
}

bool RenameKey(db::Connection &conn, const std::vector<KeyColumn> &refs, const KeyColumn &master,
               const QString &oldValue, const QString &newValue, const QString &existsMessage)
{
    const QString to = newValue.trimmed();
    const QString from = oldValue.trimmed();
    if (to.isEmpty())
        return false;
    db::Transaction tr(conn);
    // Renaming a key to itself, as "A1" to " A1 ", is refused here too, because the master row
    // already holds the trimmed target.
    if (KeyExists(conn, master, to))
        throw InputError(existsMessage);
    const std::vector<std::pair<QString, db::Value>> params{{QStringLiteral("newv"), to},
                                                             {QStringLiteral("oldv"), from}};
    for (const KeyColumn &r : refs) {
        const QString col = SqlName(r.column);
        conn.execute(QStringLiteral("UPDATE %1 SET %2=:newv WHERE %2=:oldv").arg(SqlName(r.table), col),
                     params);
    }
    const QString col = SqlName(master.column);
    // The master row is counted only after the referring tables were rewritten; any count but 1
    // throws before the commit, which undoes those updates as well.
    const int64_t n = conn.execute(
        QStringLiteral("UPDATE %1 SET %2=:newv WHERE %2=:oldv").arg(SqlName(master.table), col), params);
    if (n != 1)
        throw InputError(kRecordGone);
    tr.commit();
    return true;
}

QString InsertWithCode(db::Connection &conn, const QString &code,
                       const std::function<QString()> &drawCode, const QString &emptyCodeMessage,
                       const std::function<void(const QString &code)> &insert)
{
    // The loop below has no bound of its own: it ends by the return or by a rethrow once this
    // count is reached.
    const int attempts = drawCode ? 3 : 1;
    for (int i = 1;; ++i) {
        try {
            // Each attempt has its own transaction, which is gone before the handler runs. One
            // still active there belongs to a caller, and the error then goes to that caller
            // instead of being retried inside its transaction.
            db::Transaction tr(conn);
            const QString c = (drawCode ? drawCode() : code).trimmed();
            if (c.isEmpty())
                throw InputError(emptyCodeMessage, QStringLiteral("edtCode"));
            insert(c);
            tr.commit();
            return c;
        } catch (const db::Error &e) {
            // Only a drawn code can be drawn again; a typed duplicate is the operator's to change.
            if (i >= attempts || !(e.isDuplicateKey() || e.isConflict()) || conn.activeTransaction())
                throw;
            // The wait grows with the attempt: 50 ms after the first failure, 100 ms after the
            // second; the third failure is rethrown.
            std::this_thread::sleep_for(std::chrono::milliseconds(50 * i));
        }
    }
}

void RewriteIMCodes(db::Connection &conn, const QString &table, const QString &codeField,
                    const std::vector<std::pair<QString, QString>> &codeAndName)
{
    db::Transaction tr(conn);
    db::Query q(conn, QStringLiteral("UPDATE %1 SET IMCODE=:p1 WHERE %2=:p2")
                          .arg(SqlName(table), SqlName(codeField)));
    // Counts rows so that events are handled after every 500th, for 1200 rows at 500 and 1000.
    // User input is left out there, so no click or key can start another action while the
    // transaction is open.
    int n = 0;
    for (const auto &cn : codeAndName) {
        q.setParam("p1", db::Value(GetIMCode(cn.second).trimmed()));
        q.setParam("p2", db::Value(cn.first.trimmed()));
        q.exec();
        // A long list keeps the window painted.
        if (++n % 500 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    tr.commit();
}

db::Decimal4 ParseEditorNumber(const QString &text, const QString &field)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Runs before the parse so that too many decimals get their own message, not the one for text
    // that is no number.
    if (const auto r = db::DecimalsRefusal(field, t))
        throw InputError(*r);
    const auto v = db::Decimal4::parseTyped(t);
    // A negative number such as "-1" is refused with the same error as text that doesn't parse.
    if (!v || v->isNegative())
        throw NotANumber(QStringLiteral("'%1' 不是有效的数值。").arg(t));
    return *v;
}

QString NumberText(db::Decimal4 value, const QString &mask)
{
    const QString shown = value.format(mask);
    const auto back = db::Decimal4::parse(shown);
    // Reading the shown text back tells whether the mask lost digits: 12.5 under "0.00" gives
    // "12.50", which reads back equal and is used; 12.346 can't survive two decimals, so
    // toString() supplies the text.
    return back && *back == value ? shown : value.toString();
}

int ClassIdOf(const QString &classText, const QString &message, const QString &control)
{
    bool ok = false;
    // "7)Tools" gives 7. toInt returns 0 on failure, so only ok tells a bad text from a real ID of
    // 0.
    const int id = GetStrBefore(classText.trimmed(), QStringLiteral(")")).trimmed().toInt(&ok);
    if (!ok)
        throw InputError(message, control);
    return id;
}

QString NowText()
{
    return fmt::NowStamp();
}

QString ErrorText(const std::exception &e)
{
    // An InputError's what() is its message, so the common reading serves it too.
    return ExceptionText(e);
}

void WriteSysSetString(const QString &key, const QString &value)
{
    // An strAppPath that is set takes precedence; the program directory serves only while it is
    // empty.
    const QString dir = strAppPath.isEmpty() ? sys::programDir() : strAppPath;
    ini::IniFile f(sysSetPath(dir));
    f.writeString(kSecSysSet, key, value);
}

} // namespace masterdata

/*
 * Turns database failures into exceptions that carry an operator's sentence in what() and keep the
 * raw message, SQLSTATE and engine codes for programs to test. Engine errors get their sentence
 * from commonCase, which maps the codes to a known situation; the data layer and wrapped causes
 * supply their own. The same code helpers serve the sentences and the is... queries, and ofCommit
 * rewrites a connection lost during a commit, whose outcome is unknown.
 */
#include "Error.h"

#include <algorithm>
#include <ibase.h>

namespace db {

namespace {

bool has(const std::vector<long> &codes, long gds)
{
    return std::find(codes.begin(), codes.end(), gds) != codes.end();
}

bool anyOf(const std::vector<long> &codes, std::initializer_list<long> wanted)
{
    for (long c : wanted)
        if (has(codes, c))
            return true;
    return false;
}

// Either sign is enough: one of the listed codes, or an SQLSTATE of class 08, the standard's
// connection exceptions, even when no code was delivered.
bool networkCodes(const std::vector<long> &codes, const QString &sqlState)
{
    return anyOf(codes, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_net_connect_err,
                         isc_net_connect_listen_err, isc_net_event_connect_err, isc_net_event_listen_err,
                         isc_net_lookup_err, isc_net_init_error, isc_net_server_shutdown, isc_att_shutdown,
                         isc_conn_lost, isc_lost_db_connection, isc_shutdown}) ||
           sqlState.startsWith(QLatin1String("08"));
}

bool overflowCodes(const std::vector<long> &codes)
{
    return anyOf(codes, {isc_exception_integer_overflow, isc_numeric_out_of_range});
}

// The common case in the operator's words, or nothing. Several codes come together (an update
// conflict is reported as a deadlock too), so the most telling one is asked first.
QString commonCase(const std::vector<long> &codes, const QString &sqlState, const QString &message)
{
    // Must stay ahead of the lock cases: a conflict that arrives with both isc_update_conflict and
    // isc_deadlock would otherwise be described as a lock.
    if (has(codes, isc_update_conflict))
        return QStringLiteral("数据正被其他操作员同时修改，请稍后再试");
    if (anyOf(codes, {isc_lock_conflict, isc_lock_timeout, isc_deadlock}))
        return QStringLiteral("数据正被其他操作员使用（锁定冲突），请稍后再试");
    if (anyOf(codes, {isc_unique_key_violation, isc_no_dup}))
        return QStringLiteral("数据重复，相同的编号或名称已经存在");
    if (has(codes, isc_already_opened))
        return QStringLiteral("账套文件正被另一个程序使用");
    // A LAN or cloud workstation logs in with the server password of its settings.
    if (has(codes, isc_login))
        return QStringLiteral("服务器拒绝登录：服务器密码不正确，请在服务器设置中核对服务器密码");
    if (networkCodes(codes, sqlState))
        return QStringLiteral("与数据库的连接已中断，请检查网络或服务器后重新启动软件");
    // isc_random only says that free text follows, so the message itself has to be searched; this
    // case depends on the English wording.
    if (has(codes, isc_random) && message.contains(QLatin1String("erased record")))
        return QStringLiteral("该记录已被其他操作员删除，请刷新后再试");
    if (overflowCodes(codes))
        return QStringLiteral("数值超出允许的范围");
    if (has(codes, isc_string_truncation))
        return QStringLiteral("文字超出允许的长度");
    // An empty reason makes operatorLines fall back to its general sentence, with the engine's
    // message still in the detail line.
    return {};
}

QString withDetail(const QString &reason, const QString &detail)
{
    return reason + QStringLiteral("\n详细信息：") + detail;
}

QString operatorLines(const QString &what, const QString &detail)
{
    const QString head = what.isEmpty() ? QStringLiteral("数据库操作失败。")
                                        : QStringLiteral("数据库操作失败：") + what + QStringLiteral("。");
    return withDetail(head, detail);
}

QString composeOperatorText(const QString &message, const QString &sqlState, const std::vector<long> &codes)
{
    return operatorLines(commonCase(codes, sqlState, message), message);
}

} // namespace

Error::Error(const QString &message, const QString &sqlState, std::vector<long> gdsCodes)
    : Error(message, sqlState, std::move(gdsCodes), false)
{
}

// The base class is initialised before the members, so the text is composed while gdsCodes is
// still filled; only afterwards is it moved into m_codes. Without the engine flag the message is
// used as it stands.
Error::Error(const QString &message, const QString &sqlState, std::vector<long> gdsCodes, bool engine)
    : std::runtime_error((engine ? composeOperatorText(message, sqlState, gdsCodes) : message).toStdString()),
      m_message(message), m_sqlState(sqlState), m_codes(std::move(gdsCodes)), m_engine(engine)
{
}

Error::Error(DataLayer, const QString &operatorText, const QString &detail)
    : std::runtime_error(operatorText.toStdString()), m_message(detail), m_dataLayer(true)
{
}

// Only the sentence is new. The cause's codes and SQLSTATE are copied, so isNetwork and hasCode
// answer as they did for the cause.
Error::Error(AnswerLost, const QString &operatorText, const Error &cause)
    : std::runtime_error(operatorText.toStdString()), m_message(cause.m_message), m_sqlState(cause.m_sqlState),
      m_codes(cause.m_codes), m_engine(cause.m_engine), m_dataLayer(cause.m_dataLayer), m_answerLost(true)
{
}

Error Error::fromDataLayer(const QString &what, const QString &detail)
{
    return Error(DataLayer{}, operatorLines(what, detail), detail);
}

// Puts a caller's reason above the cause's message. It does not go through the engine path, which
// would add a second heading, but the codes are passed on so that isConflict and the like can
// still be asked.
Error Error::withCause(const QString &reason, const Error &cause)
{
    return Error(withDetail(reason, cause.message()), cause.sqlState(), cause.gdsCodes());
}

Error Error::fromEngine(const QString &message, const QString &sqlState, std::vector<long> gdsCodes)
{
    return Error(message, sqlState, std::move(gdsCodes), true);
}

bool Error::hasCode(long gds) const
{
    return has(m_codes, gds);
}

// Covers the codes of both the update conflict and the lock sentences in commonCase, so callers
// need not tell them apart.
bool Error::isConflict() const
{
    return anyOf(m_codes, {isc_update_conflict, isc_lock_conflict, isc_deadlock, isc_lock_timeout});
}

bool Error::isDuplicateKey() const
{
    return anyOf(m_codes, {isc_unique_key_violation, isc_no_dup});
}

bool Error::isNetwork() const
{
    return networkCodes(m_codes, m_sqlState);
}

Error Error::ofCommit(const Error &e)
{
    // A write error means the request failed on its way out, so it stays an ordinary failure, as
    // do errors unrelated to the connection.
    if (!e.isNetwork() || e.hasCode(isc_net_write_err))
        return e;
    // Sent and never answered: whether it was stored is not known, so it is not called failed.
    Error lost(AnswerLost{},
               withDetail(QStringLiteral("与数据库的连接在提交时中断，没有收到数据库的答复，本次操作可能已经完成。"
                                         "请检查网络或服务器后重新启动软件，先查看数据是否已经保存，确认没有保存后再重做，以免重复。"),
                          e.message()),
               e);
    return lost;
}

// Shares its codes with the out-of-range sentence in commonCase, so a code added to overflowCodes
// changes both.
bool Error::isOverflow() const
{
    return overflowCodes(m_codes);
}

} // namespace db

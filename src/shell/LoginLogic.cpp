/*
 * Checks and changes an operator's credentials in ZlUserInfo. SetUserPassword and SetUserHint
 * write hashes made by HashPassword, and the checks read the stored text back and give it to
 * VerifyPassword. LoginUserNames and CheckLogin look only at operators in use, while the recovery
 * and change functions take any state. LockPasswordMatches stands apart: it compares two plain
 * texts and needs no database.
 */
#include "shell/LoginLogic.h"

#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace shell {

namespace {

// A hint answer that was never set is the empty text; anything stored is a hash.
bool answerMatches(const QString &typed, const QString &stored)
{
    // With nothing stored, only a truly empty entry matches; a typed blank does not, since the
    // typed text is not trimmed here.
    if (stored.trimmed().isEmpty())
        return typed.isEmpty();
    return VerifyPassword(typed, stored);
}

} // namespace

QStringList PresetHintQuestions()
{
    // Questions are stored as text and compared exactly by CheckHintAnswer, so a reworded entry no
    // longer equals what operators have already saved.
    return {QStringLiteral("我最爱的人是谁"),     QStringLiteral("我爸爸的名字是什么"),
            QStringLiteral("我妈妈的名字是什么"), QStringLiteral("我的家乡在那里"),
            QStringLiteral("我的生日是多少"),     QStringLiteral("我小学的名字是什么"),
            QStringLiteral("我大学的名字是什么"), QStringLiteral("我配偶的名字是什么"),
            QStringLiteral("我的小学老师是谁"),   QStringLiteral("我的中学老师是谁")};
}

QStringList LoginUserNames(db::Connection &con)
{
    db::Query q(con, QStringLiteral("SELECT UserName FROM ZlUserInfo where UseState=1"));
    q.open();
    QStringList names;
    for (q.first(); !q.eof(); q.next())
        names << q.field(0).asString();
    return names;
}

std::optional<QString> CheckLogin(db::Connection &con, const QString &userName,
                                  const QString &password)
{
    db::Query q(con, QStringLiteral("SELECT USERCODE, USERPASSWORD FROM ZlUserInfo"
                                    " WHERE UserName=:sName and UseState=1"));
    q.setParam(QStringLiteral("sName"), userName);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        // A salted hash can't be matched in the WHERE clause, so the rows with this name are
        // fetched and tried one by one. An unknown name and a wrong password both end in nothing,
        // and the caller can't tell them apart.
        if (VerifyPassword(password, q.field(QStringLiteral("USERPASSWORD")).asString()))
            return q.field(QStringLiteral("USERCODE")).asString().trimmed();
    }
    return std::nullopt;
}

std::optional<QString> HintQuestion(db::Connection &con, const QString &userName)
{
    db::Query q(con, QStringLiteral("SELECT UserWenTi FROM ZlUserInfo WHERE UserName=:sCode"));
    q.setParam(QStringLiteral("sCode"), userName);
    q.open();
    // Keeps a missing operator apart from one whose question is empty, which returns an empty
    // string.
    if (q.isEmpty())
        return std::nullopt;
    q.first();
    return q.field(0).asString().trimmed();
}

bool CheckHintAnswer(db::Connection &con, const QString &userName, const QString &question,
                     const QString &answer)
{
    db::Query q(con, QStringLiteral("SELECT UserWenTi, UserDaan FROM ZlUserInfo"
                                    " WHERE UserName=:sCode"));
    q.setParam(QStringLiteral("sCode"), userName);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        // Only the stored question is trimmed; the caller must pass its question already trimmed
        // or it will not match.
        if (q.field(0).asString().trimmed() == question && answerMatches(answer, q.field(1).asString()))
            return true;
    }
    return false;
}

bool CheckStoredPassword(db::Connection &con, const QString &userName, const QString &password)
{
    const db::Value stored = con.scalar(
        QStringLiteral("SELECT UserPassWord FROM ZlUserInfo WHERE USERNAME=:sName"),
        {{QStringLiteral("sName"), userName}});
    return VerifyPassword(password, stored.asString());
}

int SetUserPassword(db::Connection &con, const QString &userName, const QString &newPassword)
{
    return int(con.execute(
        QStringLiteral("UPDATE ZlUserInfo SET UserPassWord=:sPWD WHERE UserName=:sName"),
        {{QStringLiteral("sPWD"), HashPassword(newPassword)}, {QStringLiteral("sName"), userName}}));
}

int SetUserHint(db::Connection &con, const QString &userName, const QString &question,
                const QString &answer)
{
    // One statement writes both columns, so a question is never left with the answer to an older
    // one. The question stays readable because HintQuestion has to return it; only the answer is
    // hashed.
    return int(con.execute(
        QStringLiteral("UPDATE ZlUserInfo SET UserWenTi=:sWenTi, UserDaan=:sDaan"
                       " WHERE USERNAME=:sName"),
        {{QStringLiteral("sWenTi"), question},
         {QStringLiteral("sDaan"), HashPassword(answer)},
         {QStringLiteral("sName"), userName}}));
}

bool LockPasswordMatches(const QString &typed, const QString &loginPassword)
{
    // Equal lengths are also what makes at(i) valid for both texts in the loop below.
    if (typed.size() != loginPassword.size())
        return false;
    // Only ASCII a to z are raised to capitals, so "abC1" matches "ABc1", while an accented letter
    // must be typed in the same case.
    auto fold = [](QChar c) {
        const ushort u = c.unicode();
        return (u >= 'a' && u <= 'z') ? ushort(u - 'a' + 'A') : u;
    };
    for (int i = 0; i < typed.size(); ++i) {
        if (fold(typed.at(i)) != fold(loginPassword.at(i)))
            return false;
    }
    return true;
}

} // namespace shell

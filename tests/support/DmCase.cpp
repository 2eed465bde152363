/*
 * Builds and tears down a database test's environment in steps that build on each other. startEnv
 * comes first, since openTestSet makes the account set through app; exec and scalar need the
 * module that openTestSet creates and a connection on it.
 */
#include "support/DmCase.h"

#include "core/BillAuditors.h"
#include "core/MainForm.h"
#include "core/rules/BillKinds.h"
#include "wiring/rules/AuditRules.h"

#include <QDir>

namespace lztest {

void DmCase::startEnv(bool programDirIsApp)
{
    ResetGlobals();
    ClearTerminateRequest();
    app = std::make_unique<TempAppDir>();
    if (programDirIsApp)
        strAppPath = app->path();
    msgs = std::make_unique<RecordingMsgHost>();
    progress = std::make_unique<RecordingProgressHost>();
}

void DmCase::startWindowsAsAdmin(const QString &name)
{
    startEnv(true);
    ClearRegistry();
    strUserCode = QStringLiteral("admin");
    strUserName = name;
}

void DmCase::openTestSet(bool connect)
{
    app->makeAccountSet(QStringLiteral("TEST"));
    strDBName = QStringLiteral("TEST");
    DBType = 326;
    tdm = std::make_unique<Tdm>();
    // The global only borrows the module; tdm keeps the ownership.
    dm = tdm.get();
    if (connect)
        tdm->ConnToLocalFireBird();
}

void DmCase::endEnv()
{
    // The module is destroyed first, while its directory and the recording hosts still exist, and
    // dm is cleared so that it does not dangle.
    tdm.reset();
    dm = nullptr;
    progress.reset();
    msgs.reset();
    app.reset();
    ResetGlobals();
    ClearTerminateRequest();
}

void DmCase::connectForWindows()
{
    connect();
    // After startEnv(false) this is where strAppPath first gets the temporary directory.
    strAppPath = app->path();
    QDir().mkpath(app->path() + QStringLiteral("GridDB"));
    strUserCode = QStringLiteral("admin");
}

void DmCase::wireAudits()
{
    bills::ClearBillRegistries();
    RegisterAuditRules();
    RegisterFrameAuditor();
}

int64_t DmCase::exec(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params)
{
    return tdm->fdCon.execute(sql, params);
}

db::Value DmCase::scalar(const QString &sql, const std::vector<std::pair<QString, db::Value>> &params)
{
    return tdm->fdCon.scalar(sql, params);
}

} // namespace lztest

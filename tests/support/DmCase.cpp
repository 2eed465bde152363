#include "support/DmCase.h"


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

void DmCase::openTestSet(bool connect)
{
    app->makeAccountSet(QStringLiteral("TEST"));
    strDBName = QStringLiteral("TEST");
    DBType = 326;
    tdm = std::make_unique<Tdm>();
    dm = tdm.get();
    if (connect)
        tdm->ConnToLocalFireBird();
}

void DmCase::endEnv()
{
    tdm.reset();
    dm = nullptr;
    progress.reset();
    msgs.reset();
    app.reset();
    ResetGlobals();
    ClearTerminateRequest();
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

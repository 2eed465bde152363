// A data module connected to a private copy of the account-set template, the program directory
// pointing at the temporary directory, and recording message and progress hosts.
#pragma once

#include "support/DmCase.h"
#include "core/Globals.h"

#include <QFile>

class AdminTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startEnv(true);
        strUserCode = QStringLiteral("admin");
        strUserName = QStringLiteral("admin");
        openTestSet(true);
    }

    void TearDown() override { endEnv(); }

    int64_t count(const QString &table) { return scalar("SELECT COUNT(*) FROM " + table).asInt(); }
    QString iniText() const
    {
        QFile f(app->path() + "SysSet.ini");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

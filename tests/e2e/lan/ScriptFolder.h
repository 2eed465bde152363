// A temporary folder for instances of the server scripts: the servers' accounts may pass through
// it, lanserver.sh runs the built service, and every instance a test lists in m_started is stopped
// and retired (its account removed) when the test ends, whatever happened to it.
#pragma once

#include "support/rules/FbServer.h"
#include "support/rules/TestEnv.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace lztest {

class ScriptFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0711), 0);
        m_env.insert(QStringLiteral("LZERP_SERVICE"), builtAppDir() + QStringLiteral("lzerp-service"));
    }
    void TearDown() override
    {
        for (const QString &inst : m_started) {
            // A test may have given the folder to another user meanwhile.
            ::lchown(QFile::encodeName(inst).constData(), ::getuid(), ::getgid());
            QString out;
            RunScript(QStringLiteral("lanserver.sh"), {QStringLiteral("stop"), inst}, &out, m_env);
            RunScript(QStringLiteral("fbserver.sh"), {QStringLiteral("retire"), inst}, &out);
        }
    }

    QString under(const QString &name) const { return m_tmp.path() + QLatin1Char('/') + name; }

    QTemporaryDir m_tmp;
    QProcessEnvironment m_env;
    QStringList m_started;
};

} // namespace lztest

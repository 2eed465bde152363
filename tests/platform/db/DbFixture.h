// A fresh, empty database per test, created through the data layer itself.
#pragma once

#include "platform/db/Connection.h"

#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Counts emissions of one signal (Qt's test library is not linked into the tests).
class SignalCount
{
public:
    template <class Obj, class Sig>
    SignalCount(Obj *o, Sig sig)
    {
        QObject::connect(o, sig, &m_ctx, [this](auto &&...) { ++m_n; });
    }
    int count() const { return m_n; }

private:
    QObject m_ctx;
    int m_n = 0;
};

class DbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        params.database = dir.filePath(QStringLiteral("test.fdb"));
        params.lockTimeoutSeconds = 1;
        db::Connection::createDatabase(params, 16384, QStringLiteral("UNICODE_FSS"));
        conn.open(params);
    }

    QTemporaryDir dir;
    db::ConnectParams params;
    db::Connection conn;
};

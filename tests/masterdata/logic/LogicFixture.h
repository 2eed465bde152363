// A private account set with one connection (1 s lock time-out), the operator and settings
// globals reset around each case, and helpers to seed and read rows of any referring table.
#pragma once

#include "support/rules/TestEnv.h"
#include "core/Globals.h"
#include "masterdata/MasterDataCommon.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>
#include <memory>

class LogicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlobals();
        app = std::make_unique<lztest::TempAppDir>();
        params.database = app->makeAccountSet(QStringLiteral("MD"));
        params.lockTimeoutSeconds = 1;
        conn.open(params);
        strAppPath = app->path();
        strUserName = QStringLiteral("操作员甲");
    }

    void TearDown() override
    {
        conn.close();
        app.reset();
        ResetGlobals();
    }

    int64_t exec(const QString &sql, const std::vector<std::pair<QString, db::Value>> &p = {})
    {
        return conn.execute(sql, p);
    }
    db::Value scalar(const QString &sql, const std::vector<std::pair<QString, db::Value>> &p = {})
    {
        return conn.scalar(sql, p);
    }

    // Inserts one row into the table holding `value` in `column`, with made-up keys (`tag` keeps
    // them apart) for the columns the table requires.
    void seed(const masterdata::KeyColumn &kc, const QString &value, const QString &tag)
    {
        const QString t = QString::fromLatin1(kc.table);
        const QString c = QString::fromLatin1(kc.column);
        std::vector<std::pair<QString, db::Value>> cols{{c, value}};
        auto add = [&](const QString &name, const db::Value &v) {
            if (name != c)
                cols.emplace_back(name, v);
        };
        if (t == "STOCKINFO") {
            add("CKNAME", "W-" + tag);
            add("SPCODE", "S-" + tag);
        } else if (t == "CUSTOMPRICE") {
            add("CUSCODE", "K-" + tag);
            add("SPCODE", "S-" + tag);
        } else if (!t.startsWith("ZL") && t != "FINPARTY" && !t.startsWith("MOVEKEY")) {  // key tables hold the key alone
            add("BILLCODE", "B-" + tag);
            if (t.endsWith("_2"))
                add("SH", 1);
            if (t == "INITMONEY")
                add("BILLTYPE", 1);
        }
        QStringList names, marks;
        std::vector<std::pair<QString, db::Value>> p;
        for (size_t i = 0; i < cols.size(); ++i) {
            names << cols[i].first;
            marks << QStringLiteral(":p%1").arg(i);
            p.emplace_back(QStringLiteral("p%1").arg(i), cols[i].second);
        }
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t, names.join(','), marks.join(',')),
             p);
    }

    // Rows of the table holding `value` in `column`.
    int64_t count(const masterdata::KeyColumn &kc, const QString &value)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=:v")
                          .arg(QLatin1String(kc.table), QLatin1String(kc.column)),
                      {{"v", value}})
            .asInt();
    }

    std::unique_ptr<lztest::TempAppDir> app;
    db::ConnectParams params;
    db::Connection conn;
};

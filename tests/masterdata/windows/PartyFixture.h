// The warehouse, partner and employee windows on a private account set: the data module connected,
// the administrator logged in (no rights limits), the pickers and registry cleared around each case,
// and editors that run a script where they would be shown modally.
#pragma once

#include "support/DmFixture.h"
#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/SysSet.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <functional>
#include <memory>

// An editor whose modal display runs the test's script instead.
template <class Editor>
class Scripted : public Editor
{
public:
    std::function<void(Scripted &)> script;
    int shown = 0;
    using Editor::Editor;

protected:
    int ShowModal() override
    {
        ++shown;
        if (script)
            script(*this);
        return 0;
    }
};

// Gives a list window editors that run `script`; returns a pointer to the last editor's count of
// displays, so a test can see whether the editor was shown at all.
template <class Editor, class List>
std::shared_ptr<int> scriptEditors(List &list, std::function<void(Scripted<Editor> &)> script)
{
    auto shown = std::make_shared<int>(0);
    list.EditorFactory = [script, shown] {
        auto ed = std::make_unique<Scripted<Editor>>();
        ed->script = [script, shown](Scripted<Editor> &e) {
            ++*shown;
            script(e);
        };
        return std::unique_ptr<Editor>(std::move(ed));
    };
    return shown;
}

class PartyTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        strUserName = "管理员";
        ClearRegistry();
        SelectClassHook = nullptr;
        SelectEmpHook = nullptr;
    }

    void TearDown() override
    {
        SelectClassHook = nullptr;
        SelectEmpHook = nullptr;
        ClearRegistry();
        DmTest::TearDown();
    }

    QString sysSet(const QString &key) const
    {
        return ini::IniFile(sysSetPath(app->path())).readString(kSecSysSet, key);
    }
    int addClass(const QString &table, int parent, const QString &name)
    {
        exec(QStringLiteral("INSERT INTO %1 (PARENTID, CLASSNAME) VALUES (:p, :n)").arg(table),
             {{"p", parent}, {"n", name}});
        return int(scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(table)).asInt());
    }
    QString text(const QString &sql, const std::vector<std::pair<QString, db::Value>> &p = {})
    {
        return scalar(sql, p).asString();
    }
    int64_t count(const QString &sql, const std::vector<std::pair<QString, db::Value>> &p = {})
    {
        return scalar(sql, p).asInt();
    }
};

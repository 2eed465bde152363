// The goods windows on a private account set: a data module connected stand-alone, recording
// message and progress hosts, a small category tree (饮料 > 果汁 > 橙汁, and 食品) and an editor
// and list that run without their modal loops and with scripted pickers and input boxes.
#pragma once

#include "support/DmFixture.h"
#include "masterdata/Unit_ZlSp.h"
#include "masterdata/Unit_ZlSpInput.h"
#include "platform/ini/IniFile.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <deque>
#include <optional>

// The editor without its modal loop; pickers answer from the fields below.
class TestEditSp : public TfrmEditSp
{
public:
    int shown = 0;
    QString classAnswer;
    QString lookupAnswer;
    int lastLookup = 0;
    // Runs where the dialog would be shown modally.
    std::function<void(TestEditSp &)> onShow;

protected:
    int ShowModal() override
    {
        if (viewing())
            ApplyViewMode();
        ++shown;
        if (onShow)
            onShow(*this);
        return 0;
    }
    QString PickClass() override { return classAnswer; }
    QString PickLookup(int listType) override
    {
        lastLookup = listType;
        return lookupAnswer;
    }
};

// Input boxes answer from a queue; nullopt is "cancelled".
using Answers = std::deque<std::optional<QString>>;
inline auto scriptedInput(Answers &answers)
{
    return [&answers](const QString &, const QString &, const QString &) -> std::optional<QString> {
        if (answers.empty())
            return std::nullopt;
        const bool given = answers.front().has_value();
        const QString text = given ? *answers.front() : QString();
        answers.pop_front();
        return given ? std::optional<QString>(text) : std::nullopt;
    };
}

class TestZlSp : public TfrmZlSp
{
public:
    // Called with each editor the list opens, before its AddRecord / EditRecord.
    std::function<void(TestEditSp &)> onEditor;
    QString classAnswer;

    QStringList codes()
    {
        QStringList out;
        db::Query &q = dm->fdSpInfo;
        q.fetchAll();
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, "SPCODE").asString();
        return out;
    }
    void search(const QString &caption, const QString &text, bool exact = false)
    {
        cbbFieldDropDown();
        cbbField->setCurrentIndex(cbbField->findText(caption));
        edtKey->setText(text);
        cbxLike->setChecked(exact);
        btnSearch->click();
    }
    void selectCodes(const QStringList &wanted)
    {
        DBGrid->clearSelection();
        const QStringList all = codes();
        for (const QString &c : wanted)
            DBGrid->selectionModel()->select(DBGrid->model()->index(int(all.indexOf(c)), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

protected:
    TfrmEditSp *NewEditor() override
    {
        auto *ed = new TestEditSp;
        if (onEditor)
            onEditor(*ed);
        return ed;
    }
    QString PickClass() override { return classAnswer; }
};

class GoodsTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        strUserName = "管理员";
        PriceSet = "0.00";
        CountSet = "0.00";
        drinks = addClass(0, "饮料");
        juice = addClass(drinks, "果汁");
        orange = addClass(juice, "橙汁");
        food = addClass(0, "食品");
    }

    int addClass(int parent, const QString &name)
    {
        return int(scalar("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (:p, :n) RETURNING ID",
                          {{"p", parent}, {"n", name}})
                       .asInt());
    }

    void addGoods(const QString &code, const QString &name, int classId, bool state = true,
                  const QString &kg = {})
    {
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, CLASSID, SPSTATE, SPKG, SPINPRICE, SPHI, SPLOW) "
             "VALUES (:c, :n, :k, :s, :g, 0, 0, 0)",
             {{"c", code}, {"n", name}, {"k", classId}, {"s", state}, {"g", kg}});
    }

    db::Value goods(const QString &code, const QString &column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM ZLSPINFO WHERE SPCODE=:c").arg(column), {{"c", code}});
    }

    QString sysSet(const QString &key)
    {
        ini::IniFile f(app->path() + "SysSet.ini");
        return f.readString("SysSet", key, "");
    }

    int drinks = 0, juice = 0, orange = 0, food = 0;
};

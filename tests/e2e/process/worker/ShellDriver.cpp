// The program as its process tests run it: main() is the program's own (the shell's process
// set-up and start-up sequence over every subsystem's registrations), with an operator added who
// answers the windows as they come and writes what happened to a log. A restart starts this
// same file again, so the new copy is driven too.
//
// Environment (inherited by a restarted copy):
//   LZ_DRIVE_LOG   file that every copy appends its lines to: "<pid> <event> [<detail>]"
//   LZ_DRIVE_NEWSET  a set the account-set manager makes first ("建立新的账套"), then enters
//   LZ_DRIVE_PLAN  what to do once the main window is up:
//                    login    stop at the login window (leave it; the program ends)
//                    stay     open the list of other receipts, wait for its footer totals, stay
//                    restart  as stay, then "重启软件" and "直接退出"; the new copy stops at login
//
// Events: start, manager, login <set>, main, ready <attachments>, restarting,
//         msg <title>|<text>, exit <code>.
#include "core/AppTerminate.h"
#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitDm.h"
#include "platform/db/Transaction.h"
#include "shell/Program.h"
#include "shell/Unit_AddDB.h"
#include "shell/Unit_Close.h"
#include "shell/Unit_Login.h"
#include "shell/Unit_MultiDB.h"
#include "wiring/Wiring.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace {

void logLine(const QString &event)
{
    QFile f(qEnvironmentVariable("LZ_DRIVE_LOG"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString line = QString::number(QCoreApplication::applicationPid()) + QLatin1Char(' ') + event;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    f.write(line.toUtf8() + '\n');
}

bool logHas(const QString &event)
{
    QFile f(qEnvironmentVariable("LZ_DRIVE_LOG"));
    return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(event);
}

// Every box is written to the log instead of being shown; questions are answered "否".
class LoggingMsgHost : public MsgHost
{
public:
    bool showMessage(MsgKind, const QString &msg, const QString &title) override
    {
        logLine(QStringLiteral("msg ") + title + QLatin1Char('|') + msg);
        return false;
    }
};

// The user attachments to the open set, counted in a transaction of their own (the monitoring
// tables are a snapshot per transaction).
int userAttachments()
{
    db::Transaction t(dm->fdCon);
    const int n = dm->fdCon.scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG=0"))
                      .asInt();
    t.commit();
    return n;
}

class Operator : public QObject
{
public:
    explicit Operator(QString plan) : m_plan(std::move(plan)), m_newSet(qEnvironmentVariable("LZ_DRIVE_NEWSET"))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start(50);
    }

private:
    void step()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *mgr = qobject_cast<TfrmSelectDB *>(modal)) {
            logLine(QStringLiteral("manager"));
            if (!m_newSet.isEmpty()) {
                // Out of this timer's call: the manager runs the dialog modally.
                QTimer::singleShot(0, mgr, [mgr] { mgr->btnAddClick(); });
                return;
            }
            mgr->btnLoginClick();
        } else if (auto *add = qobject_cast<TfrmAddDB *>(modal)) {
            add->edtDBName->setText(m_newSet);
            m_newSet.clear();
            add->btnOKClick();
        } else if (auto *login = qobject_cast<TfrmLogin *>(modal)) {
            logLine(QStringLiteral("login ") + strDBName);
            if (m_plan == QLatin1String("login") || logHas(QStringLiteral(" restarting")))
                login->btnExitClick();
            else
                login->btnLoginClick();
        } else if (auto *close = qobject_cast<TfrmClose *>(modal)) {
            close->btnExitClick();
        } else if (!modal && !m_busy && MainForm() && !m_mainSeen) {
            m_mainSeen = true;
            logLine(QStringLiteral("main"));
            // Out of this timer's call: the plan runs modal windows of its own.
            QTimer::singleShot(0, this, [this] { runPlan(); });
        }
    }

    void runPlan()
    {
        m_busy = true;
        MainForm()->MenuItem(QStringLiteral("mmSPRK"))->trigger();
        if (auto *list = dynamic_cast<TfrmBaseDataManager *>(TabWindow(QStringLiteral("TfrmSPRK"))))
            list->WaitForTotals(120000);  // a hang guard: the totals come within moments
        logLine(QStringLiteral("ready ") + QString::number(userAttachments()));
        if (m_plan == QLatin1String("restart")) {
            logLine(QStringLiteral("restarting"));
            MainForm()->MenuItem(QStringLiteral("N9"))->trigger();   // 系统管理 > 重启软件
        }
        m_busy = false;
    }

    QString m_plan;
    QString m_newSet;
    QTimer m_timer;
    bool m_mainSeen = false;
    bool m_busy = false;
};

} // namespace

int main(int argc, char **argv)
{
    shell::ProgramApplication app(argc, argv);
    logLine(QStringLiteral("start"));
    LoggingMsgHost host;
    setMsgHost(&host);
    Operator op(qEnvironmentVariable("LZ_DRIVE_PLAN"));
    const int rc = shell::RunProgram(app, &RegisterAllSubsystems);
    logLine(QStringLiteral("exit ") + QString::number(rc));
    setMsgHost(nullptr);
    return rc;
}

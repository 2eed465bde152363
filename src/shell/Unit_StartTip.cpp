/*
 * Builds a fixed-size page of four working steps with a help button and a tick box that turns the
 * page off. The layout is made once in the constructor, and the tick box is read only when the
 * dialog closes. At that point done() writes the setting to the ini file and then lets the base
 * class finish. The help button has no help code of its own but triggers the main window's menu
 * action.
 */
#include "Unit_StartTip.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/SysSet.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ProgramDir.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

TfrmStartTip::TfrmStartTip(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmStartTip"));
    setWindowTitle(QStringLiteral("提示"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setFixedSize(822, 492);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(40, 24, 40, 20);
    lay->setSpacing(6);

    auto *head = new QLabel(QStringLiteral("操作流程："), this);
    head->setObjectName(QStringLiteral("lblHead"));
    QFont hf = head->font();
    hf.setPointSize(hf.pointSize() + 6);
    hf.setBold(true);
    head->setFont(hf);
    lay->addWidget(head);

    const char *steps[4][2] = {
        {"第一步：设置好 基础资料",
         "（点击主页面的基础资料选项卡，设置好 商品资料、客户供应商资料、职员仓库等基础数据即可。）"},
        {"第二步：录出入库单据",
         "（建好以上的基础资料后就可以点击进货管理、销售管理、仓库管理等选项卡进行进货单、销售单或其它出入库单的录入了）"},
        {"第三步：自动生成统计表",
         "（软件会自动根据录好的出入库单据生成库存报表、进出明细报表、汇总表等相关的明细表与汇总统计表，不需要手工计算）"},
        {"第四步：其它项设置",
         "（点击 系统管理选项卡 可以对软件的全局设置，如操作中权限、打印参数设置、一些控制选项等）"},
    };
    // Each pair gives a red bold heading and a wrapped explanation below it. Object names count
    // from 1, so steps[0] becomes lblStep1 and lblText1.
    for (int i = 0; i < 4; ++i) {
        auto *step = new QLabel(QString::fromUtf8(steps[i][0]), this);
        step->setObjectName(QStringLiteral("lblStep%1").arg(i + 1));
        QFont sf = step->font();
        sf.setPointSize(sf.pointSize() + 3);
        sf.setBold(true);
        step->setFont(sf);
        step->setStyleSheet(QStringLiteral("color: red;"));
        auto *text = new QLabel(QString::fromUtf8(steps[i][1]), this);
        text->setObjectName(QStringLiteral("lblText%1").arg(i + 1));
        text->setWordWrap(true);
        lay->addWidget(step);
        lay->addWidget(text);
        lay->addSpacing(8);
    }
    lay->addStretch(1);

    auto *bottom = new QHBoxLayout;
    m_noTip = new QCheckBox(QStringLiteral("以后不再提示这个窗口"), this);
    m_noTip->setObjectName(QStringLiteral("chkNoTip"));
    m_help = new QPushButton(QStringLiteral("点击查看使用教程"), this);
    m_help->setObjectName(QStringLiteral("pnlHelp"));
    m_help->setFlat(true);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then open
    // the help.
    m_help->setAutoDefault(false);
    m_help->setMinimumSize(180, 36);
    m_help->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgb(3,122,231); color: white; border: none; }"));
    connect(m_help, &QPushButton::clicked, this, &TfrmStartTip::pnlHelpClick);
    bottom->addWidget(m_noTip);
    bottom->addStretch(1);
    bottom->addWidget(m_help);
    lay->addLayout(bottom);
}

void TfrmStartTip::pnlHelpClick()
{
    // Both the main form and its menu entry may be absent; the click then does nothing.
    if (IMainForm *mf = MainForm())
        if (QAction *help = mf->MenuItem(QStringLiteral("mmHelp")))
            help->trigger();
}

void TfrmStartTip::done(int r)
{
    // An unticked box writes nothing, so the stored value stays as it was.
    if (m_noTip->isChecked()) {
        try {
            // The program's own directory stands in when strAppPath has not been set.
            const QString dir = strAppPath.isEmpty() ? sys::programDir() : strAppPath;
            ini::IniFile(sysSetPath(dir)).writeInteger(QString(kSecSysSet), QStringLiteral("HelpTip"), 0);
        } catch (const std::exception &ex) {
            ErrMsg(QString::fromUtf8(ex.what()));
        }
    }
    // This runs even after a failed write: the error is shown, but it must not keep the dialog
    // from closing.
    TfrmBase::done(r);
}

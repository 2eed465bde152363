/*
 * Builds the frameless exit dialog and turns the pressed button into the answer for the main
 * window's close handler. Every button handler sets FisClose before it ends the modal loop, and
 * CloseMainWindowQuery returns that flag rather than the result of exec(). The backup runs
 * synchronously inside the click handler, with its routine picked by the global DBType. The cloud
 * mode also reports progress through two callbacks.
 */
#include "Unit_Close.h"

#include "Backup.h"
#include "core/AppTerminate.h"
#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/SysSet.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmClose::TfrmClose(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmClose"));
    setFixedSize(DesignWidth, DesignHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);

    // The window's own title bar with its close button.
    auto *titleBar = new QFrame(this);
    titleBar->setObjectName(QStringLiteral("pnlTitle"));
    titleBar->setFixedHeight(32);
    // The selector names the frame's object name, so the blue does not spread to the label and
    // button inside it; renaming pnlTitle would lose the colour.
    titleBar->setStyleSheet(QStringLiteral("QFrame#pnlTitle { background: #2d8cf0; }"));
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(10, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("退出系统"), titleBar);
    title->setStyleSheet(QStringLiteral("color: white;"));
    titleLayout->addWidget(title);
    titleLayout->addStretch();
    btnClose = new QPushButton(QStringLiteral("X"), titleBar);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFixedSize(40, 32);
    btnClose->setFlat(true);
    btnClose->setStyleSheet(QStringLiteral("color: white; border: none;"));
    titleLayout->addWidget(btnClose);
    layout->addWidget(titleBar);

    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(40);
    buttons->addStretch();
    const QString big = QStringLiteral("font-size: 16pt; min-width: 150px; min-height: 70px;");
    btnExit = new QPushButton(QStringLiteral("直接退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setStyleSheet(big);
    btnBakExit = new QPushButton(QStringLiteral("备份退出"), this);
    btnBakExit->setObjectName(QStringLiteral("btnBakExit"));
    btnBakExit->setStyleSheet(big);
    buttons->addWidget(btnExit);
    buttons->addWidget(btnBakExit);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    lblBak = new QLabel(QStringLiteral("正在备份...请不要执行任何操作"), this);
    lblBak->setObjectName(QStringLiteral("lblBak"));
    lblBak->setAlignment(Qt::AlignCenter);
    // The label and the bar stay hidden until the cloud backup calls its first callback; the other
    // modes never show them.
    lblBak->hide();
    layout->addWidget(lblBak);
    pbBak = new QProgressBar(this);
    pbBak->setObjectName(QStringLiteral("pbBak"));
    pbBak->setTextVisible(false);
    pbBak->hide();
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(20, 0, 20, 0);
    barRow->addWidget(pbBak);
    layout->addLayout(barRow);

    connect(btnClose, &QPushButton::clicked, this, &TfrmClose::btnCloseClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmClose::btnExitClick);
    connect(btnBakExit, &QPushButton::clicked, this, &TfrmClose::btnBakExitClick);
}

void TfrmClose::btnCloseClick()
{
    // Has to be cleared here: the flag starts true, so reject() alone would still let the program
    // end.
    FisClose = false;
    reject();
}

void TfrmClose::btnExitClick()
{
    FisClose = true;
    accept();
}

void TfrmClose::btnBakExitClick()
{
    FisClose = true;
    // The dialog stays on screen while the backup runs; nothing in it stops the exit.
    btnClose->setEnabled(false);
    btnExit->setEnabled(false);
    btnBakExit->setEnabled(false);
    try {
        backupByMode();
    } catch (const std::exception &) {
        // Every step reports its own failure; the program ends all the same.
    }
    accept();
}

void TfrmClose::backupByMode()
{
    switch (DBType) {
    case kDBTypeLocal:
        shell::LocalBackupOnExit();
        break;
    case kDBTypeNet:
        shell::ServerBackup();
        break;
    case kDBTypeCloud:
        shell::CloudBackupOnExit(
            [this] {
                // A 0..0 range turns the bar into a busy indicator until the second callback sets
                // a real maximum.
                pbBak->setRange(0, 0);
                pbBak->setValue(0);
                lblBak->show();
                pbBak->show();
                // The click handler has not returned to the event loop, so without this call the
                // label and bar would not be painted. User input is left out so that no click or
                // key is handled in the middle of the backup.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            [this](qint64 received, qint64 total) {
                // The counts are 64-bit but the bar takes int, so both are capped: a total of
                // 3000000000 becomes 2147483647 instead of overflowing.
                pbBak->setMaximum(int(qMin<qint64>(total, INT_MAX)));
                pbBak->setValue(int(qMin<qint64>(received, INT_MAX)));
            });
        lblBak->hide();
        pbBak->hide();
        break;
    // An unknown mode makes no backup; btnBakExitClick still accepts the dialog.
    default:
        break;
    }
}

void TfrmClose::mousePressEvent(QMouseEvent *e)
{
    // The window has no system title bar: it is moved by dragging anywhere on it.
    if (e->button() == Qt::LeftButton) {
        m_dragging = true;
        // Keeps the offset of the grab point inside the window. With the window at (100,100) and a
        // press at (130,110) it is (30,10); moving the mouse to (200,150) then puts the window at
        // (170,140).
        m_dragFrom = e->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(e);
}

void TfrmClose::mouseMoveEvent(QMouseEvent *e)
{
    if (m_dragging && (e->buttons() & Qt::LeftButton))
        move(e->globalPosition().toPoint() - m_dragFrom);
    QDialog::mouseMoveEvent(e);
}

bool CloseMainWindowQuery()
{
    IMainForm *main = MainForm();
    TfrmClose dlg(main ? main->MainWidget() : nullptr);
    // When termination is already requested the question is skipped, and the untouched FisClose
    // answers true.
    if (!TerminateRequested())
        dlg.exec();
    return dlg.FisClose;
}

// The exit dialog: asked whenever the main window is to close. "X" keeps the program running,
// "直接退出" ends it, "备份退出" backs the set up by the connection mode and ends it whatever the
// backup's outcome.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmClose : public QDialog
{
    Q_OBJECT
public:
    static constexpr int DesignWidth = 505;
    static constexpr int DesignHeight = 292;

    explicit TfrmClose(QWidget *parent = nullptr);

    // Whether the program is to end; true until "X" is pressed.
    bool FisClose = true;

    // The buttons' handlers, callable without the modal loop.
    void btnCloseClick();    // "X"
    void btnExitClick();     // "直接退出"
    void btnBakExitClick();  // "备份退出"

    QPushButton *btnClose;
    QPushButton *btnExit;
    QPushButton *btnBakExit;
    QLabel *lblBak;
    QProgressBar *pbBak;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    void backupByMode();
    QPoint m_dragFrom;
    bool m_dragging = false;
};

// The main window's close handler: shows the exit dialog modally and returns its FisClose.
bool CloseMainWindowQuery();

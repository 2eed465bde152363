// The program's own message box: a small borderless modal window with a title bar, the message
// and one or two button panels. MsgBox.cpp drives it; nothing else should create it directly.
#pragma once

#include "core/MsgBox.h"

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPoint>

class QToolButton;

// A panel that acts as a button: flat fill, hover fill, hand cursor, clicked on release inside.
class MsgPanelButton : public QLabel
{
    Q_OBJECT
public:
    MsgPanelButton(const QString &text, const QColor &fill, const QColor &hoverFill, QWidget *parent);
    QColor fillColor() const;

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setFill(const QColor &c);
    QColor m_fill;
    QColor m_hoverFill;
    bool m_pressed = false;
};

class TfrmMsgDialog : public QDialog
{
    Q_OBJECT
public:
    // Design size; the box never gets smaller than this.
    static constexpr int DesignWidth = 399;
    static constexpr int DesignHeight = 187;
    // Room around the message label: window = label + these.
    static constexpr int ExtraWidth = 120;
    static constexpr int ExtraHeight = 100;

    explicit TfrmMsgDialog(QWidget *parent = nullptr);

    // Button set and title-bar colours of the kind: Tip/Warn/Err show one button "关闭" (Err
    // with a red title bar), Ask/Plain show "是" and "否".
    void setupKind(MsgKind kind);
    // Sets title and message and sizes the window to the message. A line wider than the screen
    // allows is wrapped (see maxMessageWidth()).
    void setTexts(const QString &sTitle, const QString &sMsg);
    // setupKind + setTexts: everything ShowMessage does before it beeps and shows the box.
    void prepare(MsgKind kind, const QString &msg, const QString &title);

    // Sets title and message, sizes the window, beeps, shows it modally and returns the answer.
    // While the application is terminating it returns false at once without showing anything.
    bool ShowMessage(const QString &sTitle, const QString &sMsg);

    // True when the box was closed other than by a button: its "X", Escape, or the window system
    // (Alt+F4, the task bar).
    bool closedWithoutChoice() const { return m_closed; }
    // Records the answer and closes the box (the handlers of the buttons and keys).
    void answer(bool flag);
    // Closes the box without an answer ("X", Escape): false, and closedWithoutChoice().
    void closeWithoutChoice();
    // Every other way a dialog is dismissed (a close by the window system) is no answer either.
    void reject() override;

    // The widest message label the box allows: the available screen width less the margins.
    static int maxMessageWidth();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeChildren();
    void centreOnActiveWindow();
    static QString wrapToWidth(const QString &text, const QFont &font, int width);

    QFrame *Panel1;
    QLabel *lbTitle;
    QToolButton *SpeedButton1;
    QLabel *lbMsg;
    MsgPanelButton *btnOK;
    MsgPanelButton *btnCancel;

    bool m_bFlag = false;
    bool m_closed = false;
    bool m_oneButton = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

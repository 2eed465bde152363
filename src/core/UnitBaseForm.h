// The base of every window of the program. It gives all of them the same habits: buttons show the
// hand cursor, and the Enter key moves to the next control instead of acting where it was typed.
//
// The form sees every key before the focused control (key preview): an application-wide filter
// routes Enter to the nearest TfrmBase of the focused widget. Item views (grids, lists, the
// popups of combo boxes) handle Enter themselves, and a window that needs Enter for its own
// grid (the bill editor) switches the behaviour off.
//
// A TfrmBase is a dialog, so the modal editors can exec() it; inside the main window as a tab it
// is an ordinary child widget, and Escape does not hide it there.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>

class TfrmBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBase(QWidget *parent = nullptr);
    ~TfrmBase() override;

    // Whether Enter moves the focus to the next control (on by default).
    void setEnterMovesFocus(bool on) { m_enterMovesFocus = on; }

    // The Enter handling: swallows the key and moves the focus to the next control of this window
    // in tab order; a focused button is clicked instead. Returns false (and does nothing) where
    // the key belongs to the focused widget: item views and their editors, or when switched off.
    bool FormKeyPress(QWidget *focused);

    // Leaves Enter to one control that acts on it (the search box of a list searches).
    static void KeepEnterKey(QWidget *w);

    // Pictures for the buttons inside edit boxes, 18 pixels high: 0 the picker ("..."), 1 clear.
    static QIcon buttonimg(int index);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    bool m_enterMovesFocus = true;
    bool m_placed = false;
};

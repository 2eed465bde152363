// The about box: the program's title and file version, links to the maker's web site.
#pragma once

#include "core/UnitBaseForm.h"

class QLabel;

class TfrmAbout : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    QLabel *pnlOK() const { return m_ok; }
    // The look of "确定" while the mouse is over it, and after it left.
    void SetOkHot(bool hot);

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QLabel *m_ok = nullptr;
    QLabel *m_close = nullptr;
    QLabel *m_site = nullptr;
    QLabel *m_buy = nullptr;
};

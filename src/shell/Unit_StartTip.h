// The start tip: shown once after login while the setting HelpTip is 1. It explains the working
// order of the system and can switch itself off for later starts.
#pragma once

#include "core/UnitBaseForm.h"

class QCheckBox;
class QPushButton;

class TfrmStartTip : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmStartTip(QWidget *parent = nullptr);

    QCheckBox *chkNoTip() const { return m_noTip; }
    // "点击查看使用教程": the main window's help command.
    void pnlHelpClick();

    // Every way of closing ends here: with the box ticked, HelpTip = 0 goes to SysSet.ini.
    void done(int r) override;

private:
    QCheckBox *m_noTip = nullptr;
    QPushButton *m_help = nullptr;
};

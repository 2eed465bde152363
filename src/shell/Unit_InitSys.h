// The modal dialog that empties chosen tables of the open account set. Everything ticked is
// emptied in one transaction: all of it or, when one statement fails, nothing.
#pragma once

#include "core/UnitBaseForm.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class TfrmInitSys : public TfrmBase
{
    Q_OBJECT
public:
    static constexpr int CompactHeight = 198;
    static constexpr int FullHeight = 603;

    explicit TfrmInitSys(QWidget *parent = nullptr);

    int rowCount() const;
    bool isTicked(int row) const;
    void setTicked(int row, bool on);
    QString status(int row) const;
    QString tableName(int row) const;

    // The preset radio buttons' actions.
    void TickAll();
    void TickNone();
    void TickBusiness();
    // "高级选项>>": switches between the compact and the full height.
    void btnAdvancedClick();
    // "开始清除(&Y)".
    void btnStartClick();

    QRadioButton *rbAll, *rbNone, *rbBusiness, *rbSystem;
    QLabel *lblBusinessNote, *lblSystemNote;
    QPushButton *btnAdvanced, *btnStart;
    QTreeWidget *lstView;

private:
    bool m_full = false;
};

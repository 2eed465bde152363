// The modal SQL tool: runs one command of the operator's against the open account set, a
// query whose rows fill the grid or a change command committed in its own transaction.
#pragma once

#include "core/UnitBaseForm.h"

class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
namespace db {
class DataSetModel;
}

class TfrmSQL : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSQL(QWidget *parent = nullptr);
    ~TfrmSQL() override;

    // "执行".
    void btnRunClick();
    // "载入SQL文件" with a chosen file (the button asks for one first).
    bool LoadFile(const QString &fileName);
    // "清空命令".
    void btnClearClick();
    // "退出": closes the result query and the dialog.
    void btnExitClick();

    QPlainTextEdit *mmSQL;
    QTableView *DBGridEh1;
    QRadioButton *rbQuery, *rbUpdate;
    QPushButton *btnRun, *btnLoad, *btnClear, *btnExit;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    db::DataSetModel *m_model;
};

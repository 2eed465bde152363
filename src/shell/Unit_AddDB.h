// "新建账套": makes a new stand-alone account set from the template and records it in the
// catalogue of the account-set manager.
#pragma once

#include "core/UnitBaseForm.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace db {
class Connection;
}

class TfrmAddDB : public TfrmBase
{
    Q_OBJECT
public:
    // catalogue: the manager's open catalogue connection; dataDir: the folder of the set files.
    TfrmAddDB(db::Connection &catalogue, const QString &dataDir, QWidget *parent = nullptr);

    // "确定(&Y)". Returns true when the dialog closed (a set was made or making it failed);
    // false when it stays open for another name.
    bool btnOKClick();

    QLineEdit *edtDBName;
    QPlainTextEdit *mmoNote;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    db::Connection &m_catalogue;
    QString m_dataDir;
};

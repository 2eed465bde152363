// The account-set manager "账套文件管理": connects to the catalogue in the connection mode,
// lists the account sets and lets the operator enter one; in the stand-alone mode also create,
// delete and re-password sets. Entering a set leaves strDBName and strServerDir for the data
// module and sets CanLogin.
#pragma once

#include "platform/db/Connection.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Query.h"

#include "core/UnitBaseForm.h"
#include <functional>

class QPushButton;
class QTableView;

class TfrmSelectDB : public TfrmBase
{
    Q_OBJECT
public:
    // Builds the window and connects to the catalogue in the mode of DBType, then loads the
    // list. A failed connection or an unknown mode shows its messages (LAN and cloud: the
    // server dialog too) and requests termination.
    explicit TfrmSelectDB(QWidget *parent = nullptr);
    ~TfrmSelectDB() override;

    bool CanLogin() const { return m_canLogin; }

    // (Re)loads the list from the catalogue.
    void LoadMultiDB();
    // Connect the catalogue; each throws std::runtime_error whose text is the operator's message.
    void ConnToLocalFireBird();
    void ConnToNetFirebird();
    void ConnToYunFirebird();

    // The buttons' handlers, callable without a click.
    void btnLoginClick();     // "登陆当前账套" and a double click on the grid
    void btnAddClick();       // "建立新的账套": TfrmAddDB modally, then LoadMultiDB
    void btnDelClick();       // "删除选中账套"
    void btnModPwdClick();    // "修改账套密码"

    // The text-input box of the password prompts (title, prompt) -> answer; a cancelled box
    // answers "". Replaceable so the prompts can be answered without a window.
    std::function<QString(const QString &title, const QString &prompt)> InputBox;

    // The catalogue connection and the list.
    db::Connection fdMutilCon;
    db::Query fdMutilDB{fdMutilCon};
    db::DataSetModel *dsMutilDB;
    QTableView *DBGridEh1;
    QPushButton *btnLogin;
    QPushButton *btnAdd;
    QPushButton *btnDel;
    QPushButton *btnModPwd;

    // The data directory of the server (empty stand-alone) and the cloud key as stored.
    QString sServerDir;
    QString strUKEY;

protected:
    void done(int r) override;

private:
    void FormCreate();
    // Opens fdMutilCon; failures throw with the mode's prefix.
    void openCatalogue(const db::ConnectParams &p, const QString &failPrefix);
    // The catalogue on the server of the LAN (false) or cloud (true) mode.
    void connectServerCatalogue(bool cloud);
    // True when the list is open and has rows; the current row is then the grid's.
    bool hasRows() const;
    void syncCurrentRow();
    QString currentName() const;
    // The name of the set the list's row shows; empty, after WarnMsg(noneChosen), when none.
    QString chosenName(const QString &noneChosen);
    // The chosen set for a change of its file: empty, after the warning, when the list is empty,
    // no set is chosen (noneChosen) or its file is missing (ErrMsg(missing)).
    QString chosenExistingSet(const QString &noneChosen, const QString &missing);

    bool m_canLogin = false;
};

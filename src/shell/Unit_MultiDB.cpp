/*
 * Runs the window in which the operator picks the account set to work with. The constructor builds
 * the widgets, then FormCreate connects the catalogue by DBType, either from the local data
 * directory or from a server given by the stored settings, and LoadMultiDB fills the grid. The
 * grid's current row and the record of fdMutilDB are separate positions, so the handlers bring the
 * record to the row before they read a name, ID or password from it. A login checks the set,
 * publishes its name and directory in globals and accepts the dialog, and done closes the list and
 * the connection.
 */
#include "shell/Unit_MultiDB.h"

#include "core/AppTerminate.h"
#include "core/CommonStream.h"
#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/SysSet.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "platform/db/Error.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ProgramDir.h"
#include "shell/AccountSets.h"
#include "shell/Backup.h"
#include "shell/ServiceClient.h"
#include "shell/Unit_AddDB.h"
#include "shell/Unit_NetConfig.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// openCatalogue puts one of these in front of the error text, so the operator sees which kind of
// connection failed.
const QString kFailLocal = QStringLiteral("连接到账套管理文件失败。");
const QString kFailRemote = QStringLiteral("连接到远程服务器失败。");

// A cancelled box, an empty entry and a terminating program all give the same empty string, so a
// caller cannot tell them apart.
QString askText(QWidget *parent, const QString &title, const QString &prompt)
{
    if (TerminateRequested())
        return {};
    bool ok = false;
    const QString s =
        QInputDialog::getText(parent, title, prompt, QLineEdit::Password, QString(), &ok);
    return ok ? s : QString();
}

} // namespace

// Connecting is part of construction: messages and progress windows can appear before the caller
// shows the dialog, and termination may already be requested when the constructor returns.
TfrmSelectDB::TfrmSelectDB(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmSelectDB"));
    setWindowTitle(QStringLiteral("账套文件管理"));
    setModal(true);
    resize(620, 380);

    InputBox = [this](const QString &title, const QString &prompt) {
        return askText(this, title, prompt);
    };

    dsMutilDB = new db::DataSetModel(this);
    dsMutilDB->setObjectName(QStringLiteral("dsMutilDB"));
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(dsMutilDB);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->verticalHeader()->setDefaultSectionSize(25);
    DBGridEh1->verticalHeader()->hide();

    btnLogin = new QPushButton(QStringLiteral("登陆当前账套"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setDefault(true);
    btnLogin->setStyleSheet(QStringLiteral("color: red;"));
    btnAdd = new QPushButton(QStringLiteral("建立新的账套"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDel = new QPushButton(QStringLiteral("删除选中账套"), this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    btnModPwd = new QPushButton(QStringLiteral("修改账套密码"), this);
    btnModPwd->setObjectName(QStringLiteral("btnModPwd"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnLogin, btnAdd, btnDel, btnModPwd})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(DBGridEh1, 1);
    lay->addLayout(buttons);

    connect(btnLogin, &QPushButton::clicked, this, [this] { btnLoginClick(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnModPwd, &QPushButton::clicked, this, [this] { btnModPwdClick(); });
    // Cell editing is switched off above, which leaves the double click free to mean a login.
    connect(DBGridEh1, &QTableView::doubleClicked, this, [this] { btnLoginClick(); });
    // The selection model exists only since setModel, so this must come after it. Another setModel
    // call would install a new selection model and leave this connection on the old one.
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { syncCurrentRow(); });

    // Must stay last: it hides buttons and fills the grid, so all widgets and connections have to
    // exist.
    FormCreate();
}

// Covers a window destroyed without passing through done. The query goes before the connection it
// runs on.
TfrmSelectDB::~TfrmSelectDB()
{
    fdMutilDB.close();
    fdMutilCon.close();
}

void TfrmSelectDB::FormCreate()
{
    // The manager opens every start: scratch copies that a killed backup, restore or new set
    // left behind (copies of whole sets) go before anything else happens.
    for (const QString &file : shell::RemoveLeftoverScratchFiles(sys::programDir()))
        qWarning("removed a scratch file left behind: %s", qUtf8Printable(file));
    try {
        switch (DBType) {
        case kDBTypeLocal:
            ConnToLocalFireBird();
            break;
        case kDBTypeNet:
            // Create, delete and password change look for set files in the local data directory,
            // so a server mode offers only the login.
            for (QPushButton *b : {btnAdd, btnDel, btnModPwd})
                b->hide();
            ConnToNetFirebird();
            break;
        case kDBTypeCloud:
            for (QPushButton *b : {btnAdd, btnDel, btnModPwd})
                b->hide();
            ConnToYunFirebird();
            break;
        default:
            WarnMsg(QStringLiteral("没有该软件连接类型"));
            RequestTerminate();
            break;
        }
    } catch (const std::exception &e) {
        WarnMsg(ExceptionText(e));
        // The dialog has to come before RequestTerminate, because RunModal refuses to open
        // anything once termination is requested. The stand-alone mode has no server settings to
        // correct.
        if (DBType == kDBTypeNet || DBType == kDBTypeCloud)
            ShowServerConfigDialog(DBType);
        RequestTerminate();
    }
    // Reached on every path, after a failed connection too. LoadMultiDB reports its own
    // exceptions, so nothing is thrown out of here by the list.
    LoadMultiDB();
}

// May be called again on an open catalogue: the list is closed first, then the connection under
// it. On failure the login permission is withdrawn and the connection closed before the error goes
// on as a runtime_error, whose UTF-8 text FormCreate shows.
void TfrmSelectDB::openCatalogue(const db::ConnectParams &p, const QString &failPrefix)
{
    fdMutilDB.close();
    fdMutilCon.close();
    try {
        fdMutilCon.open(p);
    } catch (const std::exception &e) {
        m_canLogin = false;
        fdMutilCon.close();
        throw std::runtime_error((failPrefix + ExceptionText(e)).toStdString());
    }
}

void TfrmSelectDB::ConnToLocalFireBird()
{
    // Being local, the progress window is gone before FormCreate shows the message of a failure
    // thrown from here.
    ProgressWindow progress(QStringLiteral("正在连接到账套..."));
    // The other handlers build the data directory from strAppPath, so each connecting method sets
    // it first.
    strAppPath = sys::programDir();
    // Only one copy of the program runs, so a set found in backup mode was left so by a copy that
    // was killed while it backed the set up: Firebird ends it before anything opens the set.
    for (const QString &failure : shell::EndStaleBackupModes(strAppPath + QStringLiteral("data/")))
        qWarning("account set left in backup mode: %s", qUtf8Printable(failure));
    db::ConnectParams p;
    p.database = strAppPath + QStringLiteral("data/") + shell::kCatalogueFile;
    p.user = QStringLiteral("SYSDBA");
    openCatalogue(p, kFailLocal);
}

void TfrmSelectDB::ConnToNetFirebird()
{
    connectServerCatalogue(false);
}

void TfrmSelectDB::ConnToYunFirebird()
{
    connectServerCatalogue(true);
}

void TfrmSelectDB::connectServerCatalogue(bool cloud)
{
    ProgressWindow progress(QStringLiteral("正在连接到账套列表..."));
    strAppPath = sys::programDir();
    const ServerCfg cfg = LoadServerCfg(strAppPath);
    // Inside the class the plain name is the member, which LoadMultiDB passes to the cloud query.
    // The global of the same name needs the :: and is set in cloud mode only.
    strUKEY = cfg.UKEY;
    if (cloud)
        ::strUKEY = cfg.UKEY;
    // No parameters means the stored settings cannot be used; the method then ends before
    // ServiceDir is asked and before the catalogue is opened.
    std::optional<db::ConnectParams> p = ServerConnectParams(cloud, cfg, strUKEY);
    if (!p)
        throw std::runtime_error(
            QStringLiteral("云端身份验证密匙无效，请重新配置密匙。").toStdString());
    // The service proves nothing to us and we prove the server password to it.
    sServerDir = shell::ServiceDir(p->server, shell::kServicePort, p->password);
    // The directory is used as a plain prefix here and in btnLoginClick. No separator is added, so
    // it has to bring its own.
    p->database = sServerDir + shell::kCatalogueFile;
    openCatalogue(*p, kFailRemote);
}

// Rebuilds the list from a closed query and leaves the first row chosen. Errors are shown here and
// not thrown, so the handlers can call it as their last step without a try block.
void TfrmSelectDB::LoadMultiDB()
{
    try {
        fdMutilDB.close();
        const bool cloud = DBType == kDBTypeCloud;
        fdMutilDB.setSql(shell::CatalogueListSql(cloud));
        // The parameter is bound in cloud mode only, the mode for which CatalogueListSql is asked
        // for its cloud form.
        if (cloud)
            fdMutilDB.setParam(QStringLiteral("ukey"), strUKEY);
        dsMutilDB->setDataSet(&fdMutilDB);
        fdMutilDB.setDisplayLabel(QStringLiteral("DBNAME"), QStringLiteral("账套名称"));
        fdMutilDB.setDisplayLabel(QStringLiteral("DBDATE"), QStringLiteral("建立时间"));
        fdMutilDB.setDisplayLabel(QStringLiteral("DBNOTE"), QStringLiteral("账套说明"));
        fdMutilDB.open();
        // ID and DBPWD are hidden but stay in the query, because delete and password change read
        // them from the current record. The reload below lets the model take up the changed
        // visibility.
        for (const char *hidden : {"ID", "DBPWD"}) {
            const int i = fdMutilDB.fieldIndex(QString::fromLatin1(hidden));
            if (i >= 0)
                fdMutilDB.fieldDef(i).visible = false;
        }
        dsMutilDB->reload();
        const std::pair<const char *, int> widths[] = {{"DBNAME", 100}, {"DBDATE", 110}, {"DBNOTE", 220}};
        for (const auto &w : widths) {
            // Looked up by name because a model column need not have the number of its field once
            // fields are hidden.
            const int col = dsMutilDB->columnOf(QString::fromLatin1(w.first));
            if (col >= 0)
                DBGridEh1->setColumnWidth(col, w.second);
        }
        // Selecting the row also makes it current, which moves the query's record through
        // syncCurrentRow.
        if (dsMutilDB->rowCount() > 0)
            DBGridEh1->selectRow(0);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("读取账套管理文件失败。") + ExceptionText(e));
    }
}

// Whether the query is open is asked first, so a closed one counts as having no rows.
bool TfrmSelectDB::hasRows() const
{
    return fdMutilDB.isOpen() && !fdMutilDB.isEmpty();
}

// Grid rows and record numbers both count from zero: grid row 2 is record 2. With no current row,
// or one beyond the records, the record stays where it is.
void TfrmSelectDB::syncCurrentRow()
{
    if (!hasRows())
        return;
    const QModelIndex cur = DBGridEh1->currentIndex();
    if (cur.isValid() && cur.row() < fdMutilDB.recordCount())
        fdMutilDB.setRecNo(cur.row());
}

// Reads whatever record the query stands on, so syncCurrentRow has to run first. The blanks are
// cut because the name becomes part of a file name.
QString TfrmSelectDB::currentName() const
{
    return fdMutilDB.field(QStringLiteral("DBNAME")).asString().trimmed();
}

QString TfrmSelectDB::chosenName(const QString &noneChosen)
{
    syncCurrentRow();
    const QString name = currentName();
    if (name.isEmpty())
        WarnMsg(noneChosen);
    return name;
}

// The empty list is ruled out first, since the name is read from a record. An empty result means
// the operator has already been told why, so callers just return. The name given back is the
// catalogue's spelling, not the file's.
QString TfrmSelectDB::chosenExistingSet(const QString &noneChosen, const QString &missing)
{
    if (!hasRows()) {
        WarnMsg(QStringLiteral("当前没有账套信息。"));
        return {};
    }
    const QString name = chosenName(noneChosen);
    if (name.isEmpty())
        return {};
    if (shell::FindSetFile(strAppPath + QStringLiteral("data/"), name).isEmpty()) {
        ErrMsg(missing);
        return {};
    }
    return name;
}

// Every refusal returns with the dialog still open and the globals untouched, so the operator can
// choose another set.
void TfrmSelectDB::btnLoginClick()
{
    if (!hasRows()) {
        ErrMsg(QStringLiteral("当前没有账套信息，不能进入系统。"));
        return;
    }
    const QString name = chosenName(QStringLiteral("请选择一个账套。"));
    if (name.isEmpty())
        return;
    QString setName = name;
    db::ConnectParams set;
    // Names are matched without regard to case: a set whose file is spelt differently on disk
    // is opened under the file's own spelling.
    if (DBType == kDBTypeLocal) {
        const QString file = shell::FindSetFile(strAppPath + QStringLiteral("data/"), name);
        // Only the last suffix is cut, so a set name may itself hold dots: "Shop.A.ext" gives
        // "Shop.A".
        if (!file.isEmpty())
            setName = QFileInfo(file).completeBaseName();
        set.database = file;
    } else {
        // Takes server, user and password from the catalogue's connection and changes only the
        // database. With the directory "D:/sets/" and the name "Shop" the path is "D:/sets/Shop"
        // plus the suffix.
        set = fdMutilCon.params();
        set.database = sServerDir.trimmed() + name + shell::kSetFileSuffix;
    }
    // A set of a newer structure version, or one that lacks what this program needs, is not
    // entered; an older one is brought up to date first. (A missing file is left to the data
    // module, which reports it.)
    if (!set.database.isEmpty()) {
        QString refusal;
        {
            // The inner block ends the progress window before a refusal is shown.
            ProgressWindow progress(QStringLiteral("正在检查账套..."));
            refusal = shell::CheckSetBeforeUse(set);
        }
        if (!refusal.isEmpty()) {
            ErrMsg(refusal);
            return;
        }
    }
    strServerDir = sServerDir.trimmed();
    strDBName = setName;
    // Set before accept, because accept ends the dialog and its caller may then ask CanLogin.
    m_canLogin = true;
    accept();
}

void TfrmSelectDB::btnAddClick()
{
    {
        // The dialog works on this window's catalogue connection. The block destroys it before the
        // list is read again, which happens after a cancel as well.
        TfrmAddDB dlg(fdMutilCon, strAppPath + QStringLiteral("data/"), this);
        RunModal(dlg);
    }
    LoadMultiDB();
}

void TfrmSelectDB::btnDelClick()
{
    const QString name = chosenExistingSet(QStringLiteral("请在列表中选择一个账套后点删除账套。"),
                                           QStringLiteral("当前选中的账套文件不存在，删除失败。"));
    if (name.isEmpty())
        return;
    const QString dataDir = strAppPath + QStringLiteral("data/");
    if (!AskMsg(QStringLiteral("是否真的要删除当前选中的账套文件：[ ") + name + QStringLiteral(" ]")))
        return;
    const QString pwd = InputBox(QStringLiteral("账套密码"), QStringLiteral("输入账套密码:(默认为 847)"));
    // Blanks around either password do not count: "ab " matches "ab".
    if (pwd.trimmed() != fdMutilDB.field(QStringLiteral("DBPWD")).asString().trimmed()) {
        WarnMsg(QStringLiteral("您提供的账套密码不正确，不能删除。"));
        return;
    }
    try {
        const int id = fdMutilDB.field(QStringLiteral("ID")).asInt32();
        // Failure comes in two ways. A false result leaves the list as it is, while an exception
        // is shown and then falls through to the reload, so the list follows whatever the
        // catalogue now holds.
        if (!shell::DeleteAccountSet(fdMutilCon, dataDir, id, name)) {
            ErrMsg(QStringLiteral("删除账套失败。"));
            return;
        }
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("删除账套发生错误:") + ExceptionText(e));
    }
    LoadMultiDB();
}

void TfrmSelectDB::btnModPwdClick()
{
    const QString name = chosenExistingSet(QStringLiteral("请选择一个账套。"), QStringLiteral("当前选中的账套文件不存在。"));
    if (name.isEmpty())
        return;
    const QString title = QStringLiteral("账套密码");
    const QString oldPwd = InputBox(title, QStringLiteral("请输入旧密码：(默认为 847)")).trimmed();
    const QString newPwd = InputBox(title, QStringLiteral("请输入新密码：")).trimmed();
    const QString newPwd2 = InputBox(title, QStringLiteral("请再次输入新密码：")).trimmed();
    // All three answers are collected before any is checked, and the new pair is compared before
    // the old password.
    if (newPwd != newPwd2) {
        WarnMsg(QStringLiteral("两次输入的新密码不一样，请重新输入。"));
        return;
    }
    if (oldPwd != fdMutilDB.field(QStringLiteral("DBPWD")).asString().trimmed()) {
        WarnMsg(QStringLiteral("输入的账套旧密码不正确，请重试。"));
        return;
    }
    try {
        shell::SetAccountSetPassword(fdMutilCon, fdMutilDB.field(QStringLiteral("ID")).asInt32(),
                                     newPwd);
        TipMsg(QStringLiteral("该账套的新密码修改成功，请记住新密码。"));
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("修改失败：") + ExceptionText(e));
        return;
    }
    // Taken before the reload, which goes back to row 0. With row 3 changed, row 3 is chosen again
    // if the list still has it; setRecNo places the record directly and does not rely on the
    // grid's signal.
    const int row = fdMutilDB.recNo();
    LoadMultiDB();
    if (row >= 0 && row < dsMutilDB->rowCount()) {
        DBGridEh1->selectRow(row);
        fdMutilDB.setRecNo(row);
    }
}

// Accept and reject both pass through here, so the catalogue is closed before the dialog's result
// reaches the caller. Anything needed later must have been copied out by then, as btnLoginClick
// does.
void TfrmSelectDB::done(int r)
{
    fdMutilDB.close();
    fdMutilCon.close();
    QDialog::done(r);
}

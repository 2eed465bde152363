/*
 * Runs one dialog for both adding and editing an operator, with Opt choosing the branch in
 * validation and saving. PrepareAdd or PrepareEdit has to run first, because they set Opt, FCode
 * and the boxes. btnSaveClick then validates, gathers the widgets into an admin::OperatorEntry and
 * passes it to AddOperator or UpdateOperator. The employee chooser is one replaceable function
 * shared by all instances, with a plain list as the fallback.
 */
#include "shell/Unit_EditUser.h"

#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "shell/AdminLogic.h"
#include "shell/PasswordForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These two texts are both the items of the state box and the values the code compares against, so
// the list, the checks and the saved state stay in step.
const QString kInUse = QStringLiteral("使用");
const QString kStopped = QStringLiteral("停用");
constexpr int kNoteMax = 255;

// A function-local static is built on first use, so the picker can be installed at any point of
// start-up. It starts empty, which selects the fallback list.
TfrmEditUser::EmpPickerFn &empPicker()
{
    static TfrmEditUser::EmpPickerFn fn;
    return fn;
}

// Fallback chooser over the employee table.
bool plainEmpPicker(QWidget *parent, QString &code, QString &name)
{
    // The query belongs to the data module, so it may have been left open; closing it first makes
    // open() read the employees afresh.
    db::Query &q = dm->fdSelectEmp;
    q.close();
    q.open();
    QStringList items;
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString c = q.value(r, QStringLiteral("EMPCODE")).asString().trimmed();
        const QString n = q.value(r, QStringLiteral("EMPNAME")).asString().trimmed();
        rows.emplace_back(c, n);
        // Each entry has the same position in items and rows, which is how the chosen text leads
        // back to its code. The code in front also tells namesakes apart: "001  Li" and "002  Li"
        // are different entries, while indexOf on bare names would find only the first.
        items << c + QStringLiteral("  ") + n;
    }
    // The rows are copied by now, so the shared query is not held open while the modal list waits.
    q.close();
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, QStringLiteral("选择职员"), QStringLiteral("职员"),
                                                 items, 0, false, &ok);
    if (!ok)
        return false;
    const int i = int(items.indexOf(chosen));
    if (i < 0)
        return false;
    code = rows[size_t(i)].first;
    name = rows[size_t(i)].second;
    return true;
}

} // namespace

// Hands back the previous picker so that a caller can restore it later.
TfrmEditUser::EmpPickerFn TfrmEditUser::setEmpPicker(EmpPickerFn fn)
{
    EmpPickerFn old = std::move(empPicker());
    empPicker() = std::move(fn);
    return old;
}

// Codes 8, 9 and 13 are backspace, tab and enter. They arrive as key text like any letter, so
// eventFilter would block them if they were not listed here.
bool TfrmEditUser::IsPasswordChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == 8 || u == 9 || u == 13 || u == '!' || u == '.' || u == '_' || u == '~' ||
           (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

TfrmEditUser::TfrmEditUser(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmEditUser"));
    setWindowTitle(QStringLiteral("新增操作员"));

    edtUser = new QLineEdit;
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->setReadOnly(true);
    btnSelectEmp = new QPushButton(QStringLiteral("..."));
    btnSelectEmp->setObjectName(QStringLiteral("btnSelectEmp"));
    // Push buttons in a dialog are auto-default, so without this Enter in a text box could open
    // the employee picker.
    btnSelectEmp->setAutoDefault(false);
    auto *userRow = new QHBoxLayout;
    userRow->addWidget(edtUser, 1);
    userRow->addWidget(btnSelectEmp);

    auto password = [this](const char *name) {
        QLineEdit *e = shell::NewPasswordEdit(this, name);
        // The filter lets eventFilter see the keys before the box does.
        e->installEventFilter(this);
        return e;
    };
    edtPass1 = password("edtPass1");
    edtPass2 = password("edtPass2");

    cbbState = new QComboBox;
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->setEditable(false);
    cbbState->addItems({kInUse, kStopped});

    mmNote = new QPlainTextEdit;
    mmNote->setObjectName(QStringLiteral("mmNote"));
    // Cuts the note to 255 characters. setPlainText emits textChanged again, but the nested call
    // finds the length within the limit and stops. It also puts the cursor at the start, hence the
    // move to the end, so that typing continues there.
    connect(mmNote, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = mmNote->toPlainText();
        if (t.size() > kNoteMax) {
            mmNote->setPlainText(t.left(kNoteMax));
            mmNote->moveCursor(QTextCursor::End);
        }
    });

    cbbWenTi = new QComboBox;
    cbbWenTi->setObjectName(QStringLiteral("cbbWenTi"));
    cbbWenTi->setEditable(true);
    cbbWenTi->addItems({"我最爱的人是谁", "我爸爸的名字是什么", "我妈妈的名字是什么", "我的家乡在那里",
                        "我的生日是多少", "我小学的名字是什么", "我大学的名字是什么", "我配偶的名字是什么",
                        "我的小学老师是谁", "我的中学老师是谁"});
    edtDaAn = new QLineEdit;
    edtDaAn->setObjectName(QStringLiteral("edtDaAn"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("选择操作员"), userRow);
    form->addRow(QStringLiteral("输入密码 "), edtPass1);
    form->addRow(QStringLiteral("再次输入密码"), edtPass2);
    form->addRow(QStringLiteral("使用状态 "), cbbState);
    form->addRow(QStringLiteral("用户描述 "), mmNote);
    form->addRow(QStringLiteral("提示问题 "), cbbWenTi);
    form->addRow(QStringLiteral("问题答案"), edtDaAn);

    auto *note = new QLabel(QStringLiteral("提示：提示问题、问题答案用于找回密码"));
    note->setObjectName(QStringLiteral("lblNote"));

    btnSave = new QPushButton(QStringLiteral("保存(&S)"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnExit = new QPushButton(QStringLiteral("退出(&E)"));
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);

    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(note);
    main->addLayout(buttons);

    // Exceptions must not escape from a slot into Qt's event loop. The employee query can throw
    // here; in the save handler below it is the duplicate check of CheckUserInput, which runs
    // outside the try blocks of the save methods.
    connect(btnSelectEmp, &QPushButton::clicked, this, [this] {
        try {
            btnSelectEmpClick();
        } catch (const std::exception &e) {
            ErrMsg(QString::fromStdString(e.what()));
        }
    });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        try {
            btnSaveClick();
        } catch (const std::exception &e) {
            ErrMsg(QString::fromStdString(e.what()));
        }
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmEditUser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtPass1 || watched == edtPass2) {
        QString typed;
        if (event->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(event);
            typed = ke->text();
        } else if (event->type() == QEvent::InputMethod) {
            // An input method can commit several characters at once; a single forbidden one drops
            // the whole commit. For other event types typed stays empty and the event passes
            // through.
            typed = static_cast<QInputMethodEvent *>(event)->commitString();
        }
        for (QChar c : typed) {
            // Control keys (arrows, delete, shortcuts) carry no printable text and pass.
            if (c.unicode() < 32 && c.unicode() != 8 && c.unicode() != 9 && c.unicode() != 13)
                continue;
            if (!IsPasswordChar(c)) {
                WarnMsg(QStringLiteral("非法的密码字符。"));
                return true;   // the key is dropped
            }
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmEditUser::PrepareAdd()
{
    setWindowTitle(QStringLiteral("新增操作员"));
    Opt = otAdd;
    // With the code empty, CheckUserInput refuses to save until an employee has been picked.
    FCode.clear();
    edtUser->clear();
    edtPass1->clear();
    edtPass2->clear();
    mmNote->clear();
    // The box is editable, so its text is cleared as well as its selection; the operator has to
    // choose or type a question.
    cbbWenTi->setCurrentIndex(-1);
    cbbWenTi->setEditText(QString());
    edtDaAn->clear();
    cbbState->setCurrentIndex(cbbState->findText(kInUse));
    edtUser->setFocus();
}

// On false the title and Opt are already switched to editing while FCode and the boxes keep their
// former content, so the dialog must not be shown then.
bool TfrmEditUser::PrepareEdit(const QString &AUserCode)
{
    setWindowTitle(QStringLiteral("修改操作员"));
    Opt = otEdit;
    db::Query q(dm->fdCon, QStringLiteral("SELECT USERCODE, USERNAME, USESTATE, USERNOTE FROM ZLUSERINFO "
                                          "WHERE USERCODE=:c"));
    q.setParam(QStringLiteral("c"), AUserCode.trimmed());
    q.open();
    if (q.isEmpty())
        return false;
    q.first();
    FCode = q.field(QStringLiteral("USERCODE")).asString().trimmed();
    edtUser->setText(q.field(QStringLiteral("USERNAME")).asString().trimmed());
    // The stored password is a hash: the boxes start empty and an empty entry keeps it.
    edtPass1->clear();
    edtPass2->clear();
    mmNote->setPlainText(q.field(QStringLiteral("USERNOTE")).asString().trimmed());
    // Only 1 counts as in use. Any other stored number shows as stopped and is written back as 0
    // by the next save, as entryOf knows only 0 and 1.
    cbbState->setCurrentIndex(
        cbbState->findText(q.field(QStringLiteral("USESTATE")).asInt() == 1 ? kInUse : kStopped));
    // The question and answer are not read back. CheckUserInput asks for them only when adding, so
    // they may stay blank here.
    cbbWenTi->setCurrentIndex(-1);
    cbbWenTi->setEditText(QString());
    edtDaAn->clear();
    return true;
}

void TfrmEditUser::AddUser()
{
    PrepareAdd();
    exec();
}

void TfrmEditUser::EditUser(const QString &AUserCode)
{
    if (!PrepareEdit(AUserCode)) {
        ErrMsg(QStringLiteral("修改用户失败，请关闭该窗口重试"));
        return;
    }
    exec();
}

void TfrmEditUser::btnSelectEmpClick()
{
    QString code, name;
    const bool chosen = empPicker() ? empPicker()(code, name) : plainEmpPicker(this, code, name);
    if (!chosen)
        return;
    // FCode is the key of the row being saved. In edit mode a pick changes only the displayed
    // name, and the save still goes to the operator that was loaded.
    if (Opt == otAdd)
        FCode = code.trimmed();
    edtUser->setText(name.trimmed());
}

// Stops at the first failed rule with one message, so later rules can rely on earlier ones. The
// rules on the entries come before the database lookup, apart from the last one on the built-in
// account.
bool TfrmEditUser::CheckUserInput()
{
    if (FCode.trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("操作员编码不能为空。"));
        return false;
    }
    if (edtUser->text().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("请选择操作员。"));
        edtUser->setFocus();
        return false;
    }
    if (Opt == otAdd) {
        if (cbbWenTi->currentText().trimmed().isEmpty()) {
            WarnMsg(QStringLiteral("请输入密码提示问题，用于找回密码。"));
            // The popup is opened only on a visible dialog, because the check also runs when
            // btnSaveClick is called without showing it.
            if (isVisible())
                cbbWenTi->showPopup();
            return false;
        }
        if (edtDaAn->text().trimmed().isEmpty()) {
            WarnMsg(QStringLiteral("请输入密码提示问题的回答，用于找回密码。"));
            edtDaAn->setFocus();
            return false;
        }
    }
    // Compared trimmed, the same way entryOf passes the password on. Two empty boxes match, which
    // lets an edit leave the password alone.
    if (edtPass1->text().trimmed() != edtPass2->text().trimmed()) {
        WarnMsg(QStringLiteral("两次输入的用户密码不一致，请重新输入。"));
        edtPass2->setFocus();
        return false;
    }
    if (cbbState->currentText().isEmpty()) {
        WarnMsg(QStringLiteral("请选择该用户的状态。"));
        if (isVisible())
            cbbState->showPopup();
        return false;
    }
    // Applies to both modes, so the built-in account cannot be stopped by editing it.
    if (cbbState->currentText() == kStopped && admin::IsAdminCode(FCode)) {
        WarnMsg(QStringLiteral("系统内置帐号，不能停用。"));
        return false;
    }
    // Asked only when adding: in edit mode the code comes from an existing row and would always be
    // found.
    if (Opt == otAdd && dm->HaveValue(QStringLiteral("ZLUserInfo"), QStringLiteral("USERCODE"), FCode.trimmed())) {
        WarnMsg(QStringLiteral("该操作员的编号已经存在，请选择其它职员作为操作员。"));
        return false;
    }
    if (Opt == otAdd &&
        (admin::IsAdminCode(FCode) || edtUser->text().trimmed() == QStringLiteral("管理员"))) {
        WarnMsg(QStringLiteral("该名称为内置管理员账号，不能添加，请重新选择。"));
        return false;
    }
    return true;
}

bool TfrmEditUser::btnSaveClick()
{
    if (!CheckUserInput())
        return false;
    // The dialog is accepted only after a successful save; after a failure it stays open with the
    // entries kept for another try.
    const bool ok = Opt == otAdd ? SaveNewUser() : SaveEditUser();
    if (ok)
        accept();
    return ok;
}

namespace {
// Trims every text field, so surrounding blanks are never passed on. An empty password or answer
// goes through as an empty string, without a check here.
admin::OperatorEntry entryOf(const TfrmEditUser &d)
{
    admin::OperatorEntry e;
    e.code = d.FCode.trimmed();
    e.name = d.edtUser->text().trimmed();
    e.password = d.edtPass1->text().trimmed();
    e.useState = d.cbbState->currentText() == kStopped ? 0 : 1;
    e.question = d.cbbWenTi->currentText().trimmed();
    e.answer = d.edtDaAn->text().trimmed();
    e.note = d.mmNote->toPlainText().trimmed();
    return e;
}
} // namespace

bool TfrmEditUser::SaveNewUser()
{
    try {
        admin::AddOperator(dm->fdCon, entryOf(*this));
    } catch (const db::Error &e) {
        TipMsg(QStringLiteral("错误信息:") + e.operatorText());
        ErrMsg(QStringLiteral("添加用户失败，请关闭该窗口重试。"));
        return false;
    } catch (const std::exception &e) {
        TipMsg(QStringLiteral("错误信息:") + QString::fromStdString(e.what()));
        ErrMsg(QStringLiteral("添加用户失败，请关闭该窗口重试。"));
        return false;
    }
    PlainMsg(QStringLiteral("添加操作员成功，请返回操作员管理界面分配权限。"));
    return true;
}

bool TfrmEditUser::SaveEditUser()
{
    // Unlike when adding, the cause is not shown, only the general message. Returning false keeps
    // the dialog open.
    try {
        admin::UpdateOperator(dm->fdCon, entryOf(*this));
    } catch (const std::exception &) {
        ErrMsg(QStringLiteral("修改用户失败，请关闭该窗口重试"));
        return false;
    }
    PlainMsg(QStringLiteral("修改用户成功，请您记住该用户的新信息。"));
    return true;
}

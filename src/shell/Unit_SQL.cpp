/*
 * Runs one typed SQL command for each press of the run button and shows a query's rows in the
 * grid. The grid's model sits on dm->fdSQLScript, a query object owned outside the window, so each
 * change to that query is followed by a model reload. The memo text goes to the admin functions,
 * whole for a query and split into lines for a change. Database errors become warnings in the run
 * method, and other standard exceptions reach the message box in the button's handler. Leaving the
 * dialog closes the query.
 */
#include "shell/Unit_SQL.h"

#include "core/Common.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Error.h"
#include "shell/AdminLogic.h"

#include <QFile>
#include <QStringDecoder>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmSQL::TfrmSQL(QWidget *parent) : TfrmBase(parent)
{
    // Enter starts a new line in the memo.
    setEnterMovesFocus(false);
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("SQL脚本维护工具"));

    mmSQL = new QPlainTextEdit;
    mmSQL->setObjectName(QStringLiteral("mmSQL"));
    DBGridEh1 = new QTableView;
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new db::DataSetModel(this);
    m_model->setDataSet(&dm->fdSQLScript);
    DBGridEh1->setModel(m_model);

    rbQuery = new QRadioButton(QStringLiteral("查询命令"));
    rbQuery->setObjectName(QStringLiteral("rbQuery"));
    rbUpdate = new QRadioButton(QStringLiteral("更新命令"));
    rbUpdate->setObjectName(QStringLiteral("rbUpdate"));
    rbUpdate->setChecked(true);

    auto button = [](const char *name, const QString &text) {
        auto *b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        // Enter belongs to the memo: no button takes it as the default.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    btnRun = button("btnRun", QStringLiteral("执行"));
    btnLoad = button("btnLoad", QStringLiteral("载入SQL文件"));
    btnClear = button("btnClear", QStringLiteral("清空命令"));
    btnExit = button("btnExit", QStringLiteral("退出"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(rbQuery);
    bar->addWidget(rbUpdate);
    bar->addStretch();
    for (QPushButton *b : {btnRun, btnLoad, btnClear, btnExit})
        bar->addWidget(b);
    auto *main = new QVBoxLayout(this);
    main->addWidget(mmSQL, 1);
    main->addLayout(bar);
    main->addWidget(DBGridEh1, 2);

    // btnRunClick turns only db::Error into a warning. Anything else derived from std::exception
    // is stopped here, because an exception must not escape from a slot into Qt's event loop.
    connect(btnRun, &QPushButton::clicked, this, [this] {
        try {
            btnRunClick();
        } catch (const std::exception &e) {
            ErrMsg(QString::fromStdString(e.what()));
        }
    });
    connect(btnLoad, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                       QStringLiteral("*.txt (*.txt);;*.sql (*.sql)"));
        // A cancelled file dialog returns an empty name, and the memo then keeps its text.
        if (!f.isEmpty())
            LoadFile(f);
    });
    connect(btnClear, &QPushButton::clicked, this, &TfrmSQL::btnClearClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmSQL::btnExitClick);
}

TfrmSQL::~TfrmSQL()
{
    // The query outlives this window, so the grid lets go of the model first and the model then
    // lets go of the query.
    DBGridEh1->setModel(nullptr);
    m_model->setDataSet(nullptr);
}

void TfrmSQL::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    mmSQL->setFocus();
}

void TfrmSQL::btnRunClick()
{
    const QString text = mmSQL->toPlainText();
    // Trimming serves only this test; the command itself is passed on with its blanks and line
    // breaks.
    if (text.trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("SQL命令不能为空。"));
        mmSQL->setFocus();
        return;
    }
    db::Query &q = dm->fdSQLScript;
    if (rbQuery->isChecked()) {
        try {
            admin::RunQueryCommand(q, text);
            // The reload comes before the column widths are set, so that they are worked out on
            // the new result.
            m_model->reload();
            AutoColWidth(DBGridEh1);
        } catch (const db::Error &e) {
            // A failed command may have changed the state of the shared query, so the grid is
            // brought in line before the message box opens.
            m_model->reload();
            WarnMsg(QStringLiteral("查询失败：") + e.operatorText());
        }
        return;
    }
    try {
        admin::RunUpdateCommand(q, admin::UpdateCommandText(text.split(QLatin1Char('\n'))));
        m_model->reload();
        TipMsg(QStringLiteral("更新成功。"));
    } catch (const db::Error &e) {
        m_model->reload();
        WarnMsg(QStringLiteral("更新失败：") + e.operatorText());
    }
}

bool TfrmSQL::LoadFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // Scripts saved by older Chinese editions of Windows tools are GBK rather than UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // UTF-8 is tried first because GBK text rarely passes as valid UTF-8. The GBK bytes C4 E3, for
    // example, fail since E3 cannot follow C4, and the whole file is then decoded again as GBK.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QStringDecoder("GBK").decode(bytes);
    mmSQL->setPlainText(text);
    return true;
}

void TfrmSQL::btnClearClick()
{
    mmSQL->clear();
    mmSQL->setFocus();
}

void TfrmSQL::btnExitClick()
{
    reject();
}

void TfrmSQL::reject()
{
    // Closing by Esc or the close box also leaves the result query closed.
    dm->fdSQLScript.close();
    // The model is reloaded after the close so that the grid does not go on showing rows of a
    // closed query.
    m_model->reload();
    TfrmBase::reject();
}

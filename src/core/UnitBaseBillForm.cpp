#include "UnitBaseBillForm.h"

#include "Common.h"
#include "Globals.h"
#include "MsgBox.h"
#include "Rights.h"
#include "UnitBaseInput.h"
#include "UnitDm.h"
#include "Unit_Process.h"

#include "platform/db/Query.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ProgramDir.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <stdexcept>

// ---- Construction ----------------------------------------------------------------------------

TfrmBaseBillForm::TfrmBaseBillForm(QWidget *parent)
    : TfrmBaseBillForm(parent, [](TfrmBaseBillForm &f) { return new BillGoodsLines(f, f.Head()); })
{}

TfrmBaseBillForm::TfrmBaseBillForm(QWidget *parent, const LinesMaker &makeLines)
    : BillEditorFrame(parent), m_head(new BillHead(*this)), m_lines(nullptr)
{
    m_lines = makeLines(*this);
    connect(btnAdd, &QToolButton::clicked, this, &TfrmBaseBillForm::btnAddClick);
    connect(btnSave, &QToolButton::clicked, this, &TfrmBaseBillForm::btnSaveClick);
    connect(btnSH, &QToolButton::clicked, this, &TfrmBaseBillForm::btnSHClick);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmBaseBillForm::btnPrintClick);
    connect(btnClose, &QToolButton::clicked, this, &TfrmBaseBillForm::btnCloseClick);
    connect(mmPrint, &QAction::triggered, this, &TfrmBaseBillForm::btnPrintClick);
    connect(strGrid, &ui::StringGrid::enterPastEnd, this, &TfrmBaseBillForm::btnSaveClick);
    // Creation: nothing saved yet, "新建" waits for the first save.
    UpdateCommands();
}

TfrmBaseBillForm::~TfrmBaseBillForm()
{
    // The parts go before the widgets they work on: nothing a widget signals while it is being
    // destroyed reaches them.
    delete m_lines;
    delete m_head;
}

BillGoodsLines &TfrmBaseBillForm::Goods()
{
    auto *g = qobject_cast<BillGoodsLines *>(m_lines);
    if (!g)
        throw std::logic_error("this editor has no goods lines");
    return *g;
}

const BillGoodsLines &TfrmBaseBillForm::Goods() const
{
    return const_cast<TfrmBaseBillForm *>(this)->Goods();
}

void TfrmBaseBillForm::RecalcTotals()
{
    m_lines->Recalc();
}

QString TfrmBaseBillForm::WarehouseName() const
{
    const auto *g = qobject_cast<const BillGoodsLines *>(m_lines);
    return g ? g->FirstWarehouse() : QString();
}

// ---- Commands ------------------------------------------------------------------------------------

void TfrmBaseBillForm::UpdateCommands()
{
    const bool view = FOpt == otView;
    const bool editable = !view && !m_saveDone && !m_audited;
    auto allowed = [this](QObject *o) { return !m_rights || m_rights->allows(o->objectName()); };
    auto set = [&](QObject *o, bool state) {
        const bool on = state && allowed(o);
        if (auto *w = qobject_cast<QWidget *>(o))
            w->setEnabled(on);
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setEnabled(on);
    };
    set(btnAdd, FOpt == otAdd && m_saveDone);
    set(btnSave, editable);
    set(btnSH, !view && !m_audited);
    set(btnPrint, true);
    // A command of the grid's pop-up menu goes with the right of the command it stands for.
    set(mmPrint, allowed(btnPrint));
    set(mmDel, editable);
    set(mmAddRow, editable);
    set(mmClean, FOpt == otAdd && editable);
    set(btnSelectSP, editable);
    strGrid->setEnabled(!m_saveDone || view);
    strGrid->setEditingEnabled(editable);
    m_lines->SetEntryEnabled(editable);
    if (m_rights)
        ApplyMenuItemRights(*m_rights, btnMore);
}

bool TfrmBaseBillForm::RightsAllow(const QAction &moreItem) const
{
    return !m_rights || m_rights->allowsMenuItem(moreItem);
}

void TfrmBaseBillForm::SetControlRights(const ControlRights &rights)
{
    m_rights = rights;
    UpdateCommands();
}

// ---- Virtual operations -----------------------------------------------------------------------

void TfrmBaseBillForm::setStamp(bool audited)
{
    imgYes->setVisible(audited);
    imgNo->setVisible(!audited);
}

bool TfrmBaseBillForm::ConfirBill()
{
    // A kind nobody can audit fails here like any other audit: the stamp follows success only.
    const QString code = edtCode->text().trimmed();
    try {
        bills::AuditStoredBill(m_spec.kind, code, true, bills::AuditOrigin::Editor);
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e));
        return false;
    }
    m_audited = true;
    UpdateCommands();
    setStamp(true);
    return true;
}

bills::BillDocument TfrmBaseBillForm::DocumentFromWindow() const
{
    bills::BillDocument doc;
    doc.kind = m_spec.kind;
    doc.code = edtCode->text().trimmed();
    doc.head = m_head->HeadValues();
    doc.lines = m_lines->StoredLines();
    return doc;
}

void TfrmBaseBillForm::ShowDocument(const bills::BillDocument &doc)
{
    edtCode->setText(doc.code.trimmed());
    m_head->Show(doc.head, false);
    m_lines->Show(doc.lines);
}

void TfrmBaseBillForm::CheckStoredBill(db::Connection &, const QString &) {}

bool TfrmBaseBillForm::SaveNewBill()
{
    try {
        bills::BillDocument doc = DocumentFromWindow();
        // The store's own retries run the editor's checks again with it; a run that meets a row
        // another workstation holds (a document it is auditing) is followed by one that waits for
        // it. The bill's journal keys are made first.
        bills::RunNewBillSave(dm->fdCon, doc, [&] {
            bills::InsertBill(dm->fdCon, doc, strUserName);
            CheckStoredBill(dm->fdCon, doc.code);
        });
        edtCode->setText(doc.code);
        m_head->TellListSaved(doc.code);
        return true;
    } catch (const bills::SaveAnswerLost &) {
        throw;  // not a failure: the save flow tells it
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e));
        return false;
    }
}

bool TfrmBaseBillForm::SaveEditBill()
{
    try {
        const bills::BillDocument doc = DocumentFromWindow();
        bills::RunBillSave(dm->fdCon, doc.code, [&] {
            bills::UpdateDraft(dm->fdCon, doc, strUserName);
            CheckStoredBill(dm->fdCon, doc.code);
        });
        return true;
    } catch (const bills::SaveAnswerLost &) {
        throw;
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e));
        return false;
    }
}

void TfrmBaseBillForm::PrintBill()
{
    const bills::BillKind &k = Kind();
    if (k.printKind < 0 || !BillHooks().printBill)
        return;
    const QString code = edtCode->text().trimmed();
    try {
        dm->fdCommon2.close();
        dm->fdCommon2.setSql(QStringLiteral("SELECT * FROM ") + CheckedIdentifier(k.headTable) +
                             QStringLiteral(" WHERE BILLCODE=:sCode"));
        dm->fdCommon2.setParam("sCode", code);
        dm->fdCommon2.open();
        if (dm->fdCommon2.isEmpty()) {
            dm->fdCommon2.close();
            ErrMsg(QStringLiteral("单据不存在，原因：没保存或已被删除。"));
            return;
        }
        dm->fdCommon.close();
        dm->fdCommon.setSql(QStringLiteral("SELECT * FROM ") + CheckedIdentifier(k.lineTable) +
                            QStringLiteral(" WHERE BILLCODE=:sCode ORDER BY SH ASC"));
        dm->fdCommon.setParam("sCode", code);
        dm->fdCommon.open();
        // The print window's preview, print and export follow this editor's 打印, its list's row.
        const OpeningCommand opening(k.rightsKey, btnPrint->objectName());
        BillHooks().printBill(k.printKind, dm->fdCommon2, dm->fdCommon);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打印出错，错误信息：") + ExceptionText(e));
    }
    dm->fdCommon.close();
}

void TfrmBaseBillForm::CheckBillInput()
{
    // A line cell that is no number is told first: the head's checks recompute the foot, which
    // must not count it as 0.
    m_lines->CheckNumberCells();
    m_head->Check();
    CheckHeadInput();
    m_lines->Check();
}

bool TfrmBaseBillForm::NewBill()
{
    setStamp(false);
    FOpt = otAdd;
    m_audited = false;
    m_saveDone = false;
    m_keepAmounts = false;
    bool ok = true;
    try {
        const bills::BillKind &k = Kind();
        dDate->setDate(QDate::currentDate());
        edtMyCode->clear();
        edtNote->clear();
        // Provisional: the insert draws the code again.
        edtCode->setText(dm->GetBillCode(k.headTable, QStringLiteral("BillCode"), k.codeHead).trimmed());
        edtEmp->setText(dm->GetDefaultEmp());
        m_head->Clear();
        m_lines->Clear();
    } catch (const std::exception &) {
        ok = false;
    }
    m_head->ShowFoot();
    UpdateCommands();
    return ok;
}

void TfrmBaseBillForm::AddRecord()
{
    FOpt = otAdd;
    setWindowTitle(Kind().captionAdd());
    // A kind that needs its code to start refuses to open without one.
    if (!NewBill() && !Kind().editorNewFailed.isEmpty()) {
        ErrMsg(Kind().editorNewFailed);
        return;
    }
    RecalcTotals();
    ShowModal();
}

void TfrmBaseBillForm::EditRecord(const QString &ABillCode)
{
    setStamp(false);
    FOpt = otEdit;
    m_saveDone = false;
    m_audited = false;
    setWindowTitle(Kind().captionEdit());
    // The list refuses audited bills by the flag it loaded; the database has the last word.
    const std::optional<bool> audited = bills::StoredAuditState(dm->fdCon, m_spec.kind, ABillCode);
    if (audited && *audited) {
        WarnMsg(QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"));
        return;
    }
    m_keepAmounts = true;
    if (!LoadBill(ABillCode))
        return;
    UpdateCommands();
    ShowModal();
}

void TfrmBaseBillForm::ViewRecord(const QString &ABillCode)
{
    FOpt = otView;
    m_saveDone = false;
    btnSelectSP->hide();
    setWindowTitle(Kind().captionView());
    m_head->SetReadOnly();
    m_keepAmounts = true;
    if (!LoadBill(ABillCode))
        return;
    UpdateCommands();
    ShowModal();
}

bool TfrmBaseBillForm::LoadBill(const QString &billCode)
{
    std::optional<bills::BillDocument> doc;
    try {
        doc = bills::LoadBill(dm->fdCon, m_spec.kind, billCode);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
        return false;
    }
    if (!doc) {
        if (Kind().editorLoadFailed.isEmpty())
            WarnMsg(bills::BillNotFoundText(billCode));
        else
            ErrMsg(Kind().editorLoadFailed);
        return false;
    }
    ShowDocument(*doc);
    m_audited = FOpt == otView && doc->audited;
    if (FOpt == otView)
        setStamp(doc->audited);
    RecalcTotals();
    return true;
}

int TfrmBaseBillForm::ShowModal()
{
    return exec();
}

// ---- Size file ---------------------------------------------------------------------------------

QString TfrmBaseBillForm::FormInfoPath() const
{
    const QString dir = strAppPath.isEmpty() ? sys::programDir() : strAppPath;
    return dir + QStringLiteral("GridDB/") + objectName() + QStringLiteral(".ini");
}

void TfrmBaseBillForm::SaveFormInfo()
{
    try {
        QDir().mkpath(QFileInfo(FormInfoPath()).absolutePath());
        ini::IniFile f(FormInfoPath());
        f.batch([&] {
            f.writeInteger(QStringLiteral("FormXY"), QStringLiteral("x"), width());
            f.writeInteger(QStringLiteral("FormXY"), QStringLiteral("Y"), height());
            for (int c = 1; c < strGrid->colCount(); ++c)
                f.writeInteger(QStringLiteral("FormGrid"), QString::number(c), strGrid->colWidth(c));
        });
    } catch (...) {
        // The size file is a convenience: a failure to write it is ignored.
    }
}

QSize TfrmBaseBillForm::DefaultSize(const QSize &available)
{
    // The room of the screen less the window's title bar and borders.
    return {std::max(900, available.width() - 16), std::max(560, available.height() - 48)};
}

void TfrmBaseBillForm::GetFormInfo()
{
    if (!QFileInfo::exists(FormInfoPath()))
        return;
    ini::IniFile f(FormInfoPath());
    resize(f.readInteger(QStringLiteral("FormXY"), QStringLiteral("X"), 916),
           f.readInteger(QStringLiteral("FormXY"), QStringLiteral("Y"), 599));
    for (const QString &key : f.keys(QStringLiteral("FormGrid"))) {
        bool ok = false;
        const int c = key.trimmed().toInt(&ok);
        // Keys that name no column of this grid (a file edited by hand) are skipped.
        if (!ok || c < 1 || c >= strGrid->colCount())
            continue;
        strGrid->setColWidth(c, f.readInteger(QStringLiteral("FormGrid"), key, 80));
    }
}

// ---- Toolbar -----------------------------------------------------------------------------------

void TfrmBaseBillForm::btnAddClick()
{
    FIfsave = false;
    NewBill();
    RecalcTotals();
}

void TfrmBaseBillForm::btnSaveClick()
{
    try {
        RunSaveFlow();
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

TfrmBaseBillForm::SaveResult TfrmBaseBillForm::RunSaveFlow()
{
    strGrid->commitEditor();
    try {
        CheckBillInput();
    } catch (const EAbort &) {
        return SaveResult::Invalid;
    }
    std::optional<ProgressWindow> progress;
    progress.emplace(QStringLiteral("正在存入数据，请稍后..."));
    bool ok = false;
    try {
        if (FOpt == otAdd)
            ok = SaveNewBill();
        else if (FOpt == otEdit)
            ok = SaveEditBill();
    } catch (const bills::SaveAnswerLost &e) {
        // The bill may be stored: the operator looks before entering it again, and the window
        // keeps what was typed.
        progress.reset();
        WarnMsg(e.message());
        return SaveResult::AnswerLost;
    }
    if (!ok) {
        progress.reset();
        ErrMsg(QStringLiteral("保存失败"));
        return SaveResult::Failed;
    }
    m_saveDone = true;
    FIfsave = true;
    ifDel = 0;
    UpdateCommands();

    auto printIfAsked = [this] {
        // The print the settings ask for after a save is the operator's 打印: it goes with its right.
        if (SavedPopPrint == 1 && (!m_rights || m_rights->allows(btnPrint->objectName())))
            PrintBill();
    };
    if (!btnSH->isEnabled()) {
        progress.reset();
        TipMsg(QStringLiteral("单据已成功存入草稿。"));
        printIfAsked();
        return SaveResult::Saved;
    }
    if (SaveAndSh == 1) {
        progress->setText(QStringLiteral("正在审核数据，请稍后..."));
        const bool audited = ConfirBill();
        progress.reset();
        if (audited) {
            TipMsg(QStringLiteral("单据信息已保存并审核入账成功。"));
            printIfAsked();
        } else {
            ErrMsg(QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。"));
        }
        return SaveResult::Saved;
    }
    progress.reset();
    if (AskMsg(QStringLiteral("单据信息已成功存入草稿，审核后单据正式生效，是否审核？"))) {
        progress.emplace(QStringLiteral("正在审核数据，请稍后..."));
        const bool audited = ConfirBill();
        progress.reset();
        if (audited) {
            TipMsg(QStringLiteral("单据信息已审核入账成功。"));
            printIfAsked();
        } else {
            ErrMsg(QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。"));
        }
    } else {
        printIfAsked();
    }
    return SaveResult::Saved;
}

void TfrmBaseBillForm::btnSHClick()
{
    if (!FIfsave) {
        WarnMsg(QStringLiteral("单据未保存，不能执行审核过程，请录好数据后点击保存按钮后再审核"));
        return;
    }
    std::optional<ProgressWindow> progress;
    progress.emplace(QStringLiteral("正在审核数据,请稍后..."));
    bool ok = false;
    try {
        ok = ConfirBill();
    } catch (const std::exception &e) {
        progress.reset();
        ErrMsg(ExceptionText(e));
        return;
    }
    progress.reset();
    if (ok) {
        UpdateCommands();
        TipMsg(QStringLiteral("审核成功，本单据已生效！"));
    } else {
        ErrMsg(QStringLiteral("审核失败，请关闭窗口重新打开再试。"));
    }
}

void TfrmBaseBillForm::btnPrintClick()
{
    PrintBill();
}

void TfrmBaseBillForm::btnCloseClick()
{
    close();
}

// ---- Window events -----------------------------------------------------------------------------

void TfrmBaseBillForm::showEvent(QShowEvent *e)
{
    TfrmBase::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        TabFollowsScreen();
        FormShow();
    }
}

void TfrmBaseBillForm::FormShow()
{
    QScreen *s = screen();
    const QRect room = s ? s->availableGeometry() : QRect();
    if (QFileInfo::exists(FormInfoPath())) {
        GetFormInfo();
        // A size kept on a larger screen is cut to this one's room.
        if (!room.isEmpty())
            resize(width() > room.width() ? std::max(room.width() - 16, 900) : width(),
                   height() > room.height() ? std::max(room.height() - 48, 560) : height());
    } else if (!room.isEmpty()) {
        // Without a size of the operator's own the editor takes the room the screen has: the head
        // stays compact and the lines get the rest.
        resize(DefaultSize(room.size()));
        move(room.center() - QPoint(width() / 2, height() / 2 + 20));
    }
    // A foot without totals gives its height to the lines.
    Panel3->setVisible(Panel3->layout()->count() > 0);
    btnSelectSP->setVisible(FOpt != otView);
    m_lines->PlaceOverCell(btnSelectSP, 1, 1);
    if (dm && !Kind().rightsKey.isEmpty() && !m_rights)
        m_rights = RightsOfControls(*dm, Kind().rightsKey);
    UpdateCommands();
    m_head->ApplyListCaptions();
}

bool TfrmBaseBillForm::FormCloseQuery()
{
    // What was typed goes only by the operator's choice: a question closed without a choice ("X",
    // Escape) means "not now", and a save that does not succeed keeps the window with everything
    // in it. The answer to a question to save: whether the window may close.
    const auto askToSave = [this](const QString &question) {
        switch (AskChoice(question)) {
        case AskAnswer::Closed:
            return false;
        case AskAnswer::Yes:
            return RunSaveFlow() == SaveResult::Saved;
        case AskAnswer::No:
            break;
        }
        return true;
    };
    if (FOpt == otEdit && btnSave->isEnabled()) {
        if (ifDel == 1) {
            // After a line deletion the close saves without asking, once: should that save not
            // succeed, the next close asks, so a bill that cannot be saved any more (audited
            // elsewhere, emptied of lines) never holds the window.
            ifDel = 0;
            if (RunSaveFlow() != SaveResult::Saved)
                return false;
        } else if (!askToSave(QStringLiteral("修改状态如更改了单据信息请点【保存】按钮保存信息，点【是】按钮执行保存。"))) {
            return false;
        }
    } else if (FOpt == otAdd && btnSave->isEnabled() && HasLines() &&
               !askToSave(QStringLiteral("新建的单据还没有保存，点【是】按钮执行保存，点【否】按钮放弃本张单据。"))) {
        return false;
    }
    SaveFormInfo();
    return true;
}

void TfrmBaseBillForm::closeEvent(QCloseEvent *e)
{
    // A failure on the way (a save that threw) keeps the window, like a save that failed.
    bool ok = false;
    try {
        ok = FormCloseQuery();
    } catch (const std::exception &ex) {
        ErrMsg(ExceptionText(ex));
    }
    if (!ok) {
        e->ignore();
        return;
    }
    TfrmBase::closeEvent(e);
}

void TfrmBaseBillForm::keyPressEvent(QKeyEvent *e)
{
    // Enter does nothing on the window itself (the grid handles its own).
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        close();
        return;
    }
    TfrmBase::keyPressEvent(e);
}

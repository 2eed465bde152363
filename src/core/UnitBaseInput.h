// The small modal dialog with a code box and the buttons "新增(&A)", "保存(&S)" and "关闭(&C)"
// (TfrmBaseInput), and the record editor built on it (TfrmBaseBaseInfoInput): it knows its mode,
// runs the save flow with its fixed messages, and leaves reading and writing the record to the
// virtual operations that every concrete editor overrides.
//
// A concrete editor adds its controls with AddField (or to Body directly), overrides CheckInput,
// SaveNewRecord and SaveEditRecord, and AddRecord / EditRecord, which call the inherited version
// first, fill the controls and end with ShowModal(). ViewRecord needs no override: it runs the
// editor's EditRecord and turns the dialog read-only just before it is shown.
#pragma once

#include "Types.h"
#include "UnitBaseForm.h"

#include <QString>
#include <exception>

class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The text of an exception as the operator should read it: for a database error a Chinese line
// ("数据库操作失败：" and the common case) with the engine's own text below as "详细信息"
// (db::Error::operatorText()); for any other exception its message.
QString ExceptionText(const std::exception &e);
// `failed` ("保存失败：") followed by ExceptionText(e); a commit whose answer was lost with the
// connection may have been stored, so it is not called failed: its own text alone says so.
QString FailureText(const QString &failed, const std::exception &e);

class TfrmBaseInput : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseInput(QWidget *parent = nullptr);

    // Adds a labelled row to the body under the code box; returns the label.
    QLabel *AddField(const QString &label, QWidget *field);

    QPushButton *btnSave;
    QPushButton *btnAdd;
    QPushButton *btnClose;
    QLineEdit *edtCode;
    QLabel *lblCode;      // the caption of edtCode ("编码")
    QFrame *Bevel1;
    QWidget *Body;        // holds edtCode and the rows of AddField
    QFormLayout *BodyLayout;

public Q_SLOTS:
    void btnCloseClick();
};

class TfrmBaseBaseInfoInput : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoInput(QWidget *parent = nullptr);

    TOpType FOpt = otAdd;

    // Insert / write back the record; raise on failure (the save flow reports it). Base: true.
    virtual bool SaveNewRecord();
    virtual bool SaveEditRecord();
    // Validates the controls; on bad input shows its message and calls Abort(). Base: nothing.
    virtual void CheckInput();
    // Prepare (and in the overrides show) the dialog.
    virtual void AddRecord();
    virtual void EditRecord(const QString &ACode);
    virtual void ViewRecord(const QString &ACode);

    // True while ViewRecord runs the editor's EditRecord.
    bool viewing() const { return m_viewing; }

public Q_SLOTS:
    void btnSaveClick();
    void btnAddClick();

protected:
    // Shows the dialog modally; in view mode it first becomes read-only. Tests replace it.
    virtual int ShowModal();
    // The view-mode steps: controls disabled except btnClose and btnPrint, mode and caption.
    void ApplyViewMode();

private:
    bool m_viewing = false;
};

// The goods editor: the modal dialog that adds a goods record, changes one, shows one read-only
// and renames a goods code everywhere it is used ("修改编码"). The rules (input check, save,
// rename) are those of GoodsLogic.h; this window collects the fields, fills the pinyin code and
// the automatic code, and shows the outcome.
//
// Callers create it without an owner and call AddRecord, EditRecord or ViewRecord; EditRecord
// loads the current row of dm->fdSpInfo. A save reloads dm->fdSpInfo when it is open, so an open
// goods list shows the record at once.
#pragma once

#include "masterdata/GoodsLogic.h"
#include "masterdata/RecordEditor.h"

#include <optional>

class TfrmEditSp : public TfrmRecordEditor
{
    Q_OBJECT
public:
    explicit TfrmEditSp(QWidget *parent = nullptr);

    // The goods check refuses with the control named and puts the masks' zeros in empty numbers.
    void CheckInput() override;

    // The fields as typed, for the goods rules.
    masterdata::GoodsInput CurrentInput() const;

    // Labels from the open goods list's column titles (the operator's captions).
    void FormShow();

    QLineEdit *cbbCls;
    QComboBox *cbbState;
    QLineEdit *edtDW, *edtKG, *edtPinPai, *edtColor, *edtSn;
    QLineEdit *edtInPrice, *edtOutPrice, *edtOutPrice2, *edtOutPrice3, *edtLow, *edtHi;
    QLineEdit *edtRemark;

    // The goods rename asks with a preset and tells a taken code from other refusals: its own box
    // and step. Asks a text (title, prompt, preset); nothing when cancelled. Tests replace it.
    std::function<std::optional<QString>(const QString &title, const QString &prompt,
                                         const QString &value)> InputBox;
    // The InputBox of the goods windows: a text dialog over parent.
    static std::function<std::optional<QString>(const QString &, const QString &, const QString &)>
    DialogInputBox(QWidget *parent);

public Q_SLOTS:
    void btnEditCodeClick();
    void cbbClsRightButtonClick();
    void edtColorRightButtonClick();
    void edtPinPaiRightButtonClick();
    void edtKGRightButtonClick();
    void edtDWRightButtonClick();
    // The goods editor's own step after the base's new-record step: focus on the name while the
    // automatic code is on.
    void AfterAddClick();

protected:
    void showEvent(QShowEvent *e) override;
    // The automatic code as the goods list keeps it: a drawn code writes the setting again.
    void StartAdd() override;
    void ShowRecord(const db::DataSet &row) override;
    QString StoreRecord(bool adding) override;
    // Reloads dm->fdSpInfo when it is open and puts it on the code; a failed reload is shown and
    // the save still counts.
    void ReloadList(const QString &code) override;

    // The category picker on "ZlSpClass": "<id>)<name>", empty when closed without a choice.
    virtual QString PickClass();
    // A lookup list (1 colour, 2 brand, 3 model, 6 unit): the picked value, or empty.
    virtual QString PickLookup(int listType);

private:
    QLineEdit *buttonEdit(const char *name, void (TfrmEditSp::*handler)());
    QLineEdit *numberEdit(const char *name);
    void pickLookupInto(QLineEdit *edit, int listType);
    void focusControl(const QString &name);

    QLabel *lblName, *lblIMCode, *lblCls, *lblState, *lblDW, *lblKG, *lblPinPai, *lblColor,
        *lblSn, *lblInPrice, *lblOutPrice, *lblOutPrice2, *lblOutPrice3, *lblLow, *lblHi,
        *lblRemark;
    masterdata::RecordFields<masterdata::GoodsInput> m_fields{Fields()};
};

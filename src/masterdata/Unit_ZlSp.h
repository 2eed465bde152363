// The goods list "商品资料管理": goods by category (tree on the left) and by field (search strip),
// added and edited through the goods editor, deleted after the usage check, switched on and off,
// given limits, categories and pinyin codes in bulk, imported, exported and sent to label
// printing. It works on the data module's goods query dm->fdSpInfo.
#pragma once

#include "core/UnitBaseManager.h"
#include "masterdata/GoodsLogic.h"
#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QCheckBox;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmEditSp;

namespace goodslist {

// " WHERE CLASSID IN(...)" for the ids, split into several IN lists joined by OR where there are
// more than the database takes in one list; " WHERE 1=0 " for no ids.
QString ClassIdCondition(const QList<int> &ids);

} // namespace goodslist

class TfrmZlSp : public TfrmBaseBaseInfoManager
{
    Q_OBJECT
public:
    explicit TfrmZlSp(QWidget *parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void RefreshRecord(const QString &AWhere, const SqlParams &AParams = {}) override;
    void PrintRecord() override;
    void FormShow() override;
    void FormClose() override;

    // True when a bill line, stock row, bill of materials or assembly uses the goods.
    bool CheckGoodsUse(const QString &sCode);
    // The bulk state switch of "批量停用/启用当前表格中的商品".
    void SetGoodsState(bool AState);

    QTreeWidget *tvClass;
    QMenu *pmClass;
    QAction *N20;
    QWidget *Panel3;   // options above the grid
    QPushButton *btnPrintBarCode;
    QCheckBox *CheckBox1;   // "批量选择"
    QCheckBox *btnState;    // "不显示已停用商品"
    QRadioButton *RadioButton1, *RadioButton2;
    QAction *N9;       // "生成拼音简码"
    QMenu *N10;        // "批量操作"
    QAction *N11, *N15, *N16, *N17, *N18;

    // Asks a text (title, prompt, preset); nothing when cancelled. Tests replace it.
    std::function<std::optional<QString>(const QString &title, const QString &prompt,
                                         const QString &value)> InputBox;

public Q_SLOTS:
    void tvClassChange();
    void N20Click();
    void btnClassClick();
    void btnPrintClick();
    void btnPrintBarCodeClick();
    void btnStateClick();
    void CheckBox1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void N9Click();
    void N11Click();
    void N15Click();
    void N16Click();
    void N17Click();
    void N18Click();

protected:
    // The goods editor to open; tests give one that does not run modally.
    virtual TfrmEditSp *NewEditor();
    // The category picker on "ZlSpClass": "<id>)<name>" or empty; the maintenance call ignores
    // the answer.
    virtual QString PickClass();
    void ShowGoodsImport();
    void ShowBarCodeLabels();

private:
    // Codes of the rows the list holds, in list order.
    QStringList AllCodes();
    QStringList SelectedCodes();
    // The selected codes for a bulk step; nothing (after a tip noneChosen, or the read's error)
    // when there are none.
    std::optional<QStringList> ChosenCodes(const QString &noneChosen);
    // The two scopes of the bulk commands. allRowsQuestion empty: no question there.
    void ApplyBatch(masterdata::GoodsBatchColumn column, const db::Value &value,
                    const QString &allRowsQuestion);
    bool ListEmptyWarn();
    // A batch limit typed into the input box; field names it in a refusal.
    void SetLimit(masterdata::GoodsBatchColumn column, const QString &field, const QString &prompt);
    void ReloadTree();
    // Reloads the list with the condition of its last load (after deletes).
    void Requery();

    QString m_where;
    SqlParams m_params;
};

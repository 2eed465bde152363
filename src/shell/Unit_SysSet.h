// The modal settings dialog: company row, decimal places and behaviour switches. Each tab is
// loaded from storage whenever it is shown; saving stores only the tab that is showing.
#pragma once

#include "core/UnitBaseForm.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

class TfrmSysSet : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSysSet(QWidget *parent = nullptr);

    // Fills the tab at index from storage (unsaved entries on it are replaced).
    void LoadTab(int index);
    // "保存(&S)": saves the showing tab. Returns true when it saved and the dialog closes, false
    // when the dialog stays open with what was typed (empty company name, a save that failed).
    bool btnSaveClick();

    // Installed input methods of this machine (may be empty).
    static QStringList InstalledInputMethods();

    QTabWidget *PageControl1;
    QWidget *tsCompany, *tsFloat, *tsSys;
    // 公司信息
    QLineEdit *edtName, *edtAddr, *edtMan, *edtPhone, *edtFax, *edtEmail, *edtYB, *edtURL, *edtNote;
    // 小数点设置
    QComboBox *cbbPrice, *cbbCnt, *cbbMoney;
    // 系统参数
    QCheckBox *btnUpUser;
    QLineEdit *edtAutoDir;
    QPushButton *btnAutoDir;
    QComboBox *cbbFontSize;
    QCheckBox *btnSpAutoCode, *btnEmpAutoCode, *btnCusAutoCode, *btnSavedPopPrint, *btnSaveAndSh;
    QComboBox *cbbIme;
    QCheckBox *btnOpMan, *btnOutPriceInCos, *btnInPriceInCos, *btnStockTip, *btnShowZero,
        *btnShowWarning, *btnPage;
    QComboBox *cbbPage;
    QComboBox *cbbDefaultUI;
    QCheckBox *btnState, *btnSameName, *btnSameKg;
    QRadioButton *btnSXPrice1, *btnSXPrice2, *btnSXPrice3, *btnCusPrice;
    QRadioButton *btnJHprice1, *btnJHPrice2, *btnJHPrice3, *btnCosprice;
    QButtonGroup *grpSXPrice, *grpJHPrice;

    QPushButton *btnSave, *btnClose;

private:
    void loadCompany();
    void loadFloat();
    void loadSys();
    bool saveCompany();
    void saveFloat();
    void saveSys();
    void chooseAutoDir();
    void fillImeList();
    int m_pageCount = 100;
    int m_defaultUI = 1;
    int m_loadedDecimals[3] = {2, 0, 2};
};

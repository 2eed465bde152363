// The cloud key dialog "云端服务器配置": stores the key handed out for the cloud service in
// SysSet.ini (Servercfg/UKEY); it takes effect at the next start.
#pragma once

#include "core/UnitBaseForm.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmYunConfig : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmYunConfig(QWidget *parent = nullptr);

    // "保存配置": writes the key (line breaks removed, trimmed), tells the operator and closes;
    // false when nothing was written. A key that does not decode to at least five items or to
    // UTF-8 text, or whose server password (the fifth) is shorter than kMinServerPasswordLength
    // or holds a line break, is refused.
    bool btnSaveClick();

    // The program directory, ending in "/", remembered at creation.
    QString strAppPath;

    QLabel *Label1;
    QPlainTextEdit *mmoKey;
    QPushButton *btnSave;
};

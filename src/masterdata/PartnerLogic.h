// Customers and suppliers (ZLCUSTOM) without their windows: the partner editor's input check and
// saves, its price-source list, renaming a partner code in every table that stores it, and the
// list's usage check and delete (which takes the partner's customer prices with it).
#pragma once

#include "masterdata/RecordRules.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace masterdata {

// The partner editor's fields as typed; every text is trimmed before it is checked or stored.
struct PartnerInput
{
    QString CUSCODE;
    QString CUSNAME;
    QString stateText;   // cbbState: "启用" stores TRUE, anything else FALSE
    QString classText;   // edtClass: "<CLASSID>)<category name>"
    QString CUSMAN, CUSPHONE, CUSADDR, CUSFAX, CUSEMAIL, CUSURL, CUSBANK, CUSACCNO, CUSTAXNO;
    QString CUSNOTE;     // edtRemark
    QString CUSFIELD1;   // cbbPrice: price source "<0..3>)<caption>" or empty
};

inline const QString kPartnerCodeEmpty = QStringLiteral("编码不能为空。");
inline const QString kPartnerNameEmpty = QStringLiteral("名称不能为空。");
inline const QString kPartnerStateEmpty = QStringLiteral("使用状态不能为空。");
inline const QString kPartnerClassEmpty = QStringLiteral("所属分类不能为空。");
inline const QString kPartnerCodeTaken = QStringLiteral("系统已存在相同的编码，请重新录入。");
inline const QString kPartnerStopAsk =
    QStringLiteral("是否要停用该信息？停用后在业务单据中将不能使用本信息，继续吗？");
inline const QString kPartnerRenameTaken = QStringLiteral("系统已存在该编码，请输入另一个。");
inline const QString kPartnerRenamed =
    QStringLiteral("编码修改成功，刷新客户供应商资料窗口将会看到已修改的编码。");
inline const QString kPartnerInUse =
    QStringLiteral("该往来位已经开始使用，不能删除，如不使用请修改为停用状态。");

// The text columns stored trimmed from their members of the input, the name first, in the
// order the sheet import checks their widths.
const std::vector<TextColumn<PartnerInput>> &PartnerTextColumns();
// The table a save of a new or changed record writes, as the sheet import writes it too.
const RecordTable &PartnerRecordTable();

// Every table besides ZLCUSTOM that stores a partner code, in rename order.
const std::vector<KeyColumn> &PartnerCodeColumns();
// The delete check's tables in their order (customer prices are deleted, not checked).
const std::vector<KeyColumn> &PartnerUseColumns();

// The editor's CheckInput in its order; addMode adds the duplicate-code check; a stopped state
// passes with a question.
CheckResult CheckPartnerInput(db::Connection &conn, const PartnerInput &in, bool addMode);

// Inserts the partner with both advance balances 0, IMCODE from the name, INPUTDATE and LASTDATE
// now, OPERMAN the operator; drawCode as for goods. Returns the code stored.
QString SaveNewPartner(db::Connection &conn, const PartnerInput &in,
                       const std::function<QString()> &drawCode = {});
// Rewrites the partner in.CUSCODE except INPUTDATE and the advance balances; bills keep the name
// and contact data copied into them. A partner that no longer exists throws InputError.
void SaveEditPartner(db::Connection &conn, const PartnerInput &in);

// The four items of the price-source list: "0)" to "3)" followed by the operator's caption of
// SPINPRICE, SPOUTPRICE, SPFIELD1 and SPFIELD2 of ZLSPINFO, or by the default caption.
QStringList PriceSourceItems(db::Connection &conn);

// "修改编码": renames the code in every table that stores it, all or nothing; blank: false; an
// existing code: InputError(kPartnerRenameTaken).
bool RenamePartnerCode(db::Connection &conn, const QString &oldCode, const QString &newCode);

// The first bill or balance table that uses the partner, empty when none.
QString FindPartnerUse(db::Connection &conn, const QString &code);
// In one transaction: checks the use again (InputError(kPartnerInUse)), deletes the partner's
// customer prices and the partner. False when there was no such partner.
bool DeletePartner(db::Connection &conn, const QString &code);

} // namespace masterdata

// Goods records (ZLSPINFO) without their windows: the goods editor's input check, saving a new
// or changed record, renaming a goods code in every table that stores it, and the goods list's
// usage check and deletes. The editor TfrmEditSp and the list TfrmZlSp collect input, call
// these and show the results.
#pragma once

#include "masterdata/RecordRules.h"
#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace masterdata {

// The goods editor's fields as typed; every text is trimmed before it is checked or stored.
struct GoodsInput
{
    QString SPCODE;
    QString SPNAME;
    QString classText;   // cbbCls: "<CLASSID>)<category name>"
    QString stateText;   // cbbState: "启用" stores TRUE, anything else FALSE
    QString SPDW, SPKG, SPPINPAI, SPCOLOR, SPSN;
    QString SPINPRICE;   // edtInPrice
    QString SPOUTPRICE;  // edtOutPrice
    QString SPFIELD1;    // edtOutPrice2, stored as text
    QString SPFIELD2;    // edtOutPrice3, stored as text
    QString SPLOW, SPHI;
    QString SPNOTE;
};

inline const QString kGoodsCodeEmpty = QStringLiteral("商品编码不能为空。");
inline const QString kGoodsNameEmpty = QStringLiteral("商品名称不能为空。");
inline const QString kGoodsClassEmpty = QStringLiteral("该商品所属类别不能为空。");
inline const QString kGoodsStateEmpty = QStringLiteral("使用状态不能为空。");
inline const QString kGoodsCodeTaken = QStringLiteral(
    "注：商品编号具有唯一性，不能重复。系统已存在了相同的商品资料编码，请重新录入。");
inline const QString kGoodsSameName = QStringLiteral("已存在相同商品名称， 不能录入。");
inline const QString kGoodsSameKg = QStringLiteral("已存在相同商品规格， 不能录入。");
inline const QString kGoodsStopAsk = QStringLiteral(
    "是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？");
inline const QString kGoodsRenameTaken = QStringLiteral("系统已存在该编码，请输入另一个。");
inline const QString kGoodsRenamed =
    QStringLiteral("编码修改成功，刷新商品资料窗口将会看到已修改的编码。");
inline const QString kGoodsInUse =
    QStringLiteral("该商品已经开始使用，不能删除，如不使用请修改为停用状态。");

// The text columns stored trimmed from their members of the input, the name first, in the
// order the sheet import checks their widths.
const std::vector<TextColumn<GoodsInput>> &GoodsTextColumns();
// The table a save of a new or changed record writes, as the sheet import writes it too.
const RecordTable &GoodsRecordTable();

// Every table besides ZLSPINFO that stores a goods code, in the order a rename rewrites them.
const std::vector<KeyColumn> &GoodsCodeColumns();
// The tables the delete check looks in, in its order (customer prices are not among them).
const std::vector<KeyColumn> &GoodsUseColumns();

// The editor's CheckInput, in its order. Empty number fields are set to 0 in the form of their
// mask (PriceSet for the four prices, CountSet for the limits), so the editor can show them.
// addMode enables the duplicate checks of the code and, with SameSpName / SameSpKg set to 1, of
// the name and the non-blank model (SPKG). A stopped state ("停用") passes with a question.
CheckResult CheckGoodsInput(db::Connection &conn, GoodsInput &in, bool addMode);

// Inserts the record: trimmed texts, IMCODE from the name's pinyin initials, INPUTDATE and
// LASTDATE now, OPERMAN the operator. Prices and limits are stored exactly as entered; SPFIELD1
// and SPFIELD2 hold the price as text in the PriceSet form. drawCode (the automatic code is on)
// draws the code at save time, again when another workstation took it. Returns the code stored.
// Throws InputError for a field that is no number, db::Error for the database; nothing is stored.
QString SaveNewGoods(db::Connection &conn, const GoodsInput &in,
                     const std::function<QString()> &drawCode = {});

// Rewrites the record of in.SPCODE (all columns but SPCODE and INPUTDATE) and, in the same
// transaction, the name, model, unit, barcode, brand and colour copied into its stock
// rows. Bill lines keep their copies. A record that no longer exists throws InputError.
void SaveEditGoods(db::Connection &conn, const GoodsInput &in);

// "修改编码": renames the goods code in every table that stores it, all or nothing. A blank new
// code does nothing (false); an existing one throws InputError(kGoodsRenameTaken) before any
// change; a database error passes to the caller with everything rolled back.
bool RenameGoodsCode(db::Connection &conn, const QString &oldCode, const QString &newCode);

// The first table that uses the goods (a stock row counts at quantity 0), empty when none.
QString FindGoodsUse(db::Connection &conn, const QString &code);
inline bool CheckGoodsUse(db::Connection &conn, const QString &code)
{
    return !FindGoodsUse(conn, code).isEmpty();
}

// Deletes unused goods: the usage check runs again inside the delete's transaction and a use
// found throws InputError(kGoodsInUse). Customer prices stay. False when there was no such row.
bool DeleteGoods(db::Connection &conn, const QString &code);

// The columns the list's bulk commands set.
enum class GoodsBatchColumn { State, High, Low, ClassId };

// Sets one column of the listed goods to one value, in one transaction (all rows or none).
// Codes are trimmed; the statement is prepared once and run per code.
void UpdateGoodsColumn(db::Connection &conn, GoodsBatchColumn column, const db::Value &value,
                       const QStringList &codes);

// "商品编码：A,B, 已经在出入库单据中使用，不能删除。"
QString GoodsBatchInUseMessage(const QStringList &usedCodes);

} // namespace masterdata

/*
 * Sets up the general record picker TfrmSelectRecord for business partners: all that differs is
 * the description built by customSpec, which the constructor passes to the base class.
 */
#include "masterdata/Unit_SelectCustom.h"

#include "core/UnitDm.h"
#include "masterdata/PickerHooks.h"


namespace {

// Built anew for each window. It takes addresses of queries in the data module, so dm must exist
// before a picker is created.
masterdata::TSelectRecordSpec customSpec()
{
    masterdata::TSelectRecordSpec s;
    s.formName = QStringLiteral("frmSelectCustom");
    s.caption = QStringLiteral("往来单位选择");
    s.query = &dm->fdSelectCustom;
    s.classTable = QStringLiteral("ZlCustomClass");
    s.stateColumn = QStringLiteral("CUSSTATE");
    s.orderBy = QStringLiteral(" ORDER BY CUSCODE ASC");
    s.keywordColumns = {QStringLiteral("CusCode"), QStringLiteral("CusName"), QStringLiteral("CusMan"),
                        QStringLiteral("CusPhone"), QStringLiteral("CusAddr"), QStringLiteral("IMCode")};
    s.nothingToSelect = QStringLiteral("没有客户信息。");
    s.loadFailPrefix = QStringLiteral("错误提示：");
    s.columns = {{"CUSCODE", "编码"},        {"CUSNAME", "名称"},     {"CUSADDR", "联系地址"},
                 {"CUSPHONE", "电话"},       {"CUSEMAIL", "邮箱"},    {"CUSURL", "网站"},
                 {"CUSFAX", "传真"},         {"CUSNOTE", "备注说明"}, {"CUSBANK", "开户行"},
                 {"CUSACCNO", "开户帐号"},   {"CUSTAXNO", "税号"},    {"CUSSTATE", "使用状态"},
                 {"INPUTDATE", "录入时间"},  {"LASTDATE", "最后修改时间"},
                 {"CUSMAN", "联系人"},       {"IMCODE", "拼音简码"}};
    // The editor works on fdZlCustom, a different query from fdSelectCustom, which supplies the
    // picker's own rows.
    s.editorQuery = &dm->fdZlCustom;
    s.addRecord = PickerAddEditor(PickerEditor::Custom);
    s.listKey = QStringLiteral("mmCustom");
    s.enterMovesOn = false;
    return s;
}

} // namespace

TfrmSelectCustom::TfrmSelectCustom(QWidget *parent) : TfrmSelectRecord(customSpec(), parent)
{
}

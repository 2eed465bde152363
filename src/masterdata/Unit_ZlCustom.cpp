/*
 * Sets up the shared category-tree list for the partner table ZLCUSTOM and adds its add, edit,
 * delete and import commands. treeSpec and listSpec are evaluated before the base constructor
 * runs, so they carry the tables, columns and search fields the base class starts from. The edit
 * and delete commands work on the current row of the shared query dm->fdZlCustom and stop when
 * there is none. Editors come from EditorFactory, a fresh one for each call.
 */
#include "masterdata/Unit_ZlCustom.h"

#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "core/rules/Fields.h"
#include "masterdata/PartnerLogic.h"
#include "masterdata/Unit_ZlCustomEdit.h"
#include "platform/db/Query.h"

using namespace masterdata;

namespace {

TClassTreeSpec treeSpec()
{
    TClassTreeSpec t;
    t.classTable = QStringLiteral("ZlCustomClass");
    t.dataTable = QStringLiteral("ZLCUSTOM");
    t.codeField = QStringLiteral("CUSCODE");
    t.nameField = QStringLiteral("CUSNAME");
    t.stateField = QStringLiteral("CUSSTATE");
    t.noRowsForPinyin = QStringLiteral("当前没有往来单位记录。");
    t.pinyinDone = QStringLiteral("生成拼音简码成功。刷新后可看到效果");
    return t;
}

TListSpec listSpec()
{
    TListSpec s;
    // The spec holds the address of the data module's own query, so dm has to exist before this
    // window is constructed.
    s.query = &dm->fdZlCustom;
    s.table = QStringLiteral("ZLCUSTOM");
    s.rightsKey = QStringLiteral("mmCustom");
    // A partner's two balances are summed, the one received beforehand as well.
    fields::Apply(s, {{"CUSCODE", "编码"}, {"CUSNAME", "名称"}, {"CUSADDR"}, {"CUSPHONE"}, {"CUSEMAIL"}, {"CUSURL"},
                      {"CUSFAX"}, {"CUSNOTE"}, {"CUSBANK"}, {"CUSACCNO"}, {"CUSTAXNO"}, {"CUSSTATE"},
                      {"INPUTDATE"}, {"LASTDATE"}, {"OPERMAN"}, {"CUSMAN"}, {"IMCODE"}, {"YFMONEY"},
                      fields::Column("YSMONEY", "预收款余额").summed(), {"CUSFIELD1"}});
    auto field = [](const char *f, const char *t) { return TFieldObj{QLatin1String(f), QString::fromUtf8(t)}; };
    s.searchFields = {field("CusCode", "编码"),     field("CusName", "名称"),     field("CusMan", "联系人"),
                      field("CusAddr", "联系地址"), field("CusPhone", "联系电话"), field("CusEmail", "电子邮箱"),
                      field("CusUrl", "公司网址"),  field("CusFax", "传真号码"),  field("CusBank", "开户行"),
                      field("CusAccNo", "帐号"),    field("CusTaxNo", "税号"),    field("IMCode", "拼音简码"),
                      field("CUSNOTE", "备注说明")};
    s.orderBy = QStringLiteral(" ORDER BY CUSCODE ASC");
    return s;
}

} // namespace

TfrmZlCustom::TfrmZlCustom(QWidget *parent) : TfrmClassTreeList(treeSpec(), listSpec(), parent)
{
    setObjectName(QStringLiteral("frmZlCustom"));
    setWindowTitle(QStringLiteral("客户供应商资料管理"));

    EditorFactory = [] { return std::make_unique<TfrmEditCustom>(); };
}

void TfrmZlCustom::AddRecord()
{
    // The editor is a temporary owned by the factory's unique_ptr: it is destroyed at the end of
    // the statement, once AddRecord has returned.
    party::OpenEditor([this] { EditorFactory()->AddRecord(); });
}

void TfrmZlCustom::EditRecord()
{
    if (!party::HasCurrentRow(*this, dm->fdZlCustom, QStringLiteral("当前没有客户资料记录。")))
        return;
    party::OpenEditor([this] { EditorFactory()->EditRecord(QString()); });
}

void TfrmZlCustom::DelRecord()
{
    db::Query &q = dm->fdZlCustom;
    if (!party::HasCurrentRow(*this, q, QStringLiteral("当前没有记录。")))
        return;
    const QString code = q.field(QStringLiteral("CUSCODE")).asString().trimmed();
    // The use check, the refusal text, the question and the delete are handed over as arguments.
    // The trimmed code was copied out first, so the key does not hang on where q stands later.
    party::DeleteUnusedKey(
        q, code, [](const QString &k) { return FindPartnerUse(dm->fdCon, k); }, kPartnerInUse,
        QStringLiteral("是否真的要删除当前选中的信息。"), [](const QString &k) { DeletePartner(dm->fdCon, k); });
}

void TfrmZlCustom::RunImport()
{
    RunRegisteredCommand(party::kCustomImportCommand);
}

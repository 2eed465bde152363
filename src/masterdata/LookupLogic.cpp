/*
 * Reads and changes the rows of ZLTYPE, one table that holds several value lists told apart by
 * their TYPE number. Adding and editing both trim the name and refuse a blank one themselves, so
 * the rule holds even when CheckLookupInput was not called first. Edits and deletes go by ID alone
 * and take no account of the list number.
 */
#include "masterdata/LookupLogic.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace masterdata {

QString LookupCaption(int type)
{
    // The numbers are the values stored in ZLTYPE.TYPE, so renumbering a case would cut that list
    // off from its rows.
    switch (type) {
    case 1: return QStringLiteral("商品颜色管理");
    case 2: return QStringLiteral("商品品牌管理");
    case 3: return QStringLiteral("规格型号管理");
    case 6: return QStringLiteral("计量单位管理");
    case 7: return QStringLiteral("结算方式管理");
    case 8: return QStringLiteral("送货方式管理");
    case 9: return QStringLiteral("送货车号管理");
    case 10: return QStringLiteral("入库类型管理");
    case 11: return QStringLiteral("出库类型管理");
    case 12: return QStringLiteral("费用类型管理");
    default: return {};
    }
}

std::vector<LookupValue> LoadLookupList(db::Connection &conn, int type)
{
    db::Query q(conn, QStringLiteral("SELECT ID, TYPENAME FROM ZLTYPE WHERE TYPE=:t ORDER BY ID"));
    q.setParam("t", type);
    q.open();
    std::vector<LookupValue> out;
    out.reserve(size_t(q.recordCount()));
    for (int r = 0; r < q.recordCount(); ++r)
        out.push_back({q.value(r, 0).asInt32(), q.value(r, 1).asString()});
    q.close();
    return out;
}

CheckResult CheckLookupInput(const QString &name)
{
    if (name.trimmed().isEmpty())
        return CheckResult::refuse(kLookupNameEmpty, QStringLiteral("edtName"));
    return {};
}

int AddLookupValue(db::Connection &conn, int type, const QString &name)
{
    if (name.trimmed().isEmpty())
        throw InputError(kLookupNameEmpty, QStringLiteral("edtName"));
    // An empty caption doubles as the test for a number that is no list: 4 or 13 stops here,
    // before a transaction is opened.
    if (LookupCaption(type).isEmpty())
        throw std::invalid_argument("not a lookup list number: " + std::to_string(type));
    db::Transaction tr(conn);
    // The INSERT leaves ID out and gets it back through RETURNING, so the result belongs to this
    // very row even when others add values at the same time.
    const int id =
        conn.scalar(QStringLiteral("INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES (:n, :t) RETURNING ID"),
                    {{QStringLiteral("n"), name.trimmed()}, {QStringLiteral("t"), type}})
            .asInt32();
    tr.commit();
    return id;
}

void EditLookupValue(db::Connection &conn, int id, const QString &name)
{
    if (name.trimmed().isEmpty())
        throw InputError(kLookupNameEmpty, QStringLiteral("edtName"));
    // The count of changed rows is the existence test: 0 means that the ID is gone.
    if (conn.execute(QStringLiteral("UPDATE ZLTYPE SET TYPENAME=:n WHERE ID=:id"),
                     {{QStringLiteral("n"), name.trimmed()}, {QStringLiteral("id"), id}}) != 1)
        throw InputError(kRecordGone);
}

bool DeleteLookupValue(db::Connection &conn, int id)
{
    return conn.execute(QStringLiteral("DELETE FROM ZLTYPE WHERE ID=:id"),
                        {{QStringLiteral("id"), id}}) > 0;
}

} // namespace masterdata

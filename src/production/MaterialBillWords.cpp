/*
 * Keeps one constant set of captions per material bill kind and returns a reference to it, which
 * callers may hold while the program runs.
 */
#include "production/MaterialBillWords.h"

#include <stdexcept>

const MaterialBillWords &MaterialWordsOf(bills::BillKindId kind)
{
    // Values fill the struct by position, so a member added or moved in the header must be matched
    // in each set.
    static const MaterialBillWords lr{"领料人", "发料仓库", "领料部门", "请选择领料部门。", "请选择领料人。",
                                      "单据编码", "领用部门", "领用人"};
    static const MaterialBillWords lt{"退料人", "收料仓库", "退料部门", "请选择退料部门。", "请选择退料人。",
                                      "单据编号", "退回部门", "退回人"};
    static const MaterialBillWords sc{"交货人", "收货仓库", "生产部门", "请选择生产部门。", "请选择交货人。",
                                      "单据编号", "生产部门", "交货人"};
    switch (kind) {
    case bills::BillKindId::LR:
        return lr;
    case bills::BillKindId::LT:
        return lt;
    case bills::BillKindId::SC:
        return sc;
    default:
        throw std::invalid_argument("material bills are only LR, LT and SC bills");
    }
}

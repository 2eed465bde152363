// The label window with goods added as its goods picker adds them.
#pragma once

#include "core/UnitDm.h"
#include "shell/Unit_PrintBarCode.h"

#include <QString>
#include <vector>

namespace lztest {

// Adds the goods of `code` through the window's 添加商品, its picker answering with them.
inline void AddLabelGoods(TfrmPrintBarCode &labels, const QString &code = QStringLiteral("G1"))
{
    labels.SelectGoods = [code] {
        dm->fdSelectSP.close();
        dm->fdSelectSP.setSql(QStringLiteral("SELECT * FROM ZLSPINFO WHERE SPCODE=:C"));
        dm->fdSelectSP.setParam(QStringLiteral("C"), code);
        dm->fdSelectSP.open();
        return std::vector<int>{0};
    };
    labels.btnAddClick();
}

} // namespace lztest

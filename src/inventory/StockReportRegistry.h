// The stock bill reports the main menu opens as tabs: the line reports "其它入库明细表"
// (mmSPRKDetail), "其它出库明细表" (mmSPCKDetail), "仓库盘点明细表" (mmKCPDDetail),
// "仓库调货明细表" (mmCKDBDetail) and the statistics "其它入库出库统计表" (mmOtherCount).
#pragma once

void RegisterStockBillReports();

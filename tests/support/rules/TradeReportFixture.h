// One small book of purchase and sales bills that the purchasing and sales reports are checked
// against, figure by figure. Stored with plain statements (the journal's triggers keep the journal
// as they do for every writer), so a report test needs no auditor.
//
// Master data
//   categories 901 "食品" > 902 "饮料" (below it); 903 "杂货"
//   goods  G1 "可乐" (902, 规格 330ml, 瓶, 品牌 甲牌, 红色, barcode 6901)
//          G2 "饼干" (901, 盒)        G4 now "新茶叶" (903); its lines still carry "旧茶叶"
//          G3 "旧货" is named on lines but its goods record is deleted
//   partners S1 "供应商甲", S2 "供应商乙", C1 "客户甲", C2 "客户'乙" (an apostrophe)
//   handlers 张三, 李四; warehouses 主仓, 副仓
//
// Purchasing (BUSBILL 'JH' receipts, 'TH' returns, DBILL 'JH' orders), all in March 2026 but one:
//   JH.1  03-02 S1 张三 主仓 audited  G1 10 x 10.00 = 100.00; G4 5 x 4.00 = 20.00 (as "旧茶叶")
//   JH.2  03-05 S1 李四 主仓 draft    G1 3 x 10.00 = 30.00
//   JH.3  03-07 S2 李四 副仓 audited  G3 2 x 15.00 = 30.00 (goods record gone)
//   JH.4  02-20 S1 张三 主仓 audited  G1 1 x 10.00 = 10.00 (the month before)
//   TH.1  03-06 S1 张三 主仓 audited  G1 2 x 10.00 = 20.00
//   TH.2  03-08 S2 李四 主仓 draft    G2 1 x 8.00 = 8.00
//   JD.1  03-01 S1 张三 主仓 audited  G1 20 x 10.00 = 200.00, 10 received; G2 4 x 8.00 = 32.00, 4 received
//   JD.2  03-04 S2 李四 副仓 draft    G2 6 x 8.00 = 48.00, none received
//
// Sales (BUSBILL 'XS' deliveries, 'XT' returns, DBILL 'XS' customer orders):
//   XS.1  03-03 C1 张三 主仓 audited  G1 3 x 10.00, discount factor 1, 30.00, cost price 6.00, cost 18.00;
//                                      head goods 30.00, discount 5.00, due 25.00
//   XS.2  03-10 C2 李四 主仓 audited  G2 4 x 20.00 = 80.00 cost 48.00; G3 1 x 50.00 = 50.00 cost 30.00;
//                                      head 130.00, discount 0, due 130.00
//   XS.3  03-12 C1 张三 主仓 draft    G1 1 x 10.00 = 10.00 cost 6.00; head 10.00, due 10.00
//   XS.4  04-02 C1 张三 主仓 audited  G2 2 x 20.00 = 40.00 cost 24.00; head 40.00, due 40.00
//   XS.5  2025-12-20 C1 李四 主仓 audited  G1 1 x 10.00 = 10.00 cost NULL (no stored cost); due 10.00
//   XS.6  03-11 C1 张三 主仓 audited  G4 2 x 9.00 = 18.00 (as "旧茶叶") cost 8.00; G4 1 x 9.00 = 9.00
//                                      (as "新茶叶") cost 4.00; head 27.00, due 27.00
//   XT.1  03-15 C1 张三 主仓 audited  G1 1 x 10.00 = 10.00 cost 6.00; due 10.00
//   XT.2  03-16 C2 李四 主仓 draft    G2 1 x 20.00 = 20.00; due 20.00
//   XD.1  03-01 C1 张三 主仓 audited  G1 5 x 10.00 = 50.00, 3 delivered
//   XD.2  03-09 C2 李四 主仓 draft    G2 2 x 20.00 = 40.00, none delivered
#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

namespace tradereports {

inline QStringList TradeReportFixtureStatements()
{
    return {
        // Master data.
        "INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (901, 0, '食品')",
        "INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (902, 901, '饮料')",
        "INSERT INTO ZLSPCLASS (ID, PARENTID, CLASSNAME) VALUES (903, 0, '杂货')",
        "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, CLASSID, SPSTATE) "
        "VALUES ('G1', '可乐', '330ml', '瓶', '甲牌', '红色', '6901', 902, TRUE)",
        "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPDW, CLASSID, SPSTATE) VALUES ('G2', '饼干', '盒', 901, TRUE)",
        "INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPDW, CLASSID, SPSTATE) VALUES ('G4', '新茶叶', '包', 903, TRUE)",
        "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('S1', '供应商甲', TRUE)",
        "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('S2', '供应商乙', TRUE)",
        "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('C1', '客户甲', TRUE)",
        "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('C2', '客户''乙', TRUE)",
        "INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E1', '张三', TRUE)",
        "INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES ('E2', '李四', TRUE)",
        "INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)",
        "INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('副仓', TRUE)",

        // Purchasing.
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('JH.1', 'JH', DATE '2026-03-02', 'S1', '供应商甲', '张三', '主仓', TRUE, 15, 120, 0, 120)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('JH.1', 1, 'G1', '可乐', '330ml', '瓶', '甲牌', '红色', '6901', 10, 10, 1, 10, 100)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('JH.1', 2, 'G4', '旧茶叶', '包', 5, 4, 1, 4, 20)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('JH.2', 'JH', DATE '2026-03-05', 'S1', '供应商甲', '李四', '主仓', FALSE, 3, 30, 0, 30)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('JH.2', 1, 'G1', '可乐', '330ml', '瓶', '甲牌', '红色', '6901', 3, 10, 1, 10, 30)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('JH.3', 'JH', DATE '2026-03-07', 'S2', '供应商乙', '李四', '副仓', TRUE, 2, 30, 0, 30)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('JH.3', 1, 'G3', '旧货', '件', 2, 15, 1, 15, 30)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('JH.4', 'JH', DATE '2026-02-20', 'S1', '供应商甲', '张三', '主仓', TRUE, 1, 10, 0, 10)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('JH.4', 1, 'G1', '可乐', '330ml', '瓶', '甲牌', '红色', '6901', 1, 10, 1, 10, 10)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('TH.1', 'TH', DATE '2026-03-06', 'S1', '供应商甲', '张三', '主仓', TRUE, 2, 20, 0, 20)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('TH.1', 1, 'G1', '可乐', '330ml', '瓶', '甲牌', '红色', '6901', 2, 10, 1, 10, 20)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('TH.2', 'TH', DATE '2026-03-08', 'S2', '供应商乙', '李四', '主仓', FALSE, 1, 8, 0, 8)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('TH.2', 1, 'G2', '饼干', '盒', 1, 8, 1, 8, 8)",
        "INSERT INTO DBILL (BILLCODE, BILLTYPE, DDATE, ODATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLDHQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('JD.1', 'JH', DATE '2026-03-01', DATE '2026-03-20', 'S1', '供应商甲', '张三', '主仓', TRUE, 24, 14, 232, 0, 232)",
        "INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPQTY, SPDHQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('JD.1', 1, 'G1', '可乐', '330ml', '瓶', '甲牌', '红色', '6901', 20, 10, 10, 1, 10, 200)",
        "INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPDHQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('JD.1', 2, 'G2', '饼干', '盒', 4, 4, 8, 1, 8, 32)",
        "INSERT INTO DBILL (BILLCODE, BILLTYPE, DDATE, ODATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLDHQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('JD.2', 'JH', DATE '2026-03-04', DATE '2026-03-25', 'S2', '供应商乙', '李四', '副仓', FALSE, 6, 0, 48, 0, 48)",
        "INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPDHQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('JD.2', 1, 'G2', '饼干', '盒', 6, 0, 8, 1, 8, 48)",

        // Sales.
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('XS.1', 'XS', DATE '2026-03-03', 'C1', '客户甲', '张三', '主仓', TRUE, 3, 30, 5, 25)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY, SPINPRICE, SPINMONEY) "
        "VALUES ('XS.1', 1, 'G1', '可乐', '330ml', '瓶', '甲牌', '红色', '6901', 3, 10, 1, 10, 30, 6, 18)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('XS.2', 'XS', DATE '2026-03-10', 'C2', '客户''乙', '李四', '主仓', TRUE, 5, 130, 0, 130)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY, SPINPRICE, SPINMONEY) "
        "VALUES ('XS.2', 1, 'G2', '饼干', '盒', 4, 20, 1, 20, 80, 12, 48)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY, SPINPRICE, SPINMONEY) "
        "VALUES ('XS.2', 2, 'G3', '旧货', '件', 1, 50, 1, 50, 50, 30, 30)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('XS.3', 'XS', DATE '2026-03-12', 'C1', '客户甲', '张三', '主仓', FALSE, 1, 10, 0, 10)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY, SPINPRICE, SPINMONEY) "
        "VALUES ('XS.3', 1, 'G1', '可乐', '330ml', '瓶', '甲牌', '红色', '6901', 1, 10, 1, 10, 10, 6, 6)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('XS.4', 'XS', DATE '2026-04-02', 'C1', '客户甲', '张三', '主仓', TRUE, 2, 40, 0, 40)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY, SPINPRICE, SPINMONEY) "
        "VALUES ('XS.4', 1, 'G2', '饼干', '盒', 2, 20, 1, 20, 40, 12, 24)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('XS.5', 'XS', DATE '2025-12-20', 'C1', '客户甲', '李四', '主仓', TRUE, 1, 10, 0, 10)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('XS.5', 1, 'G1', '可乐', '330ml', '瓶', '甲牌', '红色', '6901', 1, 10, 1, 10, 10)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('XS.6', 'XS', DATE '2026-03-11', 'C1', '客户甲', '张三', '主仓', TRUE, 3, 27, 0, 27)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY, SPINPRICE, SPINMONEY) "
        "VALUES ('XS.6', 1, 'G4', '旧茶叶', '包', 2, 9, 1, 9, 18, 4, 8)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY, SPINPRICE, SPINMONEY) "
        "VALUES ('XS.6', 2, 'G4', '新茶叶', '包', 1, 9, 1, 9, 9, 4, 4)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('XT.1', 'XT', DATE '2026-03-15', 'C1', '客户甲', '张三', '主仓', TRUE, 1, 10, 0, 10)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY, SPINPRICE, SPINMONEY) "
        "VALUES ('XT.1', 1, 'G1', '可乐', '330ml', '瓶', '甲牌', '红色', '6901', 1, 10, 1, 10, 10, 6, 6)",
        "INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('XT.2', 'XT', DATE '2026-03-16', 'C2', '客户''乙', '李四', '主仓', FALSE, 1, 20, 0, 20)",
        "INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('XT.2', 1, 'G2', '饼干', '盒', 1, 20, 1, 20, 20)",
        "INSERT INTO DBILL (BILLCODE, BILLTYPE, DDATE, ODATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLDHQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('XD.1', 'XS', DATE '2026-03-01', DATE '2026-03-18', 'C1', '客户甲', '张三', '主仓', TRUE, 5, 3, 50, 0, 50)",
        "INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPQTY, SPDHQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('XD.1', 1, 'G1', '可乐', '330ml', '瓶', '甲牌', '红色', '6901', 5, 3, 10, 1, 10, 50)",
        "INSERT INTO DBILL (BILLCODE, BILLTYPE, DDATE, ODATE, CUSCODE, CUSNAME, BILLMAN, CKNAME, ISSH, BILLQTY, BILLDHQTY, BILLMONEY, YHMONEY, YSMONEY) "
        "VALUES ('XD.2', 'XS', DATE '2026-03-09', DATE '2026-03-30', 'C2', '客户''乙', '李四', '主仓', FALSE, 2, 0, 40, 0, 40)",
        "INSERT INTO DBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPQTY, SPDHQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
        "VALUES ('XD.2', 1, 'G2', '饼干', '盒', 2, 0, 20, 1, 20, 40)",
    };
}

// Stores the book on an open account set copied from the template (one transaction per statement).
inline void FillTradeReportFixture(db::Connection &conn)
{
    for (const QString &s : TradeReportFixtureStatements())
        conn.execute(s);
}

} // namespace tradereports

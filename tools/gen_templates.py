#!/usr/bin/env python3
"""Writes the ready print templates of the account-set template into db/reports/.

One template per print kind, file "<kind ordinal>-<template name>.fr3" (the build loads every such
file into REPORTS, visible, list position 1). The generated files are checked in; run this after
changing a layout here:

    python3 tools/gen_templates.py            # writes db/reports/
    python3 tools/gen_templates.py --check    # exit 1 when db/reports/ differs from what it would write

Layouts:
  bills    half-page continuous form (241 x 140 mm): company name, title, head fields, a line table
           padded with blank rows to SumRow, totals, the amount in Chinese capitals, signatures;
  vouchers receipts and payments: head only (from a list the line data is the list itself);
  reports  A4: title, period, a table of the query's columns, totals over all rows;
  labels   60 x 40 mm, one label per data row, Code128 or EAN-13.

Field names are those of the tables and queries the print window binds: "主表" is the head (or the
current row of a report), "从表" the lines (or all rows of a report).
"""
import os
import sys
from xml.sax.saxutils import escape, quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "db", "reports")

MONEY = "#,##0.00"
QTY = "0.####"
PRICE = "0.00##"


def num(v):
    s = ("%.3f" % v).rstrip("0").rstrip(".")
    return s if s else "0"


class Obj:
    def __init__(self, kind, x, y, w, h, text="", **attrs):
        self.kind, self.x, self.y, self.w, self.h, self.text, self.attrs = kind, x, y, w, h, text, attrs

    def xml(self):
        parts = ['<%s x="%s" y="%s" w="%s" h="%s"' % (self.kind, num(self.x), num(self.y), num(self.w), num(self.h))]
        for k, v in self.attrs.items():
            if v is None or v is False:
                continue
            if v is True:
                v = "1"
            parts.append(" %s=%s" % (k, quoteattr(str(v))))
        if self.text:
            return "".join(parts) + ">" + escape(self.text) + "</%s>" % self.kind
        return "".join(parts) + "/>"


def text(x, y, w, h, content, size=9, bold=False, halign=None, frame=None, fmt=None, wrap=False, valign=None,
         stretch=False):
    return Obj("text", x, y, w, h, content, size=num(size), bold=bold, halign=halign, valign=valign,
               frame=frame, format=fmt, wrap=wrap, stretch=stretch)


class Band:
    def __init__(self, type_, height, objects, dataset=None, pad=None):
        self.type, self.height, self.objects, self.dataset, self.pad = type_, height, objects, dataset, pad

    def xml(self):
        head = '  <band type="%s" height="%s"' % (self.type, num(self.height))
        if self.dataset:
            head += " dataset=%s" % quoteattr(self.dataset)
        if self.pad:
            head += " padToRows=%s" % quoteattr(self.pad)
        lines = [head + ">"]
        lines += ["   " + o.xml() for o in self.objects]
        lines.append("  </band>")
        return "\n".join(lines)


def document(comment, page, bands):
    w, h, margins = page
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- %s -->" % comment,
           '<lzreport version="1">',
           ' <page width="%s" height="%s" orientation="portrait" left="%s" top="%s" right="%s" bottom="%s">'
           % (num(w), num(h), num(margins[0]), num(margins[1]), num(margins[2]), num(margins[3]))]
    out += [b.xml() for b in bands]
    out += [" </page>", "</lzreport>", ""]
    return "\n".join(out)


def head(field):
    return '主表."%s"' % field


def line(field):
    return '从表."%s"' % field


# ---- Bills ------------------------------------------------------------------------------------

BILL_PAGE = (241, 140, (8, 6, 8, 6))
BILL_W = 225


def bill_header(title, rows):
    """Company name, title and rows of head cells; a cell is (label, expression, width, format)."""
    objs = [
        text(0, 0, BILL_W, 7, "[CompanyName]", size=13, bold=True, halign="center"),
        text(0, 7, BILL_W, 8, title, size=16, bold=True, halign="center"),
    ]
    y = 16
    for row in rows:
        x = 0
        for label, expr, width, fmt in row:
            if expr:
                if fmt:
                    # A label and a formatted value: two objects so the mask applies to the value.
                    objs.append(text(x, y, 17, 5.5, label + "："))
                    objs.append(text(x + 17, y, width - 17, 5.5, "[%s]" % expr, fmt=fmt))
                else:
                    objs.append(text(x, y, width, 5.5, "%s：[%s]" % (label, expr)))
            x += width
        y += 5.5
    return Band("pageHeader", y + 1, objs)


def bill_columns(columns):
    """Column header and detail bands; a column is (caption, expression, width, format, halign)."""
    hdr, det = [], []
    x = 0
    for caption, expr, width, fmt, align in columns:
        hdr.append(text(x, 0, width, 6, caption, bold=True, halign="center", frame="ltrb"))
        det.append(text(x, 0, width, 5.5, "[%s]" % expr, halign=align, frame="ltrb", fmt=fmt))
        x += width
    assert abs(x - BILL_W) < 0.01, x
    return (Band("columnHeader", 6, hdr),
            Band("detail", 5.5, det, dataset="从表", pad="SumRow"))


def bill_summary(columns, totals, capital, extra, note, signatures):
    """Totals row under the line table (sums of the named line fields), then the amount in capitals
    with the head amounts, the note and the signature line."""
    objs = []
    x = 0
    label_done = False
    label_w = 0
    for caption, expr, width, fmt, align in columns:
        field = expr.split('"')[1] if '"' in expr else None
        if field in totals:
            if not label_done:
                objs.append(text(0, 0, label_w, 6, "合    计", bold=True, halign="center", frame="ltrb"))
                label_done = True
            objs.append(text(x, 0, width, 6, "[SUM(%s)]" % expr, halign="right", frame="ltrb", fmt=fmt, bold=True))
        elif label_done:
            objs.append(text(x, 0, width, 6, "", frame="ltrb"))
        else:
            label_w += width
        x += width
    y = 6
    if capital or extra:
        x = 0
        cap_w = BILL_W - sum(w for _, _, w, _ in extra)
        if capital:
            objs.append(text(0, y, cap_w, 6, "金额大写：[SmallToBig(%s)]" % capital, frame="ltrb"))
        else:
            objs.append(text(0, y, cap_w, 6, "", frame="ltrb"))
        x = cap_w
        for label, expr, width, fmt in extra:
            objs.append(text(x, y, 18, 6, label + "：", frame="ltb"))
            objs.append(text(x + 18, y, width - 18, 6, "[%s]" % expr, fmt=fmt, halign="right", frame="trb"))
            x += width
        y += 6
    objs.append(text(0, y, BILL_W, 6, "备注：[%s]" % note, frame="ltrb"))
    y += 7.5
    step = BILL_W / len(signatures)
    for i, (label, expr) in enumerate(signatures):
        content = "%s：%s" % (label, "[%s]" % expr if expr else "")
        objs.append(text(i * step, y, step, 6, content))
    y += 6
    return Band("summary", y, objs)


def page_footer(width, height=5):
    return Band("pageFooter", height, [
        text(0, 0, width / 2, 5, "打印时间：[Date] [Time]", size=8, fmt=None),
        text(width / 2, 0, width / 2, 5, "第[Page]页 共[TotalPages]页", size=8, halign="right"),
    ])


def goods_columns(price_caption="单价", with_jk=False, with_money=True, price_field="SPPRICE",
                  extra=None):
    """The usual goods line columns (widths add up to the bill width)."""
    cols = [("序号", "Line", 9, None, "center"),
            ("商品编码", line("SPCODE"), 25, None, None),
            ("商品名称", line("SPNAME"), 42, None, None),
            ("规格型号", line("SPKG"), 26, None, None),
            ("单位", line("SPDW"), 12, None, "center"),
            ("数量", line("SPQTY"), 20, QTY, "right")]
    if extra:
        cols += extra
    if with_money:
        cols.append((price_caption, line(price_field), 20, PRICE, "right"))
        if with_jk:
            cols.append(("折扣", line("JK"), 12, "0.00##", "right"))
        cols.append(("金额", line("SPMONEY"), 25, MONEY, "right"))
    used = sum(c[2] for c in cols)
    cols.append(("备注", line("SPNOTE"), BILL_W - used, None, None))
    return cols


def bill(title, rows, columns, totals, capital, extra, signatures, note=head("BILLNOTE"), comment=None):
    ch, det = bill_columns(columns)
    return document(comment or title, BILL_PAGE, [
        bill_header(title, rows),
        ch,
        det,
        bill_summary(columns, totals, capital, extra, note, signatures),
        page_footer(BILL_W),
    ])


def cell(label, field, width, fmt=None):
    return (label, head(field) if field else None, width, fmt)


def trade_bill(title, partner, due_label, receiver):
    """Goods bills of BUSBILL (deliveries, returns, receipts) with their lines of BUSBILL_2."""
    rows = [[cell(partner, "CUSNAME", 95), cell("业务日期", "DDATE", 60), cell("单据编号", "BILLCODE", 70)],
            [cell("地址", "CUSADDR", 95), cell("联系电话", "CUSPHONE", 60), cell("仓库", "CKNAME", 70)]]
    extra = [("优惠金额", head("YHMONEY"), 42, MONEY), (due_label, head("YSMONEY"), 45, MONEY)]
    sig = [("制单人", head("OPERMAN")), ("经手人", head("BILLMAN")), ("审核人", head("SHMAN")), (receiver, None)]
    return bill(title, rows, goods_columns(with_jk=True), {"SPQTY", "SPMONEY"}, head("YSMONEY"), extra, sig)


def order_bill(title, partner, receiver):
    rows = [[cell(partner, "CUSNAME", 95), cell("业务日期", "DDATE", 60), cell("单据编号", "BILLCODE", 70)],
            [cell("地址", "CUSADDR", 95), cell("联系电话", "CUSPHONE", 60), cell("交货日期", "ODATE", 70)]]
    extra = [("优惠金额", head("YHMONEY"), 42, MONEY), ("订单金额", head("YSMONEY"), 45, MONEY)]
    sig = [("制单人", head("OPERMAN")), ("经手人", head("BILLMAN")), ("审核人", head("SHMAN")), (receiver, None)]
    return bill(title, rows, goods_columns(with_jk=True), {"SPQTY", "SPMONEY"}, head("YSMONEY"), extra, sig)


def material_bill(title, man_label, receiver):
    """Material issue, material return and production receipt (LRBILL / LRBILL_2)."""
    rows = [[("部门", "GetDepotName(%s)" % head("DEPTID"), 95, None), cell("业务日期", "DDATE", 60),
             cell("单据编号", "BILLCODE", 70)],
            [cell(man_label, "LRMAN", 95), cell("仓库", "CKNAME", 60), cell("自定义单号", "MYBILLCODE", 70)]]
    extra = [("总金额", head("BILLMONEY"), 45, MONEY)]
    sig = [("制单人", head("OPERMAN")), ("经手人", head("BILLMAN")), ("审核人", head("SHMAN")), (receiver, None)]
    return bill(title, rows, goods_columns(), {"SPQTY", "SPMONEY"}, head("BILLMONEY"), extra, sig)


def other_bill(title, type_label, receiver):
    """Other receipts and issues (RKBILL / RKBILL_2)."""
    rows = [[cell("往来单位", "CUSNAME", 95), cell("业务日期", "DDATE", 60), cell("单据编号", "BILLCODE", 70)],
            [cell(type_label, "INOUTTYPE", 95), cell("仓库", "CKNAME", 60), cell("自定义单号", "MYBILLCODE", 70)]]
    extra = [("总金额", head("BILLMONEY"), 45, MONEY)]
    sig = [("制单人", head("OPERMAN")), ("经手人", head("BILLMAN")), ("审核人", head("SHMAN")), (receiver, None)]
    return bill(title, rows, goods_columns(), {"SPQTY", "SPMONEY"}, head("BILLMONEY"), extra, sig)


def stocktaking_bill():
    rows = [[cell("盘点仓库", "CKNAME", 95), cell("业务日期", "DDATE", 60), cell("单据编号", "BILLCODE", 70)],
            [cell("经手人", "BILLMAN", 95), cell("审核人", "SHMAN", 60), cell("自定义单号", "MYBILLCODE", 70)]]
    cols = [("序号", "Line", 9, None, "center"),
            ("商品编码", line("SPCODE"), 25, None, None),
            ("商品名称", line("SPNAME"), 42, None, None),
            ("规格型号", line("SPKG"), 26, None, None),
            ("单位", line("SPDW"), 12, None, "center"),
            ("账面数量", line("SPSYSQTY"), 22, QTY, "right"),
            ("盘点数量", line("SPPDQTY"), 22, QTY, "right"),
            ("盈亏数量", line("SPQTY"), 22, QTY, "right")]
    cols.append(("备注", line("SPNOTE"), BILL_W - sum(c[2] for c in cols), None, None))
    sig = [("制单人", head("OPERMAN")), ("盘点人", head("BILLMAN")), ("审核人", head("SHMAN")), ("仓管员", None)]
    return bill("仓库盘点单", rows, cols, {"SPSYSQTY", "SPPDQTY", "SPQTY"}, None, [], sig)


def transfer_bill():
    rows = [[cell("调出仓库", "OUTCK", 95), cell("业务日期", "DDATE", 60), cell("单据编号", "BILLCODE", 70)],
            [cell("调入仓库", "INCK", 95), cell("经手人", "BILLMAN", 60), cell("自定义单号", "MYBILLCODE", 70)]]
    extra = [("总金额", head("BILLMONEY"), 45, MONEY)]
    sig = [("制单人", head("OPERMAN")), ("审核人", head("SHMAN")), ("调出签字", None), ("调入签字", None)]
    return bill("仓库调货单", rows, goods_columns(), {"SPQTY", "SPMONEY"}, head("BILLMONEY"), extra, sig)


def product_bill(title, qty_label, line_qty="数量", with_line_stock=False):
    """Bills of materials, assembly and disassembly: the head is the product, the lines its parts."""
    rows = [[cell("产品名称", "SPNAME", 95), cell("业务日期", "DDATE", 60), cell("单据编号", "BILLCODE", 70)],
            [cell("产品编码", "SPCODE", 95), cell("规格型号", "SPKG", 60), cell(qty_label, "SPQTY", 70, QTY)]]
    if with_line_stock:
        rows[1][1] = cell("仓库", "CKNAME", 60)
    extra_cols = [("仓库", line("CKNAME"), 20, None, None)] if with_line_stock else None
    cols = goods_columns(extra=extra_cols)
    cols = [(line_qty, e, w, f, a) if c == "数量" else (c, e, w, f, a) for c, e, w, f, a in cols]
    sig = [("制单人", head("OPERMAN")), ("经手人", head("BILLMAN")), ("审核人", head("SHMAN")), ("仓管员", None)]
    return bill(title, rows, cols, {"SPQTY", "SPMONEY"}, None, [], sig)


def voucher(title, partner, amount_label, bank_label):
    """Receipts and payments: one framed head block (printed from the list, the line data is the
    list query itself, so only head fields are used)."""
    ph = Band("pageHeader", 18, [
        text(0, 0, BILL_W, 7, "[CompanyName]", size=13, bold=True, halign="center"),
        text(0, 7, BILL_W, 8, title, size=16, bold=True, halign="center"),
    ])
    rows = []
    y = 0
    h = 8

    def row(cells):
        nonlocal y
        x = 0
        for label, content, width, fmt in cells:
            rows.append(text(x, y, 28, h, label, bold=True, halign="center", frame="ltrb"))
            rows.append(text(x + 28, y, width - 28, h, content, frame="ltrb", fmt=fmt,
                             halign="right" if fmt else None))
            x += width
        y += h

    row([("单据编号", "[%s]" % head("BILLCODE"), 112.5, None), ("业务日期", "[%s]" % head("DDATE"), 112.5, None)])
    row([(partner, "[%s] [%s]" % (head("CUSCODE"), head("CUSNAME")), BILL_W, None)])
    row([(amount_label, "[%s]" % head("BILLMONEY"), 112.5, MONEY), (bank_label, "[%s]" % head("BANKNAME"), 112.5, None)])
    row([("金额大写", "[SmallToBig(%s)]" % head("BILLMONEY"), BILL_W, None)])
    row([("摘要说明", "[%s]" % head("BILLNOTE"), 112.5, None), ("自定义单号", "[%s]" % head("MYBILLCODE"), 112.5, None)])
    y += 4
    step = BILL_W / 4
    for i, (label, expr) in enumerate([("制单人", head("OPERMAN")), ("经手人", head("BILLMAN")),
                                       ("审核人", head("SHMAN")), ("财务签字", None)]):
        rows.append(text(i * step, y, step, 6, "%s：%s" % (label, "[%s]" % expr if expr else "")))
    y += 6
    return document(title, BILL_PAGE, [ph, Band("master", y, rows, dataset="主表"), page_footer(BILL_W)])


# ---- Reports ----------------------------------------------------------------------------------

A4 = (210, 297, (10, 10, 10, 10))


def report(title, columns, period=True, landscape=False):
    """A titled table of the query's columns; a column is (field, caption, width, kind) with kind
    None (text), 'qty', 'money', 'price', 'date'; qty and money columns are totalled."""
    # Page measures are portrait ones; landscape turns the sheet.
    width = (A4[1] if landscape else A4[0]) - 20
    total_w = sum(c[2] for c in columns)
    scale = width / total_w
    fmts = {"qty": QTY, "money": MONEY, "price": PRICE, None: None, "date": None}
    title_objs = [
        text(0, 0, width, 7, "[CompanyName]", size=12, bold=True, halign="center"),
        text(0, 7, width, 9, title, size=16, bold=True, halign="center"),
    ]
    if period:
        title_objs.append(text(0, 17, width, 6, "统计期间：[dBeginDate] 至 [dEndDate]", halign="center"))
    bands = [Band("reportTitle", 25 if period else 19, title_objs)]
    hdr, det, tot = [], [], []
    x = 0
    first_sum = None
    for i, (field, caption, w, kind) in enumerate(columns):
        w = w * scale
        align = "right" if kind in ("qty", "money", "price") else None
        hdr.append(text(x, 0, w, 7, caption, bold=True, halign="center", frame="ltrb", wrap=True))
        # Long names wrap and the whole row grows with them, so the cell frames stay aligned.
        det.append(text(x, 0, w, 6, "[%s]" % line(field), halign=align, frame="ltrb", fmt=fmts[kind], size=8.5,
                        wrap=kind is None, stretch=True))
        if kind in ("qty", "money"):
            if first_sum is None:
                first_sum = i
            tot.append((x, w, text(x, 0, w, 6.5, "[SUM(%s)]" % line(field), halign="right", frame="ltrb",
                                   fmt=fmts[kind], bold=True, size=8.5)))
        else:
            tot.append((x, w, None))
        x += w
    summary = []
    label_w = sum(w for _, w, o in tot[:first_sum])
    summary.append(text(0, 0, label_w, 6.5, "合计（共[RecordCount]条）", bold=True, halign="center", frame="ltrb"))
    for xx, w, o in tot[first_sum:]:
        summary.append(o if o else text(xx, 0, w, 6.5, "", frame="ltrb"))
    bands.append(Band("columnHeader", 7, hdr))
    bands.append(Band("detail", 6, det, dataset="从表"))
    bands.append(Band("summary", 6.5, summary))
    bands.append(page_footer(width))
    doc = document(title, A4, bands)
    if landscape:
        doc = doc.replace('orientation="portrait"', 'orientation="landscape"', 1)
    return doc


GOODS_COLS = [("SPCODE", "商品编码", 22, None), ("SPNAME", "商品名称", 36, None), ("SPKG", "规格型号", 22, None),
              ("SPDW", "单位", 10, None)]


def sale_period_report(title, date_caption):
    cols = [("DDATE", date_caption, 20, "date")] + GOODS_COLS + [
        ("SPPINPAI", "品牌", 16, None), ("SPQTY", "送货数量", 18, "qty"), ("SPMONEY", "送货金额", 24, "money")]
    return report(title, cols)


def partner_money_report(title, partner, due, settled, open_):
    cols = [("CUSCODE", partner + "编码", 22, None), ("CUSNAME", partner + "名称", 40, None),
            ("BILLMONEY", "单据总金额", 22, "money"), ("YHMONEY", "优惠总金额", 20, "money"),
            ("YSMONEY", due, 22, "money"), ("GETEDMONEY", settled, 22, "money"),
            ("NOGETMONEY", open_, 22, "money")]
    return report(title, cols)


def sale_sum_report(title, key_cols):
    cols = key_cols + [("BILLQTY", "送货数量", 18, "qty"), ("BILLMONEY", "单据金额", 22, "money"),
                       ("YHMONEY", "优惠金额", 20, "money"), ("YSMONEY", "应收金额", 22, "money"),
                       ("GETEDMONEY", "已收金额", 22, "money")]
    return report(title, cols)


# ---- Labels -----------------------------------------------------------------------------------

def label(title, barcode_type):
    objs = [
        text(0, 0, 56, 6, "[%s]" % line("SpName"), size=10, bold=True),
        text(0, 6, 34, 4.5, "规格：[%s]" % line("SpKg"), size=7.5),
        text(34, 6, 22, 4.5, "单位：[%s]" % line("SpDW"), size=7.5),
        # The mask, not FormatFloat: goods without a preset price still get their label.
        text(0, 10.5, 56, 5.5, "售价：¥[%s]" % line("SpOutPrice"), size=10, bold=True, fmt="0.00"),
        Obj("barcode", 3, 16.5, 50, 19, "[%s]" % line("SpSN"), type=barcode_type, showText=True),
    ]
    # One label per page: the row fills the label.
    return document(title, (60, 40, (2, 2, 2, 2)), [Band("detail", 36, objs, dataset="从表")])


# ---- The print kinds --------------------------------------------------------------------------

def templates():
    """(kind ordinal, template name, content) of every ready template."""
    return [
        (0, "销售送货单", trade_bill("销售送货单", "客户名称", "应收金额", "客户签收")),
        (1, "销售收款单", voucher("销售收款单", "客户", "收款金额", "收款帐户")),
        (2, "客户应收款统计", partner_money_report("客户应收款统计", "客户", "应收总金额", "已收总金额", "未收总金额")),
        (3, "每日商品送货统计", sale_period_report("每日商品送货统计", "业务日期")),
        (4, "每月商品送货统计", sale_period_report("每月商品送货统计", "月份")),
        (5, "年终销售报表", sale_period_report("年终销售报表", "年份")),
        (6, "按经手人统计报表", sale_sum_report("按经手人统计报表", [("BILLMAN", "经手人", 40, None)])),
        (7, "按客户统计送货", sale_sum_report("按客户统计送货", [("CUSCODE", "客户编码", 22, None),
                                                                ("CUSNAME", "客户名称", 40, None)])),
        (8, "整张销售送货单利润统计", report("整张销售送货单利润统计", [
            ("BILLCODE", "单据编号", 34, None), ("DDATE", "业务日期", 20, "date"), ("CUSNAME", "客户名称", 36, None),
            ("BILLMAN", "经手人", 16, None), ("BILLMONEY", "单据金额", 22, "money"), ("YHMONEY", "优惠金额", 20, "money"),
            ("YSMONEY", "应收金额", 22, "money"), ("SPINMONEY", "成本金额", 22, "money"),
            ("MYMONEY", "整单利润", 22, "money")], landscape=True)),
        (9, "商品利润明细", report("商品利润明细", [
            ("DDATE", "业务日期", 20, "date"), ("BILLCODE", "单据编号", 34, None), ("CUSNAME", "客户名称", 30, None)]
            + GOODS_COLS + [
            ("SPQTY", "数量", 16, "qty"), ("JKPRICE", "折后单价", 18, "price"), ("SPMONEY", "送货金额", 22, "money"),
            ("MYPRICE", "成本单价", 18, "price"), ("SPINMONEY", "成本金额", 22, "money"),
            ("MYMONEY", "商品利润", 22, "money")], landscape=True)),
        (10, "商品条码标签", label("商品条码标签", "code128")),
        (10, "商品条码标签(EAN-13)", label("商品条码标签(EAN-13)", "ean13")),
        (11, "销售退货单", trade_bill("销售退货单", "客户名称", "应退金额", "退货人签字")),
        (12, "采购进货单", trade_bill("采购进货单", "供应商", "应付金额", "仓管签收")),
        (13, "采购退货单", trade_bill("采购退货单", "供应商", "应退金额", "供应商签收")),
        (14, "领料出库单", material_bill("领料出库单", "领料人", "领料人签字")),
        (15, "领料退回单", material_bill("领料退回单", "退料人", "仓管签收")),
        (16, "生产入库单", material_bill("生产入库单", "交库人", "仓管签收")),
        (17, "其它入库单", other_bill("其它入库单", "入库类型", "仓管签收")),
        (18, "其它出库单", other_bill("其它出库单", "出库类型", "领取人签字")),
        (19, "仓库盘点单", stocktaking_bill()),
        (20, "仓库调货单", transfer_bill()),
        (21, "库存报表", report("库存报表", [
            ("CKNAME", "仓库名称", 22, None)] + GOODS_COLS + [
            ("SPQTY", "库存数量", 18, "qty"), ("SPPRICE", "平均成本", 18, "price"),
            ("SPMONEY", "库存金额", 24, "money")], period=False)),
        (22, "库存出入明细报表", report("库存出入明细报表", [
            ("DDATE", "业务日期", 20, "date"), ("BILLCODE", "单据编号", 34, None), ("STYPE", "单据类型", 22, None),
            ("CKNAME", "仓库名称", 20, None)] + GOODS_COLS + [
            ("SPQTY", "数量变动", 18, "qty"), ("BILLMAN", "经手人", 16, None)], landscape=True)),
        (23, "往来单位出入库明细", report("往来单位出入库明细", [
            ("DDATE", "业务日期", 20, "date"), ("BILLCODE", "单据编号", 34, None), ("STYPE", "单据类型", 22, None),
            ("CUSNAME", "往来单位名称", 32, None), ("CKNAME", "仓库名称", 20, None)] + GOODS_COLS + [
            ("SPQTY", "数量", 16, "qty"), ("JKPRICE", "折后价", 18, "price"), ("SPMONEY", "金额", 22, "money")],
            landscape=True)),
        (24, "部门出入明细表", report("部门出入明细表", [
            ("CLASSNAME", "部门名称", 22, None), ("DDATE", "业务日期", 20, "date"), ("BILLCODE", "单据编码", 34, None),
            ("STYPE", "单据类型", 20, None), ("CKNAME", "仓库名称", 20, None)] + GOODS_COLS + [
            ("SPQTY", "数量", 16, "qty"), ("SPPRICE", "单价", 18, "price"), ("SPMONEY", "金额", 22, "money")],
            landscape=True)),
        (25, "供应商应付款统计", partner_money_report("供应商应付款统计", "供应商", "应付总金额", "已付总金额", "未付总金额")),
        (26, "客户订单", order_bill("客户订单", "客户名称", "客户签字")),
        (27, "采购订单", order_bill("采购订单", "供应商", "供应商签字")),
        (28, "采购付款单", voucher("采购付款单", "供应商", "付款金额", "付款帐户")),
        (29, "BOM物料单", product_bill("BOM物料单", "产品数量", "用量")),
        (30, "产品组装单", product_bill("产品组装单", "组装数量", with_line_stock=True)),
        (31, "产品拆卸单", product_bill("产品拆卸单", "拆卸数量", with_line_stock=True)),
    ]


def main(argv):
    check = "--check" in argv
    files = {"%d-%s.fr3" % (kind, name): content for kind, name, content in templates()}
    kinds = {int(f.split("-", 1)[0]) for f in files}
    assert kinds == set(range(32)), sorted(set(range(32)) - kinds)
    os.makedirs(OUT_DIR, exist_ok=True)
    existing = {f for f in os.listdir(OUT_DIR) if f.endswith(".fr3")}
    differs = sorted(existing - set(files))
    for name, content in files.items():
        path = os.path.join(OUT_DIR, name)
        data = content.encode("utf-8")
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old != data:
            differs.append(name)
            if not check:
                with open(path, "wb") as f:
                    f.write(data)
    if not check:
        for stale in existing - set(files):
            os.remove(os.path.join(OUT_DIR, stale))
    if check and differs:
        print("db/reports differs from tools/gen_templates.py: " + ", ".join(differs))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

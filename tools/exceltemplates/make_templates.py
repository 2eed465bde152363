"""Writes the import templates of the program directory's Excel folder.

Each template is one sheet whose first row names the columns the import window maps; the code,
barcode, telephone and account columns are text columns, so a spreadsheet program keeps their
leading zeros and long digit strings as typed.
"""
import os
import sys

import xlwt

TEMPLATES = {
    '商品资料模板.xls': ('商品资料', [
        ('商品编码', 'text', 14), ('商品名称', None, 24), ('品牌', None, 12), ('颜色', None, 10),
        ('规格型号', None, 14), ('商品条码', 'text', 18), ('计量单位', None, 10),
        ('成本单价', 'number', 12), ('送货单价', 'number', 12), ('库存下限', 'number', 12),
        ('库存上限', 'number', 12), ('备注', None, 24)]),
    '往来单位模板.xls': ('往来单位', [
        ('客户编码', 'text', 14), ('客户名称', None, 28), ('联系人', None, 10),
        ('联系电话', 'text', 16), ('联系地址', None, 30), ('电子邮箱', None, 20), ('网址', None, 20),
        ('传真', 'text', 16), ('开户行', None, 20), ('帐号', 'text', 24), ('税号', 'text', 22),
        ('备注', None, 24)]),
    '职员模板.xls': ('职员', [
        ('工号', 'text', 12), ('姓名', None, 12), ('联系电话', 'text', 16), ('联系地址', None, 30),
        ('入职日期', 'date', 14), ('备注', None, 24)]),
}


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    head = xlwt.easyxf('font: bold on; align: horiz center; pattern: pattern solid, fore_colour gray25')
    styles = {
        'text': xlwt.easyxf(num_format_str='@'),
        'number': xlwt.easyxf(num_format_str='0.00'),
        'date': xlwt.easyxf(num_format_str='yyyy-mm-dd'),
    }
    for file_name, (sheet_name, columns) in TEMPLATES.items():
        book = xlwt.Workbook(encoding='utf-8')
        sheet = book.add_sheet(sheet_name)
        for c, (caption, kind, width) in enumerate(columns):
            sheet.write(0, c, caption, head)
            sheet.col(c).width = 256 * width
            if kind:
                sheet.col(c).set_style(styles[kind])
        sheet.set_panes_frozen(True)
        sheet.set_horz_split_pos(1)
        path = os.path.join(out_dir, file_name)
        book.save(path + '.tmp')
        os.replace(path + '.tmp', path)


if __name__ == '__main__':
    main(sys.argv[1])

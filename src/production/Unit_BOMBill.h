// "BOM物料单": a bill of materials, which goods (components) and how many of each make a stated
// quantity of one product, and what they cost. It is audited by its state alone and moves no
// stock; audited bills in use are offered to the material issue, assembly and disassembly
// editors, which copy product and lines.
#pragma once

#include "production/ProductBillEditor.h"

class TfrmBOMBill : public TfrmProductBillEditor
{
    Q_OBJECT
public:
    explicit TfrmBOMBill(QWidget *parent = nullptr);
};

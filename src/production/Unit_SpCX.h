// "产品拆卸单管理": the list of disassemblies (kind CX) on the assembly list family.
#pragma once

#include "production/AssemblyBillList.h"

class TfrmSpCX : public TfrmAssemblyBillList
{
    Q_OBJECT
public:
    explicit TfrmSpCX(QWidget *parent = nullptr);
};

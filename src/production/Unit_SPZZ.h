// "产品组装单管理": the list of assemblies (kind ZZ) on the assembly list family.
#pragma once

#include "production/AssemblyBillList.h"

class TfrmSPZZ : public TfrmAssemblyBillList
{
    Q_OBJECT
public:
    explicit TfrmSPZZ(QWidget *parent = nullptr);
};

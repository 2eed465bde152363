// What the lists of bills of materials, assemblies and disassemblies say differently from the
// bill-list frame: the question before a delete, and the texts of an un-audit.
#pragma once

#include <QString>

class TfrmBaseDataManager;

namespace production {

// The frame's delete of the current draft, asked with `question`.
void DeleteCurrentDraft(TfrmBaseDataManager &list, const QString &question);

// The texts of an un-audit: the refusal of a bill that is not audited, the success and the
// failure's prefix.
struct UnauditTexts
{
    QString notAudited, done, failed;
};
// The frame's un-audit of the current bill with these texts.
void UnauditCurrentBill(TfrmBaseDataManager &list, const UnauditTexts &texts);

} // namespace production

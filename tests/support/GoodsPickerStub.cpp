/*
 * Answers the bill editors' goods choice with row indexes into dm->fdSelectSP, so a result means
 * something only against the list then open.
 */
#include "GoodsPickerStub.h"

#include "core/UnitBaseBillForm.h"
#include "core/UnitDm.h"

namespace lztest {

void StubGoodsPicker(QStringList &picks, const QStringList &wanted)
{
    // Both lists are captured by reference and must outlive the hook.
    BillHooks().selectGoods = [&picks, &wanted](const QString &kind, const QString &ck, bool preOpened) {
        picks << kind + QLatin1Char('|') + ck;
        if (!preOpened) {
            dm->fdSelectSP.close();
            dm->fdSelectSP.setSql(QStringLiteral("SELECT * FROM ZLSPINFO ORDER BY SPCODE"));
            dm->fdSelectSP.open();
        }
        // Fetched whole so that recordCount covers every row.
        dm->fdSelectSP.fetchAll();
        QList<int> rows;
        for (int r = 0; r < dm->fdSelectSP.recordCount(); ++r)
            if (wanted.contains(dm->fdSelectSP.value(r, QStringLiteral("SPCODE")).asString().trimmed()))
                rows << r;
        return rows;
    };
}

} // namespace lztest

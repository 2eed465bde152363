// What tests of the bill editors share: editors whose modal run is only counted, and the question
// a save asks before it audits.
#pragma once

#include <QString>

namespace lztest {

// What an editor asks after it saved a draft.
inline const QString kAskAudit = QStringLiteral("单据信息已成功存入草稿，审核后单据正式生效，是否审核？");

// An editor whose modal run only counts.
template <class E>
class Probe : public E
{
public:
    using E::FormCloseQuery;
    using E::FormShow;
    int shown = 0;

protected:
    int ShowModal() override
    {
        ++shown;
        return 0;
    }
};

} // namespace lztest

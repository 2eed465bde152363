#include "FbCommon.h"

#include <cstring>

namespace db::fb {

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

Error toError(const Firebird::IStatus *cstatus)
{
    auto *status = const_cast<Firebird::IStatus *>(cstatus);
    char buf[4096];
    const unsigned n = util()->formatStatus(buf, sizeof buf - 1, status);
    buf[std::min<unsigned>(n, sizeof buf - 1)] = 0;
    const QString message = QString::fromUtf8(buf, int(std::strlen(buf))).trimmed();

    const intptr_t *v = status->getErrors();
    char state[8] = {0};
    fb_sqlstate(state, reinterpret_cast<const ISC_STATUS *>(v));

    std::vector<long> codes;
    for (const intptr_t *p = v; p && *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        if (kind == isc_arg_gds) {
            codes.push_back(long(*p++));
        } else if (kind == isc_arg_cstring) {
            p += 2;
        } else {
            ++p;
        }
    }
    return Error(message.isEmpty() ? QStringLiteral("database error") : message,
                 QString::fromLatin1(state), std::move(codes));
}

} // namespace db::fb

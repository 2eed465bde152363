#include "FbCommon.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace db::fb {

namespace {

// The engine converts the file names it is given (and the other DPB texts, which are UTF-8 here)
// to the character set of the C library's locale, and it learns that character set once, at its
// first use. Qt writes file names as UTF-8 whatever the locale says, so under a session locale
// that is not UTF-8 ("C", "POSIX") no Chinese name could be opened ("Cannot transliterate
// character"). The character classification becomes UTF-8 before the engine's first use; the
// rest of the locale stays as the session set it.
void useUtf8CharacterClasses()
{
    const auto utf8 = [] {
        const char *cs = ::nl_langinfo(CODESET);
        return cs && std::strcmp(cs, "UTF-8") == 0;
    };
    if (utf8())
        return;
    for (const char *name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name) && utf8())
            return;
}

} // namespace

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = [] {
        useUtf8CharacterClasses();
        return Firebird::fb_get_master_interface();
    }();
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
    return Error::fromEngine(message.isEmpty() ? QStringLiteral("database error") : message,
                             QString::fromLatin1(state), std::move(codes));
}

} // namespace db::fb

// What the benchmarks of an audit against its bare statements share: the Firebird client API as the
// bare side uses it (a message buffer read and written by field, a statement prepared once with its
// two messages, a transaction started as the bill store starts one), the moving-average cost
// worked out as the stock posting works it out, and the clock, the load average and the median of
// the rounds.
#pragma once

#include <firebird/Interface.h>

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bareapi {

using namespace Firebird;

inline double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double best(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// A message of a statement: its buffer, each field's offset and null flag.
struct Msg
{
    IMessageMetadata *meta = nullptr;
    std::vector<unsigned char> buf;
    std::vector<unsigned> off, nul;

    void init(ThrowStatusWrapper &st, IMessageMetadata *m)
    {
        meta = m;
        const unsigned n = m->getCount(&st);
        off.resize(n);
        nul.resize(n);
        buf.assign(m->getMessageLength(&st), 0);
        for (unsigned i = 0; i < n; ++i) {
            off[i] = m->getOffset(&st, i);
            nul[i] = m->getNullOffset(&st, i);
        }
    }
    void release()
    {
        if (meta)
            meta->release();
        meta = nullptr;
    }
    unsigned char *at(unsigned i) { return buf.data() + off[i]; }
    void setNull(unsigned i, bool null) { *reinterpret_cast<int16_t *>(buf.data() + nul[i]) = null ? -1 : 0; }
    bool isNull(unsigned i) const { return *reinterpret_cast<const int16_t *>(buf.data() + nul[i]) != 0; }
    void setText(unsigned i, const std::string &s)
    {
        const uint16_t n = uint16_t(s.size());
        std::memcpy(at(i), &n, 2);
        std::memcpy(at(i) + 2, s.data(), n);
        setNull(i, false);
    }
    // Empty when null.
    std::string text(unsigned i) const
    {
        if (isNull(i))
            return {};
        uint16_t n;
        std::memcpy(&n, buf.data() + off[i], 2);
        return std::string(reinterpret_cast<const char *>(buf.data() + off[i] + 2), n);
    }
    void setInt64(unsigned i, int64_t v)
    {
        std::memcpy(at(i), &v, 8);
        setNull(i, false);
    }
    void setInt32(unsigned i, int32_t v)
    {
        std::memcpy(at(i), &v, 4);
        setNull(i, false);
    }
    void setBool(unsigned i, bool v)
    {
        *reinterpret_cast<FB_BOOLEAN *>(at(i)) = v ? FB_TRUE : FB_FALSE;
        setNull(i, false);
    }
    // 0 when null.
    int64_t int64(unsigned i) const
    {
        if (isNull(i))
            return 0;
        int64_t v;
        std::memcpy(&v, buf.data() + off[i], 8);
        return v;
    }
    int32_t int32(unsigned i) const
    {
        int32_t v = 0;
        if (!isNull(i))
            std::memcpy(&v, buf.data() + off[i], 4);
        return v;
    }
    int16_t int16(unsigned i) const
    {
        int16_t v = 0;
        if (!isNull(i))
            std::memcpy(&v, buf.data() + off[i], 2);
        return v;
    }
};

// A statement prepared once, with its input and output messages.
struct Stmt
{
    IStatement *s = nullptr;
    Msg in, out;

    void prepare(ThrowStatusWrapper &st, IAttachment *att, ITransaction *tra, const char *sql)
    {
        s = att->prepare(&st, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        in.init(st, s->getInputMetadata(&st));
        out.init(st, s->getOutputMetadata(&st));
    }
    void prepare(ThrowStatusWrapper &st, IAttachment *att, ITransaction *tra, const std::string &sql)
    {
        s = att->prepare(&st, tra, unsigned(sql.size()), sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        in.init(st, s->getInputMetadata(&st));
        out.init(st, s->getOutputMetadata(&st));
    }
    void exec(ThrowStatusWrapper &st, ITransaction *tra)
    {
        s->execute(&st, tra, in.meta, in.buf.data(), out.meta, out.buf.data());
    }
    void free(ThrowStatusWrapper &st)
    {
        in.release();
        out.release();
        s->free(&st);
    }
};

// A read-write, read-committed transaction that waits up to `lockTimeoutSeconds` for a lock, as a
// change of a bill starts one.
inline ITransaction *startLikeStore(ThrowStatusWrapper &st, IAttachment *att, unsigned char lockTimeoutSeconds)
{
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write,        isc_tpb_read_committed,
                                 isc_tpb_rec_version, isc_tpb_wait,      isc_tpb_lock_timeout,
                                 4,                   lockTimeoutSeconds, 0,
                                 0,                   0};
    return att->startTransaction(&st, sizeof tpb, tpb);
}

// (oldQty × oldPrice + money) / newQty in units of 0.0001, half to even at four places.
inline int64_t average(int64_t oldQty, int64_t oldPrice, int64_t money, int64_t newQty)
{
    __int128 num = __int128(oldQty) * oldPrice + __int128(money) * 10000;
    __int128 den = newQty;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    const __int128 r = num % den;
    const __int128 twice = 2 * (r < 0 ? -r : r);
    if (twice > den || (twice == den && q % 2 != 0))
        q += num < 0 ? -1 : 1;
    return int64_t(q);
}

} // namespace bareapi

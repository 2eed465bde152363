// What the benchmarks of an audit against its bare statements share: the Firebird client API as the
// bare side uses it (a message buffer read and written by field, a statement prepared once with its
// two messages, a transaction started as the bill store starts one, records packed as the set
// postings pack them), the bare per-line stock posting, the moving-average cost worked out as the
// stock posting works it out, the rounds of the program's audit and the bare one taking turns, the
// private server over loopback TCP with its round-trip relay, and the clock, the load average and
// the median of the rounds.
#pragma once

#include "core/rules/AuditFrame.h"
#include "platform/db/Connection.h"
#include "support/rules/FbServer.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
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
    std::vector<unsigned> off, nul, type;

    void init(ThrowStatusWrapper &st, IMessageMetadata *m)
    {
        meta = m;
        const unsigned n = m->getCount(&st);
        off.resize(n);
        nul.resize(n);
        type.resize(n);
        buf.assign(m->getMessageLength(&st), 0);
        for (unsigned i = 0; i < n; ++i) {
            off[i] = m->getOffset(&st, i);
            nul[i] = m->getNullOffset(&st, i);
            type[i] = m->getType(&st, i);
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
    void setBytes(unsigned i, const QByteArray &b)
    {
        const uint16_t n = uint16_t(b.size());
        std::memcpy(at(i), &n, 2);
        std::memcpy(at(i) + 2, b.constData(), n);
        setNull(i, false);
    }
    QByteArray bytes(unsigned i) const
    {
        uint16_t n;
        std::memcpy(&n, buf.data() + off[i], 2);
        return QByteArray(reinterpret_cast<const char *>(buf.data() + off[i] + 2), n);
    }
    // An integer of the field's own width (SMALLINT, INTEGER, or 64 bits: BIGINT and NUMERIC(18,4)).
    void setInt(unsigned i, int64_t v)
    {
        if (type[i] == SQL_SHORT) {
            const int16_t x = int16_t(v);
            std::memcpy(at(i), &x, 2);
        } else if (type[i] == SQL_LONG) {
            const int32_t x = int32_t(v);
            std::memcpy(at(i), &x, 4);
        } else {
            std::memcpy(at(i), &v, 8);
        }
        setNull(i, false);
    }
    // 0 when null.
    int64_t integer(unsigned i) const
    {
        if (isNull(i))
            return 0;
        if (type[i] == SQL_SHORT)
            return int16(i);
        if (type[i] == SQL_LONG)
            return int32(i);
        return int64(i);
    }
    ISC_DATE date(unsigned i) const
    {
        ISC_DATE d;
        std::memcpy(&d, buf.data() + off[i], 4);
        return d;
    }
};

// ":name" to '?' outside literals, as the data layer does; an EXECUTE BLOCK's body is its own.
struct Positional
{
    std::string sql;
    std::vector<std::string> names;
};

inline Positional positional(const QString &s)
{
    Positional p;
    const bool block = s.trimmed().startsWith(QLatin1String("EXECUTE BLOCK"), Qt::CaseInsensitive);
    QString out;
    for (int i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'')) {
            const int e = s.indexOf(c, i + 1);
            out += s.mid(i, e - i + 1);
            i = e + 1;
        } else if (c == QLatin1Char(':') && i + 1 < s.size() && s[i + 1].isLetter()) {
            int e = i + 1;
            while (e < s.size() && (s[e].isLetterOrNumber() || s[e] == QLatin1Char('_')))
                ++e;
            p.names.push_back(s.mid(i + 1, e - i - 1).toUpper().toStdString());
            out += QLatin1Char('?');
            i = e;
        } else if (block && c.isLetter()) {
            int e = i;
            while (e < s.size() && (s[e].isLetterOrNumber() || s[e] == QLatin1Char('_')))
                ++e;
            const QString word = s.mid(i, e - i);
            if (word.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
                out += s.mid(i);
                break;
            }
            out += word;
            i = e;
        } else {
            out += c;
            ++i;
        }
    }
    p.sql = out.toStdString();
    return p;
}

// A statement prepared once, with its input and output messages.
struct Stmt
{
    IStatement *s = nullptr;
    Msg in, out;
    std::vector<std::string> names;  // of the parameters, when prepared from named ones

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
    // A statement with named parameters, as the program writes it (see param()).
    void prepare(ThrowStatusWrapper &st, IAttachment *att, ITransaction *tra, const QString &sql)
    {
        const Positional p = positional(sql);
        names = p.names;
        s = att->prepare(&st, tra, 0, p.sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        in.init(st, s->getInputMetadata(&st));
        out.init(st, s->getOutputMetadata(&st));
    }
    // The positions of a named parameter.
    std::vector<unsigned> param(const char *name) const
    {
        std::vector<unsigned> at;
        for (unsigned i = 0; i < names.size(); ++i)
            if (names[i] == name)
                at.push_back(i);
        return at;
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

// Records packed as the set postings pack them (platform/db/PackedRows.h): a field its UTF-8
// length in four digits and its bytes, records never spanning chunks of 32,000 bytes, eight chunks
// (D1..D8) to an execution.
struct Packer
{
    static constexpr int kChunkBytes = 32000;
    static constexpr int kChunksPerRun = 8;

    std::vector<QByteArray> chunks;
    QByteArray record;

    void field(const QByteArray &b)
    {
        record += QByteArray::number(b.size()).rightJustified(4, '0');
        record += b;
    }
    void field(const std::string &s) { field(QByteArray::fromStdString(s)); }
    void field(const char *s) { field(QByteArray(s)); }
    void end()
    {
        if (chunks.empty() || chunks.back().size() + record.size() > kChunkBytes)
            chunks.emplace_back();
        chunks.back() += record;
        record.clear();
    }
    // The chunks of execution `run` into D1..D8 (null past the end): by name where the statement
    // was prepared from named parameters, else the first eight parameters.
    void bind(Stmt &s, int run) const
    {
        for (int i = 0; i < kChunksPerRun; ++i) {
            const size_t c = size_t(run * kChunksPerRun + i);
            const std::vector<unsigned> at = s.names.empty()
                                                 ? std::vector<unsigned>{unsigned(i)}
                                                 : s.param(("D" + std::to_string(i + 1)).c_str());
            for (unsigned p : at) {
                if (c < chunks.size())
                    s.in.setBytes(p, chunks[c]);
                else
                    s.in.setNull(p, true);
            }
        }
    }
};

// ---- The bare per-line stock posting ---------------------------------------------------------

// A goods line as the bare audit reads it: the seven goods texts (SPCODE first), the quantity and,
// where the statement reads them, the price and the amount.
struct BareLine
{
    std::string texts[7];
    int64_t qty = 0, price = 0, money = 0;
};

// Runs the prepared lines statement for the bill `code` and returns its lines: the seven texts
// (NULL: empty), the quantity, then the price and the amount when the statement has them.
inline std::vector<BareLine> readLines(ThrowStatusWrapper &st, ITransaction *tra, Stmt &lines, const std::string &code)
{
    std::vector<BareLine> all;
    lines.in.setText(0, code);
    const bool priced = lines.out.off.size() > 8;
    IResultSet *rs = lines.s->openCursor(&st, tra, lines.in.meta, lines.in.buf.data(), lines.out.meta, 0);
    while (rs->fetchNext(&st, lines.out.buf.data()) == IStatus::RESULT_OK) {
        BareLine l;
        for (unsigned i = 0; i < 7; ++i)
            l.texts[i] = lines.out.isNull(i) ? std::string() : lines.out.text(i);
        l.qty = lines.out.int64(7);
        if (priced) {
            l.price = lines.out.int64(8);
            l.money = lines.out.int64(9);
        }
        all.push_back(std::move(l));
    }
    rs->close(&st);
    return all;
}

// The posting rules one line at a time, as a client without the set posting would issue them: for
// each line a locked read of its stock row in warehouse `w` (read: warehouse, code), then an
// update of the row, whose count is asked for as the data layer asks, or an insert of a missing
// one. Both take the warehouse, the seven texts and the numbers `numbers(line, found, read.out)`
// works out from what was read; the update then names the row by warehouse and code again.
template <class Numbers>
void postLineByLine(ThrowStatusWrapper &st, ITransaction *tra, Stmt &read, Stmt &upd, Stmt &ins, const std::string &w,
                    const std::vector<BareLine> &lines, Numbers numbers)
{
    for (const BareLine &l : lines) {
        read.in.setText(0, w);
        read.in.setText(1, l.texts[0]);
        IResultSet *r = read.s->openCursor(&st, tra, read.in.meta, read.in.buf.data(), read.out.meta, 0);
        const bool found = r->fetchNext(&st, read.out.buf.data()) == IStatus::RESULT_OK;
        const std::vector<int64_t> values = numbers(l, found, read.out);
        r->close(&st);
        Stmt &s = found ? upd : ins;
        s.in.setText(0, w);
        for (unsigned i = 0; i < 7; ++i)
            s.in.setText(1 + i, l.texts[i]);
        unsigned next = 8;
        for (int64_t v : values)
            s.in.setInt64(next++, v);
        if (found) {
            s.in.setText(next, w);
            s.in.setText(next + 1, l.texts[0]);
        }
        s.s->execute(&st, tra, s.in.meta, s.in.buf.data(), nullptr, nullptr);
        if (found)
            s.s->getAffectedRecords(&st);  // as the data layer asks for the count of an update
    }
}

// ---- Rounds ------------------------------------------------------------------------------------

// A copy of the account-set template at `file`, the owner's to read and write; false when the
// template cannot be copied.
inline bool copyTemplate(const QString &file)
{
    if (!QFile::copy(QStringLiteral(LZ_APP_DIR "/data/lzSale.FDB"), file))
        return false;
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// The program's audit of a stored bill, as a list runs it for 张三; its time.
inline double auditOurs(db::Connection &conn, bills::BillKindId kind, const QString &code)
{
    QElapsedTimer t;
    t.start();
    bills::AuditStoredBill(conn, kind, code, true, bills::AuditOrigin::List, QStringLiteral("张三"));
    return msSince(t);
}

// Round r of both sides for every r, taking turns to go first so that cache warmth favours
// neither.
template <class Ours, class Bare>
void alternate(int rounds, Ours ours, Bare bare)
{
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            ours(r);
            bare(r);
        } else {
            bare(r);
            ours(r);
        }
    }
}

// A copy of the template served by a private server over loopback TCP, and a relay in front of it
// that counts round trips: `direct` reaches the set, `counted` reaches it through the relay.
struct PrivateServer
{
    lztest::FbServer server;
    lztest::RoundTripProxy proxy{server.port()};
    db::ConnectParams direct, counted;

    PrivateServer()
    {
        const QString file = server.instDir() + QStringLiteral("/data/BENCHTCP.FDB");
        if (!QFile::copy(QStringLiteral(LZ_APP_DIR "/data/lzSale.FDB"), file))
            throw std::runtime_error("cannot copy the account-set template for the server");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        if (!lztest::GiveToServer(file))
            throw std::runtime_error("cannot give the account-set copy to the server's account");
        direct.server = QStringLiteral("127.0.0.1");
        direct.port = QString::number(server.port());
        direct.database = file;
        direct.password = server.password();
        counted = direct;
        counted.port = QString::number(proxy.port());
    }

    // The round trips `work` takes through the relay.
    template <class Work>
    long long roundTrips(Work work)
    {
        const long long before = proxy.roundTrips();
        work();
        return proxy.roundTrips() - before;
    }
};

} // namespace bareapi

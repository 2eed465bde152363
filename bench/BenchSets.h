// What the benchmarks at a million lines share: their account set built once from the template
// and kept between runs, and the bare fetch of a statement on the client API that their floors use.
#pragma once

#include "core/MsgBox.h"
#include "platform/db/Connection.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace benchsets {

// A window's failures are printed, never shown in a box nobody can close.
class PrintingMsgHost : public MsgHost
{
public:
    bool showMessage(MsgKind, const QString &msg, const QString &) override
    {
        std::fprintf(stderr, "message: %s\n", msg.toStdString().c_str());
        ++count;
        return true;
    }
    int count = 0;
};

// appDir/data/<fileName>: made once, as a copy of the template filled by fill, under a scratch name
// renamed only when complete, so an interrupted build is started again.
inline QString CachedSet(const QString &appDir, const QString &fileName,
                         const std::function<void(db::Connection &)> &fill)
{
    const QString cached = appDir + QStringLiteral("data/") + fileName;
    if (QFileInfo(cached).isFile())
        return cached;
    QDir().mkpath(appDir + QStringLiteral("data"));
    QDir().mkpath(appDir + QStringLiteral("GridDB"));
    const QString building = cached + QStringLiteral(".building");
    QFile::remove(building);
    if (!QFile::copy(QStringLiteral(LZ_APP_DIR "/data/lzSale.FDB"), building)) {
        std::fprintf(stderr, "cannot copy the template database\n");
        std::exit(1);
    }
    QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner);
    std::printf("building the cached set (once) ...\n");
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    {
        db::Connection con;
        db::ConnectParams p;
        p.database = building;
        con.open(p);
        fill(con);
        con.close();
    }
    QFile::rename(building, cached);
    std::printf("built in %.1f s\n", double(t.elapsed()) / 1000);
    return cached;
}

inline const unsigned char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                         isc_tpb_rec_version};

// Runs a statement on the client API and hands every row to `row` with readers of its columns
// (64-bit and 32-bit integers, text).
template <class Row>
void FetchAll(Firebird::IAttachment *att, Firebird::ITransaction *tra, Firebird::ThrowStatusWrapper &st,
              const std::string &sql, Row row)
{
    using namespace Firebird;
    IStatement *s = att->prepare(&st, tra, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *out = s->getOutputMetadata(&st);
    const unsigned n = out->getCount(&st);
    std::vector<unsigned> off(n), nul(n);
    for (unsigned i = 0; i < n; ++i) {
        off[i] = out->getOffset(&st, i);
        nul[i] = out->getNullOffset(&st, i);
    }
    std::vector<unsigned char> buf(out->getMessageLength(&st));
    IResultSet *rs = s->openCursor(&st, tra, nullptr, nullptr, out, 0);
    auto isNull = [&](unsigned i) { return *reinterpret_cast<const short *>(buf.data() + nul[i]) != 0; };
    auto i64 = [&](unsigned i) {
        int64_t v = 0;
        if (!isNull(i))
            std::memcpy(&v, buf.data() + off[i], 8);
        return v;
    };
    auto i32 = [&](unsigned i) {
        int32_t v = 0;
        if (!isNull(i))
            std::memcpy(&v, buf.data() + off[i], 4);
        return v;
    };
    auto text = [&](unsigned i) {
        if (isNull(i))
            return QString();
        uint16_t len;
        std::memcpy(&len, buf.data() + off[i], 2);
        return QString::fromUtf8(reinterpret_cast<const char *>(buf.data() + off[i] + 2), len);
    };
    while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK)
        row(i64, i32, text);
    rs->close(&st);
    out->release();
    s->free(&st);
}

} // namespace benchsets

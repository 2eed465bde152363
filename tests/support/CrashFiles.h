// Database files of a crash as the tests meet them: fixtures kept gzipped, unpacked, and the
// database engine's own count of their faults, asked without the program's checks.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <firebird/Interface.h>
#include <zlib.h>

namespace lztest {

// Unpacks the gzip file `gz` to `to` (replaced), readable and writable by its owner only.
inline void Gunzip(const QString &gz, const QString &to)
{
    gzFile in = gzopen(QFile::encodeName(gz).constData(), "rb");
    ASSERT_NE(in, nullptr) << gz.toStdString();
    QFile out(to);
    QFile::remove(to);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    QByteArray buf(1 << 20, Qt::Uninitialized);
    int n = 0;
    while ((n = gzread(in, buf.data(), unsigned(buf.size()))) > 0)
        out.write(buf.constData(), n);
    gzclose(in);
    ASSERT_EQ(n, 0) << gz.toStdString();
    out.close();
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Firebird's own count of the errors in `file` (nothing else attached), nothing repaired; when
// `sweepFirst`, after the engine swept the file. The program's check is not asked.
inline int EngineErrors(const QString &file, bool sweepFirst)
{
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IProvider *prov = master->getDispatcher();
    int errors = 0;
    auto attach = [&](int item, int value) {
        IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        dpb->insertInt(&st, item, value);
        IAttachment *att = prov->attachDatabase(&st, QFile::encodeName(file).constData(), dpb->getBufferLength(&st),
                                                dpb->getBuffer(&st));
        dpb->dispose();
        return att;
    };
    try {
        if (sweepFirst)
            attach(isc_dpb_sweep, isc_dpb_records)->detach(&st);
        IAttachment *att = attach(isc_dpb_verify, isc_dpb_pages | isc_dpb_records | isc_dpb_no_update);
        const unsigned char items[] = {isc_info_page_errors, isc_info_record_errors, isc_info_bpage_errors,
                                       isc_info_dpage_errors, isc_info_ipage_errors, isc_info_ppage_errors,
                                       isc_info_tpage_errors, isc_info_end};
        unsigned char buf[256] = {};
        att->getInfo(&st, sizeof items, items, sizeof buf, buf);
        att->detach(&st);
        for (const unsigned char *p = buf; *p != isc_info_end && *p != isc_info_truncated;) {
            const int len = p[1] | (p[2] << 8);
            for (int k = len - 1; k >= 0; --k)
                errors += p[3 + k] << (8 * k);
            p += 3 + len;
        }
    } catch (const FbException &) {
        errors = -1;   // the engine could not read it: damage as well
    }
    prov->release();
    st.dispose();
    return errors;
}

} // namespace lztest

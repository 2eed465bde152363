// Fixtures kept gzipped (database files of a crash, say) unpacked for a test.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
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

} // namespace lztest

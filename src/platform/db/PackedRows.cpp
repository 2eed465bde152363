/*
 * Packs many records into byte chunks and writes the EXECUTE BLOCK text that unpacks them on the
 * server. The caller adds fields and ends each record, then binds and executes the query once for
 * each of runs(). The SQL made by read() must take the fields in the order in which they were
 * added.
 */
#include "PackedRows.h"

#include "Query.h"

#include <QStringList>

namespace db {

void PackedRows::field(const QByteArray &bytes)
{
    // The length counts bytes, not characters: "abc" becomes 0003abc.
    m_record += QByteArray::number(bytes.size()).rightJustified(4, '0');
    m_record += bytes;
}

void PackedRows::endRecord()
{
    // A record that would overfill the last chunk starts a new one, so the block's loop finds
    // whole records.
    if (m_chunks.empty() || m_chunks.back().size() + m_record.size() > kChunkBytes)
        m_chunks.emplace_back();
    m_chunks.back() += m_record;
    m_record.clear();
    ++m_records;
}

int PackedRows::runs() const
{
    // Rounds up: 17 chunks need (17 + 7) / 8 = 3 runs, and no chunks need none.
    return int((m_chunks.size() + kChunksPerRun - 1) / kChunksPerRun);
}

void PackedRows::bind(Query &q, int run) const
{
    for (int i = 0; i < kChunksPerRun; ++i) {
        const size_t c = size_t(run * kChunksPerRun + i);
        q.setParam(QStringLiteral("D%1").arg(i + 1), c < m_chunks.size() ? Value(m_chunks[c]) : Value());
    }
}

QString PackedRows::block(const QString &extra, const QString &returns, const QString &declarations,
                          const QString &prologue, const QString &record, const QString &epilogue)
{
    QStringList params, pick;
    for (int i = 1; i <= kChunksPerRun; ++i) {
        params << QStringLiteral("D%1 VARCHAR(%2) CHARACTER SET OCTETS = :D%1").arg(i).arg(kChunkBytes);
        pick << QStringLiteral("%1, D%1").arg(i);
    }
    if (!extra.isEmpty())
        params << extra;
    // The outer loop takes D1 to D8 in turn; a null chunk counts as length 0 and its inner loop
    // does not run.
    return QStringLiteral("EXECUTE BLOCK (") + params.join(QStringLiteral(", ")) + QStringLiteral(") ") + returns +
           QStringLiteral(" AS DECLARE ZD VARCHAR(%1) CHARACTER SET OCTETS; DECLARE ZK INTEGER = 1; "
                          "DECLARE ZI INTEGER; DECLARE ZN INTEGER; DECLARE ZL INTEGER; ")
               .arg(kChunkBytes) +
           declarations + QStringLiteral(" BEGIN ") + prologue +
           QStringLiteral(" WHILE (ZK <= %1) DO BEGIN ZD = DECODE(ZK, ").arg(kChunksPerRun) +
           pick.join(QStringLiteral(", ")) +
           QStringLiteral("); ZN = COALESCE(OCTET_LENGTH(ZD), 0); ZI = 1; WHILE (ZI <= ZN) DO BEGIN ") + record +
           QStringLiteral(" END ZK = ZK + 1; END ") + epilogue + QStringLiteral(" END");
}

QString PackedRows::read(const QString &var, const QString &type, bool nullIfEmpty)
{
    if (nullIfEmpty)
        return QStringLiteral("ZL = CAST(SUBSTRING(ZD FROM ZI FOR 4) AS INTEGER); %1 = CASE WHEN ZL > 0 THEN "
                              "CAST(SUBSTRING(ZD FROM ZI + 4 FOR ZL) AS %2) END; ZI = ZI + 4 + ZL; ")
            .arg(var, type);
    // For 0003abc at ZI = 1, ZL is 3, the text is taken from position 5 and ZI moves on to 8.
    return QStringLiteral("ZL = CAST(SUBSTRING(ZD FROM ZI FOR 4) AS INTEGER); %1 = CAST(SUBSTRING(ZD FROM ZI + 4 "
                          "FOR ZL) AS %2); ZI = ZI + 4 + ZL; ")
        .arg(var, type);
}

} // namespace db

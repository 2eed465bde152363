// Many rows in one statement: records packed into a few long binary parameters, unpacked by an
// EXECUTE BLOCK that loops over them. Firebird 3 has no batch of executions and prepares a block
// of many parameters slowly (seconds for a thousand); a fixed block that unpacks its input
// prepares at once and runs hundreds of rows per round trip.
//
// A field is its UTF-8 length in four digits followed by its bytes; records never span chunks.
// Blocks that tell NULL apart from an empty text read "-001" (and no bytes) as NULL.
#pragma once

#include "Value.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace db {

class Query;

class PackedRows
{
public:
    static constexpr int kChunkBytes = 32000;  // a VARCHAR holds at most 32765 bytes
    static constexpr int kChunksPerRun = 8;    // parameters D1..D8 of one execution

    void field(const QString &text) { field(text.toUtf8()); }
    void field(const QByteArray &bytes);
    // A NULL: "-001", for blocks whose own reading tells it apart (read() does not).
    void nullField() { m_record += "-001"; }
    // Bytes of the record not yet ended.
    int pendingBytes() const { return int(m_record.size()); }
    void endRecord();
    int records() const { return m_records; }
    // Executions needed for every record.
    int runs() const;
    // Binds D1..D8 of the query for execution `run` (null past the end).
    void bind(Query &q, int run) const;

    // EXECUTE BLOCK (D1..D8[, params]) <returns> AS <declarations> BEGIN <prologue> <for every
    // record: record> <epilogue> END. Inside, ZD is the chunk and ZI the position of the next
    // field. params: further input parameters ("P VARCHAR(10) = :P"), empty for none.
    static QString block(const QString &params, const QString &returns, const QString &declarations,
                         const QString &prologue, const QString &record, const QString &epilogue);
    // Statements that read the record's next field into `var`, cast to `type`; an empty field
    // gives NULL when nullIfEmpty.
    static QString read(const QString &var, const QString &type, bool nullIfEmpty = false);

private:
    QByteArray m_record;
    std::vector<QByteArray> m_chunks;
    int m_records = 0;
};

} // namespace db

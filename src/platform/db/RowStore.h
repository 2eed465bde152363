// Storage of fetched rows: rows of any length packed one after another into blocks that never
// move, and an index of where each row starts. A row costs its own bytes and eight bytes of index;
// growing the set copies nothing fetched before.
//
// Large result sets take their memory in 2 MB blocks. The newest blocks stay as they are; older
// ones are compressed (on another thread, while fetching goes on), and a compressed block is
// expanded again into a small cache when one of its rows is read, so a list of a million rows holds a fraction of its size while the rows a grid
// shows, and sequential reads, stay cheap. A few freed blocks are kept for the next result, so
// that reopening a list does not map fresh memory again. Not for use outside src/platform/db.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <vector>

namespace db::detail {

class RowStore
{
public:
    RowStore() = default;
    ~RowStore() { clear(); }
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // Room for one more row of `bytes` bytes (byte-aligned); the row counts from now on. The
    // pointer is valid until the next append().
    unsigned char *append(size_t bytes)
    {
        // Most rows fit in the current block and index chunk.
        if (m_rows.cur && bytes <= m_rows.left && (m_count & kIndexMask) != 0) {
            unsigned char *p = m_rows.cur;
            m_rows.cur += bytes;
            m_rows.left -= bytes;
            uint64_t *entry = &m_index[m_count >> kIndexShift][m_count & kIndexMask];
            *entry = m_rows.tag | uint64_t(p - m_rows.base);
            ++m_count;
            // The memory of the rows to come, while the next ones are fetched: rows arrive far
            // apart, too far for the processor to see that they are written one after another.
            __builtin_prefetch(p + kAhead, 1);
            __builtin_prefetch(entry + 8, 1);
            return p;
        }
        return appendNewPiece(bytes);
    }
    // The row's bytes; valid until the next row() or append().
    const unsigned char *row(size_t i) const
    {
        // A reader takes a row's fields one after another.
        return i == m_lastRow ? m_lastRowAt : locate(i);
    }
    size_t size() const { return m_count; }
    // Drops every row and gives the memory back.
    void clear();
    // Bytes held now: blocks as they are, compressed blocks, the cache of expanded ones, the index.
    size_t bytesHeld() const;
    // Blocks compressed now (for tests).
    size_t compressedBlocks() const;

    // The large block size; how many of the newest large blocks stay uncompressed; how many freed
    // large blocks the process keeps for reuse.
    static constexpr size_t kLargeBlock = size_t(2) << 20;
    static constexpr size_t kHotBlocks = 8;
    static constexpr size_t kKeptBlocks = 8;
    // Freed large blocks kept now (for tests).
    static size_t keptBlocks();

private:
    static constexpr unsigned kIndexShift = 9;  // 512 entries (4 KB) per index chunk
    static constexpr size_t kIndexChunk = size_t(1) << kIndexShift;
    static constexpr size_t kIndexMask = kIndexChunk - 1;
    static constexpr size_t kFirstBlock = 16 * 1024;
    static constexpr size_t kAhead = 256;  // how far past a new row append() has memory fetched

    struct Block
    {
        unsigned char *data;  // null while compressed
        size_t size;          // bytes allocated
        size_t used;          // bytes of rows, once the block is full
        bool own;             // a long row's own block, not one of the shared sizes
        QByteArray packed;    // the compressed rows
    };
    // Blocks carved into pieces, growing from small to large.
    struct Carver
    {
        unsigned char *cur = nullptr;
        size_t left = 0;
        size_t nextSize = kFirstBlock;
        size_t block = SIZE_MAX;  // the block `cur` points into
        unsigned char *base = nullptr;  // its start
        uint64_t tag = 0;               // its number, as an index entry holds it
    };
    unsigned char *appendNewPiece(size_t bytes);
    // `bytes` from the carver's block, or from a new one; `block` receives the block's number.
    unsigned char *carve(std::vector<Block> &blocks, Carver &c, size_t bytes, size_t align, size_t &block);
    void compress(size_t block);
    // Puts compressed blocks in place of their rows: those done (all: every one, waiting).
    void finishCompressions(bool all);
    const unsigned char *expanded(size_t block) const;
    // row() of another row than the last.
    const unsigned char *locate(size_t i) const;

    std::vector<Block> m_blocks;       // rows
    std::vector<Block> m_indexBlocks;  // index chunks
    std::vector<uint64_t *> m_index;   // per row: block << 32 | offset in the block
    size_t m_count = 0;
    Carver m_rows, m_indexCarver;
    std::vector<size_t> m_hot;  // large row blocks not compressed, oldest first
    struct Expanded
    {
        size_t block = SIZE_MAX;
        QByteArray data;
        uint64_t used = 0;  // when last read, for replacing the least recent
    };
    mutable Expanded m_cache[2];
    // The row row() gave last, until a block is compressed or the rows are dropped.
    mutable size_t m_lastRow = SIZE_MAX;
    mutable const unsigned char *m_lastRowAt = nullptr;
    mutable uint64_t m_reads = 0;
    struct Pending
    {
        size_t block;
        std::future<QByteArray> packed;
    };
    std::deque<Pending> m_pending;  // blocks being compressed, oldest first
};

} // namespace db::detail

// Storage of fetched rows: rows of any length packed one after another into blocks that never
// move, and an index of where each row starts. A row costs its own bytes and one pointer; growing
// the set copies nothing fetched before. Large result sets take their memory in 2 MB blocks
// (huge pages where the system offers them), and a few freed blocks are kept for the next result
// so that reopening a list does not map fresh memory again. Not for use outside src/platform/db.
#pragma once

#include <cstddef>
#include <vector>

namespace db::detail {

class RowStore
{
public:
    RowStore() = default;
    ~RowStore() { clear(); }
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // Room for one more row of `bytes` bytes (byte-aligned); the row counts from now on.
    unsigned char *append(size_t bytes);
    const unsigned char *row(size_t i) const { return m_index[i >> kIndexShift][i & kIndexMask]; }
    size_t size() const { return m_count; }
    // Drops every row and gives the memory back.
    void clear();
    // Bytes of the blocks held now.
    size_t bytesHeld() const;

    // The large block size, and how many freed large blocks the process keeps for reuse.
    static constexpr size_t kLargeBlock = size_t(2) << 20;
    static constexpr size_t kKeptBlocks = 16;
    // Freed large blocks kept now (for tests).
    static size_t keptBlocks();

private:
    static constexpr unsigned kIndexShift = 9;  // 512 row pointers (4 KB) per index chunk
    static constexpr size_t kIndexChunk = size_t(1) << kIndexShift;
    static constexpr size_t kIndexMask = kIndexChunk - 1;
    static constexpr size_t kFirstBlock = 16 * 1024;

    struct Block
    {
        unsigned char *data;
        size_t size;
        bool large;  // a large block: kept for reuse when freed
    };
    // `bytes` from the current block, or from a new one; `align` is 1 or 8.
    unsigned char *take(size_t bytes, size_t align);
    void newBlock(size_t atLeast);

    std::vector<Block> m_blocks;
    std::vector<const unsigned char **> m_index;
    size_t m_count = 0;
    unsigned char *m_cur = nullptr;
    size_t m_left = 0;
    size_t m_nextSize = kFirstBlock;
};

} // namespace db::detail

#include "RowStore.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace db::detail {

namespace {

// Freed large blocks, shared by every result set of the process.
struct Kept
{
    std::mutex mutex;
    std::vector<unsigned char *> blocks;
};

Kept &kept()
{
    static Kept *k = new Kept;  // never destroyed: result sets may be freed during exit
    return *k;
}

unsigned char *mapLarge()
{
    constexpr size_t size = RowStore::kLargeBlock;
#ifdef __linux__
    // Map twice the size and keep the aligned middle, so the block can be one huge page.
    void *m = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t base = reinterpret_cast<uintptr_t>(m);
    const uintptr_t start = (base + size - 1) & ~uintptr_t(size - 1);
    const uintptr_t end = base + 2 * size;
    if (start > base)
        munmap(m, start - base);
    if (end > start + size)
        munmap(reinterpret_cast<void *>(start + size), end - start - size);
    madvise(reinterpret_cast<void *>(start), size, MADV_HUGEPAGE);  // small pages if refused
    return reinterpret_cast<unsigned char *>(start);
#else
    return new unsigned char[size];
#endif
}

void unmapLarge(unsigned char *p)
{
#ifdef __linux__
    munmap(p, RowStore::kLargeBlock);
#else
    delete[] p;
#endif
}

unsigned char *takeLarge()
{
    {
        Kept &k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        if (!k.blocks.empty()) {
            unsigned char *p = k.blocks.back();
            k.blocks.pop_back();
            return p;
        }
    }
    return mapLarge();
}

void giveLarge(unsigned char *p)
{
    {
        Kept &k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        if (k.blocks.size() < RowStore::kKeptBlocks) {
            k.blocks.push_back(p);
            return;
        }
    }
    unmapLarge(p);
}

} // namespace

unsigned char *RowStore::append(size_t bytes)
{
    size_t block;
    if ((m_count & kIndexMask) == 0 && (m_count >> kIndexShift) == m_index.size()) {
        m_index.reserve(m_index.size() + 1);
        m_index.push_back(reinterpret_cast<uint64_t *>(
            carve(m_indexBlocks, m_indexCarver, kIndexChunk * sizeof(uint64_t), alignof(uint64_t), block)));
    }
    unsigned char *p = carve(m_blocks, m_rows, bytes, 1, block);
    m_index[m_count >> kIndexShift][m_count & kIndexMask] =
        uint64_t(block) << 32 | uint64_t(p - m_blocks[block].data);
    ++m_count;
    return p;
}

unsigned char *RowStore::carve(std::vector<Block> &blocks, Carver &c, size_t bytes, size_t align,
                               size_t &block)
{
    size_t pad = (align - reinterpret_cast<uintptr_t>(c.cur) % align) % align;
    if (!c.cur || pad + bytes > c.left) {
        blocks.reserve(blocks.size() + 1);
        if (bytes > kLargeBlock / 4) {  // a long row (blobs) gets a block of its own
            unsigned char *p = new unsigned char[bytes];
            blocks.push_back({p, bytes, bytes, false, {}});
            block = blocks.size() - 1;
            return p;
        }
        size_t size = c.nextSize;
        while (size < bytes)
            size *= 4;
        const bool large = size >= kLargeBlock;
        if (large)
            size = kLargeBlock;
        unsigned char *p = large ? takeLarge() : new unsigned char[size];
        if (c.cur)
            blocks[c.block].used = blocks[c.block].size - c.left;
        blocks.push_back({p, size, size, large, {}});
        c.block = blocks.size() - 1;
        c.cur = p;
        c.left = size;
        c.nextSize = std::min(size * 4, kLargeBlock);
        pad = 0;
        if (large && &blocks == &m_blocks) {
            m_hot.push_back(c.block);
            // The block being filled and the newest full ones stay; older ones are compressed.
            while (m_hot.size() > kHotBlocks + 1) {
                const size_t old = m_hot.front();
                m_hot.erase(m_hot.begin());
                compress(old);
            }
        }
    }
    unsigned char *p = c.cur + pad;
    c.cur = p + bytes;
    c.left -= pad + bytes;
    block = c.block;
    return p;
}

void RowStore::compress(size_t block)
{
    Block &b = m_blocks[block];
    QByteArray packed = qCompress(b.data, qsizetype(b.used), 1);
    if (packed.isEmpty() || size_t(packed.size()) > b.used / 4 * 3)
        return;  // not worth it: the block stays as it is
    packed.squeeze();
    b.packed = std::move(packed);
    giveLarge(b.data);
    b.data = nullptr;
}

const unsigned char *RowStore::expanded(size_t block) const
{
    ++m_reads;
    for (Expanded &e : m_cache) {
        if (e.block == block) {
            e.used = m_reads;
            return reinterpret_cast<const unsigned char *>(e.data.constData());
        }
    }
    Expanded &e = m_cache[0].used <= m_cache[1].used ? m_cache[0] : m_cache[1];
    e.block = SIZE_MAX;
    e.data = qUncompress(m_blocks[block].packed);
    if (size_t(e.data.size()) != m_blocks[block].used)
        throw std::runtime_error("fetched rows could not be expanded");
    e.block = block;
    e.used = m_reads;
    return reinterpret_cast<const unsigned char *>(e.data.constData());
}

void RowStore::clear()
{
    for (std::vector<Block> *blocks : {&m_blocks, &m_indexBlocks}) {
        for (const Block &b : *blocks) {
            if (!b.data)
                continue;
            if (b.large)
                giveLarge(b.data);
            else
                delete[] b.data;
        }
        std::vector<Block>().swap(*blocks);
    }
    std::vector<uint64_t *>().swap(m_index);
    std::vector<size_t>().swap(m_hot);
    for (Expanded &e : m_cache)
        e = Expanded();
    m_count = 0;
    m_rows = Carver();
    m_indexCarver = Carver();
    m_reads = 0;
}

size_t RowStore::bytesHeld() const
{
    size_t n = 0;
    for (const std::vector<Block> *blocks : {&m_blocks, &m_indexBlocks})
        for (const Block &b : *blocks)
            n += b.data ? b.size : size_t(b.packed.size());
    for (const Expanded &e : m_cache)
        n += size_t(e.data.size());
    return n;
}

size_t RowStore::compressedBlocks() const
{
    return size_t(std::count_if(m_blocks.begin(), m_blocks.end(), [](const Block &b) { return !b.data; }));
}

size_t RowStore::keptBlocks()
{
    Kept &k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.blocks.size();
}

} // namespace db::detail

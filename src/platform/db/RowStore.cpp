/*
 * Rows are written one after another into blocks, and an index entry per row holds its block and
 * offset. append() covers the common case; a full block, the start of an index chunk or a very
 * long row goes through appendNewPiece() and carve(). When a tenth large block is started, the
 * oldest is packed on a worker thread, and finishCompressions() later swaps the result in on the
 * calling thread. Reads go through locate(), which expands a packed block into a two-slot cache.
 * Freed blocks of the mapped sizes go to a process-wide pool with a mutex; a RowStore has no lock
 * of its own, and even its const reads change the cache.
 */
#include "RowStore.h"

#include <chrono>
#include <future>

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

// Blocks of 256 KB and more are mapped by themselves and kept for reuse when freed, a few of each
// size for the whole process: fresh memory costs a page fault per page on first use.
constexpr size_t kMappedBlock = 256 * 1024;

struct Kept
{
    // Guards the lists, since every RowStore in the process shares them.
    std::mutex mutex;
    std::vector<unsigned char *> blocks[3];  // 256 KB, 1 MB, 2 MB
};

Kept &kept()
{
    static Kept *k = new Kept;  // never destroyed: result sets may be freed during exit
    return *k;
}

// All blocks of a class must have the same size, because takeBlock() hands out whichever is last:
// a request for 300 KB would fall in class 0 and get 256 KB. carve() keeps to this by asking only
// for 16 KB, 64 KB, 256 KB, 1 MB or 2 MB.
size_t sizeClass(size_t size)
{
    return size >= RowStore::kLargeBlock ? 2 : size >= 4 * kMappedBlock ? 1 : 0;
}

// The pool holds at most 8 blocks of 2 MB, 4 of 1 MB and 4 of 256 KB, 21 MB in all.
size_t keptOf(size_t cls)
{
    return cls == 2 ? RowStore::kKeptBlocks : 4;
}

unsigned char *mapBlock(size_t size)
{
#ifdef __linux__
    if (size < RowStore::kLargeBlock) {
        void *m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<unsigned char *>(m);
    }
    // Map twice the size and keep the aligned middle, so the block can be one huge page.
    void *m = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t base = reinterpret_cast<uintptr_t>(m);
    // The mask works only for a size that is a power of two. With 2 MB and a base 1 MB past a 2 MB
    // boundary, start lies 1 MB after base and 1 MB is cut off at each end, which leaves exactly
    // the size unmapBlock() is later given.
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

void unmapBlock(unsigned char *p, size_t size)
{
#ifdef __linux__
    munmap(p, size);
#else
    (void)size;
    delete[] p;
#endif
}

unsigned char *takeBlock(size_t size)
{
    if (size < kMappedBlock)
        return new unsigned char[size];
    {
        Kept &k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        std::vector<unsigned char *> &free = k.blocks[sizeClass(size)];
        if (!free.empty()) {
            // The block still holds the bytes of its former rows; nothing clears them.
            unsigned char *p = free.back();
            free.pop_back();
            return p;
        }
    }
    // The lock is released by now, so mapping memory holds up no other thread.
    return mapBlock(size);
}

void giveBlock(unsigned char *p, size_t size)
{
    if (size < kMappedBlock) {
        delete[] p;
        return;
    }
    {
        Kept &k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        std::vector<unsigned char *> &free = k.blocks[sizeClass(size)];
        if (free.size() < keptOf(sizeClass(size))) {
            free.push_back(p);
            return;
        }
    }
    unmapBlock(p, size);
}

} // namespace

unsigned char *RowStore::appendNewPiece(size_t bytes)
{
    size_t block;
    // Row 512 is the first to need a second chunk. The size test reuses a chunk left by an earlier
    // call that failed after adding it, before its row was counted.
    if ((m_count & kIndexMask) == 0 && (m_count >> kIndexShift) == m_index.size()) {
        m_index.reserve(m_index.size() + 1);
        m_index.push_back(reinterpret_cast<uint64_t *>(
            carve(m_indexBlocks, m_indexCarver, kIndexChunk * sizeof(uint64_t), alignof(uint64_t), block)));
    }
    unsigned char *p = carve(m_blocks, m_rows, bytes, 1, block);
    // Block 3 with offset 100 is stored as 0x300000064. The offset fits the low half: shared
    // blocks end at 2 MB, and a long row starts at 0 in its own block.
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
        // Room for the entry is made first, so that push_back() cannot throw and lose the memory
        // allocated in between.
        blocks.reserve(blocks.size() + 1);
        // That is above 512 KB. The carver stays untouched, so shorter rows go on filling its
        // current block. The long row's block never enters m_hot and so is never compressed.
        if (bytes > kLargeBlock / 4) {  // a long row (blobs) gets a block of its own
            unsigned char *p = new unsigned char[bytes];
            blocks.push_back({p, bytes, bytes, true, {}});
            block = blocks.size() - 1;
            return p;
        }
        size_t size = c.nextSize;
        while (size < bytes)
            size *= 4;
        const bool large = size >= kLargeBlock;
        if (large)
            size = kLargeBlock;
        unsigned char *p = takeBlock(size);
        // compress() packs just this many bytes and expanded() checks its result against them, so
        // the figure must be set before the block can leave m_hot.
        if (c.cur)
            blocks[c.block].used = blocks[c.block].size - c.left;
        blocks.push_back({p, size, size, false, {}});
        c.block = blocks.size() - 1;
        c.cur = p;
        c.left = size;
        c.base = p;
        c.tag = uint64_t(c.block) << 32;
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
            finishCompressions(false);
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
    // On another thread, so that fetching goes on meanwhile; the block stays readable as it is
    // until its compressed form replaces it here (finishCompressions). A full block never changes.
    const Block &b = m_blocks[block];
    const unsigned char *data = b.data;
    const size_t used = b.used;
    // Pointer and length are captured by value because m_blocks may reallocate while the worker
    // runs. The async policy is needed: a deferred task would never show as ready to the
    // wait_for() in finishCompressions().
    m_pending.push_back({block, std::async(std::launch::async, [data, used] {
                             QByteArray packed;
                             try {
                                 packed = qCompress(data, qsizetype(used), 1);
                                 // The packed bytes are kept as long as the rows, so spare
                                 // capacity is dropped.
                                 packed.squeeze();
                             } catch (const std::bad_alloc &) {
                                 packed.clear();  // the block stays as it is
                             }
                             return packed;
                         })});
}

void RowStore::finishCompressions(bool all)
{
    // The remembered address may lie in a block that is freed below.
    m_lastRow = SIZE_MAX;
    // At most two at once: the memory of the blocks waiting stays bounded.
    while (!m_pending.empty()) {
        Pending &p = m_pending.front();
        if (!all && m_pending.size() <= 2 &&
            p.packed.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            break;
        QByteArray packed = p.packed.get();
        const size_t block = p.block;
        m_pending.pop_front();
        Block &b = m_blocks[block];
        // A block with 2 MB used is replaced only if it packs to 1.5 MB or less. One that stays as
        // it is has already left m_hot, so it is not tried again.
        if (packed.isEmpty() || size_t(packed.size()) > b.used / 4 * 3)
            continue;  // not worth it
        b.packed = std::move(packed);
        giveBlock(b.data, b.size);
        b.data = nullptr;
    }
}

const unsigned char *RowStore::locate(size_t i) const
{
    // Row 1000 is entry 488 of chunk 1. The index must be below size().
    const uint64_t e = m_index[i >> kIndexShift][i & kIndexMask];
    const Block &b = m_blocks[size_t(e >> 32)];
    const unsigned char *at = (b.data ? b.data : expanded(size_t(e >> 32))) + (e & 0xFFFFFFFFu);
    m_lastRow = i;
    m_lastRowAt = at;
    return at;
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
    // The slot read longer ago is replaced. Reading blocks 4, 5, 4, 6 puts 4 in the first slot and
    // 5 in the second; 6 then replaces 5, last used at read 2, while 4 was used at read 3.
    Expanded &e = m_cache[0].used <= m_cache[1].used ? m_cache[0] : m_cache[1];
    // The slot gives up its old block first, so that a failure below cannot leave it passing for a
    // good copy of either block.
    e.block = SIZE_MAX;
    e.data = qUncompress(m_blocks[block].packed);
    if (size_t(e.data.size()) != m_blocks[block].used)
        throw std::runtime_error("读取查询结果失败。\n详细信息：fetched rows could not be expanded");
    e.block = block;
    e.used = m_reads;
    return reinterpret_cast<const unsigned char *>(e.data.constData());
}

void RowStore::clear()
{
    // The workers read directly from the blocks, so they must be done before any block is freed.
    finishCompressions(true);
    for (std::vector<Block> *blocks : {&m_blocks, &m_indexBlocks}) {
        for (const Block &b : *blocks) {
            if (!b.data)
                continue;
            if (b.own)
                delete[] b.data;
            else
                giveBlock(b.data, b.size);
        }
        // Swapping with an empty vector frees the capacity too, which its clear() would keep.
        std::vector<Block>().swap(*blocks);
    }
    std::vector<uint64_t *>().swap(m_index);
    std::vector<size_t>().swap(m_hot);
    for (Expanded &e : m_cache)
        e = Expanded();
    m_count = 0;
    m_lastRow = SIZE_MAX;
    m_rows = Carver();
    m_indexCarver = Carver();
    m_reads = 0;
}

size_t RowStore::bytesHeld() const
{
    // Waiting for the workers gives a settled figure. It can also free blocks, so a pointer from
    // row() may end here although the method is const.
    const_cast<RowStore *>(this)->finishCompressions(true);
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
    const_cast<RowStore *>(this)->finishCompressions(true);
    return size_t(std::count_if(m_blocks.begin(), m_blocks.end(), [](const Block &b) { return !b.data; }));
}

size_t RowStore::keptBlocks()
{
    Kept &k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.blocks[2].size();
}

} // namespace db::detail

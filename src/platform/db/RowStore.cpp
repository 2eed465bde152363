#include "RowStore.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>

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
    if ((m_count & kIndexMask) == 0 && (m_count >> kIndexShift) == m_index.size()) {
        m_index.reserve(m_index.size() + 1);
        m_index.push_back(reinterpret_cast<const unsigned char **>(
            take(kIndexChunk * sizeof(const unsigned char *), alignof(const unsigned char *))));
    }
    unsigned char *p = take(bytes, 1);
    m_index[m_count >> kIndexShift][m_count & kIndexMask] = p;
    ++m_count;
    return p;
}

unsigned char *RowStore::take(size_t bytes, size_t align)
{
    size_t pad = (align - reinterpret_cast<uintptr_t>(m_cur) % align) % align;
    if (!m_cur || pad + bytes > m_left) {
        if (bytes > kLargeBlock / 4) {  // a long row (blobs) gets a block of its own
            m_blocks.reserve(m_blocks.size() + 1);
            unsigned char *p = new unsigned char[bytes];
            m_blocks.push_back({p, bytes, false});
            return p;
        }
        newBlock(bytes);
        pad = 0;  // blocks start aligned
    }
    unsigned char *p = m_cur + pad;
    m_cur = p + bytes;
    m_left -= pad + bytes;
    return p;
}

void RowStore::newBlock(size_t atLeast)
{
    size_t size = m_nextSize;
    while (size < atLeast && size < kLargeBlock)
        size *= 4;
    const bool large = size >= kLargeBlock;
    if (large)
        size = kLargeBlock;
    m_blocks.reserve(m_blocks.size() + 1);
    unsigned char *p = large ? takeLarge() : new unsigned char[size];
    m_blocks.push_back({p, size, large});
    m_cur = p;
    m_left = size;
    m_nextSize = std::min(size * 4, kLargeBlock);
}

void RowStore::clear()
{
    for (const Block &b : m_blocks) {
        if (b.large)
            giveLarge(b.data);
        else
            delete[] b.data;
    }
    std::vector<Block>().swap(m_blocks);
    std::vector<const unsigned char **>().swap(m_index);
    m_count = 0;
    m_cur = nullptr;
    m_left = 0;
    m_nextSize = kFirstBlock;
}

size_t RowStore::bytesHeld() const
{
    size_t n = 0;
    for (const Block &b : m_blocks)
        n += b.size;
    return n;
}

size_t RowStore::keptBlocks()
{
    Kept &k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.blocks.size();
}

} // namespace db::detail

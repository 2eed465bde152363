#include "platform/db/RowStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using db::detail::RowStore;

namespace {

// Row i's bytes: a length and contents that differ from row to row but compress, as fetched
// rows of a list do.
std::string rowBytes(size_t i)
{
    std::string s = "RK" + std::to_string(i * 7919 % 1000003) + "|杭州第" + std::to_string(i % 500) + "贸易|";
    s.append(40 + i % 37, char('a' + i % 26));
    return s;
}

void appendRow(RowStore &rs, const std::string &s)
{
    std::memcpy(rs.append(s.size()), s.data(), s.size());
}

bool rowIs(const RowStore &rs, size_t i, const std::string &s)
{
    return std::memcmp(rs.row(i), s.data(), s.size()) == 0;
}

} // namespace

// Enough rows for old blocks to be compressed: every row reads back as stored, in order and at
// random, long rows included; cleared stores keep only a few blocks for reuse.
TEST(RowStore, RowsReadBackAcrossCompressedBlocks)
{
    RowStore rs;
    constexpr size_t n = 600000;
    const std::string longRow(RowStore::kLargeBlock + 123, 'x');  // a blob larger than a block
    for (size_t i = 0; i < n; ++i) {
        appendRow(rs, rowBytes(i));
        if (i == 1000 || i == n - 10)
            appendRow(rs, longRow);
    }
    ASSERT_EQ(rs.size(), n + 2);
    EXPECT_GT(rs.compressedBlocks(), 0u);
    size_t raw = 0;
    for (size_t i = 0; i < n; ++i)
        raw += rowBytes(i).size();
    EXPECT_LT(rs.bytesHeld(), raw / 4 * 3) << "old blocks are not compressed";

    const auto expected = [&](size_t r) {
        if (r == 1001 || r == n - 8)
            return longRow;
        return rowBytes(r <= 1001 ? r : r < n - 8 ? r - 1 : r - 2);
    };
    for (size_t r = 0; r < rs.size(); ++r)
        ASSERT_TRUE(rowIs(rs, r, expected(r))) << "row " << r;
    std::mt19937 rnd(7);
    for (int k = 0; k < 300; ++k) {
        const size_t r = rnd() % rs.size();
        ASSERT_TRUE(rowIs(rs, r, expected(r))) << "row " << r;
    }

    rs.clear();
    EXPECT_EQ(rs.size(), 0u);
    EXPECT_EQ(rs.bytesHeld(), 0u);
    EXPECT_LE(RowStore::keptBlocks(), RowStore::kKeptBlocks);
    // Reused after clearing.
    for (size_t i = 0; i < 1000; ++i)
        appendRow(rs, rowBytes(i));
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(rowIs(rs, i, rowBytes(i)));
}

// Small results stay small: no large block for a few rows, empty rows take no room.
TEST(RowStore, SmallResultsStaySmall)
{
    RowStore rs;
    for (int i = 0; i < 10; ++i)
        rs.append(i % 2 ? 0 : 8);
    EXPECT_EQ(rs.size(), 10u);
    EXPECT_LT(rs.bytesHeld(), size_t(64 * 1024));
    EXPECT_EQ(rs.compressedBlocks(), 0u);
}

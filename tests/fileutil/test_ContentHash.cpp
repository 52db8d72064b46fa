// The project's content hash: the values stand in files that earlier runs wrote (summaries of the
// global files, records of appends and of probes), so they never change.
#include "ContentHash.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct KnownHash
{
    std::string text;
    std::uint64_t value0;
    std::uint64_t value1;
};

const KnownHash knownHashes[] = {
    {"", 0, 0},
    {"a", 0x62, 0x62},
    {std::string(1, '\0'), 1, 1},
    {"goalcov", 0xff9e1b58821b1de, 0x1180933923173ba3},
    {"The quick brown fox jumps over the lazy dog.", 0x15b25c6744b716af, 0x6f0e14c61202314},
};

TEST(ContentHash, KnownTextsKeepTheirValues)
{
    for (const KnownHash& known : knownHashes) {
        ContentHash hash;
        hash.add(known.text.data(), known.text.size());
        EXPECT_EQ(known.value0, hash.value[0]) << known.text;
        EXPECT_EQ(known.value1, hash.value[1]) << known.text;
        EXPECT_EQ(known.text.size(), hash.length) << known.text;
    }
    // Long enough to go through the eight-byte steps many times.
    std::string big;
    for (int i = 0; i < 100000; ++i) {
        big += static_cast<char>(i * 7 + (i >> 8));
    }
    ContentHash hash;
    hash.add(big.data(), big.size());
    EXPECT_EQ(0x1a8320791154e345u, hash.value[0]);
    EXPECT_EQ(0xb0da5353e3e6525u, hash.value[1]);
}

TEST(ContentHash, HexIsBothValuesInThirtyTwoDigits)
{
    ContentHash hash;
    hash.add("a", 1);
    EXPECT_EQ("00000000000000620000000000000062", hash.hex());
    hash.add("goalcov", 7);
    EXPECT_EQ(32u, hash.hex().size());
}

// The hash of a text split anywhere and joined equals the hash of the whole text, and dropping the
// tail's hash from the whole gives the head's; a changed, moved or added byte changes it.
TEST(ContentHash, JoinedPartsHashAsTheWhole)
{
    std::string text;
    for (int i = 0; i < 41; ++i) {
        text += static_cast<char>(i * 37 % 256);
    }
    ContentHash whole;
    whole.add(text.data(), text.size());
    for (std::size_t split = 0; split <= text.size(); ++split) {
        ContentHash head;
        ContentHash tail;
        head.add(text.data(), split);
        tail.add(text.data() + split, text.size() - split);
        head.add(tail);
        EXPECT_TRUE(head == whole) << split;
        // And the head follows from the whole and the tail.
        ContentHash cut = whole;
        ContentHash alone;
        alone.add(text.data(), split);
        ASSERT_TRUE(cut.dropSuffix(tail)) << split;
        EXPECT_TRUE(cut == alone) << split;
    }
    ContentHash shorter;
    shorter.add(text.data(), 3);
    EXPECT_FALSE(shorter.dropSuffix(whole));
    for (const std::string& other :
         {text.substr(1) + text[0], text + '\0', std::string(1, '\0') + text,
          text.substr(0, 20) + "x" + text.substr(21)}) {
        ContentHash changed;
        changed.add(other.data(), other.size());
        EXPECT_FALSE(changed == whole);
    }
}

} // namespace

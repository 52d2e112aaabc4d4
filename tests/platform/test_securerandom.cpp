#include "SecureRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

TEST(SecureRandom, BytesHaveTheAskedCount)
{
    for (const int count : {0, 1, 16, 1000, 100000}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(SecureRandom::bytes(count).size(), count);
    }
    EXPECT_TRUE(SecureRandom::bytes(-1).isEmpty());
    EXPECT_NE(SecureRandom::bytes(32), SecureRandom::bytes(32));
}

TEST(SecureRandom, BelowStaysInRange)
{
    EXPECT_EQ(SecureRandom::below(1), 0u);
    for (const uint32_t bound : {2u, 3u, 10u, 1000u, 0x80000001u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bound);
        for (int i = 0; i < 1000; ++i)
            ASSERT_LT(SecureRandom::below(bound), bound);
    }
}

TEST(SecureRandom, BelowReachesEveryValueEvenly)
{
    // 30000 draws over three values: each count lies far inside 9000..11000 (about 12 sigma).
    std::array<int, 3> counts{};
    for (int i = 0; i < 30000; ++i)
        ++counts.at(SecureRandom::below(3));
    for (const int n : counts) {
        EXPECT_GT(n, 9000);
        EXPECT_LT(n, 11000);
    }
}

TEST(SecureRandom, BelowHasNoModuloBias)
{
    // Bound 3 * 2^30: taking a 32-bit draw modulo the bound would put half of all values
    // below 2^30 instead of a third. 3000 draws: a third is 1000 give or take 26.
    int low = 0;
    for (int i = 0; i < 3000; ++i) {
        if (SecureRandom::below(0xC0000000u) < 0x40000000u)
            ++low;
    }
    EXPECT_GT(low, 750);
    EXPECT_LT(low, 1250);
}

} // namespace

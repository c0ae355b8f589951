#include "tree/SizeText.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

struct SizeCase {
    std::int64_t bytes;
    const char* status;
    const char* outline;
};

const SizeCase kSizeCases[] = {
    {0, "0.0 Kb", "0.0 Kb"},
    {51, "0.0 Kb", "0.0 Kb"},
    {52, "0.1 Kb", "0.1 Kb"},
    {256, "0.3 Kb", "0.2 Kb"},
    {1280, "1.3 Kb", "1.2 Kb"},
    {10240, "10.0 Kb", "10.0 Kb"},
    {10241, "10 Kb", "10 Kb"},
    {10752, "11 Kb", "10 Kb"},
    {1048575, "1024 Kb", "1024 Kb"},
    {1048576, "1.0 Mb", "1.0 Mb"},
    {10485760, "10.0 Mb", "10.0 Mb"},
    {10485761, "10 Mb", "10 Mb"},
    {11010048, "11 Mb", "10 Mb"},
    {1073741823, "1024 Mb", "1024 Mb"},
    {1073741824, "1.0 Gb", "1.0 Gb"},
    {1122060181, "1.0 Gb", "1.0 Gb"},
    {1127428890, "1.0 Gb", "1.1 Gb"},
    {1336808541, "1.3 Gb", "1.2 Gb"},
    {1610612736, "1.5 Gb", "1.5 Gb"},
    {2147483647, "2.0 Gb", "2.0 Gb"},
    {-1, "0.0 Kb", "0.0 Kb"},
    {-52, "-0.1 Kb", "-0.1 Kb"},
    // Beyond the old 32-bit range the Gb band goes on with the same rules.
    {5368709120LL, "5.0 Gb", "5.0 Gb"},
    {1099511627776LL, "1024.0 Gb", "1024.0 Gb"},
};

TEST(SizeText, TableOfBandsAndRoundings) {
    for (const SizeCase& c : kSizeCases) {
        EXPECT_EQ(StatusSizeText(c.bytes), c.status) << c.bytes;
        EXPECT_EQ(OutlineSizeText(c.bytes), c.outline) << c.bytes;
    }
}

// Exact rational reference: round(num / den) with the given halfway rule.
std::int64_t ReferenceRound(__int128 num, __int128 den, bool toEven) {
    __int128 q = num / den;
    __int128 r = num % den;
    if (2 * r > den || (2 * r == den && (!toEven || q % 2 != 0))) {
        ++q;
    }
    return static_cast<std::int64_t>(q);
}

std::string ReferenceTenths(std::int64_t t) {
    return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

// Every halfway point of each band, and its neighbours, against the reference.
TEST(SizeText, HalfwayPointsOfEveryBand) {
    for (int j = 0; j < 3000; ++j) {
        for (std::int64_t delta : {-1, 0, 1}) {
            // Band 5: 256 + 512 j, tenths of a Kb.
            std::int64_t n5 = 256 + 512 * (j % 20) + delta;
            if (n5 >= 0 && n5 <= 10240) {
                EXPECT_EQ(OutlineSizeText(n5),
                          ReferenceTenths(ReferenceRound(__int128(n5) * 5, 512, true)) + " Kb");
                EXPECT_EQ(StatusSizeText(n5),
                          ReferenceTenths(ReferenceRound(__int128(n5) * 5, 512, false)) + " Kb");
            }
            // Band 4: 1024 k + 512.
            std::int64_t n4 = 1024 * (10 + j % 1000) + 512 + delta;
            EXPECT_EQ(OutlineSizeText(n4), std::to_string(ReferenceRound(n4, 1024, true)) + " Kb");
            EXPECT_EQ(StatusSizeText(n4), std::to_string(ReferenceRound(n4, 1024, false)) + " Kb");
            // Band 3 has no exact halfway: 104857 t + 52428 is the last count
            // below it, so t = 10 to 99 gives every step from 1.0 to 10.0 Mb.
            std::int64_t n3 = 104857LL * (10 + j % 90) + 52428 + delta;
            EXPECT_EQ(OutlineSizeText(n3),
                      ReferenceTenths(ReferenceRound(n3, 104857, true)) + " Mb")
                << n3;
            EXPECT_EQ(StatusSizeText(n3),
                      ReferenceTenths(ReferenceRound(n3, 104857, false)) + " Mb")
                << n3;
            // Band 2: 1048576 m + 524288.
            std::int64_t n2 = 1048576LL * (10 + j % 1000) + 524288 + delta;
            EXPECT_EQ(OutlineSizeText(n2),
                      std::to_string(ReferenceRound(n2, 1048576, true)) + " Mb");
            EXPECT_EQ(StatusSizeText(n2),
                      std::to_string(ReferenceRound(n2, 1048576, false)) + " Mb");
            // Band 1: 5368709 (2h + 1), far above the old 2 Gb limit too.
            std::int64_t h = 100 + j * 37;
            std::int64_t n1 = 5368709LL * (2 * h + 1) + delta;
            std::int64_t outlineHundredths = ReferenceRound(n1, 10737418, true);
            EXPECT_EQ(OutlineSizeText(n1),
                      ReferenceTenths(ReferenceRound(outlineHundredths, 10, false)) + " Gb")
                << n1;
        }
    }
}

TEST(SizeText, StatusRoundsDownOnlyTheFourBinaryCountsUpToTwoGb) {
    // Hundredths counts as reached at N = 10737418 * h (no rounding involved);
    // 100 itself lies just below 1 Gb and is in the table above.
    for (std::int64_t h = 101; h <= 200; ++h) {
        const std::int64_t n = 10737418LL * h;
        const bool roundedDown = h == 105 || h == 115 || h == 155 || h == 165;
        const std::int64_t tenths = (h + 5) / 10 - (roundedDown ? 1 : 0);
        EXPECT_EQ(StatusSizeText(n), ReferenceTenths(tenths) + " Gb") << h;
        EXPECT_EQ(OutlineSizeText(n), ReferenceTenths((h + 5) / 10) + " Gb") << h;
    }
}

TEST(SizeText, NodeLabelCutsLongNamesAtSeventyNineCharacters) {
    EXPECT_EQ(NodeLabelText("usr", 1280), "usr\t1.2 Kb");
    const std::string hundred(100, 'x');
    EXPECT_EQ(NodeLabelText(hundred, 0), std::string(79, 'x') + "\t0.0 Kb");
    // A UTF-8 sequence is kept whole: 80 two-byte letters give 79 of them.
    std::string umlauts;
    for (int i = 0; i < 80; ++i) {
        umlauts += "\xC3\xA4";
    }
    EXPECT_EQ(NodeLabelText(umlauts, 0), umlauts.substr(0, 158) + "\t0.0 Kb");
}

} // namespace

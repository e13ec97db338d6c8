// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/Memory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pendrel::calc;

namespace {

// List positions.
constexpr int k8k = 0, k11k = 1, k22k = 3, k44_1k = 6, k48k = 7, k176k = 10, k192k = 11;
// These are positions in the sample width list, not widths: bit20 is 2. They must follow the order
// of memoryBitsTable, as the rate positions must follow memoryRateTable.
constexpr int bit8 = 0, bit16 = 1, bit20 = 2, bit24 = 3, bit32 = 4;

// One call of memorySize with its expected texts. The rate and bits fields hold list positions,
// while seconds is a plain duration.
struct MemoryCase {
    std::string name;
    int seconds;
    int rate;
    int bits;
    int channels;                     // position: 0 is one channel
    std::array<const char*, 3> texts; // byte, kb, mb; nullptr: not checked
};

// Builds the parameter list for the table test. The name of a case becomes its test name, so it
// must be unique and hold only letters, digits and underscores.
std::vector<MemoryCase> allCases() {
    std::vector<MemoryCase> cases;
    // Every rate at 1 s, 16 bit, one channel.
    const std::array<std::array<const char*, 3>, 12> byRate = {{
        {"16,000", "15.625", "0.015"},
        {"22,050", "21.533", "0.021"},
        {"32,000", "31.250", "0.031"},
        {"44,100", "43.066", "0.042"},
        {"64,000", "62.500", "0.061"},
        {"88,112", "86.047", "0.084"},
        {"88,200", "86.133", "0.084"},
        {"96,000", "93.750", "0.092"},
        {"176,400", "172.266", "0.168"},
        {"192,000", "187.500", "0.183"},
        {"352,800", "344.531", "0.336"},
        {"384,000", "375.000", "0.366"},
    }};
    // The row order has to match the rate list. At 16 bit and one channel the bytes are twice the
    // rate, so row 5 stands for 44,056 Hz and row 6 for 44,100 Hz.
    for (int rate = 0; rate < 12; ++rate)
        cases.push_back(
            {"rate_" + std::to_string(rate), 1, rate, bit16, 0, byRate[static_cast<std::size_t>(rate)]});
    // Every sample width at 1 s, 44.1 kHz, one channel.
    const std::array<std::array<const char*, 3>, 5> byBits = {{
        {"44,100", "43.066", "0.042"},
        {"88,200", "86.133", "0.084"},
        {"110,250", "107.666", "0.105"},
        {"132,300", "129.199", "0.126"},
        {"176,400", "172.266", "0.168"},
    }};
    for (int bits = 0; bits < 5; ++bits)
        cases.push_back(
            {"bits_" + std::to_string(bits), 1, k44_1k, bits, 0, byBits[static_cast<std::size_t>(bits)]});

    // Channel position 1 means two channels: 44100 x 2 bytes x 2 x 60 is 10,584,000 bytes. Divided
    // by 1024 that is 10335.9375, a tie that rounds up to .938.
    cases.push_back({"minute_stereo", 60, k44_1k, bit16, 1, {"10,584,000", "10,335.938", "10.094"}});
    cases.push_back({"hour_stereo", 3600, k44_1k, bit16, 1, {"635,040,000", "620,156.250", "605.621"}});
    cases.push_back(
        {"thousand_seconds_stereo", 1000, k44_1k, bit16, 1, {"176,400,000", "172,265.625", "168.228"}});
    // 192000 x 4 bytes x 8 channels x 3600 s, a byte count too large for 32 bits.
    cases.push_back({"largest", 3600, k192k, bit32, 7, {"22,118,400,000", "21,600,000.000", "21,093.750"}});
    // Exact halves at the last decimal round up.
    cases.push_back({"half_kb_8k_8bit", 1, k8k, bit8, 0, {"8,000", "7.813", "0.008"}});
    // 48000 x 2.5 is 120000 bytes, and 120000 / 1024 is 117.1875.
    cases.push_back({"half_kb_48k_20bit", 1, k48k, bit20, 0, {"120,000", "117.188", "0.114"}});
    cases.push_back({"half_kb_8k_24bit", 1, k8k, bit24, 0, {"24,000", "23.438", "0.023"}});
    cases.push_back({"half_kb_16s_8bit", 16, k44_1k, bit8, 0, {"705,600", "689.063", "0.673"}});
    // Here the byte count itself is a tie: 11025 x 2.5 is 27562.5.
    cases.push_back({"half_byte_11k_20bit", 1, k11k, bit20, 0, {"27,563", "26.917", "0.026"}});
    // 2.5 bytes a sample, never rounded up to 3.
    cases.push_back(
        {"twenty_bit_counts_two_and_a_half_bytes", 1, k22k, bit20, 0, {"55,125", nullptr, nullptr}});
    return cases;
}

class MemoryTable : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryTable, three_sizes) {
    const auto& c = GetParam();
    const auto r = memorySize(c.seconds, c.rate, c.bits, c.channels, Separators{});
    // Stops the test before the empty result would be dereferenced below.
    ASSERT_TRUE(r.has_value());
    const std::array<std::string, 3> got = {r->bytes, r->kilobytes, r->megabytes};
    // The null check must come before the comparison, since a std::string cannot be compared with
    // a null pointer.
    for (std::size_t i = 0; i < got.size(); ++i)
        if (c.texts[i] != nullptr) {
            EXPECT_EQ(got[i], c.texts[i]) << "text " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(Reference, MemoryTable, testing::ValuesIn(allCases()),
                         [](const auto& info) { return info.param.name; });

// a / b (both positive) rounded half up at `decimals` places, grouped in threes, integers only.
std::string groupedText(long a, long b, int decimals) {
    long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Adding half the divisor before dividing rounds ties up without floating point. For 8,000
    // bytes in kb, a is 64000, b is 8192 and scale is 1000: 128008192 / 16384 is 7813, shown as
    // 7.813. With the largest sizes the product reaches about 3.5e14, beyond 32 bits.
    const long units = (2 * a * scale + b) / (2 * b);
    std::string whole = std::to_string(units / scale);
    // Works from the right so that the positions still to come do not shift: 1234567 gets a comma
    // at 4, then at 1. The index is signed because it drops to zero or below, which ends the loop;
    // 999 starts at 0 and gets no comma.
    for (auto at = static_cast<long>(whole.size()) - 3; at > 0; at -= 3)
        whole.insert(static_cast<std::size_t>(at), ",");
    // Must return before the padding: with no decimals the remainder is still the one digit 0, and
    // the unsigned pad count below would wrap around.
    if (decimals == 0)
        return whole;
    std::string fraction = std::to_string(units % scale);
    // Restores the leading zeros of the remainder: 15 thousandths become 015.
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return whole + "." + fraction;
}

// Every list combination at a few durations, up to an hour: eleven-digit kb
// figures such as 14,879,615.625 must keep every digit.
TEST(Memory, every_combination_matches_integer_arithmetic) {
    for (std::size_t rate = 0; rate < memoryRateTable.size(); ++rate) {
        for (std::size_t bits = 0; bits < memoryBitsTable.size(); ++bits) {
            for (std::size_t channels = 0; channels < memoryChannelTable.size(); ++channels) {
                for (int seconds : {1, 7, 999, 3599, 3600}) {
                    // The size stays in bits, that is eighths of a byte, so 20 bit samples need no
                    // fraction. 11025 x 20 is 220500 eighths, or 27562.5 bytes.
                    const long eighths = memoryRateTable[rate] * memoryBitsTable[bits] *
                                         memoryChannelTable[channels] * seconds;
                    const auto r = memorySize(seconds, static_cast<int>(rate), static_cast<int>(bits),
                                              static_cast<int>(channels), Separators{});
                    ASSERT_TRUE(r.has_value());
                    ASSERT_EQ(r->bytes, groupedText(eighths, 8, 0)) << rate << " " << bits << " " << channels;
                    // Computed from the exact size and not from the rounded byte text, so no
                    // rounding is applied twice.
                    ASSERT_EQ(r->kilobytes, groupedText(eighths, 8 * 1024, 3))
                        << rate << " " << bits << " " << channels;
                    ASSERT_EQ(r->megabytes, groupedText(eighths, 8 * 1048576L, 3))
                        << rate << " " << bits << " " << channels;
                }
            }
        }
    }
}

TEST(Memory, eleven_significant_digits_are_kept) {
    const auto r = memorySize(3599, k176k, bit24, 7, Separators{});
    ASSERT_TRUE(r.has_value());
    // Kept to ten digits, this would end in .630.
    EXPECT_EQ(r->kilobytes, "14,879,615.625");
}

TEST(Memory, list_position_outside_a_table_gives_no_result) {
    // Each triple is rate, bits and channels, with one position either at -1 or one past the end
    // of its list and the other two valid.
    const std::vector<std::array<int, 3>> bad = {{-1, 1, 0}, {12, 1, 0}, {6, -1, 0},
                                                 {6, 5, 0},  {6, 1, -1}, {6, 1, 8}};
    for (const auto& [rate, bits, channels] : bad)
        EXPECT_FALSE(memorySize(1, rate, bits, channels, Separators{}).has_value())
            << rate << " " << bits << " " << channels;
}

TEST(Memory, comma_decimal_and_point_thousands) {
    const auto r = memorySize(60, k44_1k, bit16, 1, Separators{",", "."});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->bytes, "10.584.000");
    // Both marks occur in one text here, so swapped separators would show.
    EXPECT_EQ(r->kilobytes, "10.335,938");
    EXPECT_EQ(r->megabytes, "10,094");
}

} // namespace

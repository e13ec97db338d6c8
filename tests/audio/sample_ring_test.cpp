// SPDX-License-Identifier: GPL-3.0-or-later
// The ring that carries listened samples from the sound server's read callback to the listening worker.
#include "audio/SampleRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

using pendrel::audio::SampleRing;

TEST(SampleRing, a_full_ring_keeps_what_it_holds_and_counts_what_it_drops) {
    SampleRing ring(6); // room for 8
    EXPECT_EQ(ring.capacity(), 8u);
    // Samples in sixteenths, so the figures below read as counts.
    const std::vector<float> first{1 / 16.f, 2 / 16.f, 3 / 16.f, 4 / 16.f, 5 / 16.f, 6 / 16.f};
    EXPECT_EQ(ring.push(first.data(), first.size()), 6u);
    std::vector<float> out(8);
    ASSERT_EQ(ring.pop(out.data(), 4), 4u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4),
              (std::vector<float>{1 / 16.f, 2 / 16.f, 3 / 16.f, 4 / 16.f}));
    // Across the end of the store, and past its room: the oldest stay, the newest are dropped.
    const std::vector<float> second{7 / 16.f, 8 / 16.f, 9 / 16.f, 10 / 16.f, 11 / 16.f, 12 / 16.f, 13 / 16.f};
    EXPECT_EQ(ring.push(second.data(), second.size()), 6u);
    EXPECT_EQ(ring.dropped(), 1u);
    ASSERT_EQ(ring.pop(out.data(), out.size()), 8u);
    EXPECT_EQ(out, (std::vector<float>{5 / 16.f, 6 / 16.f, 7 / 16.f, 8 / 16.f, 9 / 16.f, 10 / 16.f, 11 / 16.f,
                                       12 / 16.f}));
    EXPECT_EQ(ring.pop(out.data(), out.size()), 0u);
}

TEST(SampleRing, a_broken_figure_reaches_the_reader_as_silence_or_held_at_the_limit) {
    SampleRing ring(8);
    const std::vector<float> broken{std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(), -1e30f, 0.5f};
    ring.push(broken.data(), broken.size());
    std::vector<float> out(4);
    ASSERT_EQ(ring.pop(out.data(), out.size()), 4u);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], -8.0f);
    EXPECT_EQ(out[3], 0.5f);
}

// A writer and a reader on threads of their own: every sample read comes in order, none twice, and
// every one not read was counted as dropped.
TEST(SampleRing, a_writer_and_a_reader_on_two_threads_lose_only_what_is_counted) {
    SampleRing ring(1024);
    // Sample n is n / 2^20: exact in a float, and within what the ring passes unchanged.
    constexpr std::uint32_t total = 2'000'000;
    const auto sample = [](std::uint32_t n) { return float(n) / 1048576.0f; };
    std::atomic<bool> written{false};
    std::thread writer([&] {
        std::vector<float> block(300);
        for (std::uint32_t next = 0; next < total;) {
            const std::uint32_t count = std::min<std::uint32_t>(1 + next % 300, total - next);
            for (std::uint32_t i = 0; i < count; ++i)
                block[i] = sample(next + i);
            ring.push(block.data(), count);
            next += count;
        }
        written = true;
    });
    std::vector<float> out(256);
    std::uint64_t read = 0;
    float last = -1.0f;
    int outOfOrder = 0;
    while (true) {
        const bool done = written.load();
        const std::size_t count = ring.pop(out.data(), out.size());
        for (std::size_t i = 0; i < count; ++i) {
            if (!(out[i] > last))
                ++outOfOrder;
            last = out[i];
        }
        read += count;
        if (done && count == 0)
            break;
    }
    writer.join();
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(read + ring.dropped(), total);
    EXPECT_GT(read, 0u);
}

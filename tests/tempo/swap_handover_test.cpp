// SPDX-License-Identifier: GPL-3.0-or-later
// Values that own memory handed to a real-time reader: it always ends with the last one offered, takes
// them in the order offered, and every value is freed by the writer's side.
#include "tempo/SwapHandover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using pendrel::tempo::SwapHandover;

TEST(SwapHandover, TheReaderTakesOffersInOrderAndEndsWithTheLast) {
    constexpr int offers = 20000;
    SwapHandover<std::vector<int>> handover;
    std::atomic<int> last{0};
    std::vector<int> seen; // the reader's alone until it is joined
    std::thread reader([&] {
        std::vector<int> current{0}; // the value the reader plays
        while (last.load(std::memory_order_acquire) != offers) {
            if (handover.take([&current](std::vector<int>& offered) { std::swap(current, offered); })) {
                seen.push_back(current.front());
                last.store(current.front(), std::memory_order_release);
            }
            std::this_thread::yield();
        }
    });
    for (int i = 1; i <= offers; ++i)
        handover.offer(std::vector<int>(64, i));
    // The last offer waits until the writer has freed what the reader gave back before it.
    while (last.load(std::memory_order_acquire) != offers) {
        handover.collect();
        std::this_thread::yield();
    }
    reader.join();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), offers);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT(seen[i - 1], seen[i]) << "taken out of order at " << i;
}

TEST(SwapHandover, AnOfferWaitsWhileTheValueGivenBackIsUncollected) {
    SwapHandover<std::vector<int>> handover;
    std::vector<int> current{0};
    const auto swapIn = [&current](std::vector<int>& offered) { std::swap(current, offered); };
    EXPECT_FALSE(handover.take(swapIn)); // nothing offered
    handover.offer({1});
    EXPECT_TRUE(handover.take(swapIn));
    EXPECT_EQ(current, std::vector<int>{1});
    // The reader's old value is held until the writer collects it; a new offer waits meanwhile. The
    // writer's next offer collects first, so in use it never waits for long.
    handover.offer({2});
    EXPECT_TRUE(handover.take(swapIn));
    EXPECT_EQ(current, std::vector<int>{2});
    handover.offer({3});
    handover.offer({4}); // replaces {3}, which was never taken
    EXPECT_TRUE(handover.take(swapIn));
    EXPECT_EQ(current, std::vector<int>{4});
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace pendrel::tempo {

// Hands whole values from one writer thread to one reader thread without a lock, without waiting and
// without ever failing a read: three slots, one being written, one being read, and one in between
// holding the newest whole value. The writer fills its slot and swaps it with the one in between; the
// reader swaps its slot with the one in between only when that holds something newer. Neither side
// touches the other's slot, so a reader never sees half of a change.
template <typename T> class TripleBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "a slot is copied whole");

public:
    explicit TripleBuffer(const T& initial = T{}) {
        for (Slot& slot : m_slots)
            slot.value = initial;
    }
    TripleBuffer(const TripleBuffer&) = delete;
    TripleBuffer& operator=(const TripleBuffer&) = delete;

    // The writer's side.
    void write(const T& value) {
        m_slots[m_back].value = value;
        // The filled slot becomes the newest; the one it replaces is the next to fill.
        m_back = m_middle.exchange(std::uint8_t(m_back | freshBit), std::memory_order_acq_rel) & indexMask;
    }

    // The reader's side: the newest value written, or the one read last when nothing newer came.
    const T& read() {
        if (m_middle.load(std::memory_order_relaxed) & freshBit)
            m_front = m_middle.exchange(m_front, std::memory_order_acq_rel) & indexMask;
        return m_slots[m_front].value;
    }

private:
    static constexpr std::uint8_t indexMask = 0x3;
    static constexpr std::uint8_t freshBit = 0x4;
    // Each slot on a cache line of its own, so the two sides never share one.
    struct alignas(64) Slot {
        T value;
    };

    std::array<Slot, 3> m_slots;
    alignas(64) std::atomic<std::uint8_t> m_middle{1};
    alignas(64) std::uint8_t m_back = 2;  // the writer's alone
    alignas(64) std::uint8_t m_front = 0; // the reader's alone
};

} // namespace pendrel::tempo

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <utility>

namespace pendrel::tempo {

// Hands a value that owns memory (a click's samples) from one thread to a real-time one, which may
// neither allocate nor free: the writer puts the value on the heap, the reader swaps it with the one it
// plays at a moment of its choosing and gives its old one back, and the writer frees that. The reader
// only exchanges pointers and swaps. At most three values live at once: the reader's, one offered and
// one given back.
template <typename T> class SwapHandover {
public:
    SwapHandover() = default;
    SwapHandover(const SwapHandover&) = delete;
    SwapHandover& operator=(const SwapHandover&) = delete;
    ~SwapHandover() {
        delete m_offered.load(std::memory_order_acquire);
        delete m_returned.load(std::memory_order_acquire);
    }

    // Writer: offers `value`. An earlier offer the reader has not taken is replaced and freed, and what
    // the reader gave back is freed.
    void offer(T value) {
        collect();
        delete m_offered.exchange(new T(std::move(value)), std::memory_order_acq_rel);
    }
    // Writer: frees what the reader gave back.
    void collect() { delete m_returned.exchange(nullptr, std::memory_order_acq_rel); }

    // Reader: `swapIn(offered)` swaps the offered value with the reader's own, which is then given back.
    // Nothing happens, and false is returned, when nothing is offered or the last value given back has
    // not been collected yet (the offer waits for a later call).
    template <typename SwapIn> bool take(SwapIn&& swapIn) noexcept {
        if (m_returned.load(std::memory_order_acquire) != nullptr)
            return false;
        T* offered = m_offered.exchange(nullptr, std::memory_order_acq_rel);
        if (!offered)
            return false;
        swapIn(*offered);
        m_returned.store(offered, std::memory_order_release);
        return true;
    }

private:
    std::atomic<T*> m_offered{nullptr};
    std::atomic<T*> m_returned{nullptr};
};

} // namespace pendrel::tempo

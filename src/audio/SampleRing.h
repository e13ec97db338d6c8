// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pendrel::audio {

// Hands mono samples from one real-time writer (a sound server's read callback) to one reader thread,
// without a lock, an allocation or a wait on either side. The store is made once, at its full size; a
// writer that finds it full drops what does not fit and counts it, so a stalled reader never holds up
// the sound server, and the reader, once back, goes on from what was kept.
class SampleRing {
public:
    // Room for `capacity` samples, rounded up to a power of two.
    explicit SampleRing(std::size_t capacity) {
        std::size_t size = 1;
        while (size < capacity)
            size <<= 1;
        m_samples.assign(size, 0.0f);
        m_mask = size - 1;
    }
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    // The writer's side: `count` native floats at `bytes`, read with memcpy since a server's buffer
    // need not be aligned for them. A figure that is not finite (a broken stream) is taken as silence,
    // and anything louder than far past full scale is held there, so nothing downstream meets it.
    // Returns how many were kept.
    std::size_t push(const void* bytes, std::size_t count) {
        const std::uint64_t write = m_write.load(std::memory_order_relaxed);
        const std::uint64_t read = m_read.load(std::memory_order_acquire);
        const std::size_t room = m_samples.size() - std::size_t(write - read);
        const std::size_t kept = std::min(room, count);
        const auto* from = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < kept; ++i) {
            float sample;
            std::memcpy(&sample, from + i * sizeof(float), sizeof(float));
            if (!std::isfinite(sample))
                sample = 0.0f;
            m_samples[std::size_t(write + i) & m_mask] = std::clamp(sample, -loudest, loudest);
        }
        m_write.store(write + kept, std::memory_order_release);
        if (kept < count)
            m_dropped.fetch_add(count - kept, std::memory_order_relaxed);
        return kept;
    }

    // The reader's side: up to `max` samples into `out`, oldest first. Returns how many.
    std::size_t pop(float* out, std::size_t max) {
        const std::uint64_t read = m_read.load(std::memory_order_relaxed);
        const std::uint64_t write = m_write.load(std::memory_order_acquire);
        const std::size_t count = std::min(max, std::size_t(write - read));
        for (std::size_t i = 0; i < count; ++i)
            out[i] = m_samples[std::size_t(read + i) & m_mask];
        m_read.store(read + count, std::memory_order_release);
        return count;
    }

    // Samples the writer found no room for.
    std::uint64_t dropped() const { return m_dropped.load(std::memory_order_relaxed); }
    std::size_t capacity() const { return m_samples.size(); }

    // Empties it; only while neither side runs.
    void clear() {
        m_read.store(0);
        m_write.store(0);
        m_dropped.store(0);
    }

private:
    static constexpr float loudest = 8.0f;

    std::vector<float> m_samples;
    std::size_t m_mask = 0;
    // Each counter on a cache line of its own, so the two sides never share one.
    alignas(64) std::atomic<std::uint64_t> m_write{0};
    alignas(64) std::atomic<std::uint64_t> m_read{0};
    alignas(64) std::atomic<std::uint64_t> m_dropped{0};
};

} // namespace pendrel::audio

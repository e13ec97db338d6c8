// SPDX-License-Identifier: GPL-3.0-or-later
#include "hear/OnsetEnvelope.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

namespace pendrel::hear {
namespace {

// FFTW's planner is not thread-safe: the window may hear a file and the microphone at once.
std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

constexpr double hopSeconds = 0.01;
// Band edges in Hz: the kick and the bass, the body of the snare and of most instruments, the snare's
// crack, the hi-hats and cymbals; the top keeps clear of a low sample rate's Nyquist frequency and of
// codecs' empty top octave.
constexpr double lowFromHz = 30.0;
constexpr double bodyFromHz = 160.0;
constexpr double midFromHz = 1000.0;
constexpr double highFromHz = 5000.0;
constexpr double highToHz = 15000.0;
// Log compression: a full-scale sine's peak is about 1, so quiet detail 60 dB down still counts.
constexpr float logGain = 1000.0f;
// The mean taken off each frame spans this much either side of it.
constexpr double meanHalfSeconds = 0.25;

} // namespace

struct OnsetEnvelope::Fft {
    float* input = nullptr;
    fftwf_complex* output = nullptr;
    fftwf_plan plan = nullptr;

    explicit Fft(std::size_t size) {
        const std::lock_guard lock(plannerMutex());
        input = fftwf_alloc_real(size);
        output = fftwf_alloc_complex(size / 2 + 1);
        // FFTW_ESTIMATE: no timing runs, so the plan, and with it every figure, is the same each time.
        plan = fftwf_plan_dft_r2c_1d(static_cast<int>(size), input, output, FFTW_ESTIMATE);
    }
    ~Fft() {
        const std::lock_guard lock(plannerMutex());
        fftwf_destroy_plan(plan);
        fftwf_free(output);
        fftwf_free(input);
    }
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;
};

OnsetEnvelope::OnsetEnvelope(int sampleRate) {
    const double rate = std::max(sampleRate, 4000);
    m_hop = static_cast<std::size_t>(std::lround(rate * hopSeconds));
    m_frameRate = rate / static_cast<double>(m_hop);
    // About 23 ms at 44.1 and 48 kHz: short enough to keep a drum's onset in one or two hops.
    m_size = 256;
    while (static_cast<double>(m_size * 2) <= rate * 0.03)
        m_size *= 2;
    m_fft = std::make_unique<Fft>(m_size);

    m_window.resize(m_size);
    double windowSum = 0.0;
    for (std::size_t i = 0; i < m_size; ++i) {
        m_window[i] = static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (double(i) + 0.5) / static_cast<double>(m_size)));
        windowSum += m_window[i];
    }
    // Scaled so that a full-scale sine's peak bin is about 1 whatever the window's length.
    for (float& w : m_window)
        w = static_cast<float>(w * 2.0 / windowSum);

    m_pending.assign(m_size, 0.0f);
    // The first frame is centred on the first sample.
    m_filled = m_size / 2;

    // Each band's bins, from its lower edge up to the next band's; a band above a low rate's Nyquist
    // frequency is left empty. The bin above the last is read as a neighbour, so the levels keep one more.
    const double binHz = rate / static_cast<double>(m_size);
    const std::size_t top = m_size / 2;
    const auto bin = [&](double hz) {
        return std::clamp<std::size_t>(static_cast<std::size_t>(std::lround(hz / binHz)), 1, top);
    };
    m_bandEdges = {bin(lowFromHz), bin(bodyFromHz), bin(midFromHz), bin(highFromHz),
                   bin(std::min(highToHz, rate * 0.45))};
    for (std::size_t i = 1; i < m_bandEdges.size(); ++i)
        m_bandEdges[i] = std::max(m_bandEdges[i], m_bandEdges[i - 1]);
    m_previousLog.assign(top + 2, 0.0f);
    m_currentLog.assign(top + 2, 0.0f);

    const auto half = static_cast<std::size_t>(std::lround(meanHalfSeconds * m_frameRate));
    m_recent.assign(2 * half + 1, {});
}

OnsetEnvelope::~OnsetEnvelope() = default;

void OnsetEnvelope::add(const float* mono, std::size_t count, std::vector<OnsetFrame>& frames) {
    while (count > 0) {
        const std::size_t take = std::min(count, m_size - m_filled);
        std::memcpy(m_pending.data() + m_filled, mono, take * sizeof(float));
        m_filled += take;
        mono += take;
        count -= take;
        if (m_filled == m_size) {
            analyseFrame(frames);
            std::memmove(m_pending.data(), m_pending.data() + m_hop, (m_size - m_hop) * sizeof(float));
            m_filled = m_size - m_hop;
        }
    }
}

void OnsetEnvelope::analyseFrame(std::vector<OnsetFrame>& frames) {
    // A sample that is no number (a damaged float file) counts as silence rather than poisoning every
    // correlation after it.
    for (std::size_t i = 0; i < m_size; ++i)
        m_fft->input[i] = std::isfinite(m_pending[i]) ? m_pending[i] * m_window[i] : 0.0f;
    fftwf_execute(m_fft->plan);

    // Each bin's rise against the loudest of its neighbours a hop before: a note's vibrato or a slide
    // moving from bin to bin is no new onset.
    const std::size_t first = m_bandEdges[0];
    const std::size_t last = m_bandEdges[4];
    for (std::size_t k = first; k < last; ++k) {
        const float re = m_fft->output[k][0];
        const float im = m_fft->output[k][1];
        m_currentLog[k] = std::log1p(logGain * std::sqrt(re * re + im * im));
    }
    std::array<float, 4> flux{}; // low, body, mid, high
    for (std::size_t b = 0; b < 4; ++b) {
        float sum = 0.0f;
        for (std::size_t k = m_bandEdges[b]; k < m_bandEdges[b + 1]; ++k) {
            const float before = std::max({m_previousLog[k - 1], m_previousLog[k], m_previousLog[k + 1]});
            sum += std::max(0.0f, m_currentLog[k] - before);
        }
        flux[b] = sum;
    }
    std::swap(m_previousLog, m_currentLog);
    for (std::size_t b = 0; b < 4; ++b)
        flux[b] /= static_cast<float>(std::max<std::size_t>(1, m_bandEdges[b + 1] - m_bandEdges[b]));
    // Every band counts alike in the whole: the few bins of the kick as much as the many of the hats.
    const std::array<float, bandCount> bands = {flux[2], flux[3], flux[0] + flux[1] + flux[2] + flux[3]};

    // The centred mean: the frame half a window back is the one that comes out.
    const std::size_t span = m_recent.size();
    std::array<float, bandCount>& slot = m_recent[m_recentCount % span];
    for (std::size_t b = 0; b < bandCount; ++b) {
        m_recentSum[b] += double(bands[b]) - double(slot[b]);
        slot[b] = bands[b];
    }
    ++m_recentCount;
    if (m_recentCount < span)
        return;
    const std::array<float, bandCount>& middle = m_recent[(m_recentCount - 1 - span / 2) % span];
    OnsetFrame frame;
    for (std::size_t b = 0; b < bandCount; ++b)
        frame.band[b] = std::max(0.0f, middle[b] - static_cast<float>(m_recentSum[b] / double(span)));
    frames.push_back(frame);
}

} // namespace pendrel::hear

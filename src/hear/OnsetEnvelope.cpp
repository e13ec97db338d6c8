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
// Pitch classes are read from about 0.1 s of sound, every fourth hop, over the notes from F3, where a
// semitone is wider than a bin, to A7.
constexpr double pitchWindowSeconds = 0.1;
constexpr std::size_t pitchEvery = 4;
// A chord's change is told from the pitch classes over this much either side: a beat or two, so that
// a melody's notes within a chord change little.
constexpr double chordHalfSeconds = 0.5;
constexpr double pitchFromHz = 175.0;
constexpr double pitchToHz = 3520.0;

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
    m_pitchSize = m_size;
    while (static_cast<double>(m_pitchSize * 2) <= rate * pitchWindowSeconds)
        m_pitchSize *= 2;
    m_pitchFft = std::make_unique<Fft>(m_pitchSize);

    // A Hann window, scaled so that a full-scale sine's peak bin is about 1 whatever its length.
    const auto hann = [](std::size_t size) {
        std::vector<float> window(size);
        double sum = 0.0;
        for (std::size_t i = 0; i < size; ++i) {
            window[i] = static_cast<float>(
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (double(i) + 0.5) / static_cast<double>(size)));
            sum += window[i];
        }
        for (float& w : window)
            w = static_cast<float>(w * 2.0 / sum);
        return window;
    };
    m_window = hann(m_size);
    m_pitchWindow = hann(m_pitchSize);

    m_pending.assign(m_pitchSize, 0.0f);
    // The first frame is centred on the first sample.
    m_filled = m_pitchSize / 2;

    const double pitchBinHz = rate / static_cast<double>(m_pitchSize);
    m_pitchClass.assign(m_pitchSize / 2 + 1, -1);
    for (std::size_t k = 1; k < m_pitchClass.size(); ++k) {
        const double hz = double(k) * pitchBinHz;
        if (hz >= pitchFromHz && hz <= std::min(pitchToHz, rate * 0.45))
            m_pitchClass[k] = static_cast<int>(std::lround(12.0 * std::log2(hz / 440.0)) % 12 + 12) % 12;
    }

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
    const auto chordHalf = static_cast<std::size_t>(std::lround(chordHalfSeconds * m_frameRate));
    m_chroma.assign(2 * chordHalf + 1, {});
}

OnsetEnvelope::~OnsetEnvelope() = default;

void OnsetEnvelope::add(const float* mono, std::size_t count, std::vector<OnsetFrame>& frames) {
    while (count > 0) {
        const std::size_t take = std::min(count, m_pitchSize - m_filled);
        std::memcpy(m_pending.data() + m_filled, mono, take * sizeof(float));
        m_filled += take;
        mono += take;
        count -= take;
        if (m_filled == m_pitchSize) {
            analyseFrame(frames);
            std::memmove(m_pending.data(), m_pending.data() + m_hop, (m_pitchSize - m_hop) * sizeof(float));
            m_filled = m_pitchSize - m_hop;
        }
    }
}

void OnsetEnvelope::analyseFrame(std::vector<OnsetFrame>& frames) {
    // A sample that is no number (a damaged float file) counts as silence rather than poisoning every
    // correlation after it.
    const float* centred = m_pending.data() + (m_pitchSize - m_size) / 2;
    for (std::size_t i = 0; i < m_size; ++i)
        m_fft->input[i] = std::isfinite(centred[i]) ? centred[i] * m_window[i] : 0.0f;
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
    // Every band counts alike in the whole: the few bins of the kick as much as the many of the hats. The
    // chords' change is not an onset's strength, and is told apart below.
    const std::array<float, bandCount> bands = {flux[2], flux[3], 0.0f,
                                                flux[0] + flux[1] + flux[2] + flux[3]};

    // The centred mean: the frame half a window back is the one that comes out.
    const std::size_t span = m_recent.size();
    if (m_recentCount % pitchEvery == 0)
        analysePitch();
    m_chroma[m_recentCount % m_chroma.size()] = m_lastChroma;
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
    frame.band[std::size_t(Band::Harmony)] = chordChange();
    frames.push_back(frame);
}

void OnsetEnvelope::analysePitch() {
    for (std::size_t i = 0; i < m_pitchSize; ++i)
        m_pitchFft->input[i] = std::isfinite(m_pending[i]) ? m_pending[i] * m_pitchWindow[i] : 0.0f;
    fftwf_execute(m_pitchFft->plan);
    // Each pitch class's mean log strength over its bins, less the weakest class's (a drum's noise lifts
    // them all alike), as shares of the whole.
    std::array<float, 12> sum{};
    std::array<float, 12> bins{};
    for (std::size_t k = 0; k < m_pitchClass.size(); ++k) {
        if (m_pitchClass[k] < 0)
            continue;
        const float re = m_pitchFft->output[k][0];
        const float im = m_pitchFft->output[k][1];
        sum[std::size_t(m_pitchClass[k])] += std::log1p(logGain * std::sqrt(re * re + im * im));
        bins[std::size_t(m_pitchClass[k])] += 1.0f;
    }
    for (std::size_t c = 0; c < 12; ++c)
        sum[c] /= std::max(1.0f, bins[c]);
    const float floor = *std::min_element(sum.begin(), sum.end());
    float total = 0.0f;
    for (float& x : sum) {
        x -= floor;
        total += x;
    }
    for (float& x : sum)
        x = total > 1e-6f ? x / total : 0.0f;
    m_lastChroma = sum;
}

// How far the pitch classes heard over the half-second after the middle of the kept frames differ from
// those of the half-second before it: one less the cosine of the angle between the two. Its frames lag
// the onsets' by a quarter-second, which changes nothing in its correlations with itself.
float OnsetEnvelope::chordChange() const {
    const std::size_t span = m_chroma.size();
    const std::size_t half = span / 2;
    std::array<double, 12> before{};
    std::array<double, 12> after{};
    for (std::size_t i = 0; i < span; ++i) {
        const std::array<float, 12>& chroma = m_chroma[(m_recentCount + i) % span]; // oldest first
        std::array<double, 12>& side = i < half ? before : after;
        for (std::size_t c = 0; c < 12; ++c)
            side[c] += chroma[c];
    }
    double dot = 0.0;
    double b2 = 0.0;
    double a2 = 0.0;
    for (std::size_t c = 0; c < 12; ++c) {
        dot += before[c] * after[c];
        b2 += before[c] * before[c];
        a2 += after[c] * after[c];
    }
    if (!(b2 > 1e-12 && a2 > 1e-12))
        return 0.0f;
    return static_cast<float>(1.0 - dot / std::sqrt(b2 * a2));
}

} // namespace pendrel::hear

// SPDX-License-Identifier: GPL-3.0-or-later
#include "hear/OnsetEnvelope.h"
#include "hear/Periodicity.h"
#include "hear/TempoEstimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

namespace pendrel::hear {
namespace {

// A whole song: correlations held out to 24 s, so that the period is fitted over a dozen bars and more.
constexpr double songLagSeconds = 24.0;
constexpr double bandLagSeconds = 4.0;
// Four beats at 40 bpm.
constexpr double harmonyLagSeconds = 6.0;
// Where the onsets fall in the beat is read in stretches this long, spread over the song: a dozen beats
// and more, over which a song played without a click drifts little against a steady grid.
constexpr double stretchSeconds = 12.0;

// Listening: the last 8 s, with lags to 4 s, so that a new tempo outweighs the old within a few seconds.
constexpr double listenWindowSeconds = 8.0;
constexpr double listenLagSeconds = 4.0;
constexpr double listenLeastSeconds = 4.0;
// A fresh look four times a second; sure once the last `agreeing` looks agree within `agreement`.
constexpr double listenEverySeconds = 0.25;
constexpr std::size_t agreeing = 4;
constexpr double agreement = 0.015;
// A tempo told for `settled` looks in a row gives way to its double or half, or to 3/2 or 2/3 of it, only
// once the last `switching` looks all agree on that: while the last 8 s leave two levels close, the
// looks waver between them for a second or two, and the tempo shown should not. A tempo told only
// lately gives way as readily as before, so that a wrong first guess is soon put right, and any other
// tempo is followed as soon as before.
constexpr std::size_t settled = 24;
constexpr std::size_t switching = 16;
// A song's end (a last chord ringing out, silence) or a pause leaves the last 8 s with a few bars and
// then next to nothing, whose correlations tell nonsense with confidence: while the last 2 s hold less
// than a tenth of the onsets a stretch that long holds on average over the 8 s, the figure told stays.
constexpr double quietSeconds = 2.0;
constexpr double quietShare = 0.1;

// One tempo is the other's double or half, or 3/2, 2/3, 3 or 1/3 of it: a level of the same beat.
bool sameBeat(double a, double b) {
    constexpr std::array<double, 3> levels = {2.0, 1.5, 3.0};
    return std::any_of(levels.begin(), levels.end(), [&](double m) {
        return std::abs(a / b / m - 1.0) <= 0.04 || std::abs(a / b * m - 1.0) <= 0.04;
    });
}

// Audio is taken in pieces this long, so that the frames waiting for the statistics stay few however
// much is fed at once.
constexpr std::size_t piece = 8192;

std::size_t framesOf(double seconds, double frameRate) {
    return static_cast<std::size_t>(std::lround(seconds * frameRate));
}

} // namespace

LagStatistics songStatistics(double frameRate) {
    return LagStatistics(framesOf(songLagSeconds, frameRate), framesOf(bandLagSeconds, frameRate),
                         framesOf(harmonyLagSeconds, frameRate), 0, framesOf(stretchSeconds, frameRate));
}

LagStatistics windowStatistics(double frameRate) {
    return LagStatistics(framesOf(listenLagSeconds, frameRate), framesOf(listenLagSeconds, frameRate),
                         framesOf(listenLagSeconds, frameRate), framesOf(listenWindowSeconds, frameRate));
}

struct TempoEstimator::State {
    int sampleRate;
    OnsetEnvelope envelope;
    LagStatistics statistics;
    std::vector<OnsetFrame> frames;
    std::size_t samples = 0;

    explicit State(int rate)
        : sampleRate(std::max(rate, 1)), envelope(rate), statistics(songStatistics(envelope.frameRate())) {}
};

TempoEstimator::TempoEstimator(int sampleRate) : m_state(std::make_unique<State>(sampleRate)) {}

TempoEstimator::~TempoEstimator() = default;

void TempoEstimator::add(const float* mono, std::size_t frames) {
    State& s = *m_state;
    s.samples += frames;
    while (frames > 0) {
        const std::size_t take = std::min(frames, piece);
        s.envelope.add(mono, take, s.frames);
        for (const OnsetFrame& frame : s.frames)
            s.statistics.push(frame);
        s.frames.clear();
        mono += take;
        frames -= take;
    }
}

TempoEstimate TempoEstimator::estimate() const {
    return chooseTempo(m_state->statistics.correlations(), m_state->envelope.frameRate());
}

double TempoEstimator::seconds() const {
    return double(m_state->samples) / m_state->sampleRate;
}

struct TempoListener::State {
    OnsetEnvelope envelope;
    LagStatistics statistics;
    std::vector<OnsetFrame> frames;
    std::size_t every;
    std::size_t least;
    std::deque<TempoEstimate> looks;
    TempoEstimate current;
    std::size_t held = 0; // looks in a row that `current` has been told
    // The onsets of the whole band over the window, newest at (pushed - 1) % size, and the sums of the
    // window's and of its last quietSeconds.
    std::vector<float> onsets;
    std::size_t pushed = 0;
    std::size_t quietFrames;
    double windowSum = 0.0;
    double recentSum = 0.0;

    explicit State(int rate)
        : envelope(rate), statistics(windowStatistics(envelope.frameRate())),
          every(std::max<std::size_t>(1, framesOf(listenEverySeconds, envelope.frameRate()))),
          least(framesOf(listenLeastSeconds, envelope.frameRate())),
          onsets(std::max<std::size_t>(1, framesOf(listenWindowSeconds, envelope.frameRate())), 0.0f),
          quietFrames(
              std::clamp<std::size_t>(framesOf(quietSeconds, envelope.frameRate()), 1, onsets.size())) {}

    void push(const OnsetFrame& frame) {
        const std::size_t size = onsets.size();
        const float x = frame[Band::All];
        windowSum += double(x) - double(onsets[pushed % size]);
        recentSum += double(x);
        if (pushed >= quietFrames)
            recentSum -= double(onsets[(pushed - quietFrames) % size]);
        onsets[pushed % size] = x;
        ++pushed;
        statistics.push(frame);
    }

    bool quiet() const {
        const double window = double(std::min(pushed, onsets.size()));
        return recentSum / double(quietFrames) < quietShare * windowSum / window;
    }

    void look() {
        if (statistics.frames() < least) {
            current = {};
            held = 0;
            return;
        }
        if (quiet())
            return;
        looks.push_back(chooseTempo(statistics.correlations(), envelope.frameRate(), Span::Window));
        if (looks.size() > switching)
            looks.pop_front();
        const TempoEstimate& latest = looks.back();
        // The last `count` looks all steady and agreeing with the latest.
        const auto agree = [&](std::size_t count) {
            return looks.size() >= count &&
                   std::all_of(looks.end() - std::ptrdiff_t(count), looks.end(), [&](const TempoEstimate& e) {
                       return e.steady && std::abs(e.bpm / latest.bpm - 1.0) <= agreement;
                   });
        };
        const bool sure = agree(agreeing);
        if (current.steady && latest.steady && std::abs(latest.bpm / current.bpm - 1.0) <= agreement) {
            if (sure)
                current = latest;
            ++held;
        } else if (current.steady && held >= settled && latest.steady && sameBeat(latest.bpm, current.bpm) &&
                   !agree(switching)) {
            ++held; // another level of the same beat, not yet heard long enough
        } else if (sure) {
            current = latest;
            held = 1;
        } else {
            current = {.steady = false, .bpm = 0.0, .confidence = latest.confidence};
            held = 0;
        }
    }
};

TempoListener::TempoListener(int sampleRate) : m_state(std::make_unique<State>(sampleRate)) {}

TempoListener::~TempoListener() = default;

void TempoListener::add(const float* mono, std::size_t frames) {
    State& s = *m_state;
    while (frames > 0) {
        const std::size_t take = std::min(frames, piece);
        s.envelope.add(mono, take, s.frames);
        for (const OnsetFrame& frame : s.frames) {
            s.push(frame);
            // Looks are taken at fixed frames, not at the ends of blocks, so the blocks' sizes change
            // nothing.
            if (s.statistics.frames() % s.every == 0)
                s.look();
        }
        s.frames.clear();
        mono += take;
        frames -= take;
    }
}

TempoEstimate TempoListener::current() const {
    return m_state->current;
}

double TempoListener::lastBeatSeconds() const {
    const State& s = *m_state;
    const double rate = s.envelope.frameRate();
    if (!s.current.steady || !(s.current.bpm > 0.0) || s.pushed == 0)
        return -1.0;
    const double period = 60.0 * rate / s.current.bpm; // frames
    const std::size_t size = s.onsets.size();
    const std::size_t held = std::min(s.pushed, size);
    if (double(held) < 2 * period)
        return -1.0;
    // The window's onsets folded over the beat, each frame's strength shared between the two bins
    // either side of its place, so that a beat that falls between frames is found between them.
    constexpr int bins = 64;
    std::array<double, bins> fold{};
    for (std::size_t age = 0; age < held; ++age) {
        const std::size_t frame = s.pushed - 1 - age;
        const double at = std::fmod(double(frame), period) / period * bins;
        const auto low = static_cast<int>(at);
        const double share = at - low;
        const double x = s.onsets[frame % size];
        fold[std::size_t(low % bins)] += x * (1.0 - share);
        fold[std::size_t((low + 1) % bins)] += x * share;
    }
    // The strongest place, smoothed over its neighbours, then to a fraction of a bin by a parabola.
    const auto smooth = [&](int k) {
        const auto bin = [&](int j) { return fold[std::size_t(((j % bins) + bins) % bins)]; };
        return 0.25 * bin(k - 1) + 0.5 * bin(k) + 0.25 * bin(k + 1);
    };
    int best = 0;
    for (int k = 1; k < bins; ++k)
        if (smooth(k) > smooth(best))
            best = k;
    const double left = smooth(best - 1);
    const double centre = smooth(best);
    const double right = smooth(best + 1);
    const double curvature = left - 2 * centre + right;
    const double shift = curvature < 0.0 ? std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5) : 0.0;
    const double phase = (best + shift) / bins * period; // frames past a multiple of the period
    // The latest frame at that place, no later than the newest frame.
    const double newest = double(s.pushed - 1);
    const double beat = phase + period * std::floor((newest - phase) / period);
    // Between frames: the time straight between theirs.
    const auto whole = static_cast<std::size_t>(beat);
    return s.envelope.frameSeconds(whole) + (beat - double(whole)) / rate;
}

} // namespace pendrel::hear

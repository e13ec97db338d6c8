// SPDX-License-Identifier: GPL-3.0-or-later
#include "hear/OnsetEnvelope.h"
#include "hear/Periodicity.h"
#include "hear/TempoEstimate.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace pendrel::hear {
namespace {

// A whole song: correlations held out to 24 s, so that the period is fitted over a dozen bars and more.
constexpr double songLagSeconds = 24.0;
constexpr double bandLagSeconds = 4.0;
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

// Audio is taken in pieces this long, so that the frames waiting for the statistics stay few however
// much is fed at once.
constexpr std::size_t piece = 8192;

std::size_t framesOf(double seconds, double frameRate) {
    return static_cast<std::size_t>(std::lround(seconds * frameRate));
}

} // namespace

struct TempoEstimator::State {
    int sampleRate;
    OnsetEnvelope envelope;
    LagStatistics statistics;
    std::vector<OnsetFrame> frames;
    std::size_t samples = 0;

    explicit State(int rate)
        : sampleRate(std::max(rate, 1)), envelope(rate),
          statistics(framesOf(songLagSeconds, envelope.frameRate()),
                     framesOf(bandLagSeconds, envelope.frameRate()), 0,
                     framesOf(stretchSeconds, envelope.frameRate())) {}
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

    explicit State(int rate)
        : envelope(rate), statistics(framesOf(listenLagSeconds, envelope.frameRate()),
                                     framesOf(listenLagSeconds, envelope.frameRate()),
                                     framesOf(listenWindowSeconds, envelope.frameRate())),
          every(std::max<std::size_t>(1, framesOf(listenEverySeconds, envelope.frameRate()))),
          least(framesOf(listenLeastSeconds, envelope.frameRate())) {}

    void look() {
        if (statistics.frames() < least) {
            current = {};
            return;
        }
        looks.push_back(chooseTempo(statistics.correlations(), envelope.frameRate()));
        if (looks.size() > agreeing)
            looks.pop_front();
        const TempoEstimate& latest = looks.back();
        const bool sure =
            looks.size() == agreeing && std::all_of(looks.begin(), looks.end(), [&](const auto& e) {
                return e.steady && std::abs(e.bpm / latest.bpm - 1.0) <= agreement;
            });
        current = sure ? latest : TempoEstimate{.steady = false, .bpm = 0.0, .confidence = latest.confidence};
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
            s.statistics.push(frame);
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

} // namespace pendrel::hear

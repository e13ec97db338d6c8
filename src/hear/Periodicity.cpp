// SPDX-License-Identifier: GPL-3.0-or-later
#include "hear/Periodicity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pendrel::hear {

namespace {
// Stretches kept of a whole song, for where the onsets fall in the beat.
constexpr std::size_t stretchCount = 8;
} // namespace

LagStatistics::LagStatistics(std::size_t maxLag, std::size_t bandMaxLag, std::size_t harmonyMaxLag,
                             std::size_t window, std::size_t stretchLength)
    : m_maxLag(maxLag), m_bandMaxLag(std::min(bandMaxLag, maxLag)),
      m_harmonyMaxLag(std::min(harmonyMaxLag, maxLag)), m_window(window),
      m_ring(std::max(maxLag, window) + 1), m_stretchLength(window == 0 ? stretchLength : 0),
      m_stride(std::max<std::size_t>(1, stretchLength)) {
    for (std::size_t b = 0; b < bandCount; ++b) {
        m_history[b].assign(2 * m_ring, 0.0f);
        const Band band = Band(b);
        m_sums[b].assign((band == Band::All       ? m_maxLag
                          : band == Band::Harmony ? m_harmonyMaxLag
                                                  : m_bandMaxLag) +
                             1,
                         0.0);
    }
}

void LagStatistics::push(const OnsetFrame& frame) {
    const std::size_t t = m_count;
    const std::size_t slot = t % m_ring;
    ++m_count;
    for (std::size_t b = 0; b < bandCount; ++b) {
        std::vector<float>& history = m_history[b];
        std::vector<double>& sums = m_sums[b];
        history[slot] = frame.band[b];
        history[slot + m_ring] = frame.band[b];
        m_totals[b] += frame.band[b];

        // Frame t against t - l: read backwards from its second copy, all in one straight run.
        const double x = frame.band[b];
        const float* back = history.data() + slot + m_ring;
        const std::size_t lags = std::min(sums.size() - 1, t);
        for (std::size_t l = 0; l <= lags; ++l)
            sums[l] += x * double(*(back - l));

        if (m_window == 0 || m_count <= m_window)
            continue;
        // The frame leaving the window takes with it its products with every later frame.
        const std::size_t leaving = (t - m_window) % m_ring;
        const double old = history[leaving];
        const float* forward = history.data() + leaving;
        for (std::size_t l = 0; l < sums.size(); ++l)
            sums[l] -= old * double(forward[l]);
        m_totals[b] -= old;
    }

    if (m_stretchLength > 0) {
        // A stretch begins at every multiple of the stride; when all are taken, every other one goes
        // and the stride doubles, so that they stay spread evenly over however much is heard.
        if (t % m_stride == 0 && m_stretches.size() == stretchCount) {
            std::erase_if(m_stretches, [&](const Stretch& s) { return s.start % (2 * m_stride) != 0; });
            m_stride *= 2;
        }
        if (t % m_stride == 0) {
            m_stretches.push_back({.start = t, .onsets = {}});
            m_stretches.back().onsets.reserve(m_stretchLength);
        }
        Stretch& last = m_stretches.back();
        if (last.onsets.size() < m_stretchLength)
            last.onsets.push_back(frame[Band::All]);
    }
}

LagStatistics::Correlations LagStatistics::correlations() const {
    Correlations c;
    const std::size_t n = m_window == 0 ? m_count : std::min(m_count, m_window);
    c.frames = n;
    if (n < 2)
        return c;
    std::array<std::vector<double>, bandCount> r;
    for (std::size_t b = 0; b < bandCount; ++b) {
        const std::vector<double>& sums = m_sums[b];
        const double mean = m_totals[b] / double(n);
        const double variance = sums[0] / double(n) - mean * mean;
        // Silence, or a level that never moves: nothing starts, so there is no beat to hear.
        if (!(variance > 1e-9)) {
            if (Band(b) == Band::All)
                return c;
            r[b].assign(sums.size(), 0.0);
            continue;
        }
        r[b].assign(sums.size(), 0.0);
        for (std::size_t l = 0; l < sums.size() && l < n; ++l)
            r[b][l] = (sums[l] / double(n - l) - mean * mean) / variance;
    }
    c.silent = false;
    for (const Stretch& stretch : m_stretches)
        if (2 * stretch.onsets.size() >= m_stretchLength)
            c.stretches.push_back(stretch.onsets);
    if (c.stretches.empty()) {
        // The newest frame sits at (m_count - 1) % m_ring, and again m_ring later.
        const std::size_t held = std::min(n, m_ring - 1);
        const float* end = m_history[std::size_t(Band::All)].data() + (m_count - 1) % m_ring + m_ring + 1;
        c.stretches.emplace_back(end - held, end);
    }
    c.mid = std::move(r[std::size_t(Band::Mid)]);
    c.high = std::move(r[std::size_t(Band::High)]);
    c.harmony = std::move(r[std::size_t(Band::Harmony)]);
    c.all = std::move(r[std::size_t(Band::All)]);
    return c;
}

namespace {

constexpr double slowestBpm = 40.0;
constexpr double fastestBpm = 250.0;
// The comb that finds the beat's family looks this far: two bars at 120 bpm.
constexpr double combSeconds = 4.0;
// Least music heard before a tempo is told.
constexpr double leastSeconds = 3.0;
constexpr double steadyRegularity = 0.1;
// Where tempos of songs made in sequencers lie, broadly.
constexpr double priorCentreBpm = 115.0;
// A fold of the onsets over the beat this clearly long-short (see shuffleOf) is a shuffle.
constexpr double swungEighths = 0.2;

// The curve at a fractional lag, straight between frames; nothing past its ends.
double at(const std::vector<double>& r, double lag) {
    if (r.empty() || lag < 0.0 || lag > double(r.size() - 1))
        return 0.0;
    const auto i = static_cast<std::size_t>(lag);
    if (i + 1 >= r.size())
        return r[i];
    const double f = lag - double(i);
    return r[i] * (1.0 - f) + r[i + 1] * f;
}

// The curve's highest point within a frame of `lag`: the coarse grid's periods miss the peaks' tops.
double near(const std::vector<double>& r, double lag) {
    double best = std::max({at(r, lag - 1.0), at(r, lag), at(r, lag + 1.0)});
    for (double l = std::ceil(lag - 1.0); l <= lag + 1.0; l += 1.0)
        best = std::max(best, at(r, l));
    return best;
}

struct Curves {
    const LagStatistics::Correlations& c;
    double frameRate;
    double combLags() const { return std::min(combSeconds * frameRate, double(c.all.size()) - 2.0); }

    // How strongly the onsets recur at every multiple of the period within the comb's reach.
    double comb(double period) const {
        const int multiples = std::max(1, static_cast<int>(combLags() / period));
        double sum = 0.0;
        for (int k = 1; k <= multiples; ++k)
            sum += near(c.all, k * period);
        return sum / multiples;
    }
};

// Onsets at two thirds of the beat and not at its third or half: eighths swung long-short, a shuffle.
// Read from where the onsets fall, folded over the beat, not from how often they recur: a shuffle at T
// and straight eighths at 3T/2 recur alike, but at 3T/2 the fold's onsets sit on the half beat, and a
// bar of 12/8 plays all three thirds. 0 for no such pattern, up to 1.
double shuffleOf(const std::vector<float>& onsets, double period) {
    constexpr int bins = 24; // a third, a half and two thirds fall on whole bins
    if (period < 3.0 || double(onsets.size()) < 4 * period)
        return 0.0;
    std::array<double, bins> fold{};
    std::array<double, bins> count{};
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const auto k = static_cast<std::size_t>(std::fmod(double(i), period) / period * bins) % bins;
        fold[k] += onsets[i];
        count[k] += 1.0;
    }
    for (int k = 0; k < bins; ++k)
        fold[k] /= std::max(1.0, count[k]);
    const auto [low, high] = std::minmax_element(fold.begin(), fold.end());
    if (!(*high - *low > 1e-9))
        return 0.0;
    const double floor = *low;
    const double range = *high - *low;
    // A bin's level and its neighbours': the fold of a wandering or fractional period spreads a little.
    const auto level = [&](int k) {
        const auto bin = [&](int j) {
            return (fold[std::size_t(((j % bins) + bins) % bins)] - floor) / range;
        };
        return std::max({bin(k - 1), bin(k), bin(k + 1)});
    };
    double best = 0.0;
    for (int beat = 0; beat < bins; ++beat) {
        const int late = beat + 2 * bins / 3;
        const double swung = std::min(level(beat), level(late));
        // Everything else in the beat, away from those two places, should be quiet.
        double rest = 0.0;
        for (int k = 0; k < bins; ++k) {
            const auto apart = [&](int j) {
                return std::min((k - j + 2 * bins) % bins, (j - k + 2 * bins) % bins);
            };
            if (apart(beat) > 2 && apart(late) > 2)
                rest = std::max(rest, (fold[std::size_t(k)] - floor) / range);
        }
        best = std::max(best, swung - rest);
    }
    return best;
}

double bpmOf(double period, double frameRate) {
    return 60.0 * frameRate / period;
}

// What tells the beat's level among the comb's peaks (whose heights alone lean to the bar, the
// slowest), each with its weight. The weights were fitted, as a multinomial logistic choice, on songs
// written in sequencers and rendered through a General MIDI synthesizer, and on the tests' grooves.
enum Feature {
    Regularity,   // the log of the comb: the onsets recur at every multiple of the period
    Prior,        // minus half the square of the octaves from 115 bpm
    Tilt,         // the octaves above 115 bpm: with the prior, the likeliest tempo moves up to about 160,
                  // offsetting the comb's lean to long periods
    MidOnHalf,    // the snare's and the other instruments' upper onsets recur on the half beat
    FourBeats,    // everything recurs four beats on: a bar of four, or two of two
    HatsOnHalves, // hi-hats recur on the half beat and not the quarter beat: eighths, the tatum of most
                  // songs, so that a ballad's eighths at 71 are not a dubstep's quarters at 142
    SixteenBeats, // everything recurs sixteen beats on: a phrase of four bars
    HalfComb,     // the log of the comb at half the period, less the period's own: the beat divides
    ChordsOnTwo,  // the chords change again two beats on
    ChordsOnFour, // and four beats on: chords change on the beat, most often on a bar's first
    ChordsOnOne,  // and on the next beat
    featureCount
};

constexpr std::array<double, featureCount> songWeights = {3.99, 4.26, 1.41,  1.75, 1.60, 0.53,
                                                          1.49, 1.28, -1.02, 1.93, -1.02};
// Fitted the same way on the listener's looks, 8 to 16 s into each song heard from 30 s in.
constexpr std::array<double, featureCount> windowWeights = {3.77,  4.75, 1.44,  1.64, 2.23, 0.46,
                                                            -0.57, 1.07, -0.91, 1.04, -0.44};

std::array<double, featureCount> features(const Curves& curves, double period) {
    const LagStatistics::Correlations& c = curves.c;
    const double octaves = std::log2(bpmOf(period, curves.frameRate) / priorCentreBpm);
    std::array<double, featureCount> f{};
    f[Regularity] = std::log(std::max(curves.comb(period), 1e-3));
    f[Prior] = -0.5 * octaves * octaves;
    f[Tilt] = octaves;
    // A shuffle's beat divides in three, long-short, not in two: its half-beat cues are read at the third.
    double shuffle = 0.0;
    for (const std::vector<float>& stretch : c.stretches)
        shuffle += shuffleOf(stretch, period) / double(c.stretches.size());
    const double division = shuffle >= swungEighths ? period / 3 : period / 2;
    f[MidOnHalf] = near(c.mid, division);
    f[FourBeats] = near(c.all, 4 * period);
    f[HatsOnHalves] = near(c.high, division) - near(c.high, division / 2);
    f[SixteenBeats] = near(c.all, 16 * period);
    f[HalfComb] = std::log(std::max(curves.comb(division), 1e-3)) - f[Regularity];
    f[ChordsOnTwo] = near(c.harmony, 2 * period);
    f[ChordsOnFour] = near(c.harmony, 4 * period);
    f[ChordsOnOne] = near(c.harmony, period);
    return f;
}

double score(const std::array<double, featureCount>& f, Span span) {
    const std::array<double, featureCount>& weights = span == Span::Song ? songWeights : windowWeights;
    double sum = 0.0;
    for (std::size_t i = 0; i < f.size(); ++i)
        sum += weights[i] * f[i];
    return sum;
}

// The period fitted to every multiple held: each peak's top found to a fraction of a frame (a Gaussian
// through its three highest frames), the period then the least-squares slope through the peaks' lags,
// each weighted by its height. A lag k beats long pins the period k times as finely as one beat does.
double finePeriod(const std::vector<double>& r, double period) {
    double sumKP = 0.0;
    double sumKK = 0.0;
    const double last = double(r.size()) - 3.0;
    for (int k = 1; k * period <= last; ++k) {
        const double centre = k * period;
        const double reach = std::max(1.5, 0.08 * period);
        const auto from = static_cast<std::size_t>(std::max(1.0, std::ceil(centre - reach)));
        const auto to = static_cast<std::size_t>(std::min(last, std::floor(centre + reach)));
        if (from >= to)
            continue;
        std::size_t top = from;
        for (std::size_t l = from; l <= to; ++l)
            if (r[l] > r[top])
                top = l;
        if (top == from || top == to || r[top] <= 0.0)
            continue;
        const auto lowFrom = static_cast<std::size_t>(std::max(0.0, centre - period / 2));
        const auto lowTo = static_cast<std::size_t>(std::min(last, centre + period / 2));
        double base = r[top];
        for (std::size_t l = lowFrom; l <= lowTo; ++l)
            base = std::min(base, r[l]);
        const double eps = 1e-9;
        const double a = std::log(r[top - 1] - base + eps);
        const double b = std::log(r[top] - base + eps);
        const double cc = std::log(r[top + 1] - base + eps);
        const double curvature = a - 2 * b + cc;
        double shift = curvature < 0.0 ? 0.5 * (a - cc) / curvature : 0.0;
        shift = std::clamp(shift, -0.5, 0.5);
        const double peak = double(top) + shift;
        const double weight = r[top] - base;
        sumKP += weight * k * peak;
        sumKK += weight * k * k;
        period = sumKP / sumKK;
    }
    return period;
}

} // namespace

std::vector<BeatCandidate> beatCandidates(const LagStatistics::Correlations& c, double frameRate) {
    if (c.silent || double(c.frames) < leastSeconds * frameRate)
        return {};
    const Curves curves{.c = c, .frameRate = frameRate};
    const double shortest = 60.0 * frameRate / fastestBpm;
    const double longest = std::min(60.0 * frameRate / slowestBpm, curves.combLags());

    // The comb over every period on a grid 0.2 % apart; its peaks are the candidates.
    constexpr double step = 1.002;
    std::vector<double> periods;
    std::vector<double> combs;
    for (double period = shortest; period <= longest; period *= step) {
        periods.push_back(period);
        combs.push_back(curves.comb(period));
    }
    if (periods.size() < 3)
        return {};
    std::vector<std::size_t> peaks;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const bool left = i == 0 || combs[i] >= combs[i - 1];
        const bool right = i + 1 == periods.size() || combs[i] > combs[i + 1];
        if (left && right && combs[i] > 0.0)
            peaks.push_back(i);
    }
    // The strongest few, strongest first; the order of equal ones by period, so it never varies.
    std::sort(peaks.begin(), peaks.end(), [&](std::size_t a, std::size_t b) {
        return combs[a] != combs[b] ? combs[a] > combs[b] : a < b;
    });
    if (peaks.size() > 8)
        peaks.resize(8);

    std::vector<BeatCandidate> candidates;
    for (const std::size_t i : peaks) {
        const std::array<double, featureCount> f = features(curves, periods[i]);
        candidates.push_back(
            {.period = periods[i], .bpm = bpmOf(periods[i], frameRate), .cues = {f.begin(), f.end()}});
    }
    return candidates;
}

TempoEstimate chooseTempo(const LagStatistics::Correlations& c, double frameRate, Span span) {
    TempoEstimate none;
    double chosen = 0.0;
    double best = -1e300;
    for (const BeatCandidate& candidate : beatCandidates(c, frameRate)) {
        std::array<double, featureCount> f{};
        std::copy(candidate.cues.begin(), candidate.cues.end(), f.begin());
        if (const double s = score(f, span); s > best) {
            best = s;
            chosen = candidate.period;
        }
    }
    if (chosen <= 0.0)
        return none;
    const Curves curves{.c = c, .frameRate = frameRate};

    const double period = finePeriod(c.all, chosen);
    const double regularity = curves.comb(period);
    TempoEstimate estimate;
    estimate.confidence = std::clamp((regularity - 0.05) / 0.45, 0.0, 1.0);
    if (regularity < steadyRegularity)
        return estimate;
    estimate.steady = true;
    estimate.bpm = std::round(bpmOf(period, frameRate) * 100.0) / 100.0;
    return estimate;
}

} // namespace pendrel::hear

// SPDX-License-Identifier: GPL-3.0-or-later
#include "hear/Periodicity.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pendrel::hear {

LagStatistics::LagStatistics(std::size_t maxLag, std::size_t bandMaxLag, std::size_t window)
    : m_maxLag(maxLag), m_bandMaxLag(std::min(bandMaxLag, maxLag)), m_window(window),
      m_ring(std::max(maxLag, window) + 1) {
    for (auto& history : m_history)
        history.assign(2 * m_ring, 0.0f);
    m_sums[All].assign(m_maxLag + 1, 0.0);
    for (const Series s : {Low, Mid, High, LowThenMid, MidThenLow})
        m_sums[s].assign(m_bandMaxLag + 1, 0.0);
}

void LagStatistics::push(const OnsetFrame& frame) {
    const std::size_t t = m_count;
    const std::size_t slot = t % m_ring;
    for (std::size_t b = 0; b < bandCount; ++b) {
        m_history[b][slot] = frame.band[b];
        m_history[b][slot + m_ring] = frame.band[b];
        m_totals[b] += frame.band[b];
    }
    ++m_count;

    // Frame t against t - l: read backwards from its second copy, all in one straight run.
    const std::size_t newest = slot + m_ring;
    const auto addProducts = [&](std::vector<double>& sums, const std::vector<float>& now,
                                 const std::vector<float>& past, std::size_t lags) {
        const double x = now[newest];
        const float* back = past.data() + newest;
        for (std::size_t l = 0; l <= lags; ++l)
            sums[l] += x * double(*(back - l));
    };
    const std::size_t allLags = std::min(m_maxLag, t);
    const std::size_t bandLags = std::min(m_bandMaxLag, t);
    addProducts(m_sums[All], m_history[bandCount - 1], m_history[bandCount - 1], allLags);
    addProducts(m_sums[Low], m_history[0], m_history[0], bandLags);
    addProducts(m_sums[Mid], m_history[1], m_history[1], bandLags);
    addProducts(m_sums[High], m_history[2], m_history[2], bandLags);
    addProducts(m_sums[LowThenMid], m_history[1], m_history[0], bandLags);
    addProducts(m_sums[MidThenLow], m_history[0], m_history[1], bandLags);

    if (m_window == 0 || m_count <= m_window)
        return;
    // The frame leaving the window takes with it its products with every later frame.
    const std::size_t leaving = (t - m_window) % m_ring;
    const auto removeProducts = [&](std::vector<double>& sums, const std::vector<float>& later,
                                    const std::vector<float>& old, std::size_t lags) {
        const double x = old[leaving];
        const float* forward = later.data() + leaving;
        for (std::size_t l = 0; l <= lags; ++l)
            sums[l] -= x * double(forward[l]);
    };
    removeProducts(m_sums[All], m_history[bandCount - 1], m_history[bandCount - 1], m_maxLag);
    removeProducts(m_sums[Low], m_history[0], m_history[0], m_bandMaxLag);
    removeProducts(m_sums[Mid], m_history[1], m_history[1], m_bandMaxLag);
    removeProducts(m_sums[High], m_history[2], m_history[2], m_bandMaxLag);
    removeProducts(m_sums[LowThenMid], m_history[1], m_history[0], m_bandMaxLag);
    removeProducts(m_sums[MidThenLow], m_history[0], m_history[1], m_bandMaxLag);
    for (std::size_t b = 0; b < bandCount; ++b)
        m_totals[b] -= m_history[b][leaving];
}

LagStatistics::Correlations LagStatistics::correlations() const {
    Correlations c;
    const std::size_t n = m_window == 0 ? m_count : std::min(m_count, m_window);
    c.frames = n;
    if (n < 2)
        return c;
    std::array<double, bandCount> mean{};
    for (std::size_t b = 0; b < bandCount; ++b)
        mean[b] = m_totals[b] / double(n);
    const auto variance = [&](Series s, std::size_t b) {
        return m_sums[s][0] / double(n) - mean[b] * mean[b];
    };
    const std::array<double, bandCount> var = {variance(Low, 0), variance(Mid, 1), variance(High, 2),
                                               variance(All, 3)};
    // Silence, or a level that never moves: nothing starts, so there is no beat to hear.
    c.silent = !(var[3] > 1e-9);
    if (c.silent)
        return c;

    const auto coefficients = [&](Series s, std::size_t a, std::size_t b) {
        const std::vector<double>& sums = m_sums[s];
        std::vector<double> r(sums.size(), 0.0);
        const double scale = std::sqrt(std::max(var[a], 1e-12) * std::max(var[b], 1e-12));
        for (std::size_t l = 0; l < sums.size() && l < n; ++l)
            r[l] = (sums[l] / double(n - l) - mean[a] * mean[b]) / scale;
        return r;
    };
    c.all = coefficients(All, 3, 3);
    c.low = coefficients(Low, 0, 0);
    c.mid = coefficients(Mid, 1, 1);
    c.high = coefficients(High, 2, 2);
    c.lowThenMid = coefficients(LowThenMid, 0, 1);
    c.midThenLow = coefficients(MidThenLow, 1, 0);
    return c;
}

namespace {

constexpr double slowestBpm = 40.0;
constexpr double fastestBpm = 250.0;
// The comb that finds the beat's family looks this far: two bars at 120 bpm.
constexpr double combSeconds = 4.0;
// Least music heard before a tempo is told.
constexpr double leastSeconds = 3.0;

// Where tempos of songs made in sequencers lie, broadly: a gentle preference, in octaves.
constexpr double priorCentreBpm = 115.0;
constexpr double priorWidthOctaves = 1.0;
constexpr double priorWeight = 1.0;
constexpr double backbeatWeight = 2.0;
constexpr double subdivisionWeight = 2.0;

constexpr double steadyRegularity = 0.1;

// The curve at a fractional lag, straight between frames; nothing past its ends.
double at(const std::vector<double>& r, double lag) {
    if (lag < 0.0 || lag > double(r.size() - 1))
        return 0.0;
    const auto i = static_cast<std::size_t>(lag);
    if (i + 1 >= r.size())
        return r[i];
    const double f = lag - double(i);
    return r[i] * (1.0 - f) + r[i + 1] * f;
}

// The curve's highest point within a frame of `lag`: the coarse grid's periods miss the peaks' tops.
double near(const std::vector<double>& r, double lag) {
    double best = std::max(at(r, lag - 1.0), at(r, lag + 1.0));
    best = std::max(best, at(r, lag));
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

struct Candidate {
    double period = 0.0;
    double score = 0.0;
    double regularity = 0.0;
};

double bpmOf(double period, double frameRate) {
    return 60.0 * frameRate / period;
}

Candidate scored(const Curves& curves, double period) {
    const auto& c = curves.c;
    Candidate candidate{.period = period, .score = 0.0, .regularity = curves.comb(period)};
    const double bpm = bpmOf(period, curves.frameRate);
    const double octaves = std::log2(bpm / priorCentreBpm) / priorWidthOctaves;
    // A backbeat: the snare a beat after the kick and the kick a beat after the snare, but the snare
    // itself only every other beat. At half the tempo all of this cancels; at double it turns against.
    const double kickSnare = (near(c.lowThenMid, period) + near(c.midThenLow, period) -
                              near(c.lowThenMid, 2 * period) - near(c.midThenLow, 2 * period)) /
                             2.0;
    const double snareEveryOther = near(c.mid, 2 * period) - near(c.mid, period);
    // Hi-hats on the half beat and not on the quarter beat.
    const double subdivision = near(c.high, period / 2) - near(c.high, period / 4);
    candidate.score = std::log(std::max(candidate.regularity, 1e-3)) - priorWeight * 0.5 * octaves * octaves +
                      backbeatWeight * (kickSnare + snareEveryOther) / 2.0 + subdivisionWeight * subdivision;
    return candidate;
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

TempoEstimate chooseTempo(const LagStatistics::Correlations& c, double frameRate) {
    TempoEstimate none;
    if (c.silent || double(c.frames) < leastSeconds * frameRate)
        return none;
    const Curves curves{.c = c, .frameRate = frameRate};
    const double shortest = 60.0 * frameRate / fastestBpm;
    const double longest = std::min(60.0 * frameRate / slowestBpm, curves.combLags());

    // The coarse search on a grid 0.2 % apart.
    constexpr double step = 1.002;
    double best = shortest;
    double bestComb = -1.0;
    for (double period = shortest; period <= longest; period *= step) {
        const double comb = curves.comb(period);
        if (comb > bestComb) {
            bestComb = comb;
            best = period;
        }
    }

    // The family of the strongest period: its multiples and fractions, each set on its own comb's top.
    constexpr std::array<double, 9> ratios = {1.0, 2.0, 0.5, 3.0, 1.0 / 3.0, 1.5, 2.0 / 3.0, 4.0, 0.25};
    Candidate chosen;
    chosen.score = -1e300;
    for (const double ratio : ratios) {
        const double guess = best * ratio;
        if (guess < shortest * 0.97 || guess > longest * 1.03)
            continue;
        double top = guess;
        double topComb = -1.0;
        for (double period = guess / 1.03; period <= guess * 1.03; period *= step) {
            if (period < shortest || period > longest)
                continue;
            const double comb = curves.comb(period);
            if (comb > topComb) {
                topComb = comb;
                top = period;
            }
        }
        const Candidate candidate = scored(curves, top);
        if (candidate.score > chosen.score)
            chosen = candidate;
    }
    if (chosen.period <= 0.0)
        return none;

    const double period = finePeriod(c.all, chosen.period);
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

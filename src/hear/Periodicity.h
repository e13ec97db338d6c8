// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hear/OnsetEnvelope.h"
#include "hear/TempoEstimate.h"

#include <array>
#include <cstddef>
#include <vector>

namespace pendrel::hear {

// The onset strengths' correlations with themselves a lag later, summed over every frame heard (or
// over the last `window` frames only), in bounded memory: all onsets' up to `maxLag` frames, the mid
// and high bands' up to `bandMaxLag`, the chords' changes up to `harmonyMaxLag`.
class LagStatistics {
public:
    // window 0: every frame since the start counts, and up to `stretchCount` stretches of onsets
    // `stretchLength` frames long are kept, spread evenly over everything heard.
    LagStatistics(std::size_t maxLag, std::size_t bandMaxLag, std::size_t harmonyMaxLag,
                  std::size_t window = 0, std::size_t stretchLength = 0);

    void push(const OnsetFrame& frame);
    std::size_t frames() const { return m_count; }

    // Correlation coefficients by lag (1 at lag 0), each from the frames pairs of that lag span.
    struct Correlations {
        std::vector<double> all;
        std::vector<double> mid;
        std::vector<double> high;
        std::vector<double> harmony;
        // Stretches of all onsets, oldest frame first, to tell where in the beat they fall: the window's
        // frames, or for a whole song a few stretches spread over it (its last seconds are often an
        // ending that rings out).
        std::vector<std::vector<float>> stretches;
        std::size_t frames = 0;
        bool silent = true;
    };
    Correlations correlations() const;

private:
    std::size_t m_maxLag;
    std::size_t m_bandMaxLag;
    std::size_t m_harmonyMaxLag;
    std::size_t m_window;
    std::size_t m_ring; // frames kept, each written twice for a straight read
    std::array<std::vector<float>, bandCount> m_history; // 2 * m_ring each
    std::array<std::vector<double>, bandCount> m_sums;   // products by lag
    std::array<double, bandCount> m_totals{};            // the frames' sums, for their means
    struct Stretch {
        std::size_t start = 0;
        std::vector<float> onsets;
    };
    std::size_t m_stretchLength;
    std::size_t m_stride;
    std::vector<Stretch> m_stretches;
    std::size_t m_count = 0;
};

// The statistics the estimator keeps of a whole song, and the listener of its last seconds, at
// `frameRate` onset frames a second.
LagStatistics songStatistics(double frameRate);
LagStatistics windowStatistics(double frameRate);

// A period the comb finds the onsets recurring at, with the cues that tell whether it is the beat
// rather than its multiple or fraction (see Periodicity.cpp), in the order their weights have.
struct BeatCandidate {
    double period = 0.0; // frames
    double bpm = 0.0;
    std::vector<double> cues;
};

// The comb's strongest peaks, strongest first, each with its cues. Empty where no tempo can be told.
std::vector<BeatCandidate> beatCandidates(const LagStatistics::Correlations& correlations, double frameRate);

// What the correlations were gathered over: a whole song (lags to 24 s), or the listener's last 8 s
// (lags to 4 s). Each has weights of its own, as the cues read differently over the two.
enum class Span { Song, Window };

// The tempo the correlations tell, at `frameRate` frames a second: the beat's period chosen among its
// multiples and fractions by the weighed cues, then fitted to a fraction of a frame over every lag held.
TempoEstimate chooseTempo(const LagStatistics::Correlations& correlations, double frameRate,
                          Span span = Span::Song);

} // namespace pendrel::hear

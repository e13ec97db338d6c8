// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace pendrel::hear {

// The onsets that tell the beat's level apart, and all of them together: the snare's crack and the
// upper half of most instruments (1 to 5 kHz), the hi-hats and cymbals (5 to 15 kHz), the chords'
// changes (how far the notes' pitch classes over the half-second after differ from those over the
// half-second before), and everything from 30 Hz up, the kick's and the bass's few bins weighing as
// much as the hats' many.
enum class Band { Mid, High, Harmony, All };
constexpr std::size_t bandCount = 4;

// How strongly something starts in each band during one hop (about 10 ms): the log-compressed spectral
// flux, half-wave rectified, less its mean over the surrounding quarter-second either side, so that a
// loud passage weighs no more than a quiet one with the same rhythm.
struct OnsetFrame {
    std::array<float, bandCount> band{};
    float operator[](Band b) const { return band[static_cast<std::size_t>(b)]; }
};

// The onset strengths of mono audio at any sample rate. Audio may come in blocks of any size: frames
// are cut at the same samples however the blocks fall, so the same audio always gives the same frames.
class OnsetEnvelope {
public:
    explicit OnsetEnvelope(int sampleRate);
    ~OnsetEnvelope();
    OnsetEnvelope(const OnsetEnvelope&) = delete;
    OnsetEnvelope& operator=(const OnsetEnvelope&) = delete;

    // Frames a second: the sample rate over the hop, a whole number of samples near 10 ms.
    double frameRate() const { return m_frameRate; }

    // Where the `index`th frame handed out is centred, in seconds from the first sample: frames come out
    // a quarter-second late, once the mean taken off them is known.
    double frameSeconds(std::size_t index) const { return double(index + m_recent.size() / 2) / m_frameRate; }

    // Appends to `frames` one frame for every hop these samples complete.
    void add(const float* mono, std::size_t count, std::vector<OnsetFrame>& frames);

private:
    void analyseFrame(std::vector<OnsetFrame>& frames);
    void analysePitch();
    float chordChange() const;

    struct Fft;
    std::unique_ptr<Fft> m_fft;
    std::unique_ptr<Fft> m_pitchFft;
    std::size_t m_size = 0;
    std::size_t m_pitchSize = 0; // the pitch classes' longer window, centred on the same sample
    std::size_t m_hop = 0;
    double m_frameRate = 0.0;
    std::vector<float> m_window;
    std::vector<float> m_pitchWindow;
    std::vector<float> m_pending; // the pitch window's samples, oldest first; the onsets' are its middle
    std::size_t m_filled = 0;
    std::vector<float> m_previousLog;
    std::vector<float> m_currentLog;
    std::array<std::size_t, 5> m_bandEdges{}; // bins: low, body, mid and high, from [0] up to [4]
    // The raw flux of the last frames, for the centred mean that is taken off.
    std::vector<std::array<float, bandCount>> m_recent;
    std::array<double, bandCount> m_recentSum{};
    std::size_t m_recentCount = 0;
    // Each bin's pitch class (or none), and the pitch classes' strengths of the last second's frames,
    // each frame's summing to 1.
    std::vector<int> m_pitchClass;
    std::vector<std::array<float, 12>> m_chroma;
    std::array<float, 12> m_lastChroma{};
};

} // namespace pendrel::hear

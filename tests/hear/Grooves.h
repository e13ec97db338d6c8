// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A tiny drum machine for the tests: kick, snare and hi-hats with a bass and a chord under them,
// every hit on its exact sample, so that a song's tempo is known to the last digit.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace pendrel::hear::test {

enum class Feel {
    Rock,        // kick on 1 and 3, snare on 2 and 4, hats on the eighths
    HalfTime,    // kick on 1, snare on 3, hats on the eighths
    Swing,       // the eighths swung: the second at two thirds of the beat
    Shuffle,     // a blues shuffle: hats, bass and chord all long-short, on the beat and at two thirds
    Waltz,       // 3/4: kick on 1, snare on 2 and 3, hats on the beats
    Breakbeat,   // kick on 1 and the and of 3, snare on 2 and 4, hats on the eighths (drum and bass)
    FourOnFloor, // kick on every beat, hats between
};

struct Groove {
    double bpm = 120.0;
    Feel feel = Feel::Rock;
    double seconds = 30.0;
    int rate = 44100;
};

class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    float next() {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(m_state)) / 2147483648.0f;
    }

private:
    std::uint32_t m_state;
};

inline void addKick(std::vector<float>& out, std::size_t at, int rate, float gain) {
    double phase = 0.0;
    for (std::size_t i = 0; i < std::size_t(rate * 0.3) && at + i < out.size(); ++i) {
        const double t = double(i) / rate;
        phase += 2.0 * std::numbers::pi * (50.0 + 70.0 * std::exp(-t * 30.0)) / rate;
        out[at + i] += gain * float(std::sin(phase) * std::exp(-t * 12.0));
    }
}

inline void addSnare(std::vector<float>& out, std::size_t at, int rate, float gain, Noise& noise) {
    float low = 0.0f;
    for (std::size_t i = 0; i < std::size_t(rate * 0.2) && at + i < out.size(); ++i) {
        const double t = double(i) / rate;
        const float n = noise.next();
        low += 0.3f * (n - low);
        const double body = std::sin(2.0 * std::numbers::pi * 190.0 * t) * std::exp(-t * 30.0);
        out[at + i] += gain * float((0.6 * (n - low) + 0.4 * body) * std::exp(-t * 18.0));
    }
}

inline void addHat(std::vector<float>& out, std::size_t at, int rate, float gain, Noise& noise) {
    float previous = 0.0f;
    for (std::size_t i = 0; i < std::size_t(rate * 0.06) && at + i < out.size(); ++i) {
        const double t = double(i) / rate;
        const float n = noise.next();
        out[at + i] += gain * float((n - previous) * 0.5 * std::exp(-t * 70.0));
        previous = n;
    }
}

inline void addTone(std::vector<float>& out, std::size_t at, std::size_t length, int rate, double hz,
                    float gain) {
    for (std::size_t i = 0; i < length && at + i < out.size(); ++i) {
        const double t = double(i) / rate;
        const double attack = std::min(1.0, t / 0.01);
        out[at + i] += gain * float(attack * std::exp(-t * 3.0) * std::sin(2.0 * std::numbers::pi * hz * t));
    }
}

// The groove from its first downbeat at 0.1 s, with a bass note on every beat and a chord each bar.
inline std::vector<float> renderGroove(const Groove& groove, std::uint32_t seed = 1) {
    std::vector<float> out(static_cast<std::size_t>(groove.seconds * groove.rate), 0.0f);
    Noise noise(seed);
    const int beatsPerBar = groove.feel == Feel::Waltz ? 3 : 4;
    const double beat = 60.0 / groove.bpm;
    const auto sampleAt = [&](double beats) {
        return static_cast<std::size_t>(std::llround((0.1 + beats * beat) * groove.rate));
    };
    const double basses[] = {55.0, 55.0, 65.41, 49.0};
    for (int bar = 0; sampleAt(bar * beatsPerBar) < out.size(); ++bar) {
        const double b0 = bar * beatsPerBar;
        const double root = basses[bar % 4];
        for (const double chordHz : {root * 4, root * 5, root * 6})
            addTone(out, sampleAt(b0), sampleAt(b0 + beatsPerBar) - sampleAt(b0), groove.rate, chordHz,
                    0.05f);
        for (int i = 0; i < beatsPerBar; ++i)
            addTone(out, sampleAt(b0 + i), sampleAt(b0 + i + 1) - sampleAt(b0 + i), groove.rate, root, 0.25f);
        if (groove.feel == Feel::Shuffle)
            for (int i = 0; i < beatsPerBar; ++i) {
                const std::size_t late = sampleAt(b0 + i + 2.0 / 3.0);
                addTone(out, late, sampleAt(b0 + i + 1) - late, groove.rate, root * 1.5, 0.2f);
                for (const double chordHz : {root * 4, root * 5, root * 6})
                    addTone(out, late, sampleAt(b0 + i + 1) - late, groove.rate, chordHz, 0.04f);
            }
        switch (groove.feel) {
        case Feel::Rock:
        case Feel::Swing:
        case Feel::Shuffle:
            addKick(out, sampleAt(b0), groove.rate, 0.8f);
            addKick(out, sampleAt(b0 + 2), groove.rate, 0.8f);
            addSnare(out, sampleAt(b0 + 1), groove.rate, 0.5f, noise);
            addSnare(out, sampleAt(b0 + 3), groove.rate, 0.5f, noise);
            for (int i = 0; i < 4; ++i) {
                addHat(out, sampleAt(b0 + i), groove.rate, 0.3f, noise);
                addHat(out, sampleAt(b0 + i + (groove.feel == Feel::Rock ? 0.5 : 2.0 / 3.0)), groove.rate,
                       0.2f, noise);
            }
            break;
        case Feel::HalfTime:
            addKick(out, sampleAt(b0), groove.rate, 0.8f);
            addSnare(out, sampleAt(b0 + 2), groove.rate, 0.5f, noise);
            for (int i = 0; i < 8; ++i)
                addHat(out, sampleAt(b0 + i * 0.5), groove.rate, i % 2 == 0 ? 0.3f : 0.2f, noise);
            break;
        case Feel::Waltz:
            addKick(out, sampleAt(b0), groove.rate, 0.8f);
            addSnare(out, sampleAt(b0 + 1), groove.rate, 0.35f, noise);
            addSnare(out, sampleAt(b0 + 2), groove.rate, 0.35f, noise);
            for (int i = 0; i < 3; ++i)
                addHat(out, sampleAt(b0 + i), groove.rate, 0.25f, noise);
            break;
        case Feel::Breakbeat:
            addKick(out, sampleAt(b0), groove.rate, 0.8f);
            addKick(out, sampleAt(b0 + 2.5), groove.rate, 0.7f);
            addSnare(out, sampleAt(b0 + 1), groove.rate, 0.5f, noise);
            addSnare(out, sampleAt(b0 + 3), groove.rate, 0.5f, noise);
            for (int i = 0; i < 8; ++i)
                addHat(out, sampleAt(b0 + i * 0.5), groove.rate, 0.2f, noise);
            break;
        case Feel::FourOnFloor:
            for (int i = 0; i < 4; ++i) {
                addKick(out, sampleAt(b0 + i), groove.rate, 0.8f);
                addHat(out, sampleAt(b0 + i + 0.5), groove.rate, 0.3f, noise);
            }
            addSnare(out, sampleAt(b0 + 1), groove.rate, 0.3f, noise);
            addSnare(out, sampleAt(b0 + 3), groove.rate, 0.3f, noise);
            break;
        }
    }
    return out;
}

// Noise of a steady level: nothing in it starts more than anything else.
inline std::vector<float> renderNoise(double seconds, int rate, std::uint32_t seed = 7) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    Noise noise(seed);
    for (float& s : out)
        s = 0.3f * noise.next();
    return out;
}

// Something like speech: bursts of voiced noise of random lengths at random gaps, three to six a second.
inline std::vector<float> renderBabble(double seconds, int rate, std::uint32_t seed = 11) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
    Noise noise(seed);
    std::size_t at = 0;
    while (at < out.size()) {
        const double length = 0.08 + 0.15 * (0.5 + 0.5 * noise.next());
        const double pitch = 110.0 + 60.0 * (0.5 + 0.5 * noise.next());
        const auto n = static_cast<std::size_t>(length * rate);
        for (std::size_t i = 0; i < n && at + i < out.size(); ++i) {
            const double t = double(i) / rate;
            const double shape = std::sin(std::numbers::pi * double(i) / double(n));
            out[at + i] +=
                float(shape * (0.2 * std::sin(2.0 * std::numbers::pi * pitch * t) + 0.1 * noise.next()));
        }
        at += n + static_cast<std::size_t>((0.03 + 0.25 * (0.5 + 0.5 * noise.next())) * rate);
    }
    return out;
}

} // namespace pendrel::hear::test

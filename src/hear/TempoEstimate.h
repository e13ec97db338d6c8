// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace pendrel::hear {

// What listening to a stretch of audio found: the tempo as a DAW writes it (quarter notes a minute),
// or no steady beat (silence, speech, a drone).
struct TempoEstimate {
    bool steady = false;
    double bpm = 0.0;        // to 0.01, when steady
    double confidence = 0.0; // 0 to 1
};

// The tempo of mono audio fed in blocks of any size. Memory stays bounded whatever the length fed, and
// the same input, however it is cut into blocks, always gives the same figure.
class TempoEstimator {
public:
    explicit TempoEstimator(int sampleRate);
    ~TempoEstimator();
    TempoEstimator(const TempoEstimator&) = delete;
    TempoEstimator& operator=(const TempoEstimator&) = delete;

    void add(const float* mono, std::size_t frames);
    // The tempo of everything fed so far (a whole file).
    TempoEstimate estimate() const;
    double seconds() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The tempo of live audio over its last seconds, for listening: not steady until it is sure, and it
// follows a change of tempo.
class TempoListener {
public:
    explicit TempoListener(int sampleRate);
    ~TempoListener();
    TempoListener(const TempoListener&) = delete;
    TempoListener& operator=(const TempoListener&) = delete;

    void add(const float* mono, std::size_t frames);
    TempoEstimate current() const;
    // While a tempo is told: where its latest beat heard fell, in seconds from the first sample added
    // (negative when none). The beat is where the onsets of the last seconds, folded over the tempo's
    // beat, are strongest: the kick and snare's places in most songs, and where a song stresses its
    // off-beats, those.
    double lastBeatSeconds() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A sound file's tempo, decoded through libsndfile (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3; any rate,
// its channels mixed to one).
struct FileTempo {
    enum class Status { Tempo, NoSteadyBeat, Unreadable, Cancelled };
    Status status = Status::Unreadable;
    TempoEstimate estimate;
    std::string error;    // Unreadable: one line that says why ("not a sound file", "cut short", ...)
    double seconds = 0.0; // the audio's length
};

// `progress`, when given, hears the share done (0 to 1) now and then; returning false cancels.
FileTempo tempoOfFile(const std::string& path, const std::function<bool(double share)>& progress = {});

} // namespace pendrel::hear

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/ClickVoices.h"
#include "tempo/Meter.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace pendrel::audio {

// Renders the metronome's output stream: silence, with the click copied in at exact beat positions.
// It knows nothing of devices or clocks; a frame count is the only time it has. Beat n of the current
// grid starts at origin + floor(n * rate * 60 * den / num) frames, computed afresh from integers for
// every beat, so the fractional part of a beat is carried exactly and no error builds up over hours.
class BeatScheduler {
public:
    struct Click {
        std::int64_t frame; // stream frame at which the click's first sample plays
        std::int64_t beat;  // step number of the grid (1 = one step after the grid's origin), -1 for play()
    };

    // click holds interleaved 16-bit frames with `channels` samples each, already in the stream's rate;
    // the accent and the step between beats are made from it (see ClickVoices).
    BeatScheduler(int sampleRate, int channels, std::vector<std::int16_t> click);
    // The same with all three voices given, at the stream's rate and channel count.
    BeatScheduler(int sampleRate, ClickVoices voices);

    // Other sounds from the next rendered frame on: a click sounding then goes on with the new voice's
    // samples from where it is, and ends with it. The voices must be at the stream's rate and channels.
    void setVoices(ClickVoices voices);

    // Bars and steps: the grid's steps are the meter's (meter.subdivision a beat, so setTempo takes the
    // tempo of the steps), step barStep is a bar's first, and steps before firstStep do not sound. Each
    // step plays the meter's voice for its place; with no meter set every step plays the click.
    void setPattern(const tempo::Meter& meter, std::int64_t barStep, std::int64_t firstStep);

    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    std::int64_t clickFrames() const;
    // The part of the click that is played: all of it, or one beat where the click is longer, so that a
    // long sound never silences the beats after it.
    std::int64_t playedClickFrames() const { return m_playedFrames; }
    // Frames rendered so far: the stream position of the next frame render() writes.
    std::int64_t position() const { return m_position; }

    // Restarts the grid at `origin` with a new tempo of num/den beats per minute: the next beat comes one
    // new beat after `origin`. An origin already rendered is allowed (the caller may know that the
    // listener is behind the render position); beats before position() are then not played.
    void setTempo(std::int64_t bpmNum, std::int64_t bpmDen, std::int64_t origin);
    void setTempo(std::int64_t bpm) { setTempo(bpm, 1, m_position); }
    // Same tempo, fresh count from `origin`.
    void restartBeat(std::int64_t origin);
    // The same beats laid again at `origin`, where a fresh measure of the stream's timing puts them: beat
    // n is still beat n, and a beat already started is not started again, however the grid moved.
    void moveGrid(std::int64_t origin);
    void restartBeat() { restartBeat(m_position); }
    // Muting keeps the grid where it is, so unmuting clicks at the next point of the running grid.
    // Unmuting also ends a fade-out.
    void setSounding(bool on);
    bool isSounding() const { return m_sounding; }
    // One click at the next rendered frame, dropped if the previous click is still sounding there.
    void play() { m_playRequested = true; }
    // Mutes, and lets a click still sounding at the render position die away over `frames` frames
    // (straight down to zero) instead of ending in a step. Nothing is heard after that.
    void fadeOut(std::int64_t frames);

    // Stream frame of beat n of the current grid.
    std::int64_t beatStart(std::int64_t n) const;
    std::int64_t gridOrigin() const { return m_origin; }

    void render(std::int16_t* out, std::int64_t frames);

    // Moves the render position to `frame` without rendering. Forward, it steps over a stretch the
    // listener can no longer hear (a stall): the sounding beats in it are dropped, not played late, and
    // their number is returned. Backward, it rewinds over a stretch that was rendered but thrown away
    // unheard, to be rendered afresh. With keepUnheard (after moveGrid put the same beats a little
    // earlier), a beat whose click was thrown away unheard but whose place now lies before `frame`
    // starts at `frame`: late, not lost.
    std::int64_t seek(std::int64_t frame, bool keepUnheard = false);

    // Appends the clicks started since the last call to `out` and forgets them.
    void takeClicks(std::vector<Click>& out);
    // Sounding beats that found the previous click still playing and so were left out.
    std::int64_t skippedBeats() const { return m_skippedBeats; }

private:
    std::int64_t firstBeatAtOrAfter(std::int64_t frame) const;
    bool clickSoundingAt(std::int64_t frame) const;
    void startClick(std::int64_t frame, std::int64_t beat, tempo::Voice voice);
    std::int64_t playedFrames(tempo::Voice voice) const;

    int m_rate;
    int m_channels;
    ClickVoices m_voices;
    tempo::Meter m_meter{};
    std::int64_t m_barStep = 0;
    std::int64_t m_firstStep = std::numeric_limits<std::int64_t>::min();
    tempo::Voice m_lastVoice = tempo::Voice::Normal;

    std::int64_t m_playedFrames = 0;
    std::int64_t m_position = 0;
    // A beat lasts m_beatNum / m_beatDen frames (rate * 60 * den / num), kept as an exact fraction.
    std::int64_t m_beatNum = 0;
    std::int64_t m_beatDen = 1;
    std::int64_t m_origin = 0;
    std::int64_t m_nextBeat = 1;
    bool m_sounding = false;
    bool m_playRequested = false;
    std::int64_t m_fadeStart = 0;
    std::int64_t m_fadeFrames = 0; // 0: no fade-out under way

    std::int64_t m_lastClickStart;
    // The last few clicks begun, newest at m_nextRecent - 1: a rewind finds the one still sounding, and
    // the last beat still started.
    std::array<std::int64_t, 4> m_recentStarts{};
    std::array<std::int64_t, 4> m_recentBeats{};
    std::array<tempo::Voice, 4> m_recentVoices{};
    std::int64_t m_lastBeatStarted; // of the beats in force: none before it is started again
    std::int64_t m_lateBeat = -1;   // a beat to start at the next rendered frame (see seek)
    std::size_t m_nextRecent = 0;
    std::int64_t m_skippedBeats = 0;
    std::vector<Click> m_clicks;
    struct Start {
        std::int64_t frame;
        tempo::Voice voice;
    };
    std::vector<Start> m_startsInBuffer; // reused so that render() does not allocate
};

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/BeatScheduler.h"

#include "tempo/ExactDivision.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace pendrel::audio {

using tempo::floorDiv;
using tempo::Wide;

namespace {
// Cuts off a trailing partial frame, so the later per-frame copies see whole frames: 1001 samples
// in stereo become 1000. A channel count of zero or less skips the modulo and is refused by the
// constructor instead.
std::vector<std::int16_t> wholeFrames(std::vector<std::int16_t> click, int channels) {
    if (channels > 0)
        click.resize(click.size() - click.size() % static_cast<std::size_t>(channels));
    return click;
}
} // namespace

BeatScheduler::BeatScheduler(int sampleRate, int channels, std::vector<std::int16_t> click)
    : BeatScheduler(sampleRate, ClickVoices::fromNormal(wholeFrames(std::move(click), channels),
                                                        std::max(1, sampleRate), std::max(1, channels))) {
    // The other constructor has finished by now and has itself refused a bad rate. The channel
    // count was raised to at least 1 for it, so a count of zero or less is caught only here.
    if (sampleRate <= 0 || channels <= 0)
        throw std::invalid_argument("BeatScheduler: sample rate and channel count must be positive");
}

BeatScheduler::BeatScheduler(int sampleRate, ClickVoices voices)
    : m_rate(sampleRate), m_channels(voices.channels), m_voices(std::move(voices)),
      m_lastClickStart(std::numeric_limits<std::int64_t>::min() / 2),
      m_lastBeatStarted(std::numeric_limits<std::int64_t>::min()) {
    // Both fill values lie far before any real frame or beat, so clickSoundingAt() is false and
    // render() finds no beat already started.
    m_recentStarts.fill(m_lastClickStart);
    m_recentBeats.fill(m_lastBeatStarted);
    if (sampleRate <= 0 || m_channels <= 0 || m_voices.rate != sampleRate)
        throw std::invalid_argument("BeatScheduler: the voices must be at a positive rate, the stream's");
    // Needs the checked rate and the voices, since it works out the step length and from it how
    // much of the click is played. At 48000 Hz a step is 24000 frames.
    setTempo(120, 1, 0);
}

void BeatScheduler::setVoices(ClickVoices voices) {
    if (voices.rate != m_rate || voices.channels != m_channels)
        throw std::invalid_argument("BeatScheduler: new voices must be at the stream's rate and channels");
    m_voices = std::move(voices);
    m_playedFrames = playedFrames(tempo::Voice::Normal);
}

std::int64_t BeatScheduler::clickFrames() const {
    return m_voices.framesOf(tempo::Voice::Normal);
}

// Neighbouring steps lie at least floor(m_beatNum / m_beatDen) frames apart, so cutting to that
// length keeps a long sound from still playing at the next step and having it skipped.
std::int64_t BeatScheduler::playedFrames(tempo::Voice voice) const {
    // A sound longer than a step is cut where the next step begins.
    return std::max<std::int64_t>(1, std::min(m_voices.framesOf(voice), m_beatNum / m_beatDen));
}

void BeatScheduler::setPattern(const tempo::Meter& meter, std::int64_t barStep, std::int64_t firstStep) {
    m_meter = meter;
    m_barStep = barStep;
    m_firstStep = firstStep;
}

void BeatScheduler::setTempo(std::int64_t bpmNum, std::int64_t bpmDen, std::int64_t origin) {
    if (bpmNum <= 0 || bpmDen <= 0)
        throw std::invalid_argument("BeatScheduler: tempo must be positive");
    m_beatNum = std::int64_t{m_rate} * 60 * bpmDen;
    m_beatDen = bpmNum;
    m_playedFrames = playedFrames(tempo::Voice::Normal);
    // Must come after the new fraction is stored, because finding the next beat divides by it.
    restartBeat(origin);
}

void BeatScheduler::restartBeat(std::int64_t origin) {
    // A fresh count: the beats begun so far are of another numbering.
    m_lastBeatStarted = std::numeric_limits<std::int64_t>::min();
    m_recentBeats.fill(m_lastBeatStarted);
    moveGrid(origin);
}

// Keeps m_lastBeatStarted and the recent clicks, unlike restartBeat(), so render() can pass over
// beats it has already started.
void BeatScheduler::moveGrid(std::int64_t origin) {
    m_origin = origin;
    m_nextBeat = firstBeatAtOrAfter(m_position);
}

std::int64_t BeatScheduler::beatStart(std::int64_t n) const {
    // At 44100 Hz and 130 bpm a beat is 2646000 / 130 = 20353.85 frames, so beats 1, 2 and 3 start
    // at 20353, 40707 and 61061: the gaps vary by a frame but the error never grows.
    return m_origin + floorDiv(Wide{n} * m_beatNum, m_beatDen);
}

std::int64_t BeatScheduler::firstBeatAtOrAfter(std::int64_t frame) const {
    // Smallest n >= 1 with floor(n * num / den) >= d, that is n >= d * den / num.
    const std::int64_t d = frame - m_origin;
    if (d <= 0)
        return 1;
    // Negating before and after floorDiv rounds up. With 24000-frame beats, d = 24000 gives beat 1
    // and d = 24001 gives beat 2.
    const std::int64_t n = -floorDiv(-Wide{d} * m_beatDen, m_beatNum);
    return std::max<std::int64_t>(1, n);
}

// Muting stops new beats only; render() still copies the rest of a click already begun.
void BeatScheduler::setSounding(bool on) {
    m_sounding = on;
    if (on)
        m_fadeFrames = 0;
}

void BeatScheduler::fadeOut(std::int64_t frames) {
    m_sounding = false;
    m_playRequested = false;
    m_fadeStart = m_position;
    // At least 1, since 0 means no fade and render() divides by this.
    m_fadeFrames = std::max<std::int64_t>(1, frames);
}

bool BeatScheduler::clickSoundingAt(std::int64_t frame) const {
    return frame < m_lastClickStart + playedFrames(m_lastVoice);
}

std::int64_t BeatScheduler::seek(std::int64_t frame, bool keepUnheard) {
    std::int64_t dropped = 0;
    // A late beat waiting from an earlier seek is given up; only this call can set a new one.
    m_lateBeat = -1;
    if (frame > m_position) {
        for (std::int64_t at = beatStart(m_nextBeat); at < frame; at = beatStart(++m_nextBeat))
            dropped += m_sounding ? 1 : 0;
    } else if (frame < m_position) {
        // What was rendered from here on is gone; a click begun there never started for the listener,
        // and one begun before goes on sounding into what is rendered afresh.
        std::int64_t unheard = -1; // the last beat whose click began in what is thrown away
        if (m_lastClickStart >= frame) {
            for (std::size_t i = 0; i < m_recentStarts.size(); ++i)
                if (m_recentStarts[i] >= frame)
                    unheard = std::max(unheard, m_recentBeats[i]);
            m_lastClickStart = std::numeric_limits<std::int64_t>::min() / 2;
            m_lastBeatStarted = std::numeric_limits<std::int64_t>::min();
            // Rebuilds the last click from the starts that survive the rewind. The voice must be
            // picked before m_lastClickStart is raised, or the comparison would never see a newer
            // start.
            for (std::size_t i = 0; i < m_recentStarts.size(); ++i) {
                if (m_recentStarts[i] >= frame) {
                    m_recentStarts[i] = std::numeric_limits<std::int64_t>::min() / 2;
                    m_recentBeats[i] = std::numeric_limits<std::int64_t>::min();
                }
                if (m_recentStarts[i] > m_lastClickStart)
                    m_lastVoice = m_recentVoices[i];
                m_lastClickStart = std::max(m_lastClickStart, m_recentStarts[i]);
                m_lastBeatStarted = std::max(m_lastBeatStarted, m_recentBeats[i]);
            }
        }
        // Clicks not yet taken are withdrawn here; those already handed out by takeClicks() are
        // the caller's to drop, as ClickRun does with its pending list.
        m_clicks.erase(std::remove_if(m_clicks.begin(), m_clicks.end(),
                                      [frame](const Click& c) { return c.frame >= frame; }),
                       m_clicks.end());
        m_nextBeat = firstBeatAtOrAfter(frame);
        // Example with 24000-frame beats: beat 5 was rendered at 120000, the origin moves from 0
        // to -100, and the rewind goes to 119950. Beat 5 now belongs at 119900, the next beat is
        // 6, and so 5 is kept to start at 119950.
        if (keepUnheard && unheard >= 0 && unheard < m_nextBeat && unheard > m_lastBeatStarted)
            m_lateBeat = unheard;
    }
    m_position = frame;
    return dropped;
}

void BeatScheduler::startClick(std::int64_t frame, std::int64_t beat, tempo::Voice voice) {
    m_lastClickStart = frame;
    m_lastVoice = voice;
    m_recentStarts[m_nextRecent] = frame;
    // A click from play() has no beat number, so it is stored as the minimum and cannot pass for a
    // started beat after a rewind.
    m_recentBeats[m_nextRecent] = beat >= 0 ? beat : std::numeric_limits<std::int64_t>::min();
    m_recentVoices[m_nextRecent] = voice;
    if (beat >= 0)
        m_lastBeatStarted = beat;
    m_nextRecent = (m_nextRecent + 1) % m_recentStarts.size();
    m_startsInBuffer.push_back({frame, voice});
    m_clicks.push_back({frame, beat});
}

void BeatScheduler::render(std::int16_t* out, std::int64_t frames) {
    const std::int64_t begin = m_position;
    const std::int64_t end = begin + frames;
    m_startsInBuffer.clear();
    // A click begun in an earlier buffer may still have samples to give.
    if (clickSoundingAt(begin))
        m_startsInBuffer.push_back({m_lastClickStart, m_lastVoice});

    // The request is used up even when a sounding click suppresses it.
    if (m_playRequested) {
        m_playRequested = false;
        if (!clickSoundingAt(begin))
            startClick(begin, -1, tempo::Voice::Normal);
    }
    // Handled before the grid loop, so that a grid beat falling inside the late click is skipped
    // rather than laid over it.
    if (m_lateBeat >= 0) {
        const std::int64_t beat = std::exchange(m_lateBeat, -1);
        const tempo::Voice voice = m_meter.voiceAt(beat - m_barStep);
        if (m_sounding && beat >= m_firstStep && voice != tempo::Voice::Silent && !clickSoundingAt(begin))
            startClick(begin, beat, voice);
    }
    // The count advances through muted and silent steps too, which keeps the grid running for a
    // later unmute.
    for (std::int64_t at = beatStart(m_nextBeat); at < end; at = beatStart(++m_nextBeat)) {
        // A grid laid again a little later finds the beat it last started still ahead of it.
        if (!m_sounding || m_nextBeat <= m_lastBeatStarted || m_nextBeat < m_firstStep)
            continue;
        const tempo::Voice voice = m_meter.voiceAt(m_nextBeat - m_barStep);
        if (voice == tempo::Voice::Silent)
            continue;
        if (clickSoundingAt(at))
            ++m_skippedBeats;
        else
            startClick(at, m_nextBeat, voice);
    }

    // Clicks are copied over this silence, not mixed, which relies on clickSoundingAt() having
    // kept them from overlapping.
    std::memset(out, 0, static_cast<std::size_t>(frames * m_channels) * sizeof(std::int16_t));
    for (const Start& start : m_startsInBuffer) {
        const std::span<const std::int16_t> sound = m_voices.of(start.voice);
        // A click begun at 5500 and 1000 frames long gives its first 500 frames to a buffer ending
        // at 6000; the next buffer copies on from its frame 500.
        const std::int64_t from = std::max(start.frame, begin);
        const std::int64_t to = std::min(start.frame + playedFrames(start.voice), end);
        if (from >= to)
            continue;
        std::memcpy(out + (from - begin) * m_channels, sound.data() + (from - start.frame) * m_channels,
                    static_cast<std::size_t>((to - from) * m_channels) * sizeof(std::int16_t));
    }
    if (m_fadeFrames > 0) {
        // Gain (fadeEnd - f) / fadeFrames: full just before the fade, zero from its end on.
        const std::int64_t fadeEnd = m_fadeStart + m_fadeFrames;
        for (std::int64_t f = std::max(begin, m_fadeStart); f < std::min(end, fadeEnd); ++f) {
            std::int16_t* frame = out + (f - begin) * m_channels;
            for (int c = 0; c < m_channels; ++c)
                frame[c] = static_cast<std::int16_t>(std::int64_t{frame[c]} * (fadeEnd - f) / m_fadeFrames);
        }
        // This silence holds in later buffers as well, until setSounding(true) clears the fade.
        if (const std::int64_t quiet = std::max(begin, fadeEnd); quiet < end)
            std::memset(out + (quiet - begin) * m_channels, 0,
                        static_cast<std::size_t>((end - quiet) * m_channels) * sizeof(std::int16_t));
    }
    m_position = end;
}

void BeatScheduler::takeClicks(std::vector<Click>& out) {
    out.insert(out.end(), m_clicks.begin(), m_clicks.end());
    m_clicks.clear();
}

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A JACK client of the tests' own that records what Pendrel's ports put out, frame by frame, along with
// the transport as it stood in the same cycle.

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/thread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace pendrel::testing {

struct Event {
    std::int64_t transportFrame = 0;
    std::uint32_t absoluteFrame = 0;
    bool rolling = false;
    std::uint8_t byte = 0; // 0 for a click's onset
    float peak = 0;        // a click's loudest sample in its first peakFrames
    // The frame's host time (monotonic nanoseconds) as JACK estimated it in the cycle that recorded it.
    std::int64_t hostNs = 0;
};

// Cycles this client did not see as they came: from the frame where the last cycle it ran ended to the
// first frame of the next it ran (a later frame after an xrun, the same or an earlier one when a cycle
// was seen twice), with their host times as JACK estimated them.
struct CycleGap {
    std::uint32_t fromFrame = 0;
    std::uint32_t toFrame = 0;
    std::int64_t fromNs = 0;
    std::int64_t toNs = 0;
    std::size_t eventsBefore = 0; // events recorded before the cycle after the gap
};

// Records the onsets of the click port and the bytes of the clock port.
class Capture {
public:
    Capture() {
        events.resize(100000);
        m_gaps.resize(4096);
        jack_status_t status{};
        m_client = jack_client_open("capture", JackNoStartServer, &status);
        if (!m_client)
            return;
        m_audio = jack_port_register(m_client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_midi = jack_port_register(m_client, "midi", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &Capture::process, this);
        jack_activate(m_client);
    }
    ~Capture() {
        if (m_client)
            jack_client_close(m_client);
    }
    bool connect(const std::string& click, const std::string& clock) {
        return m_client && jack_connect(m_client, click.c_str(), jack_port_name(m_audio)) == 0 &&
               jack_connect(m_client, clock.c_str(), jack_port_name(m_midi)) == 0;
    }
    std::vector<Event> recorded() const {
        return {events.begin(), events.begin() + static_cast<std::ptrdiff_t>(count.load())};
    }
    void clear() { count = 0; }
    // Runs the capture's cycle at a real-time `priority` of its own, above the other clients' (the server
    // gives them its own less five) and below the server's: on a server run in real time, so that its
    // recording keeps up while a busy client runs late.
    bool raisePriority(int priority) {
        return m_client && jack_acquire_real_time_scheduling(jack_client_thread_id(m_client), priority) == 0;
    }
    std::vector<CycleGap> gaps() const {
        return {m_gaps.begin(), m_gaps.begin() + static_cast<std::ptrdiff_t>(m_gapCount.load())};
    }

    std::vector<Event> events;
    std::atomic<std::size_t> count{0};

private:
    void add(const Event& e) {
        const std::size_t at = count.load();
        if (at < events.size()) {
            events[at] = e;
            count = at + 1;
        }
    }
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Capture*>(arg);
        jack_position_t pos;
        const bool rolling = jack_transport_query(self->m_client, &pos) == JackTransportRolling;
        const jack_nframes_t now = jack_last_frame_time(self->m_client);
        const auto hostNs = [self](jack_nframes_t frame) {
            return std::int64_t(jack_frames_to_time(self->m_client, frame)) * 1000;
        };
        if (self->m_seenCycle && now != self->m_nextFrame && self->m_gapCount.load() < self->m_gaps.size()) {
            self->m_gaps[self->m_gapCount.load()] = {self->m_nextFrame, now, self->m_nextNs, hostNs(now),
                                                     self->count.load()};
            self->m_gapCount.store(self->m_gapCount.load() + 1);
        }
        self->m_seenCycle = true;
        self->m_nextFrame = now + frames;
        self->m_nextNs = hostNs(now + frames);
        const auto* audio = static_cast<const float*>(jack_port_get_buffer(self->m_audio, frames));
        for (jack_nframes_t i = 0; i < frames; ++i) {
            const bool loud = std::fabs(audio[i]) > 0.1f;
            if (loud && self->m_quiet >= 1000) {
                self->m_onset = self->count.load();
                self->m_peakLeft = peakFrames;
                self->add({.transportFrame = std::int64_t(pos.frame) + i,
                           .absoluteFrame = now + i,
                           .rolling = rolling,
                           .byte = 0,
                           .hostNs = hostNs(now + i)});
            }
            if (self->m_peakLeft > 0 && self->m_onset < self->events.size()) {
                --self->m_peakLeft;
                self->events[self->m_onset].peak =
                    std::max(self->events[self->m_onset].peak, std::fabs(audio[i]));
            }
            self->m_quiet = loud ? 0 : self->m_quiet + 1;
        }
        void* midi = jack_port_get_buffer(self->m_midi, frames);
        const jack_nframes_t n = jack_midi_get_event_count(midi);
        for (jack_nframes_t i = 0; i < n; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, midi, i) == 0 && event.size == 1)
                self->add({.transportFrame = std::int64_t(pos.frame) + event.time,
                           .absoluteFrame = now + event.time,
                           .rolling = rolling,
                           .byte = event.buffer[0],
                           .hostNs = hostNs(now + event.time)});
        }
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_audio = nullptr;
    static constexpr int peakFrames = 480;
    std::size_t m_onset = 0; // the last onset's event
    int m_peakLeft = 0;
    jack_port_t* m_midi = nullptr;
    long m_quiet = 1000000;
    std::vector<CycleGap> m_gaps;
    std::atomic<std::size_t> m_gapCount{0};
    bool m_seenCycle = false; // the cycle's alone, as the two below
    jack_nframes_t m_nextFrame = 0;
    std::int64_t m_nextNs = 0;
};

} // namespace pendrel::testing

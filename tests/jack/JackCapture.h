// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A JACK client of the tests' own that records what Pendrel's ports put out, frame by frame, along with
// the transport as it stood in the same cycle.

#include <jack/jack.h>
#include <jack/midiport.h>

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
    // The frame's host time (monotonic nanoseconds) as JACK estimated it in the cycle that recorded it.
    std::int64_t hostNs = 0;
};

// Records the onsets of the click port and the bytes of the clock port.
class Capture {
public:
    Capture() {
        events.resize(100000);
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
        const auto* audio = static_cast<const float*>(jack_port_get_buffer(self->m_audio, frames));
        for (jack_nframes_t i = 0; i < frames; ++i) {
            const bool loud = std::fabs(audio[i]) > 0.1f;
            if (loud && self->m_quiet >= 1000)
                self->add({.transportFrame = std::int64_t(pos.frame) + i,
                           .absoluteFrame = now + i,
                           .rolling = rolling,
                           .byte = 0,
                           .hostNs = std::int64_t(jack_frames_to_time(self->m_client, now + i)) * 1000});
            self->m_quiet = loud ? 0 : self->m_quiet + 1;
        }
        void* midi = jack_port_get_buffer(self->m_midi, frames);
        const jack_nframes_t n = jack_midi_get_event_count(midi);
        for (jack_nframes_t i = 0; i < n; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, midi, i) == 0 && event.size == 1)
                self->add(
                    {.transportFrame = std::int64_t(pos.frame) + event.time,
                     .absoluteFrame = now + event.time,
                     .rolling = rolling,
                     .byte = event.buffer[0],
                     .hostNs = std::int64_t(jack_frames_to_time(self->m_client, now + event.time)) * 1000});
        }
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_audio = nullptr;
    jack_port_t* m_midi = nullptr;
    long m_quiet = 1000000;
};

} // namespace pendrel::testing

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private PipeWire stack with its pulse and JACK layers, and a JACK client of the tests' own that
// records one audio port and one MIDI port in the same graph, with the host time (monotonic
// nanoseconds) of every cycle's first frame as JACK estimates it: the sound server's click and JACK's
// MIDI clock, counted in one graph's frames and on one clock.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace pendrel::testing {

constexpr int graphRate = 48000;
inline std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}

// A private PipeWire stack with a null sink "clicks" at 48 kHz that never suspends, in a folder of its own.
class PrivatePipeWire {
public:
    PrivatePipeWire() {
        char pattern[] = "/tmp/pendrel-phase-XXXXXX";
        m_dir = mkdtemp(pattern);
        m_started = std::system(("'" PENDREL_SOURCE_DIR "/scripts/private-pipewire.sh' start '" + m_dir +
                                 "' 48000 0 >/dev/null")
                                    .c_str()) == 0;
        // This process and the driver are the stack's clients.
        const std::string env =
            run("'" PENDREL_SOURCE_DIR "/scripts/private-pipewire.sh' env '" + m_dir + "'");
        std::size_t at = 0;
        while (at < env.size()) {
            const std::size_t end = env.find('\n', at);
            const std::string line = env.substr(at, end - at);
            if (const auto eq = line.find('='); eq != std::string::npos)
                setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
            at = end == std::string::npos ? env.size() : end + 1;
        }
    }
    ~PrivatePipeWire() {
        std::system(("'" PENDREL_SOURCE_DIR "/scripts/private-pipewire.sh' stop '" + m_dir + "'").c_str());
    }
    bool started() const { return m_started; }
    // Forces the graph's quantum to `frames` a cycle (0: lets it go again), as a user's other programs
    // may; true when the setting was taken.
    bool forceQuantum(int frames) const {
        return std::system(("pw-metadata -n settings 0 clock.force-quantum " + std::to_string(frames) +
                            " >/dev/null 2>&1")
                               .c_str()) == 0;
    }

private:
    std::string m_dir;
    bool m_started = false;
};

// Records one audio port and one MIDI port, frame by frame from its first cycle, for up to `seconds`.
class Recorder {
public:
    explicit Recorder(int seconds = 12)
        : m_audio(std::size_t(graphRate) * std::size_t(seconds)),
          m_cycles(std::size_t(graphRate) * std::size_t(seconds) / 64) {
        m_client = jack_client_open("pendrel_phase", JackNoStartServer, nullptr);
        if (!m_client)
            return;
        m_audioIn = jack_port_register(m_client, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_midiIn = jack_port_register(m_client, "midi", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        m_clocks.reserve(4096);
        jack_set_process_callback(m_client, &Recorder::process, this);
        jack_activate(m_client);
    }
    ~Recorder() {
        if (m_client)
            jack_client_close(m_client);
    }
    jack_client_t* client() const { return m_client; }
    jack_nframes_t sampleRate() const { return jack_get_sample_rate(m_client); }

    bool connect(const std::string& audioFrom, const std::string& midiFrom) {
        return jack_connect(m_client, audioFrom.c_str(), jack_port_name(m_audioIn)) == 0 &&
               jack_connect(m_client, midiFrom.c_str(), jack_port_name(m_midiIn)) == 0;
    }
    void start() { m_recording.store(true); }
    void stop() { m_recording.store(false); }

    // Onsets of the clicks: a sample above an eighth of the peak after 20 ms of quiet.
    std::vector<std::int64_t> onsets() const {
        const std::size_t n = m_frames.load();
        float peak = 0;
        for (std::size_t i = 0; i < n; ++i)
            peak = std::max(peak, std::fabs(m_audio[i]));
        std::vector<std::int64_t> found;
        std::int64_t lastLoud = -graphRate;
        for (std::size_t i = 0; i < n && peak > 0.01f; ++i) {
            if (std::fabs(m_audio[i]) <= peak / 8)
                continue;
            if (std::int64_t(i) - lastLoud > graphRate / 50)
                found.push_back(std::int64_t(i));
            lastLoud = std::int64_t(i);
        }
        return found;
    }
    // The host time of a recorded frame: its cycle's first frame as JACK estimated it then, plus the
    // frames since at the graph's rate.
    std::int64_t hostNsOf(std::int64_t frame) const {
        const std::size_t n = m_cycleCount.load();
        const auto after = std::upper_bound(m_cycles.begin(), m_cycles.begin() + std::ptrdiff_t(n), frame,
                                            [](std::int64_t f, const Cycle& c) { return f < c.frame; });
        if (after == m_cycles.begin())
            return 0;
        const Cycle& cycle = *(after - 1);
        return cycle.hostNs + (frame - cycle.frame) * 1'000'000'000 / graphRate;
    }
    std::vector<std::int64_t> clocks() const {
        return {m_clocks.begin(), m_clocks.begin() + m_clockCount.load()};
    }
    // The length of every cycle recorded, in frames: the graph's quantum as it went.
    std::vector<std::int64_t> cycleLengths() const {
        std::vector<std::int64_t> lengths;
        for (std::size_t c = 0; c < m_cycleCount.load(); ++c)
            lengths.push_back(m_cycles[c].length);
        return lengths;
    }
    // The stretches of the recording, [from, to) in its frames, that fell in cycles this client missed
    // (it ran late on a busy machine): what was played there was never heard here.
    std::vector<std::pair<std::int64_t, std::int64_t>> missedStretches() const {
        std::vector<std::pair<std::int64_t, std::int64_t>> missed;
        for (std::size_t c = 1; c < m_cycleCount.load(); ++c)
            if (const std::int64_t end = m_cycles[c - 1].frame + m_cycles[c - 1].length;
                m_cycles[c].frame != end)
                missed.emplace_back(end, m_cycles[c].frame);
        return missed;
    }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* me = static_cast<Recorder*>(self);
        if (!me->m_recording.load())
            return 0;
        // Each cycle at its place in the graph's frames: a cycle this client missed stays a gap of
        // silence, not a splice. The graph's frame count starts again when its driver changes (a stream
        // starting on the sink): a step back, or one longer than a second, is taken as no gap.
        const jack_nframes_t now = jack_last_frame_time(me->m_client);
        const jack_nframes_t step = now - me->m_lastFrame;
        const std::size_t at = !me->m_haveLast ? 0
                               : step >= me->m_lastLength && step <= jack_nframes_t(graphRate)
                                   ? me->m_lastAt + step
                                   : me->m_lastAt + me->m_lastLength;
        me->m_haveLast = true;
        me->m_lastFrame = now;
        me->m_lastAt = at;
        me->m_lastLength = frames;
        if (at >= me->m_audio.size())
            return 0;
        const std::size_t n = std::min<std::size_t>(frames, me->m_audio.size() - at);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(me->m_audioIn, frames));
        std::copy_n(in, n, me->m_audio.begin() + std::ptrdiff_t(at));
        void* midi = jack_port_get_buffer(me->m_midiIn, frames);
        const std::uint32_t events = jack_midi_get_event_count(midi);
        for (std::uint32_t e = 0; e < events; ++e) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, midi, e) != 0 || event.size != 1)
                continue;
            // The clock counts from Start, which goes out on the first beat.
            if (event.buffer[0] == 0xFA)
                me->m_started.store(true);
            if (event.buffer[0] == 0xF8 && me->m_started.load() &&
                me->m_clockCount.load() < me->m_clocks.capacity()) {
                me->m_clocks.push_back(std::int64_t(at + event.time));
                me->m_clockCount.store(me->m_clocks.size());
            }
        }
        if (const std::size_t c = me->m_cycleCount.load(); c < me->m_cycles.size()) {
            me->m_cycles[c] = {std::int64_t(at), std::int64_t(jack_frames_to_time(me->m_client, now)) * 1000,
                               std::int64_t(frames)};
            me->m_cycleCount.store(c + 1);
        }
        me->m_frames.store(std::max(me->m_frames.load(), at + n));
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_audioIn = nullptr;
    jack_port_t* m_midiIn = nullptr;
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_started{false};
    std::vector<float> m_audio;
    std::atomic<std::size_t> m_frames{0};
    std::vector<std::int64_t> m_clocks;
    std::atomic<std::size_t> m_clockCount{0};
    struct Cycle {
        std::int64_t frame = 0; // the recording's frame at the cycle's start
        std::int64_t hostNs = 0;
        std::int64_t length = 0;
    };
    bool m_haveLast = false; // the cycle's alone, as the last cycle's graph frame, place and length
    jack_nframes_t m_lastFrame = 0;
    std::size_t m_lastAt = 0;
    jack_nframes_t m_lastLength = 0;
    std::vector<Cycle> m_cycles;
    std::atomic<std::size_t> m_cycleCount{0};
};

// The click sink's monitor port, as PipeWire's JACK layer names it; empty when there is none.
inline std::string sinkMonitor(jack_client_t* client) {
    std::string monitor;
    if (const char** ports = jack_get_ports(client, "monitor", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput)) {
        for (const char** p = ports; *p; ++p)
            if (monitor.empty() && std::string(*p).find("lick") != std::string::npos)
                monitor = *p;
        jack_free(static_cast<void*>(ports));
    }
    return monitor;
}

#ifdef TIMELINE_DRIVER
// timeline_driver at `bpm`, its metronome started `idleMs` after the open and played for `seconds`; its
// output is read from the stream given (it says "open" once its ports are there).
inline std::FILE* openTimelineDriver(int bpm, int idleMs, int seconds) {
    return popen(("'" TIMELINE_DRIVER "' --tempo " + std::to_string(bpm) + " --idle-ms " +
                  std::to_string(idleMs) + " --seconds " + std::to_string(seconds) +
                  " --file '" PENDREL_SOURCE_DIR "/res/click.wav'")
                     .c_str(),
                 "r");
}
#endif

// The onset nearest to `frame`, less `frame`: where the click lies from a beat of the clock.
inline std::int64_t nearestOnsetFrom(const std::vector<std::int64_t>& onsets, std::int64_t frame) {
    const auto near = std::min_element(onsets.begin(), onsets.end(), [&](std::int64_t a, std::int64_t b) {
        return std::abs(a - frame) < std::abs(b - frame);
    });
    return near == onsets.end() ? std::numeric_limits<std::int64_t>::max() : *near - frame;
}

inline std::string join(const std::vector<std::int64_t>& v) {
    std::string s;
    for (std::int64_t x : v)
        s += std::to_string(x) + " ";
    return s;
}

} // namespace pendrel::testing

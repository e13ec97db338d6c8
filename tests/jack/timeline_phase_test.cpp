// SPDX-License-Identifier: GPL-3.0-or-later
// The metronome's one timeline across two sound stacks on one clock: a private PipeWire with its
// pipewire-pulse and its JACK layer (the test runs under pw-jack). timeline_driver plays the sound
// server's click and JACK's MIDI clock; this test, a JACK client in the same graph, records the null
// sink's monitor and the MIDI clock in the same cycles, so both are counted in the same frames. Every
// 24th clock from the clock's Start (a beat) must lie near a click's onset, the same distance from each.
//
// The MIDI clock is placed on the timeline to the frame (sync_unit_tests). The click's place on the
// stream rests on pipewire-pulse's timing answers, which give no sink delay and a read position that
// steps a processing cycle at a time: the click finds the cycle's start from answers a millisecond apart
// and counts the two cycles the graph holds. "Near" is 2 ms (96 frames at 48 kHz); two grids laid apart,
// as before the one timeline, are a fraction of a beat apart, up to half a beat.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int rate = 48000;
constexpr std::int64_t toleranceFrames = 96;

std::string run(const std::string& command) {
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

private:
    std::string m_dir;
    bool m_started = false;
};

// Records one audio port and one MIDI port, frame by frame from its first cycle.
class Recorder {
public:
    Recorder() : m_audio(std::size_t(rate) * 12) {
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
        std::int64_t lastLoud = -rate;
        for (std::size_t i = 0; i < n && peak > 0.01f; ++i) {
            if (std::fabs(m_audio[i]) <= peak / 8)
                continue;
            if (std::int64_t(i) - lastLoud > rate / 50)
                found.push_back(std::int64_t(i));
            lastLoud = std::int64_t(i);
        }
        return found;
    }
    std::vector<std::int64_t> clocks() const {
        return {m_clocks.begin(), m_clocks.begin() + m_clockCount.load()};
    }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* me = static_cast<Recorder*>(self);
        if (!me->m_recording.load())
            return 0;
        const std::size_t at = me->m_frames.load();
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
        me->m_frames.store(at + n);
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
};

std::string join(const std::vector<std::int64_t>& v) {
    std::string s;
    for (std::int64_t x : v)
        s += std::to_string(x) + " ";
    return s;
}

class TimelinePhase : public ::testing::TestWithParam<int> {};

TEST_P(TimelinePhase, every_beat_of_the_midi_clock_lies_on_a_click_of_the_sound_server) {
    const int bpm = GetParam();
    PrivatePipeWire stack;
    ASSERT_TRUE(stack.started()) << "the private PipeWire stack did not start";
    Recorder recorder;
    ASSERT_TRUE(recorder.client())
        << "no JACK client on the private PipeWire (is the test run under pw-jack?)";
    ASSERT_EQ(recorder.sampleRate(), jack_nframes_t(rate));

    std::FILE* driver = popen(("'" TIMELINE_DRIVER "' --tempo " + std::to_string(bpm) +
                               " --idle-ms 1300 --seconds 6 --file '" PENDREL_SOURCE_DIR "/res/click.wav'")
                                  .c_str(),
                              "r");
    ASSERT_TRUE(driver);
    char line[512] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, driver)) << "the driver said nothing";
    ASSERT_EQ(std::string(line).rfind("open", 0), 0u) << line;

    // The sink's monitor, as PipeWire's JACK layer names it.
    std::string monitor;
    if (const char** ports =
            jack_get_ports(recorder.client(), "monitor", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput)) {
        for (const char** p = ports; *p; ++p)
            if (monitor.empty() && std::string(*p).find("lick") != std::string::npos)
                monitor = *p;
        jack_free(static_cast<void*>(ports));
    }
    ASSERT_FALSE(monitor.empty()) << "no monitor port of the sink";
    ASSERT_TRUE(recorder.connect(monitor, "Pendrel:clock out")) << monitor;
    // The recording starts before the metronome does (1.3 s after the tempo was set): both the click and
    // the clock are in it from the same cycle on, from the clock's Start.
    recorder.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    recorder.stop();
    pclose(driver);

    const std::vector<std::int64_t> onsets = recorder.onsets();
    const std::vector<std::int64_t> clocks = recorder.clocks();
    ASSERT_GE(onsets.size(), 6u) << join(onsets);
    ASSERT_GE(clocks.size(), 24u * 6);
    std::vector<std::int64_t> beats, offsets;
    for (std::size_t i = 0; i < clocks.size(); i += 24) {
        // The last beats may lie past the last click recorded.
        if (clocks[i] > onsets.back() + rate / 10)
            break;
        const auto near = std::min_element(onsets.begin(), onsets.end(), [&](std::int64_t a, std::int64_t b) {
            return std::abs(a - clocks[i]) < std::abs(b - clocks[i]);
        });
        beats.push_back(clocks[i]);
        offsets.push_back(*near - clocks[i]);
    }
    std::printf("%d bpm: beats %s\nclick minus clock, frames: %s\n", bpm, join(beats).c_str(),
                join(offsets).c_str());
    ASSERT_GE(beats.size(), 5u);
    for (std::int64_t off : offsets) {
        EXPECT_LE(std::abs(off), toleranceFrames) << join(offsets);
        // One timeline: the distance does not drift from beat to beat.
        EXPECT_LE(std::abs(off - offsets[0]), 2) << join(offsets);
    }
}

INSTANTIATE_TEST_SUITE_P(Tempos, TimelinePhase, ::testing::Values(97, 120),
                         [](const auto& info) { return std::to_string(info.param) + "_bpm"; });

} // namespace

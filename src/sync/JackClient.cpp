// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/JackClient.h"

#include "sync/JackApi.h"
#include "sync/MasterFigures.h"

namespace pendrel::sync {

// The cycle hands values over through these without ever waiting.
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

namespace {

void quiet(const char*) {}

constexpr tempo::BeatSnapshot stoppedBeat{};

jack_client_t* openClient(const JackApi& api, const char* name, std::string* error) {
    // libjack writes its own account of a failed connect to stderr; Pendrel says it in one line.
    api.jack_set_error_function(&quiet);
    api.jack_set_info_function(&quiet);
    jack_status_t status{};
    jack_client_t* client = api.jack_client_open(name, JackNoStartServer, &status);
    if (!client && error)
        *error = (status & JackServerFailed) || (status & JackServerError)
                     ? "no JACK server is running"
                     : "the JACK server refused Pendrel";
    return client;
}

TransportReading reading(jack_transport_state_t state, const jack_position_t& pos) {
    return {.rolling = state == JackTransportRolling,
            .starting = state == JackTransportStarting,
            .bbt = (pos.valid & JackPositionBBT) != 0,
            .bpm = (pos.valid & JackPositionBBT) ? pos.beats_per_minute : 0.0};
}

BarBeatTick barBeatTick(const jack_position_t& pos) {
    return {.bar = pos.bar,
            .beat = pos.beat,
            .tick = pos.tick,
            .hasTickDouble = (pos.valid & JackTickDouble) != 0,
            .tickDouble = pos.tick_double,
            .beatsPerBar = pos.beats_per_bar,
            .ticksPerBeat = pos.ticks_per_beat,
            .hasFrameOffset = (pos.valid & JackBBTFrameOffset) != 0,
            .frameOffset = pos.bbt_offset};
}

struct MidiTarget {
    const JackApi* api;
    void* buffer;
};

void writeMidi(void* context, std::uint32_t offset, std::uint8_t byte) {
    const auto* target = static_cast<const MidiTarget*>(context);
    target->api->jack_midi_event_write(target->buffer, offset, &byte, 1);
}

} // namespace

std::unique_ptr<JackClient> JackClient::open(const Options& options, std::string* error) {
    const JackApi* api = JackApi::load(error);
    if (!api)
        return nullptr;
    jack_client_t* client = openClient(*api, options.clientName.c_str(), error);
    if (!client)
        return nullptr;
    std::unique_ptr<JackClient> self(new JackClient());
    self->m_api = api;
    self->m_client = client;
    self->m_rate = api->jack_get_sample_rate(client);
    self->m_beats = options.beats;
    self->m_clickPort =
        api->jack_port_register(client, "click", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    self->m_clockPort =
        api->jack_port_register(client, "clock out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!self->m_clickPort || !self->m_clockPort) {
        if (error)
            *error = "the JACK server gave Pendrel no ports";
        return nullptr;
    }
    if (options.click)
        self->m_clock.setClick(options.click(static_cast<int>(self->m_rate)));
    api->jack_set_process_callback(client, &JackClient::processCallback, self.get());
    api->jack_on_shutdown(client, &JackClient::shutdownCallback, self.get());
    if (api->jack_activate(client) != 0) {
        if (error)
            *error = "the JACK server would not run Pendrel";
        return nullptr;
    }
    // The click goes to the speakers; the clock waits to be connected where it is wanted.
    if (const char** speakers = api->jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                                    JackPortIsPhysical | JackPortIsInput)) {
        for (const char** port = speakers; *port; ++port)
            api->jack_connect(client, api->jack_port_name(self->m_clickPort), *port);
        api->jack_free(static_cast<void*>(speakers));
    }
    return self;
}

JackClient::~JackClient() {
    if (m_client)
        m_api->jack_client_close(m_client); // deactivates first: no cycle runs after this
}

std::optional<TransportReading> JackClient::readOnce(std::string* error) {
    const JackApi* api = JackApi::load(error);
    if (!api)
        return std::nullopt;
    jack_client_t* client = openClient(*api, "pendrel-calc", error);
    if (!client)
        return std::nullopt;
    jack_position_t pos{};
    const jack_transport_state_t state = api->jack_transport_query(client, &pos);
    api->jack_client_close(client);
    return reading(state, pos);
}

TransportReading JackClient::transport() const {
    return {.rolling = m_rolling.load(std::memory_order_acquire),
            .bbt = m_bbt.load(std::memory_order_acquire),
            .bpm = m_bpmSeen.load(std::memory_order_acquire)};
}

std::string JackClient::clickPortName() const {
    return m_api->jack_port_name(m_clickPort);
}

std::string JackClient::clockPortName() const {
    return m_api->jack_port_name(m_clockPort);
}

void JackClient::setClick(BeatClock::Voices voices) {
    m_newClick.offer(BeatClock::completed(std::move(voices)));
}

int JackClient::processCallback(std::uint32_t frames, void* self) {
    return static_cast<JackClient*>(self)->process(frames);
}

void JackClient::shutdownCallback(void* self) {
    static_cast<JackClient*>(self)->m_gone.store(true, std::memory_order_release);
}

int JackClient::process(std::uint32_t frames) {
    jack_position_t pos;
    const jack_transport_state_t state = m_api->jack_transport_query(m_client, &pos);
    const TransportReading now = reading(state, pos);
    m_bpmSeen.store(now.bpm, std::memory_order_release);
    m_bbt.store(now.bbt, std::memory_order_release);
    m_rolling.store(now.rolling, std::memory_order_release);

    // The master's figures are judged here, before the clock computes anything from them: a tempo that
    // is no tempo, or a position out of range, leaves the grid in force as it is.
    const std::optional<double> beats = now.bbt ? songBeats(barBeatTick(pos), now.bpm, m_rate) : std::nullopt;
    const TransportCycle cycle{.rolling = now.rolling,
                               .starting = now.starting,
                               .bbt = beats.has_value(),
                               .badFigures = now.bbt && !beats,
                               .frame = pos.frame,
                               .bpm = beats ? now.bpm : 0.0,
                               .beats = beats.value_or(0.0)};
    m_newClick.take([this](BeatClock::Voices& voices) { m_clock.swapClick(voices); });
    // The owner's whole decision, never half of one; with no owner, a stopped metronome.
    const tempo::BeatSnapshot& beat = m_beats ? m_beats->read() : stoppedBeat;
    auto* audio = static_cast<float*>(m_api->jack_port_get_buffer(m_clickPort, frames));
    void* midiBuffer = m_api->jack_port_get_buffer(m_clockPort, frames);
    m_api->jack_midi_clear_buffer(midiBuffer);
    MidiTarget target{.api = m_api, .buffer = midiBuffer};
    const MidiWriter midi{.context = &target, .write = &writeMidi};
    // JACK's time is the monotonic clock's, in microseconds: the cycle's first frame and the next
    // cycle's, as the server's estimate of its period puts them.
    const jack_nframes_t frameTime = m_api->jack_last_frame_time(m_client);
    const HostCycle host{.startNs = std::int64_t(m_api->jack_frames_to_time(m_client, frameTime)) * 1000,
                         .endNs =
                             std::int64_t(m_api->jack_frames_to_time(m_client, frameTime + frames)) * 1000};
    m_clock.process(frames, m_rate, cycle, beat, audio, midi, host);
    // The song's beats for the players off this cycle: where the click and the clock played them from
    // the transport, or, with no metronome on the transport, where the master put them.
    if (now.rolling && beats && host.startNs > 0) {
        const bool played = m_clock.transportBeats() >= 0;
        m_transportBeats.write(sync::transportBeats(played ? m_clock.transportBeats() : *beats,
                                                    played ? m_clock.transportBpm() : now.bpm,
                                                    pos.beats_per_bar, host.startNs));
    }
    m_clicks.store(m_clock.clicksWritten(), std::memory_order_release);
    return 0;
}

} // namespace pendrel::sync

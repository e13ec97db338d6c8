// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sync/BeatClock.h"
#include "sync/MasterFigures.h"
#include "tempo/SwapHandover.h"
#include "tempo/TripleBuffer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace pendrel::sync {

struct JackApi;

// The transport as last seen.
struct TransportReading {
    bool rolling = false;
    bool starting = false; // about to roll at a new position
    bool bbt = false;      // a timebase master publishes its tempo
    double bpm = 0;
};

// Pendrel as a JACK client: in every cycle it reads the transport and writes the click and the MIDI
// clock (see BeatClock). The cycle reads the beat's owner's last snapshot whole from its handover, and
// hands what it read of the transport to other threads through atomics; it takes no lock, allocates
// nothing and makes no system call.
class JackClient {
public:
    using BeatHandover = tempo::TripleBuffer<tempo::BeatSnapshot>;
    struct Options {
        std::string clientName = "Pendrel";
        // The click's voices as mono samples at the server's rate, asked for once the rate is known.
        std::function<BeatClock::Voices(int rate)> click;
        // Where the cycle reads the beat: the reading end is this client's alone while it is active, and
        // the handover must outlive it. Without one the client only reads the transport.
        BeatHandover* beats = nullptr;
    };

    // Connects to the running server (never starts one: the server named by JACK_DEFAULT_SERVER, or
    // the default). Null, with the reason in *error, when libjack or the server is missing.
    static std::unique_ptr<JackClient> open(const Options& options, std::string* error);
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    // The transport once, without a client running cycles: for pendrel-calc.
    static std::optional<TransportReading> readOnce(std::string* error);

    TransportReading transport() const;
    // The rolling transport's beats as the last cycle that saw a master's usable position put them.
    // One reader only (the window's poll).
    const TransportBeats& transportBeats() { return m_transportBeats.read(); }
    // The server shut down or dropped the client; nothing more will come.
    bool serverGone() const { return m_gone.load(std::memory_order_acquire); }

    std::uint32_t sampleRate() const { return m_rate; }
    std::string clickPortName() const;
    std::string clockPortName() const;
    // Other voices for the click while the client runs (see Options::click for their form): the next
    // cycle takes them without allocating, and the ones it played are freed here on a later call.
    void setClick(BeatClock::Voices voices);

    // Clicks written by the cycle so far.
    std::uint64_t clicksWritten() const { return m_clicks.load(std::memory_order_acquire); }

private:
    JackClient() = default;
    static int processCallback(std::uint32_t frames, void* self);
    static void shutdownCallback(void* self);
    int process(std::uint32_t frames);

    const JackApi* m_api = nullptr;
    jack_client_t* m_client = nullptr;
    jack_port_t* m_clickPort = nullptr;
    jack_port_t* m_clockPort = nullptr;
    std::uint32_t m_rate = 0;
    BeatClock m_clock; // the cycle's alone once active
    BeatHandover* m_beats = nullptr;
    tempo::SwapHandover<BeatClock::Voices> m_newClick;

    tempo::TripleBuffer<TransportBeats> m_transportBeats; // written by the cycle
    std::atomic<bool> m_rolling{false};
    std::atomic<bool> m_bbt{false};
    std::atomic<double> m_bpmSeen{0};
    std::atomic<bool> m_gone{false};
    std::atomic<std::uint64_t> m_clicks{0};
};

} // namespace pendrel::sync

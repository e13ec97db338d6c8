// SPDX-License-Identifier: GPL-3.0-or-later
// A JACK timebase master for the tests, standing in for a DAW: it publishes bar, beat and tick at a
// fractional tempo, with the tick as a double, and starts the transport rolling.
//
//   timebase_master BPM [BEATS_PER_BAR]   (4 if not given)
// then, one command a line on stdin:
//   tempo BPM     a new tempo from the current position on
//   stop | start  stops or starts the transport
//   locate FRAME  moves the transport
//   set FIELD VALUE  publishes VALUE (any double: inf, nan, 1e30) for one figure from now on, in place
//                 of the right one: bpm, bar, beat, tick, tick_double, beats_per_bar, ticks_per_beat
//   clear         publishes the right figures again
//   quit
// It prints "ready" once it is master and the transport rolls, and "ok" after each command.
//
// Beat b lies at frame anchorFrame + (b - anchorBeat) * 60 * rate / bpm; with one tempo from the
// start, beat n lies at exactly n * 60 * rate / bpm, whatever relocates happen.
#include <jack/jack.h>
#include <jack/transport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>

namespace {

constexpr double ticksPerBeat = 1920;

// The figures a test may spoil, in the order of `fieldNames`.
enum Field { Bpm, Bar, Beat, Tick, TickDouble, BeatsPerBar, TicksPerBeat, FieldCount };
const std::array<std::string, FieldCount> fieldNames = {
    "bpm", "bar", "beat", "tick", "tick_double", "beats_per_bar", "ticks_per_beat"};

struct Master {
    std::atomic<double> wanted{120};
    std::array<std::atomic<bool>, FieldCount> spoilt{};
    std::array<std::atomic<double>, FieldCount> spoiltValue{};
    // The callback's own: the tempo in force and where it took effect.
    double bpm = 120;
    double anchorFrame = 0;
    double anchorBeat = 0;
    float beatsPerBar = 4;
};

void timebase(jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int, void* arg) {
    auto* master = static_cast<Master*>(arg);
    const double rate = pos->frame_rate;
    const double wanted = master->wanted.load();
    if (wanted != master->bpm) {
        master->anchorBeat += (pos->frame - master->anchorFrame) * master->bpm / (60.0 * rate);
        master->anchorFrame = pos->frame;
        master->bpm = wanted;
    }
    const double beats =
        master->anchorBeat + (pos->frame - master->anchorFrame) * master->bpm / (60.0 * rate);
    const double whole = std::floor(beats);
    const auto beatIndex = static_cast<long long>(whole);
    pos->valid = static_cast<jack_position_bits_t>(JackPositionBBT | JackTickDouble);
    pos->bar = static_cast<int32_t>(beatIndex / static_cast<long long>(master->beatsPerBar) + 1);
    pos->beat = static_cast<int32_t>(beatIndex % static_cast<long long>(master->beatsPerBar) + 1);
    pos->tick_double = (beats - whole) * ticksPerBeat;
    pos->tick = static_cast<int32_t>(pos->tick_double);
    pos->bar_start_tick = (pos->bar - 1) * master->beatsPerBar * ticksPerBeat;
    pos->beats_per_bar = master->beatsPerBar;
    pos->beat_type = 4;
    pos->ticks_per_beat = ticksPerBeat;
    pos->beats_per_minute = master->bpm;

    // The position is a packed struct: its figures are read and written by value.
    auto spoilt = [master](Field f, auto right) -> decltype(right) {
        using Figure = decltype(right);
        if (!master->spoilt[f].load())
            return right;
        const double value = master->spoiltValue[f].load();
        if constexpr (std::is_integral_v<Figure>)
            return std::isnan(value) ? 0
                                     : static_cast<Figure>(std::clamp(value, -2147483648.0, 2147483647.0));
        else
            return static_cast<Figure>(value);
    };
    pos->beats_per_minute = spoilt(Bpm, pos->beats_per_minute);
    pos->bar = spoilt(Bar, pos->bar);
    pos->beat = spoilt(Beat, pos->beat);
    pos->tick = spoilt(Tick, pos->tick);
    pos->tick_double = spoilt(TickDouble, pos->tick_double);
    pos->beats_per_bar = spoilt(BeatsPerBar, pos->beats_per_bar);
    pos->ticks_per_beat = spoilt(TicksPerBeat, pos->ticks_per_beat);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: timebase_master BPM [BEATS_PER_BAR]\n";
        return 2;
    }
    static Master master;
    master.bpm = std::atof(argv[1]);
    if (argc == 3)
        master.beatsPerBar = float(std::atof(argv[2]));
    master.wanted = master.bpm;
    jack_status_t status{};
    jack_client_t* client = jack_client_open("timebase_master", JackNoStartServer, &status);
    if (!client) {
        std::cerr << "timebase_master: no JACK server\n";
        return 1;
    }
    if (jack_activate(client) != 0 || jack_set_timebase_callback(client, 0, timebase, &master) != 0) {
        std::cerr << "timebase_master: could not become timebase master\n";
        return 1;
    }
    jack_transport_locate(client, 0);
    jack_transport_start(client);
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "tempo") {
            double bpm = 0;
            words >> bpm;
            master.wanted = bpm;
        } else if (command == "stop") {
            jack_transport_stop(client);
        } else if (command == "start") {
            jack_transport_start(client);
        } else if (command == "locate") {
            jack_nframes_t frame = 0;
            words >> frame;
            jack_transport_locate(client, frame);
        } else if (command == "set") {
            std::string field, value;
            words >> field >> value;
            const auto at = std::find(fieldNames.begin(), fieldNames.end(), field);
            if (at != fieldNames.end()) {
                const auto f = static_cast<std::size_t>(at - fieldNames.begin());
                master.spoiltValue[f] = std::strtod(value.c_str(), nullptr);
                master.spoilt[f] = true;
            }
        } else if (command == "clear") {
            for (auto& f : master.spoilt)
                f = false;
        } else if (command == "quit") {
            break;
        }
        std::cout << "ok" << std::endl;
    }
    jack_release_timebase(client);
    jack_client_close(client);
    return 0;
}

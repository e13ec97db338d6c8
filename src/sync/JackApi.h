// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "loader/RuntimeLibrary.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>

#include <string>

namespace pendrel::sync {

// The libjack calls Pendrel makes, looked up when JACK is first wanted rather than linked: a desktop
// without JACK starts as before, and one with it loads nothing until the user asks to follow it or the
// metronome starts.
#define PENDREL_JACK_CALLS(X)                                                                                \
    X(jack_activate)                                                                                         \
    X(jack_client_close)                                                                                     \
    X(jack_client_open)                                                                                      \
    X(jack_connect)                                                                                          \
    X(jack_deactivate)                                                                                       \
    X(jack_free)                                                                                             \
    X(jack_frames_to_time)                                                                                   \
    X(jack_get_ports)                                                                                        \
    X(jack_get_sample_rate)                                                                                  \
    X(jack_last_frame_time)                                                                                  \
    X(jack_midi_clear_buffer)                                                                                \
    X(jack_midi_event_write)                                                                                 \
    X(jack_on_shutdown)                                                                                      \
    X(jack_port_get_buffer)                                                                                  \
    X(jack_port_name)                                                                                        \
    X(jack_port_register)                                                                                    \
    X(jack_set_error_function)                                                                               \
    X(jack_set_info_function)                                                                                \
    X(jack_set_process_callback)                                                                             \
    X(jack_transport_query)

struct JackApi {
    PENDREL_LIBRARY_TABLE(JackApi, PENDREL_JACK_CALLS)
    // Whichever libjack.so.0 the loader finds is used, so PipeWire's (under pw-jack) serves as well as
    // jackd's.
    static constexpr const char* file = "libjack.so.0";
    static constexpr const char* what = "the JACK library libjack";

    // Loads libjack once per process, from any thread; null, with the reason in *error, when it is
    // missing or lacks a call. Later calls return the same table at once.
    static const JackApi* load(std::string* error);
};

} // namespace pendrel::sync

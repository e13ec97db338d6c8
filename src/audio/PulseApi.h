// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "loader/RuntimeLibrary.h"

#include <pulse/pulseaudio.h>

#include <string>

namespace pendrel::audio {

// The libpulse calls the click engine and listening make, looked up when either is first used rather than
// linked: libpulse brings a dozen libraries with it (codecs among them), and none of them need to be
// loaded before the window is on the screen.
#define PENDREL_PULSE_CALLS(X)                                                                               \
    X(pa_channel_map_init_extend)                                                                            \
    X(pa_context_connect)                                                                                    \
    X(pa_context_disconnect)                                                                                 \
    X(pa_context_errno)                                                                                      \
    X(pa_context_get_server_info)                                                                            \
    X(pa_context_get_sink_info_by_name)                                                                      \
    X(pa_context_get_source_info_list)                                                                       \
    X(pa_context_get_state)                                                                                  \
    X(pa_context_new_with_proplist)                                                                          \
    X(pa_context_rttime_new)                                                                                 \
    X(pa_context_rttime_restart)                                                                             \
    X(pa_context_set_state_callback)                                                                         \
    X(pa_context_suspend_sink_by_index)                                                                      \
    X(pa_context_unref)                                                                                      \
    X(pa_operation_unref)                                                                                    \
    X(pa_proplist_free)                                                                                      \
    X(pa_proplist_new)                                                                                       \
    X(pa_proplist_sets)                                                                                      \
    X(pa_stream_connect_playback)                                                                            \
    X(pa_stream_connect_record)                                                                              \
    X(pa_stream_cork)                                                                                        \
    X(pa_stream_disconnect)                                                                                  \
    X(pa_stream_drop)                                                                                        \
    X(pa_stream_flush)                                                                                       \
    X(pa_stream_get_device_index)                                                                            \
    X(pa_stream_get_sample_spec)                                                                             \
    X(pa_stream_get_state)                                                                                   \
    X(pa_stream_get_timing_info)                                                                             \
    X(pa_stream_new_with_proplist)                                                                           \
    X(pa_stream_peek)                                                                                        \
    X(pa_stream_set_read_callback)                                                                           \
    X(pa_stream_set_state_callback)                                                                          \
    X(pa_stream_set_underflow_callback)                                                                      \
    X(pa_stream_set_write_callback)                                                                          \
    X(pa_stream_unref)                                                                                       \
    X(pa_stream_update_timing_info)                                                                          \
    X(pa_stream_writable_size)                                                                               \
    X(pa_stream_write)                                                                                       \
    X(pa_strerror)                                                                                           \
    X(pa_threaded_mainloop_free)                                                                             \
    X(pa_threaded_mainloop_get_api)                                                                          \
    X(pa_threaded_mainloop_lock)                                                                             \
    X(pa_threaded_mainloop_new)                                                                              \
    X(pa_threaded_mainloop_set_name)                                                                         \
    X(pa_threaded_mainloop_start)                                                                            \
    X(pa_threaded_mainloop_stop)                                                                             \
    X(pa_threaded_mainloop_unlock)                                                                           \
    X(pa_usec_to_bytes)

// Holds libpulse's functions as members under their own names, so PulseCapture writes
// pulse().pa_stream_peek(...) where linked code would write pa_stream_peek(...). The list macro
// above names the functions, the table macro takes that list, and the two strings name the library
// itself. load() passes this type to loader::loadOnce and hands back a pointer to a const table,
// which callers read from the owner's thread and from the loop's thread alike. Order matters:
// PulseCapture's pulse() dereferences the result of load() straight away, so it may be used only
// after the library has been loaded with success.
struct PulseApi {
    // The list goes in by its bare name: a function-like macro with no parenthesis after it is not
    // expanded, so the table macro can apply it to an X of its own. A call made through the table
    // needs its line in the list: without X(pa_stream_peek), streamRead's pulse().pa_stream_peek
    // would not compile. Each entry is also a demand at run time, since load() gives null when the
    // library lacks one of them, whether or not that call is ever made. Types and constants such
    // as PA_CONTEXT_READY come from the libpulse header and need no entry.
    PENDREL_LIBRARY_TABLE(PulseApi, PENDREL_PULSE_CALLS)
    static constexpr const char* file = "libpulse.so.0";
    // Words for a person to read, where `file` is the name for the dynamic linker: its .so.0
    // ending is the library's ABI number, and a plain libpulse.so often comes only with the
    // development package. Both are static, so code that is given just the type, as loadOnce is,
    // can read them before a table exists, and also when the library is missing and there is no
    // table to ask. The phrase has its article and no full stop, so it can stand inside a longer
    // sentence; keep that form when changing it.
    static constexpr const char* what = "the sound library libpulse";

    // Loads libpulse once per process, from any thread; null, with the reason in *error, when it is
    // missing or lacks a call. Later calls return the same table at once.
    static const PulseApi* load(std::string* error);
};

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PulseApi.h"

#include <dlfcn.h>

#include <mutex>

namespace pendrel::audio {

namespace {
struct Loaded {
    PulseApi api;
    std::string error;
    bool ok = false;
};

Loaded loadOnce() {
    Loaded result;
    // Kept for the life of the process: its threads and callbacks may run until exit.
    void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        result.error =
            std::string("the sound library libpulse could not be loaded: ") + (why ? why : "unknown");
        return result;
    }
#define PENDREL_PULSE_LOOKUP(name)                                                                           \
    result.api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                            \
    if (!result.api.name) {                                                                                  \
        result.error = "the sound library libpulse lacks " #name;                                            \
        return result;                                                                                       \
    }
    PENDREL_PULSE_CALLS(PENDREL_PULSE_LOOKUP)
#undef PENDREL_PULSE_LOOKUP
    result.ok = true;
    return result;
}
} // namespace

const PulseApi* PulseApi::load(std::string* error) {
    static const Loaded loaded = loadOnce(); // thread-safe, once
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}

} // namespace pendrel::audio

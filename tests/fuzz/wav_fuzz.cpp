// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the click's WAV reader and converts whatever it accepts to a few output
// formats. Aborts on a crash, an unbounded allocation (libFuzzer's -rss_limit_mb and -malloc_limit_mb),
// an accepted sound outside the supported bounds, a refusal without a reason, or a converted click
// longer than the cap.
#include "audio/WavReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace pendrel::audio;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "wav_fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    const auto sound = parseWav(data, size, &why);
    if (!sound) {
        if (why.empty())
            fail("refused without a reason");
        return 0;
    }
    if (sound->sampleRate < minClickRate || sound->sampleRate > maxClickRate)
        fail("accepted a rate outside the supported range");
    if (sound->channels < 1 || sound->channels > maxClickChannels)
        fail("accepted a channel count outside the supported range");
    if (sound->frames() <= 0 || sound->frames() > std::int64_t(sound->sampleRate) * maxClickSeconds)
        fail("decoded length out of bounds");
    for (float v : sound->samples)
        if (!(v >= -1.0f && v <= 1.0f))
            fail("sample outside full scale");
    // The formats a desktop's default sink commonly has, and the extremes.
    for (const auto& [rate, channels] : {std::pair{44100, 2}, std::pair{48000, 1}, std::pair{8000, 8}}) {
        const auto frames = convertFrames(*sound, rate, channels);
        if (frames.empty() || frames.size() % std::size_t(channels) != 0)
            fail("conversion gave no whole frames");
        if (frames.size() > std::size_t(rate) * std::size_t(channels) * maxClickSeconds)
            fail("converted click longer than the cap");
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pendrel::audio {

// What a click file may be. Anything outside these bounds is refused with a message rather than
// converted: a header claiming 1 Hz would otherwise ask the converter for billions of frames.
inline constexpr int minClickRate = 8000;
inline constexpr int maxClickRate = 384000;
inline constexpr int maxClickChannels = 8;
// The longest click kept after conversion; the player cuts it again at one beat.
inline constexpr int maxClickSeconds = 10;

// A WAV file's samples, interleaved, full scale at +-1.
struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    std::int64_t frames() const { return channels > 0 ? std::int64_t(samples.size()) / channels : 0; }
};

// Parses RIFF/WAVE bytes: integer PCM of 8, 16, 24 or 32 bits or 32-bit float, 1 to 8 channels,
// 8 kHz to 384 kHz. Only the first maxClickSeconds are decoded. On failure *why says what is wrong,
// as the end of a sentence that begins with the file's name ("is not a WAV file ...").
std::optional<WavData> parseWav(const unsigned char* data, std::size_t size, std::string* why);

// The sound as interleaved 16-bit frames at `rate` with `channels` channels, at most maxClickSeconds
// long. A rate change uses linear interpolation, plenty for a burst of a few milliseconds. Mono feeds
// every output channel; otherwise channel c feeds output c, and outputs past the input's take the first.
std::vector<std::int16_t> convertFrames(const WavData& sound, int rate, int channels);

} // namespace pendrel::audio

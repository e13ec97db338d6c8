// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/WavReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pendrel::audio {

namespace {

// Turns the bytes of a WAV file held in memory into float samples, and such samples into 16-bit
// frames at a wanted rate and channel count. parseWav() walks the chunks, keeps the fields of "fmt
// " until it meets "data", checks them there and decodes through sampleAt(); each failure leaves
// through refuse(). convertFrames() is a separate step that takes the parsed result and resamples
// it. Both cap the length at maxClickSeconds. Integers are put together from single bytes, so the
// data needs no alignment.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatFloat = 3;
constexpr std::uint16_t formatExtensible = 0xFFFE;

// Integers are divided by the size of their most negative value, so 16-bit -32768 becomes exactly
// -1. The caller admits only 8, 16, 24 and 32 bits, which leaves 32-bit integers to the default
// case.
float sampleAt(const unsigned char* p, int bits, bool isFloat) {
    if (isFloat) {
        float f;
        std::memcpy(&f, p, sizeof f);
        // NaN or infinity would poison the conversion; a damaged sample is heard as silence.
        return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    }
    switch (bits) {
    case 8: // 8-bit WAV data is unsigned, centred on 128
        return (float(*p) - 128.0f) / 128.0f;
    case 16:
        return float(std::int16_t(le16(p))) / 32768.0f;
    case 24: {
        // Three bytes only: reading four could run past the end of the data.
        const auto v =
            std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24);
        // The bytes were placed in the top of the word so that this shift brings the sign down: FF
        // FF FF becomes -256, then -1.
        return float(v >> 8) / 8388608.0f;
    }
    default:
        return float(double(std::int32_t(le32(p))) / 2147483648.0);
    }
}

// The reason is optional: with a null pointer the text is dropped and the caller gets just the
// empty result.
std::optional<WavData> refuse(std::string* why, std::string text) {
    if (why)
        *why = std::move(text);
    return std::nullopt;
}

} // namespace

std::optional<WavData> parseWav(const unsigned char* data, std::size_t size, std::string* why) {
    // The size is tested first, so the comparisons never read past a short input. A short input
    // counts as truncated only if its bytes agree with "RIFF" so far: "RIF" does, "abc" is not a
    // WAV file.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return refuse(
            why, size < 12 && (size == 0 || std::memcmp(data, "RIFF", std::min<std::size_t>(4, size)) == 0)
                     ? "is truncated: " + std::to_string(size) + " bytes is too short for a WAV header"
                     : std::string("is not a WAV file (no RIFF/WAVE header)"));

    bool haveFormat = false;
    std::uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
    std::size_t pos = 12;
    // At the top of each round pos is at most size, so size - pos cannot wrap. Each round moves on
    // by at least the 8-byte chunk header, so the walk ends.
    while (true) {
        if (size - pos < 8)
            return refuse(why, haveFormat ? "is truncated: it ends before its \"data\" chunk"
                                          : "is truncated: it ends before its \"fmt \" chunk");
        const unsigned char* id = data + pos;
        const std::uint32_t chunkSize = le32(data + pos + 4);
        const std::size_t body = pos + 8;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (chunkSize < 16 || size - body < 16)
                return refuse(why, "is truncated: its \"fmt \" chunk is incomplete");
            tag = le16(data + body);
            channels = le16(data + body + 2);
            rate = le32(data + body + 4);
            blockAlign = le16(data + body + 12);
            bits = le16(data + body + 14);
            // An extensible header too short to hold the sub-format keeps its own tag and is
            // refused as unsupported at the "data" chunk.
            if (tag == formatExtensible && chunkSize >= 40 && size - body >= 40)
                tag = le16(data + body + 24); // the sub-format GUID begins with the plain format tag
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat)
                return refuse(why, "is not a usable WAV file: its \"data\" chunk comes before \"fmt \"");
            const bool isFloat = tag == formatFloat;
            if (!(tag == formatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) &&
                !(isFloat && bits == 32))
                return refuse(why, "has an unsupported sample format (format tag " + std::to_string(tag) +
                                       ", " + std::to_string(bits) +
                                       " bits); use integer PCM or 32-bit float");
            if (channels < 1 || channels > maxClickChannels)
                return refuse(why, "has " + std::to_string(channels) + " channels; 1 to " +
                                       std::to_string(maxClickChannels) + " are supported");
            // Compared as unsigned: a rate of 2^31 or more must not turn negative on the way.
            if (rate < std::uint32_t(minClickRate) || rate > std::uint32_t(maxClickRate))
                return refuse(why, "has a sampling rate of " + std::to_string(rate) + " Hz; " +
                                       std::to_string(minClickRate) + " to " + std::to_string(maxClickRate) +
                                       " Hz are supported");
            // Samples must be packed without padding: 24-bit stereo needs 6 bytes a frame, and 8
            // is refused. With the checks above this also keeps blockAlign from being zero in the
            // division below.
            if (blockAlign != channels * (bits / 8))
                return refuse(why, "has an inconsistent \"fmt \" chunk (block size " +
                                       std::to_string(blockAlign) + " for " + std::to_string(channels) +
                                       " channel(s) of " + std::to_string(bits) + " bits)");
            const std::size_t available = size - body;
            if (std::size_t(chunkSize) > available)
                return refuse(why, "is truncated: its \"data\" chunk declares " + std::to_string(chunkSize) +
                                       " bytes but only " + std::to_string(available) + " follow");
            // A partial frame at the end is dropped: 10 bytes of 4-byte frames give 2 frames.
            const std::size_t allFrames = chunkSize / blockAlign;
            if (allFrames == 0)
                return refuse(why, "holds no samples");
            // A longer sound is cut to the limit, not refused.
            const std::size_t frames = std::min<std::size_t>(allFrames, std::size_t(rate) * maxClickSeconds);
            WavData sound;
            sound.sampleRate = int(rate);
            sound.channels = channels;
            sound.samples.resize(frames * channels);
            const int width = bits / 8;
            for (std::size_t i = 0; i < frames * channels; ++i)
                sound.samples[i] = sampleAt(data + body + i * width, bits, isFloat);
            return sound;
        }
        // Chunks are padded to an even length.
        const std::size_t skip = std::size_t(chunkSize) + (chunkSize & 1);
        // Compared by subtraction, as body + skip could overflow where size_t is 32 bits. Passing
        // it keeps pos within size for the next round.
        if (size - body < skip)
            return refuse(why, haveFormat ? "is truncated: it ends before its \"data\" chunk"
                                          : "is truncated: it ends before its \"fmt \" chunk");
        pos = body + skip;
    }
}

// Resamples by linear interpolation between the two nearest source frames. An empty sound, or a
// rate or channel count that is not positive, gives an empty result.
std::vector<std::int16_t> convertFrames(const WavData& sound, int rate, int channels) {
    std::vector<std::int16_t> out;
    const std::int64_t inFrames = sound.frames();
    if (rate <= 0 || channels <= 0 || inFrames == 0 || sound.sampleRate <= 0)
        return out;
    // Rounded up so that the tail is kept: 442 frames from 44100 to 48000 Hz come to 481.09, so
    // 482 are made.
    const std::int64_t wanted = (inFrames * rate + sound.sampleRate - 1) / sound.sampleRate;
    const std::int64_t outFrames = std::clamp<std::int64_t>(wanted, 1, std::int64_t(rate) * maxClickSeconds);
    out.resize(std::size_t(outFrames * channels));
    auto source = [&](std::int64_t frame, int channel) {
        // Mono goes to all output channels. Otherwise channels are matched by number, an output
        // channel the source lacks repeats the first, and surplus source channels are left out,
        // not mixed in.
        const int c = sound.channels == 1 ? 0 : (channel < sound.channels ? channel : 0);
        // Frames past the end read as silence, so the last source frame can be blended with a
        // right neighbour that does not exist.
        return frame < inFrames ? sound.samples[std::size_t(frame * sound.channels + c)] : 0.0f;
    };
    for (std::int64_t i = 0; i < outFrames; ++i) {
        // Worked out afresh from i, so rounding errors do not add up. From 44100 to 48000 Hz,
        // output frame 10 falls at 9.1875: frame 9 weighs 0.8125 and frame 10 weighs 0.1875.
        const double at = double(i) * sound.sampleRate / rate;
        const auto left = std::int64_t(at);
        const double t = at - double(left);
        for (int c = 0; c < channels; ++c) {
            const double v = (1.0 - t) * source(left, c) + t * source(left + 1, c);
            // Full scale maps to 32767 on both sides, so -1.0 becomes -32767. The clamp acts only
            // on samples outside -1 to 1, which would otherwise wrap in the narrowing.
            out[std::size_t(i * channels + c)] =
                std::int16_t(std::clamp(std::lround(v * 32767.0), -32768L, 32767L));
        }
    }
    return out;
}

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/WavWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pendrel::audio {

namespace {

// Turns interleaved 16-bit samples into a WAV file on disk using POSIX calls. writeWav checks its
// arguments, opens a temporary file, and sends the header and then the samples through writeAll.
// Failures travel back as false with the reason in errno, which writeWav turns into the caller's
// message. The header goes out first and is never revisited, so the data size has to be known
// before writing starts.
constexpr std::size_t headerBytes = 44;
// Frames converted and written at a time.
constexpr std::size_t chunkSamples = 32768;

// Low byte first, as RIFF requires, whatever the host's byte order: 0x1234 is stored as 34 12.
void put16(unsigned char* at, std::uint32_t v) {
    at[0] = static_cast<unsigned char>(v & 0xff);
    at[1] = static_cast<unsigned char>((v >> 8) & 0xff);
}

void put32(unsigned char* at, std::uint32_t v) {
    put16(at, v & 0xffff);
    put16(at + 2, v >> 16);
}

std::array<unsigned char, headerBytes> header(std::uint32_t dataBytes, int rate, int channels) {
    std::array<unsigned char, headerBytes> h{};
    const auto bytesPerFrame = std::uint32_t(channels) * 2;
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so it is 36 plus the data: 100 data bytes
    // give 136.
    put32(h.data() + 4, std::uint32_t(headerBytes - 8) + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(h.data() + 16, 16);
    put16(h.data() + 20, 1); // integer PCM
    put16(h.data() + 22, std::uint32_t(channels));
    put32(h.data() + 24, std::uint32_t(rate));
    put32(h.data() + 28, std::uint32_t(rate) * bytesPerFrame);
    put16(h.data() + 32, bytesPerFrame);
    put16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put32(h.data() + 40, dataBytes);
    return h;
}

// All of `size` bytes, through interruptions and short writes; errno is set on failure.
bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // Zero bytes taken from a non-empty request sets no errno and could repeat forever, so it
        // ends here with a reason of its own.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool writeSamples(int fd, std::span<const std::int16_t> samples) {
    std::vector<unsigned char> bytes;
    for (std::size_t from = 0; from < samples.size(); from += chunkSamples) {
        // The last chunk may be short: 40000 samples go out as 32768 and then 7232.
        const std::size_t count = std::min(chunkSamples, samples.size() - from);
        bytes.resize(count * 2);
        for (std::size_t i = 0; i < count; ++i)
            put16(bytes.data() + 2 * i, std::uint16_t(samples[from + i]));
        if (!writeAll(fd, bytes.data(), bytes.size()))
            return false;
    }
    return true;
}

// The mode a file made with open(..., 0666) would have under the process's umask, which mkstemp's
// 0600 does not follow. umask can only be read by setting it, and is set straight back.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    return 0666 & ~mask;
}

} // namespace

bool writeWav(const std::string& path, std::span<const std::int16_t> samples, int rate, int channels,
              std::string* error) {
    auto fail = [&](int code) {
        if (error)
            *error = "cannot write '" + path + "': " + std::strerror(code);
        return false;
    };
    // The order matters: channels is known to be positive before it divides. An empty span passes
    // and yields a file of just the header.
    if (rate <= 0 || channels <= 0 || samples.size() % std::size_t(channels) != 0)
        return fail(EINVAL);
    // Leaves room for the 36 header bytes that the 32-bit RIFF size also counts.
    constexpr std::uint64_t maxDataBytes = std::numeric_limits<std::uint32_t>::max() - (headerBytes - 8);
    if (std::uint64_t(samples.size()) * 2 > maxDataBytes)
        return fail(EFBIG);
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "out/" or "." names a folder, never a file to make.
    if (name.empty() || name == "." || name == "..")
        return fail(EISDIR);
    // "click.wav" gives ".", "/click.wav" gives "/", and "out/click.wav" gives "out". Sharing the
    // target's folder lets rename work, since it cannot cross file systems.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);

    std::string temp = folder + "/." + name + ".XXXXXX";
    // Fills in the X's in place, so temp then holds the real name that unlink and rename need.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    auto discard = [&](int code) {
        ::unlink(temp.c_str());
        return fail(code);
    };
    const auto h = header(std::uint32_t(samples.size() * 2), rate, channels);
    if (::fchmod(fd, newFileMode()) != 0 || !writeAll(fd, h.data(), h.size()) || !writeSamples(fd, samples) ||
        ::fsync(fd) != 0) {
        // Saved first, because close may overwrite errno.
        const int code = errno;
        ::close(fd);
        return discard(code);
    }
    if (::close(fd) != 0)
        return discard(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return discard(errno);
    return true;
}

} // namespace pendrel::audio

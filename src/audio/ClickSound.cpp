// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ClickSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pendrel::audio {

namespace {

std::uint32_t le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
           std::uint32_t(u[3]) << 24;
}

std::uint16_t le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t(u[0] | u[1] << 8);
}

constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatFloat = 3;
constexpr std::uint16_t formatExtensible = 0xFFFE;

float sampleAt(const char* p, int bits, bool isFloat) {
    if (isFloat) {
        float f;
        std::memcpy(&f, p, sizeof f);
        return f;
    }
    switch (bits) {
    case 8: // 8-bit WAV data is unsigned, centred on 128
        return (float(static_cast<unsigned char>(*p)) - 128.0f) / 128.0f;
    case 16:
        return float(std::int16_t(le16(p))) / 32768.0f;
    case 24: {
        // Three bytes only: reading four could run past the end of the data.
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        const auto v =
            std::int32_t(std::uint32_t(u[0]) << 8 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 24);
        return float(v >> 8) / 8388608.0f;
    }
    default:
        return float(double(std::int32_t(le32(p))) / 2147483648.0);
    }
}

} // namespace

std::optional<ClickSound> ClickSound::fromWav(const QByteArray& bytes, const QString& name, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("The click sound \"%1\" %2").arg(name, why);
        return std::nullopt;
    };
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return fail(size < 12 && (size == 0 || std::memcmp(data, "RIFF", std::min<qsizetype>(4, size)) == 0)
                        ? QStringLiteral("is truncated: %1 bytes is too short for a WAV header").arg(size)
                        : QStringLiteral("is not a WAV file (no RIFF/WAVE header)"));

    bool haveFormat = false;
    std::uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
    qsizetype pos = 12;
    while (true) {
        if (pos + 8 > size)
            return fail(haveFormat ? QStringLiteral("is truncated: it ends before its \"data\" chunk")
                                   : QStringLiteral("is truncated: it ends before its \"fmt \" chunk"));
        const char* id = data + pos;
        const std::uint32_t chunkSize = le32(data + pos + 4);
        const qsizetype body = pos + 8;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (chunkSize < 16 || body + 16 > size)
                return fail(QStringLiteral("is truncated: its \"fmt \" chunk is incomplete"));
            tag = le16(data + body);
            channels = le16(data + body + 2);
            rate = le32(data + body + 4);
            blockAlign = le16(data + body + 12);
            bits = le16(data + body + 14);
            if (tag == formatExtensible && chunkSize >= 40 && body + 40 <= size)
                tag = le16(data + body + 24); // the sub-format GUID begins with the plain format tag
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat)
                return fail(
                    QStringLiteral("is not a usable WAV file: its \"data\" chunk comes before \"fmt \""));
            const bool isFloat = tag == formatFloat;
            if (!(tag == formatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) &&
                !(isFloat && bits == 32))
                return fail(QStringLiteral("has an unsupported sample format (format tag %1, %2 bits); "
                                           "use integer PCM or 32-bit float")
                                .arg(tag)
                                .arg(bits));
            if (channels != 1 && channels != 2)
                return fail(
                    QStringLiteral("has %1 channels; only mono and stereo are supported").arg(channels));
            if (rate == 0 || blockAlign != channels * (bits / 8))
                return fail(QStringLiteral("has an inconsistent \"fmt \" chunk (rate %1, block size %2)")
                                .arg(rate)
                                .arg(blockAlign));
            const qsizetype available = size - body;
            if (qsizetype(chunkSize) > available)
                return fail(
                    QStringLiteral("is truncated: its \"data\" chunk declares %1 bytes but only %2 follow")
                        .arg(chunkSize)
                        .arg(available));
            const qsizetype frames = qsizetype(chunkSize) / blockAlign;
            if (frames == 0)
                return fail(QStringLiteral("holds no samples"));
            ClickSound sound;
            sound.sampleRate = int(rate);
            sound.channels = channels;
            sound.samples.resize(std::size_t(frames * channels));
            const int width = bits / 8;
            for (qsizetype i = 0; i < frames * channels; ++i)
                sound.samples[std::size_t(i)] = sampleAt(data + body + i * width, bits, isFloat);
            return sound;
        }
        // Chunks are padded to an even length.
        pos = body + qsizetype(chunkSize) + (chunkSize & 1);
    }
}

std::optional<ClickSound> ClickSound::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open the click sound \"%1\": %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // A click is a few kilobytes; anything past a few megabytes is not one, and need not be read whole.
    constexpr qint64 maxBytes = 16 * 1024 * 1024;
    if (file.size() > maxBytes) {
        if (error)
            *error = QStringLiteral("The click sound \"%1\" is too large (%2 bytes) for a click")
                         .arg(path)
                         .arg(file.size());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read the click sound \"%1\": %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return fromWav(bytes, path, error);
}

std::vector<std::int16_t> ClickSound::toDeviceFrames(int rate, int deviceChannels) const {
    std::vector<std::int16_t> out;
    if (rate <= 0 || deviceChannels <= 0 || frames() == 0)
        return out;
    const std::int64_t inFrames = frames();
    const std::int64_t outFrames = std::max<std::int64_t>(1, (inFrames * rate + sampleRate - 1) / sampleRate);
    out.resize(std::size_t(outFrames * deviceChannels));
    auto source = [&](std::int64_t frame, int channel) {
        // Mono feeds every device channel; stereo feeds left and right, and a third channel on gets the left.
        const int c = channels == 1 ? 0 : (channel < channels ? channel : 0);
        return frame < inFrames ? samples[std::size_t(frame * channels + c)] : 0.0f;
    };
    for (std::int64_t i = 0; i < outFrames; ++i) {
        const double at = double(i) * sampleRate / rate;
        const auto left = std::int64_t(at);
        const double t = at - double(left);
        for (int c = 0; c < deviceChannels; ++c) {
            const double v = (1.0 - t) * source(left, c) + t * source(left + 1, c);
            out[std::size_t(i * deviceChannels + c)] =
                std::int16_t(std::clamp(std::lround(v * 32767.0), -32768L, 32767L));
        }
    }
    return out;
}

QStringList clickSearchDirs() {
    QStringList dirs{QDir::currentPath()};
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath();
    dirs << QStringLiteral(PENDREL_DATA_DIR);
    return dirs;
}

QString locateClickFile(const QString& fileName, const QStringList& dirs, QString* error) {
    if (fileName.contains(QLatin1Char('/')) || QFileInfo(fileName).isAbsolute())
        return fileName;
    for (const QString& dir : dirs) {
        const QString candidate = QDir(dir).filePath(fileName);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    if (error)
        *error = QStringLiteral("The click sound \"%1\" was not found (looked in %2)")
                     .arg(fileName, dirs.join(QStringLiteral(", ")));
    return {};
}

} // namespace pendrel::audio

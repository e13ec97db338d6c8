// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pendrel::audio {

// The click as read from its WAV file, before it is fitted to the output device.
struct ClickSound {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved, full scale at +-1

    std::int64_t frames() const { return channels > 0 ? std::int64_t(samples.size()) / channels : 0; }

    // Parses RIFF/WAVE bytes: integer PCM of 8, 16, 24 or 32 bits or 32-bit float, one or two channels, any
    // rate. `name` only goes into the error text, which says what is wrong with which file.
    static std::optional<ClickSound> fromWav(const QByteArray& bytes, const QString& name, QString* error);
    static std::optional<ClickSound> load(const QString& path, QString* error);

    // The click as interleaved 16-bit frames at the device's rate and channel count. A rate change uses
    // linear interpolation, which is plenty for a burst of a few milliseconds.
    std::vector<std::int16_t> toDeviceFrames(int rate, int deviceChannels) const;
};

// Where a bare file name such as "click.wav" is looked for, in order: the current folder, the folder of
// the executable, the installed data folder.
QStringList clickSearchDirs();

// The first existing file of that name in `dirs`; a name with a folder part is taken as given. Empty,
// with a message naming every place tried in *error, if none exists.
QString locateClickFile(const QString& fileName, const QStringList& dirs, QString* error);

} // namespace pendrel::audio

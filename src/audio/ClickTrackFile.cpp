// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ClickTrackFile.h"

#include "audio/ClickSound.h"
#include "audio/ClickVoices.h"
#include "audio/WavWriter.h"

namespace pendrel::audio {

// Checks the settings, finds the click, makes the voices, renders and writes, in that order; each
// failure returns at once with its reason in *error, which may be null.
std::optional<ClickTrack> saveClickTrack(const ClickTrackSettings& settings, const std::string& path,
                                         std::string* error, const OwnSounds& own) {
    if (const std::string problem = clickTrackProblem(settings); !problem.empty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    WavData click;
    // An own accent or step alone still needs click.wav; with an own click the file is not looked
    // for, so its absence is no failure.
    if (!own.normal) {
        QString why;
        const QString file = locateClickFile(QStringLiteral("click.wav"), clickSearchDirs(), &why);
        std::optional<ClickSound> sound;
        if (!file.isEmpty())
            sound = ClickSound::load(file, &why);
        if (!sound) {
            if (error)
                *error = why.toStdString();
            return std::nullopt;
        }
        click = std::move(*sound);
    }
    const ClickSounds sounds = own.over(click);
    // The normal click alone decides: beside a mono click, a stereo accent becomes mono too.
    const int channels = sounds.normal.channels == 2 ? 2 : 1;
    const ClickVoices voices = ClickVoices::fromSounds(sounds, settings.rate, channels);
    // Both causes for a throw are ruled out here: the settings passed the check above and the
    // voices were made at settings.rate.
    ClickTrack track = renderClickTrack(settings, voices);
    std::string written;
    if (!writeWav(path, track.samples, track.rate, track.channels, &written)) {
        if (error)
            *error = written;
        return std::nullopt;
    }
    return track;
}

} // namespace pendrel::audio

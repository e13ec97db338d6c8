// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/ClickTrack.h"
#include "audio/ClickVoices.h"

#include <optional>
#include <string>

namespace pendrel::audio {

// Renders the click track from click.wav, where the click is looked for (clickSearchDirs), with its
// accent and step voices made from it, and writes it to `path` whole or not at all. A stereo click gives
// a stereo track, any other a mono one. Nothing, with one line saying why in *error, when the click
// cannot be read, the settings make no track or the file cannot be written. The user's own sounds, where
// chosen, stand in for the click and the voices made from it.
std::optional<ClickTrack> saveClickTrack(const ClickTrackSettings& settings, const std::string& path,
                                         std::string* error, const OwnSounds& own = {});

} // namespace pendrel::audio

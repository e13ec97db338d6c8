// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pendrel::audio {

// Writes interleaved 16-bit frames as a PCM RIFF/WAVE file at `path`. The file is written in full to a
// fresh temporary file beside the target (made with mkstemp, so no name is guessed and nothing existing
// is opened), flushed to the disk, and only then renamed over the target: a reader never sees half a
// file, and an existing file is replaced only by a whole one. On any failure the temporary file is
// removed, nothing is left behind, false is returned and *error holds one line naming the path and the
// system's reason ("cannot write 'out/click.wav': No such file or directory"). The path is used as it
// is, never handed to a shell.
bool writeWav(const std::string& path, std::span<const std::int16_t> samples, int rate, int channels,
              std::string* error);

} // namespace pendrel::audio

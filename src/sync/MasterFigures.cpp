// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/MasterFigures.h"

#include <cmath>

namespace pendrel::sync {

std::optional<double> songBeats(const BarBeatTick& f, double bpm, std::uint32_t rate) {
    if (!usableTempo(bpm) || rate == 0)
        return std::nullopt;
    // Comparisons written so that NaN fails each of them.
    if (!(f.beatsPerBar > 0 && f.beatsPerBar <= highestBeatsPerBar))
        return std::nullopt;
    if (!(f.ticksPerBeat > 0 && f.ticksPerBeat <= highestTicksPerBeat))
        return std::nullopt;
    // A bar of 3.5 beats has a fourth, short beat.
    if (f.bar < 1 || f.beat < 1 || f.beat > std::ceil(f.beatsPerBar))
        return std::nullopt;
    const double tick = f.hasTickDouble ? f.tickDouble : f.tick;
    // Some masters round a tick up to the full beat; more than that is no tick of this beat.
    if (!(tick >= 0 && tick <= f.ticksPerBeat))
        return std::nullopt;
    double beats = (f.bar - 1) * f.beatsPerBar + (f.beat - 1) + tick / f.ticksPerBeat;
    if (f.hasFrameOffset)
        beats += f.frameOffset * bpm / (60.0 * rate);
    if (!(beats >= 0 && beats < highestSongBeat))
        return std::nullopt;
    return beats;
}

} // namespace pendrel::sync

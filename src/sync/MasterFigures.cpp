// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/MasterFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

TransportBeats transportBeats(double beats, double bpm, double beatsPerBar, std::int64_t cycleStartNs) {
    if (!usableTempo(bpm) || !(beats >= 0 && beats < highestSongBeat))
        return {};
    const auto beatUs = std::max<std::int64_t>(1, std::llround(60e6 / bpm));
    const double whole = std::floor(beats);
    // Below 2^32 beats of at most 60 s each, in nanoseconds: within the 64 bits.
    const auto sinceWholeNs = std::llround((beats - whole) * double(beatUs) * 1000.0);
    return {.timeline = {.bpmNum = 60'000'000,
                         .bpmDen = beatUs,
                         .originNs = cycleStartNs - sinceWholeNs,
                         .shared = true},
            .firstBeat = std::int64_t(whole),
            .beatsPerBar = beatsPerBar};
}

bool TransportBeats::sameBeats(const TransportBeats& other, std::int64_t toleranceNs) const {
    if (!valid() || !other.valid() || !timeline.sameTempo(other.timeline))
        return false;
    // Where other puts this one's beat 0 (the song's firstBeat), against where this one has it.
    const std::int64_t there = other.timeline.stepNs(firstBeat - other.firstBeat);
    return std::abs(there - timeline.originNs) <= toleranceNs && beatsPerBar == other.beatsPerBar;
}

} // namespace pendrel::sync

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <string_view>

namespace pendrel::tempo {

// The pages' recalculation routines.
enum class Routine {
    CalcDelayMS,
    CalcDelayTC,
    CalcPitch,
    CalcAutoPan,
    CalcOffSync,
    CalcOffShift,
    CalcSamples,
    CalcAdvanceOut,
    CalcMemory,
    CalcNotePan,
    CalcPitchToTempo,
};

// The order start-up computes every page in.
inline constexpr std::array<Routine, 11> kStartupOrder = {
    Routine::CalcDelayMS, Routine::CalcDelayTC,  Routine::CalcPitch,        Routine::CalcAutoPan,
    Routine::CalcOffSync, Routine::CalcOffShift, Routine::CalcSamples,      Routine::CalcAdvanceOut,
    Routine::CalcMemory,  Routine::CalcNotePan,  Routine::CalcPitchToTempo,
};

// The routines a tempo change reruns, in the order they run. The 48AdvOut and
// Memory pages do not depend on the tempo.
inline constexpr std::array<Routine, 9> kRecalculationOrder = {
    Routine::CalcDelayMS, Routine::CalcDelayTC, Routine::CalcPitch,
    Routine::CalcAutoPan, Routine::CalcOffSync, Routine::CalcOffShift,
    Routine::CalcSamples, Routine::CalcNotePan, Routine::CalcPitchToTempo,
};

// The controls that mirror the tempo, and the OffShift page's echo, in the
// order a tempo change moves them.
inline constexpr std::array<std::string_view, 17> kMirrorOrder = {
    "UpDownTempo1", "TrackBar1",   "UpDownTempo2",  "TrackBar2",    "UpDownTempo3",      "TrackBar3",
    "UpDownTempo4", "TrackBar4",   "UpDownTempo5",  "TrackBar5",    "UpDownTempoSample", "TrackBarSample",
    "OTempo",       "UpDownPNote", "TrackBarPNote", "UpDownpTempo", "TrackBarpTempo",
};

// The one tempo of the program and the fan-out that keeps every tempo control
// and every tempo-dependent page in step with it. Pages register the setter of
// each mirror and their recalculation routine as they are built; a change then
// stores the tempo, moves every mirror but the one it came from, and reruns the
// routines in their fixed order.
class SharedTempo {
public:
    using PositionSetter = std::function<void(int)>;
    using Recalculation = std::function<void()>;

    // Whole beats per minute, 1 to 240.
    double CurTempo = 120.0;

    // Registers the setter of one mirror named in kMirrorOrder; an unknown name
    // is a programming error and throws std::invalid_argument.
    void setMirror(std::string_view name, PositionSetter setter);
    void setRoutine(Routine routine, Recalculation recalculate);

    // A tempo control at `position` changed: store it, mirror it everywhere but
    // on `source`, recompute every tempo page.
    void change(int position, std::string_view source);

    // Moves every mirror to CurTempo without running the routines (start-up).
    void mirrorAll();

    // Runs the tempo pages' routines alone, in order.
    void recalculate() const;

    // Runs every page's routine in start-up order.
    void recalculateAll() const;

private:
    void mirror(std::string_view except);

    std::array<PositionSetter, kMirrorOrder.size()> m_mirrors;
    template <std::size_t N> void run(const std::array<Routine, N>& order) const;

    std::array<Recalculation, kStartupOrder.size()> m_routines;
};

} // namespace pendrel::tempo

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"
#include "tempo/Meter.h"
#include "ui/access/ControlDescriptions.h"

#include <QString>

#include <functional>
#include <span>
#include <string_view>

class QTimer;
class QWidget;

namespace pendrel {

namespace audio {
class ClickPlayer;
struct OwnSounds;
} // namespace audio
namespace tempo {
class SharedTempo;
}
namespace ui {
struct SharedTimecodeSettings;
}

// What the window lends the pages as it builds them.
struct PageContext {
    const tempo::SharedTempo& tempo;
    const calc::Separators& separators;
    ui::SharedTimecodeSettings& timecode;
    QTimer* TimerMetro = nullptr;
    QTimer* TimeraPan = nullptr;
    audio::ClickPlayer* MediaPlayer1 = nullptr;
    std::function<void(const QString&)> showError;
    // The metronome's Start (`fresh`: from stopped) and Stop, for the beat's owner.
    std::function<void(bool fresh)> startMetronome;
    std::function<void()> stopMetronome;
    // The metronome's bars, steps a beat and count-in.
    std::function<void(const tempo::Meter&)> metronomeMeter;
    // The user's own click sounds, for every player.
    std::function<void(const audio::OwnSounds&)> clickSounds;
};

// One page of the window: everything the window, the shared tempo and the
// copied texts need to know of it. A page is added or renamed here alone.
struct PageRow {
    std::string_view sheet;       // the page's objectName
    std::string_view tab;         // its tab's caption
    std::string_view menuItem;    // the Page menu's item that shows it
    std::string_view menuCaption; // that item's caption
    QWidget* (*build)(const PageContext&) = nullptr;
    // The page's routine, without arguments; none for a page that computes
    // nothing or only on a button of its own.
    void (*recalculate)(QWidget* page) = nullptr;
    // Its place in the start-up's run of routines, from 1; 0 where start-up does not run it.
    int startupStep = 0;
    // Whether a tempo change reruns the routine (in start-up order).
    bool followsTempo = false;
    // The tempo controls and echo the page holds, and their page's place, from
    // 1, in the order a tempo change moves them; 0 where they take the tempo at
    // start-up only.
    std::span<const std::string_view> tempoMirrors = {};
    int mirrorStep = 0;
    // The inputs and results named, read out and copied.
    std::span<const ui::ControlDescription> controls = {};
};

// The fifteen pages in tab order; a page's index is its place here.
std::span<const PageRow> pageTable();

// The pages' descriptions for the copied texts and the accessible names, in tab order.
std::span<const ui::PageDescription> pageDescriptions();

} // namespace pendrel

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PageTable.h"

#include "calc/Catalogue.h"
#include "ui/AdvanceOutPage.h"
#include "ui/AutoPanPage.h"
#include "ui/CmTimePage.h"
#include "ui/DelayMsPage.h"
#include "ui/DelayTcPage.h"
#include "ui/FrontPage.h"
#include "ui/MemoryPage.h"
#include "ui/MetronomePage.h"
#include "ui/NotePanPage.h"
#include "ui/OffShiftPage.h"
#include "ui/OffSyncPage.h"
#include "ui/PitchPage.h"
#include "ui/PitchToTempoPage.h"
#include "ui/SamplesPage.h"
#include "ui/TransposePage.h"

#include <algorithm>
#include <array>

namespace pendrel {
namespace {

// Declared and never defined, so that a routine whose type does not match the specialization below
// stops the build instead of reaching a wrong cast.
template <typename> struct PageOf;
// Takes the page class out of a pointer to its member function, so that a row names only the
// routine and run() works out the cast. It matches a non-const member without arguments that
// returns void: &ui::PitchPage::CalcPitch gives ui::PitchPage. The cast in run() is a static_cast,
// unchecked at run time, so a row's `recalculate` must name a routine of the very class its
// `build` makes.
template <typename Page> struct PageOf<void (Page::*)()> { using type = Page; };

// A page's routine, called on the page the row built.
template <auto Routine> void run(QWidget* page) {
    using Page = typename PageOf<decltype(Routine)>::type;
    (static_cast<Page*>(page)->*Routine)();
}

using Names = std::array<std::string_view, 2>;
// The mirror lists stand as named constants at namespace scope because a row holds only a span
// over them: the names must outlive the table, and a constexpr span may point only at static
// storage.
constexpr Names delayMsMirrors = {"UpDownTempo1", "TrackBar1"};
constexpr Names delayTcMirrors = {"UpDownTempo4", "TrackBar4"};
constexpr Names autoPanMirrors = {"UpDownTempo2", "TrackBar2"};
constexpr Names offSyncMirrors = {"UpDownTempo3", "TrackBar3"};
// One name, so an array of its own size: in a Names the second entry would be an empty string, and
// the row's span would carry it as a control's name.
constexpr std::array<std::string_view, 1> offShiftMirrors = {"OTempo"};
constexpr Names metronomeMirrors = {"UpDownTempo5", "TrackBar5"};
constexpr Names cmTimeMirrors = {"UpDownCmTempo", "TrackBarCm"};
constexpr Names samplesMirrors = {"UpDownTempoSample", "TrackBarSample"};
constexpr Names notePanMirrors = {"UpDownPNote", "TrackBarPNote"};
constexpr Names pTempoMirrors = {"UpDownpTempo", "TrackBarpTempo"};

namespace controls = ui::controls;

// The order of the rows is the tab order and gives each page its index; the order of work is apart
// from it, in the two step fields. TransMtrx stands thirteenth yet has start-up step 1, and
// Samples, listed after P48AdvOut and Memory, has step 8 before their 9 and 10. To move a tab,
// move its row and leave the steps alone; to add a page, raise the array's size too. A row left
// blank by too large a size fails the checks below, since its names are empty.
constexpr std::array<PageRow, 15> pageRows = {{
    {.sheet = "TabAbout",
     .tab = calc::frontPageTitle.tab,
     .menuItem = "Top1",
     .menuCaption = calc::frontPageTitle.menuCaption,
     .build = [](const PageContext&) -> QWidget* { return new ui::FrontPage(); }},
    {.sheet = "TabDelay",
     .tab = calc::delayMsTitle.tab,
     .menuItem = "dlMS",
     .menuCaption = calc::delayMsTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* {
         // TimerMetro is the same timer that the metronome's row hands to its page, so the two
         // pages work with one object.
         return new ui::DelayMsPage(c.tempo, c.separators,
                                    {.TimerMetro = c.TimerMetro, .TimeraPan = c.TimeraPan});
     },
     .recalculate = run<&ui::DelayMsPage::CalcDelayMS>,
     .startupStep = 2,
     .followsTempo = true,
     .tempoMirrors = delayMsMirrors,
     .mirrorStep = 1,
     .controls = controls::delayMsControls},
    {.sheet = "TabDelay2",
     .tab = calc::delayTcTitle.tab,
     .menuItem = "dlTC1",
     .menuCaption = calc::delayTcTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* { return new ui::DelayTcPage(c.tempo); },
     .recalculate = run<&ui::DelayTcPage::CalcDelayTC>,
     .startupStep = 3,
     .followsTempo = true,
     .tempoMirrors = delayTcMirrors,
     .mirrorStep = 4,
     .controls = controls::delayTcControls},
    {.sheet = "TabPitch",
     .tab = calc::pitchTitle.tab,
     .menuItem = "Pitch1",
     .menuCaption = calc::pitchTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* { return new ui::PitchPage(c.separators); },
     .recalculate = run<&ui::PitchPage::CalcPitch>,
     .startupStep = 4,
     .followsTempo = true,
     .controls = controls::pitchControls},
    {.sheet = "TabPan",
     .tab = calc::autoPanTitle.tab,
     .menuItem = "AutoPan1",
     .menuCaption = calc::autoPanTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* { return new ui::AutoPanPage(c.tempo, c.separators); },
     .recalculate = run<&ui::AutoPanPage::CalcAutoPan>,
     .startupStep = 5,
     .followsTempo = true,
     .tempoMirrors = autoPanMirrors,
     .mirrorStep = 2,
     .controls = controls::autoPanControls},
    {.sheet = "TabOffset1",
     .tab = calc::offSyncTitle.tab,
     .menuItem = "OffSync1",
     .menuCaption = calc::offSyncTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* {
         // The context is const, but its timecode member is a reference to a non-const object, so
         // the settings can still be changed through it. The OffShift row passes the same object.
         return new ui::OffSyncPage(c.tempo, c.timecode, c.separators);
     },
     .recalculate = run<&ui::OffSyncPage::CalcOffSync>,
     .startupStep = 6,
     .followsTempo = true,
     .tempoMirrors = offSyncMirrors,
     .mirrorStep = 3,
     .controls = controls::offSyncControls},
    {.sheet = "TabOffset2",
     .tab = calc::offShiftTitle.tab,
     .menuItem = "OffShift1",
     .menuCaption = calc::offShiftTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* {
         return new ui::OffShiftPage(c.tempo, c.timecode, c.separators);
     },
     .recalculate = run<&ui::OffShiftPage::CalcOffShift>,
     .startupStep = 7,
     .followsTempo = true,
     .tempoMirrors = offShiftMirrors,
     .mirrorStep = 7,
     .controls = controls::offShiftControls},
    {.sheet = "TabMetro",
     .tab = calc::metronomeTitle.tab,
     .menuItem = "Metronome1",
     .menuCaption = calc::metronomeTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* {
         // This page gets neither the shared tempo nor a routine in its row: a tempo change
         // reaches it through its mirrors, at step 5.
         return new ui::MetronomePage({.TimerMetro = c.TimerMetro,
                                       .MediaPlayer1 = c.MediaPlayer1,
                                       .showError = c.showError,
                                       .start = c.startMetronome,
                                       .stop = c.stopMetronome,
                                       .meter = c.metronomeMeter,
                                       .sounds = c.clickSounds});
     },
     .tempoMirrors = metronomeMirrors,
     .mirrorStep = 5,
     .controls = controls::metronomeControls},
    // Computed on its Calc. button alone; its own tempo pair takes the shared
    // tempo at start-up and never again.
    {.sheet = "CMTime",
     .tab = calc::cmTimeTitle.tab,
     .menuItem = "CMTime1",
     .menuCaption = calc::cmTimeTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* { return new ui::CmTimePage(c.separators); },
     .tempoMirrors = cmTimeMirrors,
     .controls = controls::cmTimeControls},
    {.sheet = "P48AdvOut",
     .tab = calc::advanceOutTitle.tab,
     .menuItem = "N48AdvanceOut1",
     .menuCaption = calc::advanceOutTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* { return new ui::AdvanceOutPage(c.separators); },
     .recalculate = run<&ui::AdvanceOutPage::CalcAdvanceOut>,
     .startupStep = 9,
     .controls = controls::advanceOutControls},
    {.sheet = "Memory",
     .tab = calc::memoryTitle.tab,
     .menuItem = "Memory1",
     .menuCaption = calc::memoryTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* { return new ui::MemoryPage(c.separators); },
     .recalculate = run<&ui::MemoryPage::CalcMemory>,
     .startupStep = 10,
     .controls = controls::memoryControls},
    {.sheet = "Samples",
     .tab = calc::samplesTitle.tab,
     .menuItem = "LoopSamples1",
     .menuCaption = calc::samplesTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* { return new ui::SamplesPage(c.separators); },
     .recalculate = run<&ui::SamplesPage::CalcSamples>,
     .startupStep = 8,
     .followsTempo = true,
     .tempoMirrors = samplesMirrors,
     .mirrorStep = 6,
     .controls = controls::samplesControls},
    // The chart is filled once, before the pages' routines run.
    {.sheet = "TransMtrx",
     .tab = calc::transTableTitle.tab,
     .menuItem = "TransposeMatrix1",
     .menuCaption = calc::transTableTitle.menuCaption,
     .build = [](const PageContext&) -> QWidget* { return new ui::TransposePage(); },
     .recalculate = run<&ui::TransposePage::FillTransposeTable>,
     .startupStep = 1,
     .controls = controls::transTableControls},
    {.sheet = "NotePan",
     .tab = calc::notePanTitle.tab,
     .menuItem = "LFO1",
     .menuCaption = calc::notePanTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* { return new ui::NotePanPage(c.tempo, c.separators); },
     .recalculate = run<&ui::NotePanPage::CalcNotePan>,
     .startupStep = 11,
     .followsTempo = true,
     .tempoMirrors = notePanMirrors,
     .mirrorStep = 8,
     .controls = controls::notePanControls},
    {.sheet = "PTempo",
     .tab = calc::pTempoTitle.tab,
     .menuItem = "PitchtoTempo1",
     .menuCaption = calc::pTempoTitle.menuCaption,
     .build = [](const PageContext& c) -> QWidget* {
         return new ui::PitchToTempoPage(c.tempo, c.separators);
     },
     .recalculate = run<&ui::PitchToTempoPage::CalcPitchToTempo>,
     .startupStep = 12,
     .followsTempo = true,
     .tempoMirrors = pTempoMirrors,
     .mirrorStep = 9,
     .controls = controls::pTempoControls},
}};

// The steps `step` gives the rows, leaving out 0, run 1, 2, 3... with none twice or missing.
template <typename Step> constexpr bool numberedFromOne(Step step) {
    // Slot n - 1 counts the rows that carry step n. There are as many slots as rows, enough for
    // the case where every row has a step.
    std::array<int, pageRows.size()> seen{};
    int count = 0;
    for (const PageRow& row : pageRows) {
        const int n = step(row);
        // Must come before the indexing below: a step outside 0 to the number of rows has no slot
        // in `seen`.
        if (n < 0 || n > static_cast<int>(pageRows.size()))
            return false;
        if (n > 0) {
            ++seen[static_cast<std::size_t>(n - 1)];
            ++count;
        }
    }
    // With `count` rows numbered, the first `count` slots must each hold exactly 1. Steps 1, 2, 4
    // give a count of 3 and an empty third slot, a gap; 1, 2, 2 give 2 in the second slot, a
    // repeat. If no row has a step the loop does not run and the answer is true.
    for (int i = 0; i < count; ++i) {
        if (seen[static_cast<std::size_t>(i)] != 1)
            return false;
    }
    return true;
}

// Compares the field across every pair of rows. The fields passed in are string views, which
// compare by their characters, so names differing only in case count as different.
template <typename Field> constexpr bool unique(Field field) {
    for (std::size_t i = 0; i < pageRows.size(); ++i) {
        // Starts past i, so that no row is compared with itself and each pair is looked at once.
        for (std::size_t j = i + 1; j < pageRows.size(); ++j) {
            if (field(pageRows[i]) == field(pageRows[j]))
                return false;
        }
    }
    return true;
}

// Checks one row by itself; what must hold between rows is left to unique() and numberedFromOne().
// Mirrors with a mirrorStep of 0 are allowed, as the CMTime row has them, while a step without
// mirrors is refused. An empty menuCaption or an empty list of controls passes.
constexpr bool wellFormed(const PageRow& row) {
    if (row.sheet.empty() || row.tab.empty() || row.menuItem.empty() || !row.build)
        return false;
    // A page that runs on a tempo change runs at start-up too. Whether it has a routine to run is
    // checked as the window is built: GCC's sanitizer builds cannot compare a function's address
    // with null at compile time.
    if (row.followsTempo && row.startupStep == 0)
        return false;
    // Mirrors in the order of changes have a place in it; a page without mirrors has none.
    return row.tempoMirrors.empty() ? row.mirrorStep == 0 : true;
}

static_assert(unique([](const PageRow& r) { return r.sheet; }), "two pages share an objectName");
static_assert(unique([](const PageRow& r) { return r.tab; }), "two pages share a tab caption");
static_assert(unique([](const PageRow& r) { return r.menuItem; }), "two pages share a Page-menu item");
// The steps now run from 1 to 12; TabAbout, TabMetro and CMTime have 0. Taking a routine out of
// the start-up means renumbering those after it.
static_assert(numberedFromOne([](const PageRow& r) { return r.startupStep; }),
              "the start-up's routine steps must run 1, 2, 3... without a gap or a repeat");
// Counted apart from the start-up steps, and now 1 to 9. TabDelay2 is third at start-up but fourth
// here, after the mirrors of TabPan and TabOffset1.
static_assert(numberedFromOne([](const PageRow& r) { return r.mirrorStep; }),
              "the mirrors' steps must run 1, 2, 3... without a gap or a repeat");
static_assert(std::all_of(pageRows.begin(), pageRows.end(), wellFormed),
              "a page row lacks a name or a builder, or follows the tempo without a start-up step");

// Picks each row's name and controls out of the table at compile time, keeping the index, so that
// the descriptions cannot drift from the rows.
constexpr std::array<ui::PageDescription, pageRows.size()> describePages() {
    std::array<ui::PageDescription, pageRows.size()> pages{};
    for (std::size_t i = 0; i < pageRows.size(); ++i)
        pages[i] = {pageRows[i].sheet, pageRows[i].controls};
    return pages;
}
// A constant of its own because pageDescriptions() returns a span, which needs an array that lasts
// as long as the program.
constexpr std::array<ui::PageDescription, pageRows.size()> descriptions = describePages();

} // namespace

// The span looks into the constant table itself, so it stays valid for the whole run and callers
// may keep it or pointers to its rows.
std::span<const PageRow> pageTable() {
    return pageRows;
}

std::span<const ui::PageDescription> pageDescriptions() {
    return descriptions;
}

} // namespace pendrel

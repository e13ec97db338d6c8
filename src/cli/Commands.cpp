// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

#include "calc/AdvanceOut.h"
#include "calc/AutoPanRate.h"
#include "calc/Catalogue.h"
#include "calc/CmTime.h"
#include "calc/DelayMs.h"
#include "calc/DelayTc.h"
#include "calc/Memory.h"
#include "calc/NotePan.h"
#include "calc/OffShift.h"
#include "calc/OffSync.h"
#include "calc/Pitch.h"
#include "calc/PitchToTempo.h"
#include "calc/Samples.h"
#include "calc/TransposeTable.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <span>

namespace pendrel::cli {
namespace {

// Numbers on the command line are written the same way in every locale: "130.17".
const calc::Separators commandLine;

// Works on its own copy, byte by byte. The lambda takes unsigned char because std::tolower is
// undefined for negative values, which a plain char above 127 can be.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The separator goes in only once there is text before it, so none leads or trails the list, and
// an empty span gives an empty string.
std::string joined(std::span<const std::string_view> names, const char* separator = ", ") {
    std::string out;
    for (const std::string_view name : names) {
        if (!out.empty())
            out += separator;
        out += name;
    }
    return out;
}

// Position of `text` among `names`, any case.
std::optional<int> byName(const std::string& text, std::span<const std::string_view> names) {
    // The first match wins and the whole name has to match: "per5th" finds "Per5th", but "per5"
    // finds nothing.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (lowered(text) == lowered(std::string(names[i])))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// A list option: `find` turns the typed text into the entry's position or nothing.
// The text is checked while the command line is read, so a bad entry fails there.
CLI::Validator listEntry(std::function<std::optional<int>(const std::string&)> find, std::string accepted) {
    // CLI11 takes an empty string from a validator as a pass and any other text as the error
    // message. The captures are copies because the validator is called long after this function
    // has returned. The typed text is left as it is; the page repeats the same lookup when it runs
    // to get the position.
    return CLI::Validator(
        [find, accepted](std::string& text) -> std::string {
            return find(text) ? std::string() : "'" + text + "' is not one of " + accepted;
        },
        "");
}

// Texts one after another, the last after `last`: "tempo, measure or time", "8, 16, 20".
std::string listed(const std::vector<std::string>& texts, const char* last = " or ") {
    std::string out;
    // With three texts, the one at i = 1 is preceded by ", " and the one at i = 2 by `last`. With
    // two texts `last` is the only thing between them.
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i == 0 ? "" : i + 1 == texts.size() ? last : ", ") + texts[i];
    return out;
}

// A radio group's items as the command line writes them: "advance or delay".
std::string choices(std::span<const std::string_view> names) {
    // Lower case is for show only: byName ignores case, so the form printed in the help is
    // accepted along with the page's own spelling.
    std::vector<std::string> texts;
    for (const std::string_view name : names)
        texts.push_back(lowered(std::string(name)));
    return listed(texts);
}

// The item a radio group starts on, as the command line writes it: "time".
std::string startChoice(const calc::ListInput& list) {
    return lowered(std::string(list.startItem()));
}

// The entries of a page's table as the command line writes them: "8, 16, 20, 24, 32", or with
// `last` " or ": "25 or 30".
template <typename T, std::size_t N>
std::string entryList(const std::array<T, N>& table, const char* last = ", ") {
    std::vector<std::string> texts;
    for (const T entry : table)
        texts.push_back(std::to_string(entry));
    return listed(texts, last);
}

// Position of `value` among a table's entries.
template <typename T, std::size_t N>
std::optional<int> entryIndex(long value, const std::array<T, N>& table) {
    // The distance from the start of the table is the list position the calc functions expect, so
    // 30 in a table of 25 and 30 gives 1.
    const auto found = std::find(table.begin(), table.end(), value);
    if (found == table.end())
        return std::nullopt;
    return static_cast<int>(found - table.begin());
}

// Position of `text` among a table's entries, written as plain decimal digits ("16", not "016").
template <typename T, std::size_t N>
std::optional<int> entryIndex(const std::string& text, const std::array<T, N>& table) {
    // The comparison is between texts, not numbers, so "+16" and "16.0" find nothing either.
    for (std::size_t i = 0; i < N; ++i) {
        if (text == std::to_string(table[i]))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// An interval by its name in the pitch pages' list ("Per5th") or as 0 to 12 semitones.
std::optional<int> intervalIndex(const std::string& text) {
    // Names are tried first, then the number. A number is its own list position, since entry i of
    // the interval list is i semitones.
    if (auto index = byName(text, calc::intervalNames))
        return index;
    const auto semitones = calc::parseDecimal(text, commandLine);
    // The denominator is 1 only for whole values, as parseDecimal returns lowest terms: "7.0" is
    // accepted as 7, "6.5" is not. The range test comes before the conversion to int, so a huge
    // number cannot be cut short into a valid position.
    if (semitones && semitones->get_den() == 1 && *semitones >= 0 && *semitones <= 12)
        return static_cast<int>(semitones->get_num().get_si());
    return std::nullopt;
}

// A fraction of a semitone as the list names it ("12.5%") or as its bare percentage
// ("12.5", "25"): the value picks the entry.
std::optional<int> halfToneIndex(std::string text) {
    // One percent sign is dropped from the end; with "12.5%%" the second one stays and makes the
    // parse below fail.
    if (!text.empty() && text.back() == '%')
        text.pop_back();
    const auto percent = calc::parseDecimal(text, commandLine);
    if (!percent)
        return std::nullopt;
    for (std::size_t i = 0; i < calc::halfToneNames.size(); ++i) {
        std::string name(calc::halfToneNames[i]);
        // The last byte is dropped without a look at it, so each name in the list has to end in a
        // plain "%" and must not be empty.
        name.pop_back();
        // Exact values are compared, so "25", "25.0" and "25%" pick the same entry. `percent`
        // holds a value at this point, so a name that could not be read would simply not match.
        if (calc::parseDecimal(name, commandLine) == percent)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// The sub-frame unit by its item ("80bit") or its count per frame ("80").
std::optional<int> bitTypeIndex(const std::string& text) {
    // The item name is tried before the count. The count has to be written as the table's number
    // prints, so "080" finds nothing.
    if (auto index = byName(text, calc::bitTypeNames))
        return index;
    return entryIndex(text, calc::bitTypeTable);
}

// A sampling rate of a page's list, in hertz ("44100") or kilohertz ("44.1").
template <std::size_t N>
std::optional<int> rateIndex(const std::string& text, const std::array<long, N>& table) {
    const auto value = calc::parseDecimal(text, commandLine);
    if (!value)
        return std::nullopt;
    for (std::size_t i = 0; i < N; ++i) {
        // Each entry is tried in both units, without asking which one was meant. "44.1" is held as
        // 441/10, and a thousand times that equals 44100 exactly, so no tolerance is needed as it
        // would be with doubles.
        if (*value == table[i] || *value * 1000 == table[i])
            return static_cast<int>(i);
    }
    return std::nullopt;
}

template <std::size_t N> std::string rateList(const std::array<long, N>& table) {
    return entryList(table) + " (Hz, or the same in kHz)";
}

// The message for a number outside a range, as the command line's own check words it.
std::string outOfRange(const std::string& text, long low, long high) {
    return "Value " + text + " not in range " + std::to_string(low) + " to " + std::to_string(high);
}

// A whole number written in plain decimal digits ("0x10" and "1e2" are not), for
// which `fits` holds; `accepted` says which fit. Used as a transform, it also hands
// the number on in its plain form: "0097" reads as 97.
CLI::Validator whole(std::function<bool(long)> fits, std::string accepted) {
    return CLI::Validator(
        [fits, accepted](std::string& text) -> std::string {
            // Index of the first digit: 1 after a sign, otherwise 0.
            const std::size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
            // An empty text and a lone sign fail the first test. The limit of nine digits keeps
            // std::stol below from throwing on overflow, since 999999999 fits even a 32-bit long.
            // Leading zeros count towards the nine, so "0000000097" is refused although its value
            // is small.
            const bool digits = text.size() > start && text.size() - start <= 9 &&
                                std::all_of(text.begin() + static_cast<long>(start), text.end(),
                                            [](unsigned char c) { return std::isdigit(c) != 0; });
            if (!digits)
                return "'" + text + "' is not a whole number";
            // Base ten is std::stol's default, so the zeros in "0097" do no harm here, and it
            // accepts a leading plus sign too.
            const long value = std::stol(text);
            if (!fits(value))
                return "Value " + text + " not " + accepted;
            // Leading zeros would otherwise read as octal.
            text = std::to_string(value);
            return {};
        },
        "");
}

CLI::Validator wholeIn(long low, long high) {
    // Both ends are included. The text given for `accepted` follows the word "not" in the message:
    // "Value 300 not in range 1 to 240".
    return whole([low, high](long v) { return v >= low && v <= high; },
                 "in range " + std::to_string(low) + " to " + std::to_string(high));
}

} // namespace

// Gives other commands the same reading of numbers that the pages use, with no regard to the
// locale chosen for the output. The click command reads its tempo text again through this after
// decimalIn has accepted it, and so gets the exact value.
std::optional<calc::Rational> commandLineDecimal(const std::string& text) {
    return calc::parseDecimal(text, commandLine);
}

// A decimal number as the CM-Time page's texts hold it, between `low` and `high`.
CLI::Validator decimalIn(int low, int high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            const auto value = commandLineDecimal(text);
            if (!value)
                return "'" + text + "' is not a decimal number";
            // The comparison is exact and includes both ends: 240 passes a limit of 240 and
            // 240.0001 does not. The text is not changed, so whoever needs the number has to parse
            // it again.
            if (*value < low || *value > high)
                return outOfRange(text, low, high);
            return {};
        },
        "");
}

namespace {

// The page's own text form of a number read from the command line: only the decimal
// separator can differ.
std::string inLocale(const std::string& text, const calc::Separators& separators) {
    // With a decimal comma "130.17" becomes "130,17". The texts passed in have been through
    // decimalIn or are whole-number defaults, so they hold one point at most.
    std::string out;
    for (const char c : text)
        out += c == '.' ? separators.decimal : std::string(1, c);
    return out;
}

std::string rangeOf(const calc::WholeInput& input) {
    return std::to_string(input.low) + " to " + std::to_string(input.high);
}

// A page's whole-number input, in the page's range; `value` holds the page's start-up value.
CLI::Option* addWhole(CLI::App* app, const std::string& name, int& value, const calc::WholeInput& input,
                      const std::string& help) {
    // A transform is needed here, not a check, because wholeIn rewrites the text and the rewritten
    // form is what gets converted to int: "010" has to arrive as 10. The option keeps a reference
    // to `value`, which must therefore outlive the parse, and its default must already be set,
    // since capture_default_str reads it at once.
    return app->add_option(name, value, help + ", " + rangeOf(input))
        ->transform(wholeIn(input.low, input.high))
        ->capture_default_str();
}

CLI::Option* addTempo(CLI::App* app, int& tempo) {
    // The name without dashes makes the option positional as well, so "delay 120" and "delay -t
    // 120" mean the same.
    return addWhole(app, "tempo,-t,--tempo", tempo, calc::tempoInput, "Tempo in beats per minute")
        ->type_name("BPM");
}

CLI::Option* addTableOption(CLI::App* app, const std::string& name, std::string& value,
                            std::function<std::optional<int>(const std::string&)> find,
                            const std::string& accepted, const std::string& help) {
    // The option stores the text as typed. The check only proves that `find` has an answer for it;
    // the position is worked out again when the page runs. `accepted` serves both the help and the
    // error message, so the two list the same entries.
    return app->add_option(name, value, help + ": " + accepted)
        ->check(listEntry(std::move(find), accepted))
        ->type_name("ENTRY")
        ->capture_default_str();
}

// The interval options the Pitch and PTempo pages share.
struct IntervalOptions {
    // The defaults are the items' texts, not their positions, so a default and a typed entry go
    // through the same lookups.
    std::string interval = std::string(calc::intervalInput.startItem());
    std::string fraction = std::string(calc::halfToneInput.startItem());
    std::string direction = startChoice(calc::pitchDirectionInput);

    // The options keep references to the members, so the object must stay at one address from this
    // call until the page has run. Copying it after this would leave the parse writing to the old
    // one.
    void add(CLI::App* app) {
        addTableOption(app, "-i,--interval", interval, intervalIndex,
                       joined(calc::intervalNames) + ", or 0 to 12 semitones",
                       std::string(calc::intervalInput.label));
        addTableOption(app, "-f,--fraction", fraction, halfToneIndex, joined(calc::halfToneNames, " "),
                       "Extra fraction of a semitone, in percent");
        addTableOption(
            app, "-d,--direction", direction,
            [](const std::string& t) { return byName(t, calc::pitchDirectionNames); },
            choices(calc::pitchDirectionNames), std::string(calc::pitchDirectionInput.label));
    }
    // A text from the command line has already passed this same lookup in the option's check, so
    // the fallback to the start position is there to give a result in every case, not to hide bad
    // input.
    int intervalPosition() const { return intervalIndex(interval).value_or(calc::intervalInput.start); }
    int fractionPosition() const { return halfToneIndex(fraction).value_or(calc::halfToneInput.start); }
    int directionPosition() const {
        return byName(direction, calc::pitchDirectionNames).value_or(calc::pitchDirectionInput.start);
    }
};

// The timecode settings the OffSync and OffShift pages share.
struct SettingsOptions {
    int tempo = calc::tempoInput.start;
    int beatType = calc::beatTypeInput.start;
    int bars = calc::measureInput.start;
    // This is the rate itself, not its position in the table, unlike the list options, which are
    // resolved to positions.
    int frameRate = calc::startEntry(calc::frameRateTable, calc::frameRateInput);
    std::string bitType = std::string(calc::bitTypeInput.startItem());

    void add(CLI::App* app) {
        addTempo(app, tempo);
        addWhole(app, "-b,--beat-type", beatType, calc::beatTypeInput, "Beats per bar");
        addWhole(app, "-m,--bars", bars, calc::measureInput, "Number of bars");
        // The help joins the rates with "or" and the error message with commas. whole() makes sure
        // of plain digits first, then the lookup by value decides, so "030" passes as 30 if the
        // table has it.
        app->add_option("--fps", frameRate, "Frames per second: " + entryList(calc::frameRateTable, " or "))
            ->transform(whole([](long v) { return entryIndex(v, calc::frameRateTable).has_value(); },
                              "one of " + entryList(calc::frameRateTable)))
            ->capture_default_str();
        addTableOption(app, "--bit-type", bitType, bitTypeIndex,
                       joined(calc::bitTypeNames) + " (or " + entryList(calc::bitTypeTable) + ")",
                       "Sub-frame unit");
    }
    calc::TimecodeSettings settings() const {
        // The position is used twice below: to pick the number of units in a frame, and to go
        // along with the settings so that the unit's label can be found later. Taking both from
        // one lookup keeps them in step.
        const int bitIndex = bitTypeIndex(bitType).value_or(calc::bitTypeInput.start);
        return {.tempo = tempo,
                .beatType = beatType,
                .measureCount = bars,
                .frameRate = frameRate,
                .bitsPerFrame = calc::bitTypeTable[static_cast<std::size_t>(bitIndex)],
                .bitTypeIndex = bitIndex};
    }
};

// A line of a result by its name, in the name's unit or in `unit` where the page shows one that follows a
// setting.
ResultLine line(const calc::ResultName& name, const std::string& value, std::string_view unit = {}) {
    // A non-empty `unit` wins over the one in the name. The views are copied into strings, so the
    // line does not depend on the storage behind its arguments.
    return {std::string(name.label), value, std::string(unit.empty() ? name.unit : unit)};
}

std::vector<ResultLine> noteLines(std::span<const std::string> texts, std::string_view unit) {
    std::vector<ResultLine> lines;
    // Text i is paired with noteNames[i] by position alone, so the texts must be in that table's
    // order and there must be no more than twelve: the index is not checked. An empty unit leaves
    // the line without one.
    for (std::size_t i = 0; i < texts.size(); ++i)
        lines.push_back(line({calc::noteNames[i], unit}, texts[i]));
    return lines;
}

// The DASH and timecode rows of an offset or edit point; the sub-frame unit follows the bit type.
std::vector<ResultLine> timeLines(const calc::TimeNames& names, const std::string& dm, const std::string& ds,
                                  const std::string& df, const std::string& hm, const std::string& hs,
                                  const std::string& hf, const std::string& hb, const std::string& unit) {
    // Only the sub-frame row takes its unit from outside. The seven values are all strings, so the
    // compiler will not notice two that are swapped; callers have to keep the order minutes,
    // seconds, milliseconds, then minutes, seconds, frames, sub-frames.
    return {line(names.dm, dm), line(names.ds, ds), line(names.df, df),      line(names.hm, hm),
            line(names.hs, hs), line(names.hf, hf), line(names.hb, hb, unit)};
}

std::vector<ResultLine> offsetLines(const calc::OffSyncTexts& t) {
    // The unit comes with the result itself in `type`, whereas the edit point's rows get theirs
    // from unitLabel.
    return timeLines(calc::offsetNames, t.dm, t.ds, t.df, t.hm, t.hs, t.hf, t.hb, t.type);
}

Command delay(CLI::App& root) {
    struct Options {
        int tempo = calc::tempoInput.start;
        bool timecode = false;
    };
    // Shared ownership keeps the values alive after this function returns: the parse writes into
    // them through the options added below, and the callback returned at the end reads them later.
    // The other pages hold their options in the same way.
    auto o = std::make_shared<Options>();
    CLI::App* app = root.add_subcommand(
        "delay", "Delay time of the twelve note values at a tempo, in milliseconds cut to hundredths "
                 "(dl-MS), or with --timecode in seconds, frames and bits at 30 fps and 80 bits (dl-TC)");
    addTempo(app, o->tempo);
    app->add_flag("--timecode,--tc", o->timecode, "Timecode instead of milliseconds");
    return {app, [o](const calc::Separators& separators) {
                // Read here and not outside the lambda, since before the parse the flag still has
                // its default. The timecode texts carry their own units, so that branch passes an
                // empty one and has no use for the separators.
                if (o->timecode)
                    return Outcome{
                        {std::string(calc::delayTcTitle.tab), noteLines(calc::delayTc(o->tempo).texts, {})},
                        {}};
                return Outcome{{std::string(calc::delayMsTitle.tab),
                                noteLines(calc::delayMs(o->tempo, separators).texts, calc::delayMsUnit)},
                               {}};
            }};
}

Command pan(CLI::App& root) {
    auto tempo = std::make_shared<int>(calc::tempoInput.start);
    CLI::App* app = root.add_subcommand(
        "pan", "Auto-pan rate for one left-right sweep per bar of four beats, with the half-note and "
               "quarter-note times (AutoPan)");
    addTempo(app, *tempo);
    return {app, [tempo](const calc::Separators& separators) {
                // All twelve delay times are computed but only two are shown. Positions 0 and 1
                // are the half and the quarter note, in the names and in the texts alike; at 120
                // bpm they last 1000 ms and 500 ms.
                const calc::DelayMsResult delays = calc::delayMs(*tempo, separators);
                return Outcome{{std::string(calc::autoPanTitle.tab),
                                {line(calc::panRateName, calc::autoPanRate(*tempo, separators)),
                                 line({calc::noteNames[0], calc::delayMsUnit}, delays.texts[0]),
                                 line({calc::noteNames[1], calc::delayMsUnit}, delays.texts[1])}},
                               {}};
            }};
}

Command notePan(CLI::App& root) {
    auto tempo = std::make_shared<int>(calc::tempoInput.start);
    CLI::App* app = root.add_subcommand(
        "notepan", "Modulation rate in hertz whose cycle lasts each of the twelve note values (NotePan)");
    addTempo(app, *tempo);
    return {app, [tempo](const calc::Separators& separators) {
                std::vector<ResultLine> lines =
                    noteLines(calc::notePan(*tempo, separators).texts, calc::notePanUnit);
                // The page's texts end in their unit; here it stands apart.
                const std::string unit = " " + std::string(calc::notePanUnit);
                // The unit is cut off together with the space before it, so "2.00 Hz" would become
                // "2.00" and the line would not show Hz twice. A text that does not end that way
                // is left whole.
                for (ResultLine& result : lines) {
                    if (result.value.ends_with(unit))
                        result.value.resize(result.value.size() - unit.size());
                }
                return Outcome{{std::string(calc::notePanTitle.tab), std::move(lines)}, {}};
            }};
}

Command samples(CLI::App& root) {
    struct Options {
        int tempo = calc::tempoInput.start;
        // Kept as text because the rate may be typed in hertz or kilohertz; the default is written
        // in hertz, as the table has it.
        std::string rate = std::to_string(calc::startEntry(calc::sampleRateTable, calc::sampleRateInput));
        int bars = calc::loopLengthInput.start;
    };
    auto o = std::make_shared<Options>();
    CLI::App* app = root.add_subcommand(
        "samples", "Samples per note value and per loop of whole bars of four beats, and the loop's "
                   "length (Samples)");
    addTempo(app, o->tempo);
    addTableOption(
        app, "-r,--rate", o->rate, [](const std::string& t) { return rateIndex(t, calc::sampleRateTable); },
        rateList(calc::sampleRateTable), std::string(calc::sampleRateInput.label));
    addWhole(app, "-m,--bars", o->bars, calc::loopLengthInput, "Loop length in bars");
    return {app, [o](const calc::Separators& separators) {
                // "44.1" and "44100" both give position 4 here. loopSamples works from the table's
                // rate at that position, never from the typed text.
                const int rate =
                    rateIndex(o->rate, calc::sampleRateTable).value_or(calc::sampleRateInput.start);
                const auto r = calc::loopSamples(rate, o->bars, o->tempo, separators);
                // loopSamples gives no result for a position outside its table. The outcome then
                // keeps its title, has no lines, and says why in the message.
                if (!r)
                    return Outcome{{std::string(calc::samplesTitle.tab), {}}, "no sampling rate"};
                // This page has only the first four note values of the chart, the plain column, so
                // names 0 to 3 go with sp2 to sp16. At 44100 Hz and 120 bpm the quarter note is
                // 22050 samples and the half note 44100.
                return Outcome{{std::string(calc::samplesTitle.tab),
                                {line({calc::noteNames[0], calc::samplesUnit}, r->sp2),
                                 line({calc::noteNames[1], calc::samplesUnit}, r->sp4),
                                 line({calc::noteNames[2], calc::samplesUnit}, r->sp8),
                                 line({calc::noteNames[3], calc::samplesUnit}, r->sp16),
                                 line(calc::totalSamplesName, r->totalSamples),
                                 line(calc::totalLengthName, r->totalLength)}},
                               {}};
            }};
}

Command offset(CLI::App& root) {
    auto o = std::make_shared<SettingsOptions>();
    CLI::App* app = root.add_subcommand(
        "offset", "Offset time of a run of bars, for DASH sync (minutes, seconds, milliseconds) and "
                  "timecode sync (minutes, seconds, frames, sub-frame units) (OffSync)");
    o->add(app);
    // The settings are put together inside the callback, because until the parse is over the
    // members hold nothing but defaults.
    return {app, [o](const calc::Separators& separators) {
                return Outcome{{std::string(calc::offSyncTitle.tab),
                                offsetLines(calc::calcOffSync(o->settings(), separators))},
                               {}};
            }};
}

Command shift(CLI::App& root) {
    struct Options {
        SettingsOptions settings;
        std::string direction = startChoice(calc::shiftDirectionInput);
        int minutes = calc::targetMinutesInput.start;
        int seconds = calc::targetSecondsInput.start;
        int frames = calc::targetFramesInput.start;
        int units = calc::targetUnitsInput.start;
    };
    auto o = std::make_shared<Options>();
    CLI::App* app = root.add_subcommand(
        "shift", "Edit point: a target time moved by the offset of a run of bars, before it (advance) "
                 "or after it (delay) (OffShift)");
    o->settings.add(app);
    addTableOption(
        app, "--direction", o->direction,
        [](const std::string& t) { return byName(t, calc::shiftDirectionNames); },
        choices(calc::shiftDirectionNames), std::string(calc::shiftDirectionInput.label));
    addWhole(app, "--target-min", o->minutes, calc::targetMinutesInput, "Target minutes");
    addWhole(app, "--target-sec", o->seconds, calc::targetSecondsInput, "Target seconds");
    addWhole(app, "--target-frame", o->frames, calc::targetFramesInput,
             "Target frames (below the frame rate)");
    addWhole(app, "--target-unit", o->units, calc::targetUnitsInput,
             "Target sub-frame units (below the units per frame)");
    return {app, [o](const calc::Separators& separators) {
                // One copy of the settings serves the limits, the offset rows and the edit point,
                // so all three rest on the same frame rate and bit type.
                const calc::TimecodeSettings settings = o->settings.settings();
                // The option's own range is fixed when it is added, before the frame rate is
                // known, so the real limit has to be tested here. At 25 frames per second, frame
                // 25 is refused and the message names 24 as the highest.
                if (o->frames >= settings.frameRate)
                    throw CLI::ValidationError("--target-frame", outOfRange(std::to_string(o->frames),
                                                                            calc::targetFramesInput.low,
                                                                            settings.frameRate - 1));
                // The same late test for the sub-frame units, whose limit follows the bit type:
                // with 80 units in a frame the highest is 79. Like the one above, it throws out of
                // the callback, so the code that runs the page must be ready for a CLI11 error
                // there.
                if (o->units >= settings.bitsPerFrame)
                    throw CLI::ValidationError("--target-unit", outOfRange(std::to_string(o->units),
                                                                           calc::targetUnitsInput.low,
                                                                           settings.bitsPerFrame - 1));
                const calc::TargetTime target{
                    .minutes = o->minutes, .seconds = o->seconds, .frames = o->frames, .units = o->units};
                const int direction =
                    byName(o->direction, calc::shiftDirectionNames).value_or(calc::shiftDirectionInput.start);
                std::vector<ResultLine> lines = offsetLines(calc::calcOffSync(settings, separators));
                // If there is no edit point, the offset rows are still returned by themselves,
                // with no message to say so.
                if (const auto e = calc::calcOffShift(direction, settings, target, separators)) {
                    const std::vector<ResultLine> point =
                        timeLines(calc::editPointNames, e->dm1, e->ds1, e->df1, e->hm1, e->hs1, e->hf1,
                                  e->hb1, calc::unitLabel(settings.bitTypeIndex));
                    // The offset's seven rows stay first and the edit point's seven follow. Their
                    // labels differ, so the units are the same but no two rows share a name.
                    lines.insert(lines.end(), point.begin(), point.end());
                }
                return Outcome{{std::string(calc::offShiftTitle.tab), std::move(lines)}, {}};
            }};
}

Command cmTime(CLI::App& root) {
    struct Options {
        std::string target = startChoice(calc::cmTargetInput);
        // Tempo and bars are texts, unlike on the offset page, because decimals are allowed here
        // and the calculation takes them as the page's text fields hold them.
        std::string tempo = std::to_string(calc::tempoInput.start);
        int beatType = calc::beatTypeInput.start;
        std::string bars = std::to_string(calc::cmMeasureInput.start);
        int minutes = calc::playingMinutesInput.start;
        int seconds = calc::playingSecondsInput.start;
        int frames = calc::playingFramesInput.start;
        int bits = calc::playingBitsInput.start;
    };
    auto o = std::make_shared<Options>();
    CLI::App* app = root.add_subcommand(
        "cmtime", "Solves tempo, bars or playing time (30 fps non-drop, 80 bits per frame) from the other "
                  "two (CM-Time)");
    addTableOption(
        app, "-s,--solve", o->target, [](const std::string& t) { return byName(t, calc::cmTargetNames); },
        choices(calc::cmTargetNames), "Quantity to solve for");
    app->add_option("tempo,-t,--tempo", o->tempo,
                    "Tempo in beats per minute, " + rangeOf(calc::tempoInput) + ", decimals allowed")
        ->check(decimalIn(calc::tempoInput.low, calc::tempoInput.high))
        ->type_name("BPM")
        ->capture_default_str();
    addWhole(app, "-b,--beat-type", o->beatType, calc::beatTypeInput, "Beats per bar");
    // The page's text takes 0 bars too, below its spin button's range.
    app->add_option("-m,--bars", o->bars,
                    "Number of bars, 0 to " + std::to_string(calc::cmMeasureInput.high) +
                        ", decimals allowed")
        ->check(decimalIn(0, calc::cmMeasureInput.high))
        ->capture_default_str();
    addWhole(app, "--min", o->minutes, calc::playingMinutesInput, "Playing time: minutes");
    addWhole(app, "--sec", o->seconds, calc::playingSecondsInput, "Playing time: seconds");
    addWhole(app, "--frame", o->frames, calc::playingFramesInput, "Playing time: frames");
    addWhole(app, "--bit", o->bits, calc::playingBitsInput, "Playing time: bits");
    return {app, [o](const calc::Separators& separators) {
                // The command line always uses a point, but the calculation reads these texts with
                // the separators it is given. Without this step "130.17" would not be read as a
                // number in a locale with a decimal comma.
                const std::string tempoText = inLocale(o->tempo, separators);
                const std::string barsText = inLocale(o->bars, separators);
                // Every input is passed, the one being solved for included; `target` tells the
                // calculation which it is.
                const calc::CmTimeInputs inputs{
                    .target = byName(o->target, calc::cmTargetNames).value_or(calc::cmTargetInput.start),
                    .tempoText = tempoText,
                    .beatType = o->beatType,
                    .measureText = barsText,
                    .minutes = o->minutes,
                    .seconds = o->seconds,
                    .frames = o->frames,
                    .bits = o->bits};
                const calc::CmTimeResult result = calc::calcCmTime(inputs, separators);
                // Starts with the title alone. The branches below then fill either the lines or
                // the message, not both.
                Outcome out{{std::string(calc::cmTimeTitle.tab), {}}, {}};
                // The result holds one alternative at a time, and get_if gives a null pointer for
                // the others, so exactly one branch runs.
                if (const auto* t = std::get_if<calc::CmTempoSolved>(&result)) {
                    out.output.lines = {line(calc::tempoName, t->text)};
                } else if (const auto* m = std::get_if<calc::CmMeasureSolved>(&result)) {
                    out.output.lines = {line(calc::measureName, m->text)};
                } else if (const auto* p = std::get_if<calc::CmTimeSolved>(&result)) {
                    out.output.lines = {
                        line(calc::nameOf(calc::playingMinutesInput), calc::formatInteger(p->minutes)),
                        line(calc::nameOf(calc::playingSecondsInput), calc::formatInteger(p->seconds)),
                        line(calc::nameOf(calc::playingFramesInput), calc::formatInteger(p->frames)),
                        line(calc::nameOf(calc::playingBitsInput), calc::formatInteger(p->bits))};
                } else if (const auto* message = std::get_if<calc::CmTimeMessage>(&result)) {
                    out.message = message->text;
                } else {
                    // Reached when the result holds none of the alternatives tested above, so the
                    // page says something instead of ending with neither lines nor a message.
                    out.message = "nothing to solve";
                }
                return out;
            }};
}

Command pitch(CLI::App& root) {
    // The options live in the shared object from the start, before add() binds to its members, so
    // the addresses the parse writes to are the ones the callback reads.
    auto o = std::make_shared<IntervalOptions>();
    CLI::App* app = root.add_subcommand(
        "pitch", "An interval as whole tones, frequency ratio, varispeed percentage and cents (Pitch)");
    o->add(app);
    return {app, [o](const calc::Separators& separators) {
                // The three texts become list positions here. Interval 7 upward with no extra
                // fraction is 3.5 whole tones and 700 cents, with a ratio of 2 to the power 3.5 /
                // 6, about 1.4983.
                const auto r = calc::pitchInterval(o->intervalPosition(), o->fractionPosition(),
                                                   o->directionPosition(), separators);
                // An empty result means a position lay outside its table, and has to be caught
                // before the members are read.
                if (!r)
                    return Outcome{{std::string(calc::pitchTitle.tab), {}}, "no interval"};
                return Outcome{{std::string(calc::pitchTitle.tab),
                                {line(calc::toneName, r->tone), line(calc::pitchName, r->pitch),
                                 line(calc::varispeedName, r->varispeed), line(calc::centName, r->cent)}},
                               {}};
            }};
}

Command pitchTempo(CLI::App& root) {
    struct Options {
        int tempo = calc::tempoInput.start;
        IntervalOptions interval;
    };
    auto o = std::make_shared<Options>();
    CLI::App* app =
        root.add_subcommand("ptempo", "The tempo after a pitch change made by changing the speed (PTempo)");
    addTempo(app, o->tempo);
    o->interval.add(app);
    return {app, [o](const calc::Separators& separators) {
                // Argument order matters, as all three positions are plain ints: interval,
                // fraction, direction. An octave up doubles the tempo, and the result is not held
                // to the input's range, so 240 becomes 480.
                const auto t = calc::pitchToTempo(o->tempo, o->interval.intervalPosition(),
                                                  o->interval.fractionPosition(),
                                                  o->interval.directionPosition(), separators);
                if (!t)
                    return Outcome{{std::string(calc::pTempoTitle.tab), {}}, "no interval"};
                return Outcome{{std::string(calc::pTempoTitle.tab), {line(calc::newTempoName, *t)}}, {}};
            }};
}

Command transpose(CLI::App& root) {
    auto shift = std::make_shared<int>(calc::transposeShiftInput.start);
    CLI::App* app = root.add_subcommand(
        "transpose", "The chromatic transposition chart: one row per shift from 11 semitones up to 11 "
                     "down, labelled as on the page (\"+2\" is one semitone up) (TransTable)");
    // The option is kept so that the callback can ask whether it was given. The value alone cannot
    // tell: 0 is a valid shift, the "U" row, and not a sign for the whole chart. The pointer
    // belongs to the subcommand, which must still exist when the page runs.
    CLI::Option* only =
        app->add_option("--shift", *shift,
                        "Only the row of this shift in semitones, " + rangeOf(calc::transposeShiftInput))
            ->transform(wholeIn(calc::transposeShiftInput.low, calc::transposeShiftInput.high));
    return {app, [shift, only](const calc::Separators&) {
                const calc::TransposeGrid grid = calc::transposeTable();
                Outcome out{{std::string(calc::transTableTitle.tab), {}}, {}};
                for (int row = 0; row < calc::transposeRows; ++row) {
                    // Rows count downward from the highest shift, so the row's shift is 11 minus
                    // its index. Row 9 is 2 semitones up, which the chart labels "+3".
                    if (only->count() > 0 && calc::transposeHomeRow - row != *shift)
                        continue;
                    const auto& cells = grid[static_cast<std::size_t>(row)];
                    std::string notes;
                    // Columns 0 and 14 both repeat the row's label, so the notes are columns 1 to
                    // 13. The label is then taken once, from column 0, as the name of the line.
                    for (int column = 1; column + 1 < calc::transposeColumns; ++column)
                        notes += (column > 1 ? " " : "") + cells[static_cast<std::size_t>(column)];
                    out.output.lines.push_back({cells[0], notes, ""});
                }
                return out;
            }};
}

Command advance(CLI::App& root) {
    struct Options {
        int words = calc::advanceWordsInput.start;
        // The default is turned into the text a user would type, so that the lookup in the
        // callback treats both alike.
        std::string rate = std::to_string(calc::startEntry(calc::advanceRateTable, calc::advanceRateInput));
    };
    auto o = std::make_shared<Options>();
    CLI::App* app =
        root.add_subcommand("advance", "A PCM3348 advance-out amount in words, in milliseconds (48AdvOut)");
    addWhole(app, "words,-w,--words", o->words, calc::advanceWordsInput, "Advance-out words");
    addTableOption(
        app, "-r,--rate", o->rate, [](const std::string& t) { return rateIndex(t, calc::advanceRateTable); },
        rateList(calc::advanceRateTable), std::string(calc::advanceRateInput.label));
    return {
        app, [o](const calc::Separators& separators) {
            // Gives the position in this page's own rate table. Positions must not be carried over
            // from another page, whose table may list other rates.
            const int rate =
                rateIndex(o->rate, calc::advanceRateTable).value_or(calc::advanceRateInput.start);
            const auto ms = calc::advanceOut(o->words, rate, separators);
            // The empty result is tested before it is read, and reported as a message with no
            // lines.
            if (!ms)
                return Outcome{{std::string(calc::advanceOutTitle.tab), {}}, "no sampling rate"};
            return Outcome{{std::string(calc::advanceOutTitle.tab), {line(calc::advanceOutName, *ms)}}, {}};
        }};
}

Command memory(CLI::App& root) {
    struct Options {
        int seconds = calc::recordingTimeInput.start;
        std::string rate = std::to_string(calc::startEntry(calc::memoryRateTable, calc::memoryRateInput));
        std::string bits = std::to_string(calc::startEntry(calc::memoryBitsTable, calc::memoryBitInput));
        // Channels are kept as a number while rate and bits are texts, so the option below goes
        // through wholeIn and not through a list lookup by text.
        int channels = static_cast<int>(calc::startEntry(calc::memoryChannelTable, calc::memoryChannelInput));
    };
    auto o = std::make_shared<Options>();
    CLI::App* app = root.add_subcommand(
        "memory", "Storage size of uncompressed audio in bytes, kilobytes (1024 bytes) and megabytes "
                  "(1048576 bytes) (Memory)");
    addWhole(app, "seconds,-s,--seconds", o->seconds, calc::recordingTimeInput, "Recording time in seconds");
    addTableOption(
        app, "-r,--rate", o->rate, [](const std::string& t) { return rateIndex(t, calc::memoryRateTable); },
        rateList(calc::memoryRateTable), std::string(calc::memoryRateInput.label));
    // One lambda for the check and the callback, so a text that passes the parse finds the same
    // position when the page runs. It captures nothing and can be copied freely.
    const auto bitsIndex = [](const std::string& t) { return entryIndex(t, calc::memoryBitsTable); };
    addTableOption(app, "-b,--bits", o->bits, bitsIndex, entryList(calc::memoryBitsTable), "Bits per sample");
    // Only the first and last entries of the table limit this option. The table must therefore be
    // in ascending order without gaps: a number missing in between would pass here, find no
    // position later and fall back to the start entry unnoticed.
    app->add_option("-c,--channels", o->channels,
                    "Number of channels, " + std::to_string(calc::memoryChannelTable.front()) + " to " +
                        std::to_string(calc::memoryChannelTable.back()))
        ->transform(wholeIn(calc::memoryChannelTable.front(), calc::memoryChannelTable.back()))
        ->capture_default_str();
    return {
        app, [o, bitsIndex](const calc::Separators& separators) {
            // memorySize takes positions in its three tables, not the rate, bits and channels
            // themselves. Only the seconds are passed as a plain value.
            const auto r = calc::memorySize(
                o->seconds, rateIndex(o->rate, calc::memoryRateTable).value_or(calc::memoryRateInput.start),
                bitsIndex(o->bits).value_or(calc::memoryBitInput.start),
                entryIndex(o->channels, calc::memoryChannelTable).value_or(calc::memoryChannelInput.start),
                separators);
            if (!r)
                return Outcome{{std::string(calc::memoryTitle.tab), {}}, "no sampling setting"};
            return Outcome{{std::string(calc::memoryTitle.tab),
                            {line(calc::sizeBytesName, r->bytes), line(calc::sizeKilobytesName, r->kilobytes),
                             line(calc::sizeMegabytesName, r->megabytes)}},
                           {}};
        }};
}

} // namespace

std::vector<Command> addCommands(CLI::App& root) {
    // Braced lists are evaluated from left to right, so the subcommands are added to `root` in the
    // order written here. Each call adds one page with its defaults and gives back the subcommand
    // with a callback, which may run only after the parse has filled the options. A new page needs
    // its function above and an entry in this list.
    std::vector<Command> commands = {delay(root),      pan(root),       notePan(root), samples(root),
                                     offset(root),     shift(root),     cmTime(root),  pitch(root),
                                     pitchTempo(root), transpose(root), advance(root), memory(root)};
    // One loop sets the same footer on all twelve pages, so the page functions leave it out. The
    // click command is not in the list and has a footer of its own.
    for (const Command& command : commands)
        command.app->footer(
            "Also --json and --locale NAME, before or after the page's name (see pendrel-calc "
            "--help). Exit status 2 for bad input.");
    return commands;
}

} // namespace pendrel::cli

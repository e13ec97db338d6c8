// SPDX-License-Identifier: GPL-3.0-or-later
// The click track: every click on its exact frame with its voice's own sound, silence between, the file
// one bar past the last bar's start; the voices told apart by their waveforms; the WAV writer leaving a
// whole file or none.
#include "audio/ClickTrack.h"
#include "audio/ClickVoices.h"
#include "audio/WavReader.h"
#include "audio/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace pendrel;
using audio::ClickOnset;
using audio::ClickTrackSettings;
using audio::ClickVoices;
using tempo::Meter;
using tempo::Voice;

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's own click, as the command fits it to a track's rate and channels.
ClickVoices shippedVoices(int rate, int channels) {
    const auto bytes = readBytes(PENDREL_SOURCE_DIR "/res/click.wav");
    std::string why;
    const auto sound = audio::parseWav(bytes.data(), bytes.size(), &why);
    EXPECT_TRUE(sound) << why;
    return ClickVoices::fromNormal(audio::convertFrames(*sound, rate, channels), rate, channels);
}

// A click longer than a step at the fastest tempos: a decaying ramp of 0.3 s, so that it must be cut.
ClickVoices longVoices(int rate, int channels) {
    const int frames = rate * 3 / 10;
    std::vector<std::int16_t> click;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            click.push_back(std::int16_t((i % 97 - 48) * 400 * (frames - i) / frames + c));
    return ClickVoices::fromNormal(std::move(click), rate, channels);
}

int peakOf(std::span<const std::int16_t> sound) {
    int peak = 0;
    for (const std::int16_t s : sound)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

constexpr Voice sounding[] = {Voice::Normal, Voice::Accent, Voice::Sub};

TEST(ClickVoices, EachVoiceHasAWaveformOfItsOwnAndNoneClips) {
    for (const int rate : audio::clickTrackRates) {
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
            const ClickVoices v = shippedVoices(rate, channels);
            ASSERT_FALSE(v.normal.empty());
            // Different from the first samples on, not merely in level: one scaled copy of another would
            // keep the sign of every sample.
            for (const Voice a : sounding)
                for (const Voice b : sounding)
                    if (a != b) {
                        const auto x = v.of(a), y = v.of(b);
                        const std::size_t n = std::min(x.size(), y.size());
                        std::size_t signDiffers = 0;
                        for (std::size_t i = 0; i < n; ++i)
                            signDiffers += (x[i] < 0) != (y[i] < 0) ? 1 : 0;
                        EXPECT_GT(signDiffers, n / 20) << int(a) << " against " << int(b);
                    }
            const int normal = peakOf(v.normal);
            EXPECT_GT(peakOf(v.accent), normal);
            EXPECT_LE(peakOf(v.accent), 32767);
            // -9 dB is 0.355 of the level; the octave's interpolation may lower the peak a little more.
            EXPECT_NEAR(double(peakOf(v.sub)) / normal, 0.355, 0.03);
            EXPECT_TRUE(v.of(Voice::Silent).empty());
        }
    }
    // A click already near full scale, in square waves of 20 frames: the accent is held at full scale,
    // never wrapped round; where both input samples it is read between have one sign, it has that sign and
    // is no quieter than either.
    std::vector<std::int16_t> loud;
    for (int i = 0; i < 400; ++i)
        loud.push_back(std::int16_t(i / 20 % 2 == 0 ? 32000 - i : -32000 + i));
    const ClickVoices v = ClickVoices::fromNormal(loud, 48000, 1);
    EXPECT_EQ(peakOf(v.accent), 32767);
    for (std::size_t i = 0; i < v.accent.size(); ++i) {
        const int a = loud[i * 3 / 2], b = loud[std::min(i * 3 / 2 + 1, loud.size() - 1)];
        if ((a < 0) != (b < 0))
            continue;
        EXPECT_EQ(v.accent[i] < 0, a < 0) << "sample " << i;
        EXPECT_GE(std::abs(int(v.accent[i])), std::min(std::abs(a), std::abs(b))) << "sample " << i;
    }
}

// The user's own sounds: a chosen one plays as its file, fitted to the rate and channels; one not chosen
// is made from the click as before.
TEST(ClickVoices, ChosenSoundsStandInForTheMadeOnes) {
    const audio::WavData click{.sampleRate = 48000, .channels = 1, .samples = std::vector<float>(96, 0.5f)};
    // A stereo burst at 44.1 kHz, left and right apart.
    audio::WavData own{.sampleRate = 44100, .channels = 2, .samples = {}};
    for (int i = 0; i < 441; ++i)
        own.samples.insert(own.samples.end(), {0.25f, -0.25f});
    const ClickVoices made = ClickVoices::fromNormal(audio::convertFrames(click, 48000, 2), 48000, 2);
    struct Row {
        const char* name;
        audio::OwnSounds own;
        Voice chosen; // Silent: none chosen
    };
    const Row rows[] = {
        {"none chosen", {}, Voice::Silent},
        {"accent", {.normal = {}, .accent = own, .sub = {}}, Voice::Accent},
        {"step", {.normal = {}, .accent = {}, .sub = own}, Voice::Sub},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ClickVoices v = ClickVoices::fromSounds(row.own.over(click), 48000, 2);
        for (const Voice voice : sounding) {
            const auto got = v.of(voice);
            if (voice == row.chosen) {
                const std::vector<std::int16_t> want = audio::convertFrames(own, 48000, 2);
                EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end())) << int(voice);
                ASSERT_EQ(got.size(), 480u * 2); // 10 ms at 48 kHz
                EXPECT_GT(got[0], 0);
                EXPECT_LT(got[1], 0);
            } else {
                const auto want = made.of(voice);
                EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end())) << int(voice);
            }
        }
    }
    // A click of the user's own: the accent and the step are made from it.
    const ClickVoices fromOwn = ClickVoices::fromSounds(
        audio::OwnSounds{.normal = own, .accent = {}, .sub = {}}.over(click), 48000, 2);
    const ClickVoices madeFromOwn = ClickVoices::fromNormal(audio::convertFrames(own, 48000, 2), 48000, 2);
    EXPECT_EQ(fromOwn.normal, madeFromOwn.normal);
    EXPECT_EQ(fromOwn.accent, madeFromOwn.accent);
    EXPECT_EQ(fromOwn.sub, madeFromOwn.sub);
}

struct TrackCase {
    const char* name;
    std::int64_t bpmNum;
    std::int64_t bpmDen;
    int bars;
    Meter meter;
    int rate;
    int channels;
    bool longClick;

    friend void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }
};

Meter withPattern(Meter m, std::initializer_list<Voice> pattern) {
    std::copy(pattern.begin(), pattern.end(), m.pattern.begin());
    return m;
}

class ClickTrackCase : public testing::TestWithParam<TrackCase> {};

TEST_P(ClickTrackCase, EveryClickOnItsExactFrameWithItsVoiceAndSilenceBetween) {
    const TrackCase& c = GetParam();
    const ClickTrackSettings settings{
        .bpmNum = c.bpmNum, .bpmDen = c.bpmDen, .bars = c.bars, .meter = c.meter, .rate = c.rate};
    const ClickVoices voices =
        c.longClick ? longVoices(c.rate, c.channels) : shippedVoices(c.rate, c.channels);
    const audio::ClickTrack track = audio::renderClickTrack(settings, voices);

    // Step k of the whole track, count-in included, at floor(k * rate * 60 * den / (num * steps a beat)).
    const int perBeat = c.meter.subdivision;
    const std::int64_t steps = std::int64_t{c.meter.countInBars + c.bars} * c.meter.beatsPerBar * perBeat;
    auto frameOf = [&](std::int64_t k) {
        return std::int64_t(__int128{k} * c.rate * 60 * c.bpmDen / (__int128{c.bpmNum} * perBeat));
    };
    std::vector<ClickOnset> expected;
    for (std::int64_t k = 0; k < steps; ++k) {
        const Voice voice =
            k % perBeat != 0 ? Voice::Sub : c.meter.pattern[std::size_t(k / perBeat % c.meter.beatsPerBar)];
        if (voice != Voice::Silent)
            expected.push_back({.frame = frameOf(k), .voice = voice});
    }
    ASSERT_EQ(track.onsets, expected);
    EXPECT_EQ(track.frames(), frameOf(steps));
    EXPECT_EQ(track.channels, c.channels);

    // Each click is its voice's sound, cut where the next one starts; all else is silence.
    const std::int64_t ch = c.channels;
    std::int64_t silentFrom = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ClickOnset& onset = expected[i];
        const std::int64_t next = i + 1 < expected.size() ? expected[i + 1].frame : track.frames();
        const auto sound = voices.of(onset.voice);
        const std::int64_t played = std::min(voices.framesOf(onset.voice), next - onset.frame);
        ASSERT_GT(played, 0);
        for (std::int64_t f = silentFrom * ch; f < onset.frame * ch; ++f)
            ASSERT_EQ(track.samples[std::size_t(f)], 0) << "between clicks, sample " << f;
        const auto at = track.samples.begin() + std::ptrdiff_t(onset.frame * ch);
        EXPECT_TRUE(std::equal(at, at + played * ch, sound.begin()))
            << "click " << i << " at " << onset.frame;
        for (const Voice other : sounding) {
            const auto o = voices.of(other);
            const std::int64_t n = std::min<std::int64_t>(played * ch, std::int64_t(o.size()));
            if (other != onset.voice) {
                EXPECT_FALSE(std::equal(at, at + n, o.begin()))
                    << "click " << i << " sounds like another voice";
            }
        }
        silentFrom = onset.frame + played;
    }
    for (std::int64_t f = silentFrom * ch; f < track.frames() * ch; ++f)
        ASSERT_EQ(track.samples[std::size_t(f)], 0) << "after the last click, sample " << f;
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, ClickTrackCase,
    testing::Values(
        TrackCase{"waltz_97", 97, 1, 3, Meter::bar(3), 48000, 1, false},
        TrackCase{"eighths_120_count_in", 120, 1, 2, Meter::bar(4, 2, 1), 44100, 2, false},
        TrackCase{"triplets_97_3_two_bars_count_in", 973, 10, 2, Meter::bar(4, 3, 2), 96000, 1, false},
        TrackCase{"sixteenths_233_cut", 233, 1, 2, Meter::bar(7, 4, 1), 48000, 1, true},
        TrackCase{"silent_beat_lets_the_click_run_on", 233, 1, 2,
                  withPattern(Meter::bar(4, 1, 1), {Voice::Accent, Voice::Silent, Voice::Normal, Voice::Sub}),
                  44100, 2, true}),
    [](const testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

TEST(ClickTrack, SettingsThatMakeNoTrackAreRefused) {
    const ClickTrackSettings good{
        .bpmNum = 97, .bpmDen = 1, .bars = 4, .meter = Meter::bar(4), .rate = 48000};
    ASSERT_EQ(audio::clickTrackProblem(good), "");
    struct Bad {
        const char* what;
        ClickTrackSettings settings;
    };
    auto with = [&](auto change) {
        ClickTrackSettings s = good;
        change(s);
        return s;
    };
    const Bad cases[] = {
        {"no bar (a metronome without a meter)", with([](auto& s) { s.meter = Meter::bar(0); })},
        {"a bar of one beat", with([](auto& s) { s.meter = Meter::bar(1); })},
        {"a bar of 13 beats", with([](auto& s) { s.meter = Meter::bar(13); })},
        {"five steps a beat", with([](auto& s) { s.meter = Meter::bar(4, 5); })},
        {"three bars of count-in", with([](auto& s) { s.meter = Meter::bar(4, 1, 3); })},
        {"no bars", with([](auto& s) { s.bars = 0; })},
        {"a tempo of 0", with([](auto& s) { s.bpmNum = 0; })},
        {"22050 Hz", with([](auto& s) { s.rate = 22050; })},
        {"over an hour", with([](auto& s) { s.bpmNum = 1, s.bars = 100; })},
    };
    const ClickVoices voices = shippedVoices(48000, 1);
    for (const Bad& bad : cases) {
        EXPECT_NE(audio::clickTrackProblem(bad.settings), "") << bad.what;
        if (bad.settings.rate == voices.rate) {
            EXPECT_THROW(audio::renderClickTrack(bad.settings, voices), std::invalid_argument) << bad.what;
        }
    }
    // Voices at another rate than the track's would put every click off its frame.
    EXPECT_THROW(audio::renderClickTrack(good, shippedVoices(44100, 1)), std::invalid_argument);
}

class WavFolder : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/click-track-test.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr) << std::strerror(errno);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string folder;
};

TEST_F(WavFolder, AWrittenFileReadsBackAsItsSamplesAndReplacesAnOldOne) {
    const ClickVoices v = shippedVoices(44100, 2);
    const std::string path = folder + "/click.wav";
    std::ofstream(path) << "an older file";
    std::string error;
    ASSERT_TRUE(audio::writeWav(path, v.accent, 44100, 2, &error)) << error;
    EXPECT_EQ(entries(), std::vector<std::string>{"click.wav"});
    const auto bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 44 + v.accent.size() * 2);
    const auto read = audio::parseWav(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->sampleRate, 44100);
    EXPECT_EQ(read->channels, 2);
    // After the 44 bytes of header, every sample as it was, little-endian.
    std::vector<std::int16_t> data;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        data.push_back(std::int16_t(bytes[i] | bytes[i + 1] << 8));
    EXPECT_EQ(data, v.accent);
}

TEST_F(WavFolder, APathThatCannotBeWrittenLeavesNothingAndSaysWhy) {
    std::ofstream(folder + "/a-file") << "not a folder";
    std::filesystem::create_directory(folder + "/a-folder");
    const struct {
        std::string path;
        int reason;
    } cases[] = {
        {folder + "/missing/click.wav", ENOENT},
        {folder + "/a-file/click.wav", ENOTDIR},
        {folder + "/a-folder", EISDIR},
        {folder + "/a-folder/", EISDIR},
        {"/proc/click.wav", ENOENT},
    };
    const std::vector<std::int16_t> samples(4800, 1000);
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(audio::writeWav(c.path, samples, 48000, 1, &error)) << c.path;
        EXPECT_EQ(error, "cannot write '" + c.path + "': " + std::strerror(c.reason));
        EXPECT_EQ(entries(), (std::vector<std::string>{"a-file", "a-folder"})) << c.path;
        EXPECT_TRUE(std::filesystem::is_empty(folder + "/a-folder")) << c.path;
    }
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Grooves.h"
#include "hear/TempoEstimate.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace pendrel::hear {
namespace {

namespace fs = std::filesystem;

// The tests render a groove in memory, have libsndfile write it as a real sound file, in some
// cases damage or patch the bytes on disk, then give the path to tempoOfFile and check the status,
// figure or error that comes back. The fixture makes a scratch folder before each test and removes
// it with its contents afterwards, so the helpers take bare file names and return full paths. Both
// helpers close the file before they return, so a test can alter or read it at once.
class SoundFiles : public testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process id keep tests that run side by side out of each other's
        // folders in the shared temporary directory.
        m_folder =
            fs::temp_directory_path() /
            ("pendrel-hear-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // The groove written with libsndfile, each channel the same mono signal at its own level.
    std::string write(const std::string& name, const std::vector<float>& mono, int rate, int channels,
                      int format) {
        const std::string path = (m_folder / name).string();
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        // A peak past full scale is clipped, not wrapped round (which stops the FLAC encoder).
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        std::vector<float> interleaved(mono.size() * std::size_t(channels));
        // Levels fall by 0.2 a channel: six channels get 1.0, 0.8, 0.6, 0.4, 0.2 and 0, so the
        // sixth is silent and a plain average comes to half the mono signal.
        for (std::size_t i = 0; i < mono.size(); ++i)
            for (int ch = 0; ch < channels; ++ch)
                interleaved[i * std::size_t(channels) + std::size_t(ch)] =
                    mono[i] * (1.0f - 0.2f * float(ch));
        // The count is in frames, not single samples, so it is the mono length whatever the number
        // of channels.
        sf_writef_float(file, interleaved.data(), sf_count_t(mono.size()));
        sf_close(file);
        return path;
    }

    std::string writeText(const std::string& name, const std::string& text) {
        const std::string path = (m_folder / name).string();
        std::ofstream(path) << text;
        return path;
    }

    fs::path m_folder;
};

TEST_F(SoundFiles, a_multichannel_file_at_another_rate_is_mixed_and_heard) {
    const test::Groove groove{.bpm = 104.0, .seconds = 15.0, .rate = 32000};
    const std::string path =
        write("six.wav", test::renderGroove(groove), groove.rate, 6, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const FileTempo heard = tempoOfFile(path);
    ASSERT_EQ(heard.status, FileTempo::Status::Tempo) << heard.error;
    EXPECT_NEAR(heard.estimate.bpm, 104.0, 0.02);
    // One frame at 32000 Hz lasts about 31 microseconds, so a length out by a single frame fails
    // here.
    EXPECT_NEAR(heard.seconds, 15.0, 1e-6);
}

// libsndfile reads such a WAV or AIFF as shorter, not as damaged: cut mid-frame by one byte, or by
// a second and a byte, the file must still be refused. A FLAC cut short ends before its frame count.
TEST_F(SoundFiles, a_file_cut_short_is_refused) {
    const test::Groove groove{.bpm = 120.0, .seconds = 6.0};
    const std::vector<float> audio = test::renderGroove(groove);
    struct Case {
        std::string name;
        int format;
        // Bytes taken off the end; 0 stands for cutting the file to half its size.
        std::uintmax_t cut;
    };
    // A stereo frame is 4 bytes at 16 bits and 6 at 24. A cut of 1 leaves part of the last frame,
    // and 3 * 44100 + 1 = 132301 bytes is 22050 whole frames and one byte of the next, so neither
    // ends on a frame boundary.
    for (const Case& c : {Case{"mid-frame.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
                          Case{"a-second.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3 * 44100 + 1},
                          Case{"mid-frame.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1},
                          Case{"half.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0}}) {
        const std::string path = write(c.name, audio, groove.rate, 2, c.format);
        const auto size = fs::file_size(path);
        fs::resize_file(path, c.cut == 0 ? size / 2 : size - c.cut);
        const FileTempo heard = tempoOfFile(path);
        EXPECT_EQ(heard.status, FileTempo::Status::Unreadable) << c.name;
        EXPECT_NE(heard.error.find("cut short"), std::string::npos) << c.name << ": " << heard.error;
    }
}

// A recorder writing to a pipe cannot go back to fill in the lengths, and leaves 0xFFFFFFFF: the audio
// is all there, and heard.
TEST_F(SoundFiles, a_streamed_wav_without_its_length_is_heard) {
    const test::Groove groove{.bpm = 111.0, .seconds = 10.0};
    const std::string path =
        write("streamed.wav", test::renderGroove(groove), groove.rate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // These iterators read the stream's buffer directly, so reaching the end sets no failure state
    // on the stream and the seeks and writes below still work.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    // RIFF keeps its overall size at byte 4, and a chunk's size follows its four-letter id: with
    // "data" at byte 36, the second patch lands on bytes 40 to 43.
    for (const std::size_t at : {std::size_t(4), data + 4}) {
        file.seekp(std::streamoff(at));
        file.write("\xff\xff\xff\xff", 4);
    }
    file.close();
    const FileTempo heard = tempoOfFile(path);
    ASSERT_EQ(heard.status, FileTempo::Status::Tempo) << heard.error;
    EXPECT_NEAR(heard.estimate.bpm, 111.0, 0.02);
}

TEST_F(SoundFiles, what_holds_no_audio_is_refused_with_one_line) {
    struct Case {
        std::string path;
        std::string why;
    };
    // A well-formed header with no frames after it, so the refusal must come from the missing
    // audio and not from the format.
    const std::string empty = write("empty.wav", {}, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    for (const Case& c :
         {Case{(m_folder / "missing.wav").string(), "no such file"},
          Case{writeText("notes.wav", "These are no sound, only words.\n"), "not a sound file"},
          Case{writeText("nothing.flac", ""), "not a sound file"}, Case{empty, "empty"},
          Case{m_folder.string(), "folder"}}) {
        const FileTempo heard = tempoOfFile(c.path);
        EXPECT_EQ(heard.status, FileTempo::Status::Unreadable) << c.path;
        EXPECT_NE(heard.error.find(c.why), std::string::npos) << c.path << ": " << heard.error;
        EXPECT_EQ(heard.error.find('\n'), std::string::npos) << heard.error;
    }
}

TEST_F(SoundFiles, progress_rises_to_the_end_and_a_no_cancels) {
    const test::Groove groove{.bpm = 90.0, .seconds = 12.0};
    const std::string path =
        write("song.flac", test::renderGroove(groove), groove.rate, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    std::vector<double> shares;
    const FileTempo heard = tempoOfFile(path, [&](double share) {
        shares.push_back(share);
        return true;
    });
    EXPECT_EQ(heard.status, FileTempo::Status::Tempo) << heard.error;
    // At least three reports are needed here for the cancelling run below to reach its third call.
    ASSERT_GT(shares.size(), 2u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_DOUBLE_EQ(shares.back(), 1.0);

    int calls = 0;
    // The first two calls answer true and the third false; a count of exactly 3 shows that nothing
    // is reported after the refusal.
    const FileTempo cancelled = tempoOfFile(path, [&](double) { return ++calls < 3; });
    EXPECT_EQ(cancelled.status, FileTempo::Status::Cancelled);
    EXPECT_EQ(calls, 3);
}

} // namespace
} // namespace pendrel::hear

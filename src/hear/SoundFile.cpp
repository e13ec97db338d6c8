// SPDX-License-Identifier: GPL-3.0-or-later
#include "hear/TempoEstimate.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace pendrel::hear {
namespace {

constexpr sf_count_t chunkFrames = 16384;

struct SoundFile {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    explicit SoundFile(const std::string& path) { file = sf_open(path.c_str(), SFM_READ, &info); }
    ~SoundFile() {
        if (file != nullptr)
            sf_close(file);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // libsndfile reads a WAV or AIFF whose audio ends before its header says (cut mid-frame or by
    // whole seconds) as if the header had said so, and only its log tells: "data : 1058400 (should be
    // 1058399)". A chunk that promises less than the file holds is harmless and passes.
    bool headerPromisesMore() const {
        char log[8192] = {};
        sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
        std::istringstream lines(log);
        std::string line;
        while (std::getline(lines, line)) {
            line.erase(0, line.find_first_not_of(' '));
            if (line.rfind("data", 0) != 0 && line.rfind("SSND", 0) != 0)
                continue;
            long long promised = 0;
            long long held = 0;
            if (std::sscanf(line.c_str() + 4, " : %lld (should be %lld)", &promised, &held) != 2)
                continue;
            // A writer that streamed and never went back leaves a placeholder (0xFFFFFFFF) for a
            // length it did not know: that promises nothing.
            const bool placeholder = promised >= 0x7FFFFFF0LL;
            if (held < promised && !placeholder)
                return true;
        }
        return false;
    }
};

FileTempo unreadable(std::string why) {
    FileTempo result;
    result.status = FileTempo::Status::Unreadable;
    result.error = std::move(why);
    return result;
}

} // namespace

FileTempo tempoOfFile(const std::string& path, const std::function<bool(double share)>& progress) {
    std::error_code error;
    const auto kind = std::filesystem::status(path, error).type();
    if (kind == std::filesystem::file_type::not_found)
        return unreadable("no such file");
    if (kind == std::filesystem::file_type::directory)
        return unreadable("a folder, not a sound file");
    if (::access(path.c_str(), R_OK) != 0)
        return unreadable(std::string("cannot be read (") + std::strerror(errno) + ")");

    SoundFile sound(path);
    if (sound.file == nullptr)
        return unreadable("not a sound file");
    const SF_INFO& info = sound.info;
    if (info.channels <= 0 || info.samplerate <= 0)
        return unreadable("not a sound file");
    if (info.frames <= 0)
        return unreadable("empty: no audio in it");
    if (sound.headerPromisesMore())
        return unreadable("cut short: its audio ends before its header says");

    TempoEstimator estimator(info.samplerate);
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> interleaved(static_cast<std::size_t>(chunkFrames) * channels);
    std::vector<float> mono(static_cast<std::size_t>(chunkFrames));
    sf_count_t done = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(sound.file, interleaved.data(), chunkFrames);
        if (got <= 0)
            break;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            float sum = 0.0f;
            for (std::size_t ch = 0; ch < channels; ++ch)
                sum += interleaved[i * channels + ch];
            mono[i] = sum / static_cast<float>(channels);
        }
        estimator.add(mono.data(), static_cast<std::size_t>(got));
        done += got;
        const double share =
            info.frames == SF_COUNT_MAX ? 0.0 : std::min(1.0, double(done) / double(info.frames));
        if (progress && !progress(share)) {
            FileTempo cancelled;
            cancelled.status = FileTempo::Status::Cancelled;
            cancelled.seconds = estimator.seconds();
            return cancelled;
        }
    }
    // An MP3's length in its header is libsndfile's guess from the first frames; elsewhere it is exact.
    // A stream written without its length (a FLAC whose writer never went back) says SF_COUNT_MAX.
    const bool exactLength =
        (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG && info.frames != SF_COUNT_MAX;
    if (exactLength && done < info.frames)
        return unreadable("cut short: " + std::to_string(done) + " of the " + std::to_string(info.frames) +
                          " frames its header promises");

    if (sf_error(sound.file) != SF_ERR_NO_ERROR)
        return unreadable(std::string("damaged: ") + sf_strerror(sound.file));
    if (progress)
        progress(1.0);
    FileTempo result;
    result.seconds = estimator.seconds();
    result.estimate = estimator.estimate();
    result.status = result.estimate.steady ? FileTempo::Status::Tempo : FileTempo::Status::NoSteadyBeat;
    return result;
}

} // namespace pendrel::hear

// SPDX-License-Identifier: GPL-3.0-or-later
#include "hear/TempoEstimate.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

    // libsndfile reads a WAV or AIFF whose data ends before its header says as if the header had said
    // so; only its log tells.
    bool headerPromisesMore() const {
        char log[4096] = {};
        sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
        return std::strstr(log, "too big") != nullptr || std::strstr(log, "truncat") != nullptr ||
               std::strstr(log, "Truncat") != nullptr;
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
        if (progress && !progress(std::min(1.0, double(done) / double(info.frames)))) {
            FileTempo cancelled;
            cancelled.status = FileTempo::Status::Cancelled;
            cancelled.seconds = estimator.seconds();
            return cancelled;
        }
    }
    if (sf_error(sound.file) != SF_ERR_NO_ERROR)
        return unreadable(std::string("damaged: ") + sf_strerror(sound.file));
    // An MP3's length in its header is libsndfile's guess from the first frames; elsewhere it is exact.
    const bool exactLength = (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    if (exactLength && done < info.frames)
        return unreadable("cut short: " + std::to_string(done) + " of the " + std::to_string(info.frames) +
                          " frames its header promises");

    FileTempo result;
    result.seconds = estimator.seconds();
    result.estimate = estimator.estimate();
    result.status = result.estimate.steady ? FileTempo::Status::Tempo : FileTempo::Status::NoSteadyBeat;
    return result;
}

} // namespace pendrel::hear

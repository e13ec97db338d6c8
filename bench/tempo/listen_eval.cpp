// SPDX-License-Identifier: GPL-3.0-or-later
// Listening, song by song: plays each file of a tempo set (manifest.tsv: file, tempo, ...) into the
// live listener from a given second, a quarter of a second at a time as the window's worker does, and
// prints what it shows 8 s in, when it first shows the song's whole figure, how often it changes its
// mind, and the share of songs it shows right at 8 s.
//   hear_listen_eval SET_FOLDER [START_SECONDS] [LISTEN_SECONDS]
#include "hear/TempoEstimate.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Song {
    std::string file;
    double tempo = 0.0;
};

std::vector<Song> readManifest(const std::string& folder) {
    std::ifstream in(folder + "/manifest.tsv");
    std::vector<Song> songs;
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Song song;
        std::string tempo;
        if (std::getline(fields, song.file, '\t') && std::getline(fields, tempo, '\t'))
            songs.push_back({song.file, std::atof(tempo.c_str())});
    }
    return songs;
}

// The file's audio from `from` seconds on, its channels mixed to one.
std::vector<float> monoFrom(const std::string& path, double from, int& rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    rate = info.samplerate;
    sf_seek(file, sf_count_t(from * rate), SEEK_SET);
    std::vector<float> frames(std::size_t(info.frames) * std::size_t(info.channels));
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<float> mono(std::size_t(std::max<sf_count_t>(got, 0)));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0.0f;
        for (int c = 0; c < info.channels; ++c)
            sum += frames[i * std::size_t(info.channels) + std::size_t(c)];
        mono[i] = sum / float(info.channels);
    }
    return mono;
}

// The whole figure shown is the song's: its tempo rounded (either neighbour for one on .5).
bool right(double shown, double tempo) {
    return std::abs(std::round(shown) - tempo) <= 0.5 + 1e-6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SET_FOLDER [START_SECONDS] [LISTEN_SECONDS]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const double start = argc > 2 ? std::atof(argv[2]) : 30.0;
    const double length = argc > 3 ? std::atof(argv[3]) : 20.0;
    const std::vector<Song> songs = readManifest(folder);
    int rightAt8 = 0, rightAtEnd = 0, heard = 0;
    std::printf("%-28s %8s %8s %8s %8s %7s\n", "file", "tempo", "at 8 s", "at end", "right at", "changes");
    for (const Song& song : songs) {
        int rate = 0;
        const std::vector<float> audio = monoFrom(folder + "/" + song.file, start, rate);
        if (audio.empty() || rate <= 0)
            continue;
        ++heard;
        pendrel::hear::TempoListener listener(rate);
        const std::size_t block = std::size_t(rate / 4);
        const std::size_t end = std::min(audio.size(), std::size_t(length * rate));
        double at8 = 0.0, shown = 0.0, firstRight = -1.0;
        int changes = 0;
        for (std::size_t at = 0; at + block <= end; at += block) {
            listener.add(audio.data() + at, block);
            const pendrel::hear::TempoEstimate now = listener.current();
            const double seconds = double(at + block) / rate;
            if (now.steady) {
                if (shown > 0.0 && std::round(now.bpm) != std::round(shown))
                    ++changes;
                shown = now.bpm;
                if (firstRight < 0.0 && right(shown, song.tempo))
                    firstRight = seconds;
                if (!right(shown, song.tempo))
                    firstRight = -1.0; // right only once it stays right
            }
            // The window keeps showing the last figure it was sure of.
            if (std::abs(seconds - 8.0) < 0.125)
                at8 = shown;
        }
        rightAt8 += right(at8, song.tempo) ? 1 : 0;
        rightAtEnd += right(shown, song.tempo) ? 1 : 0;
        std::printf("%-28s %8.2f %8.2f %8.2f %8.2f %7d\n", song.file.c_str(), song.tempo, at8, shown,
                    firstRight, changes);
    }
    if (heard == 0)
        return 2;
    std::printf(
        "\nheard from %g s for %g s: right at 8 s %d/%d (%.0f %%), right at the end %d/%d (%.0f %%)\n", start,
        length, rightAt8, heard, 100.0 * rightAt8 / heard, rightAtEnd, heard, 100.0 * rightAtEnd / heard);
    return 0;
}

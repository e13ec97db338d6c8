// SPDX-License-Identifier: GPL-3.0-or-later
// The beat candidates of each sound file and the cues that weigh them, one JSON object a line, for
// refitting the cues' weights (fit.py): {"file": ..., "candidates": [{"bpm": ..., "cues": [...]}, ...]}.
//   hear_cues FILE...                        as the estimator hears a whole song
//   hear_cues --window FROM FILE...          as the listener does, heard from FROM seconds in: one line
//                                            each 8, 12 and 16 s on ("window": 8, ...)
#include "hear/OnsetEnvelope.h"
#include "hear/Periodicity.h"

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using pendrel::hear::BeatCandidate;

void print(const std::string& file, int window, const std::vector<BeatCandidate>& candidates) {
    std::printf("{\"file\": \"%s\", ", file.c_str());
    if (window > 0)
        std::printf("\"window\": %d, ", window);
    std::printf("\"candidates\": [");
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        std::printf("%s{\"bpm\": %.4f, \"cues\": [", k ? ", " : "", candidates[k].bpm);
        for (std::size_t j = 0; j < candidates[k].cues.size(); ++j)
            std::printf("%s%.6g", j ? ", " : "", candidates[k].cues[j]);
        std::printf("]}");
    }
    std::printf("]}\n");
}

// Hears the file (from `from` seconds in) and prints its candidates: for a whole song as the estimator
// keeps its statistics, or as the listener does at each of `windows` seconds heard.
void hear(const std::string& path, double from, const std::vector<int>& windows) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels < 1) {
        print(name, 0, {});
        return;
    }
    pendrel::hear::OnsetEnvelope envelope(info.samplerate);
    const double rate = envelope.frameRate();
    const auto framesOf = [&](double seconds) { return std::size_t(seconds * rate + 0.5); };
    pendrel::hear::LagStatistics statistics =
        windows.empty() ? pendrel::hear::songStatistics(rate) : pendrel::hear::windowStatistics(rate);
    sf_seek(file, sf_count_t(from * info.samplerate), SEEK_SET);
    std::vector<float> block(std::size_t(8192) * std::size_t(info.channels));
    std::vector<float> mono(8192);
    std::vector<pendrel::hear::OnsetFrame> frames;
    std::size_t next = 0;
    for (sf_count_t got; (got = sf_readf_float(file, block.data(), 8192)) > 0;) {
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < info.channels; ++c)
                sum += block[std::size_t(i) * std::size_t(info.channels) + std::size_t(c)];
            mono[std::size_t(i)] = sum / float(info.channels);
        }
        envelope.add(mono.data(), std::size_t(got), frames);
        for (const pendrel::hear::OnsetFrame& frame : frames) {
            statistics.push(frame);
            if (next < windows.size() && statistics.frames() == framesOf(windows[next])) {
                print(name, windows[next], pendrel::hear::beatCandidates(statistics.correlations(), rate));
                ++next;
            }
        }
        frames.clear();
        if (!windows.empty() && next == windows.size())
            break;
    }
    sf_close(file);
    if (windows.empty())
        print(name, 0, pendrel::hear::beatCandidates(statistics.correlations(), rate));
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    double from = 0.0;
    std::vector<int> windows;
    if (argc > 2 && std::strcmp(argv[1], "--window") == 0) {
        from = std::atof(argv[2]);
        windows = {8, 12, 16};
        first = 3;
    }
    for (int i = first; i < argc; ++i)
        hear(argv[i], from, windows);
    return 0;
}

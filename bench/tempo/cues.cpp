// SPDX-License-Identifier: GPL-3.0-or-later
// The beat candidates of each sound file and the cues that weigh them, one JSON object a line, for
// refitting the cues' weights (fit.py): {"file": ..., "candidates": [{"bpm": ..., "cues": [...]}, ...]}.
//   hear_cues FILE...
#include "hear/OnsetEnvelope.h"
#include "hear/Periodicity.h"

#include <sndfile.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A whole song as the estimator hears it: correlations to 24 s, the bands' to 4 s, stretches of 12 s.
std::vector<pendrel::hear::BeatCandidate> candidatesOf(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels < 1)
        return {};
    pendrel::hear::OnsetEnvelope envelope(info.samplerate);
    const auto framesOf = [&](double seconds) { return std::size_t(seconds * envelope.frameRate() + 0.5); };
    pendrel::hear::LagStatistics statistics(framesOf(24.0), framesOf(4.0), 0, framesOf(12.0));
    std::vector<float> block(std::size_t(8192) * std::size_t(info.channels));
    std::vector<float> mono(8192);
    std::vector<pendrel::hear::OnsetFrame> frames;
    for (sf_count_t got; (got = sf_readf_float(file, block.data(), 8192)) > 0;) {
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < info.channels; ++c)
                sum += block[std::size_t(i) * std::size_t(info.channels) + std::size_t(c)];
            mono[std::size_t(i)] = sum / float(info.channels);
        }
        envelope.add(mono.data(), std::size_t(got), frames);
        for (const pendrel::hear::OnsetFrame& frame : frames)
            statistics.push(frame);
        frames.clear();
    }
    sf_close(file);
    return pendrel::hear::beatCandidates(statistics.correlations(), envelope.frameRate());
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string base = argv[i];
        base = base.substr(base.find_last_of('/') + 1);
        std::printf("{\"file\": \"%s\", \"candidates\": [", base.c_str());
        const auto candidates = candidatesOf(argv[i]);
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            std::printf("%s{\"bpm\": %.4f, \"cues\": [", k ? ", " : "", candidates[k].bpm);
            for (std::size_t j = 0; j < candidates[k].cues.size(); ++j)
                std::printf("%s%.6g", j ? ", " : "", candidates[k].cues[j]);
            std::printf("]}");
        }
        std::printf("]}\n");
    }
    return 0;
}

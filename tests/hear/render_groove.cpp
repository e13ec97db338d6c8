// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a test groove, or noise, as a 16-bit WAV, for the tests of pendrel-calc tempo:
//   render_groove FILE BPM SECONDS [FEEL]  a groove at BPM: rock (the default), halftime, swing,
//                                          shuffle, waltz, breakbeat or fouronfloor
//   render_groove FILE noise SECONDS       noise with no beat in it
#include "Grooves.h"

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: render_groove FILE BPM|noise SECONDS [FEEL]\n");
        return 2;
    }
    using pendrel::hear::test::Feel;
    const std::map<std::string, Feel> feels = {{"rock", Feel::Rock},
                                               {"halftime", Feel::HalfTime},
                                               {"swing", Feel::Swing},
                                               {"shuffle", Feel::Shuffle},
                                               {"waltz", Feel::Waltz},
                                               {"breakbeat", Feel::Breakbeat},
                                               {"fouronfloor", Feel::FourOnFloor}};
    const auto feel = feels.find(argc == 5 ? argv[4] : "rock");
    if (feel == feels.end()) {
        std::fprintf(stderr, "render_groove: no feel '%s'\n", argv[4]);
        return 2;
    }
    constexpr int rate = 44100;
    const std::string what = argv[2];
    const double seconds = std::atof(argv[3]);
    const std::vector<float> audio =
        what == "noise"
            ? pendrel::hear::test::renderNoise(seconds, rate)
            : pendrel::hear::test::renderGroove(
                  {.bpm = std::atof(argv[2]), .feel = feel->second, .seconds = seconds, .rate = rate});
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "render_groove: %s\n", sf_strerror(nullptr));
        return 1;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(file, audio.data(), sf_count_t(audio.size()));
    sf_close(file);
    return 0;
}

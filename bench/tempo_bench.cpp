// SPDX-License-Identifier: GPL-3.0-or-later
// What one tempo change costs through the real window, and the delay unit alone.
#include "app/CalcForm.h"
#include "calc/DelayMs.h"
#include "ui/TrackBar.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

void fullTempoChangeThroughTheWindow(benchmark::State& state) {
    pendrel::TCalcForm form(pendrel::calc::Separators{});
    auto* bar = form.findChild<pendrel::ui::TrackBar*>(QStringLiteral("TrackBar1"));
    int tempo = 120;
    for (auto _ : state) {
        tempo = tempo == 240 ? 1 : tempo + 1;
        // As a drag does: the track bar announces its new position and the fan-out runs.
        bar->setValue(tempo);
    }
}
BENCHMARK(fullTempoChangeThroughTheWindow)->Unit(benchmark::kMicrosecond);

void delayUnitOverEveryTempo(benchmark::State& state) {
    const pendrel::calc::Separators separators;
    for (auto _ : state) {
        for (int tempo = 1; tempo <= 240; ++tempo)
            benchmark::DoNotOptimize(pendrel::calc::delayMs(tempo, separators));
    }
}
BENCHMARK(delayUnitOverEveryTempo)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Sync > Listen on a private sound server: songs rendered at known tempos are played into its null
// sink by paplay, as a desktop's player would play them, and the window, listening to that sink's
// monitor (or to an input chosen instead), must reach each song's tempo on every page.
#include "DrumSong.h"
#include "PageDriver.h"
#include "UiFixture.h"

#include "ui/UpDownSpin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace pendrel::test {

class ListenWindow : public UiFixture {
    Q_OBJECT

    QTemporaryDir m_folder;
    QProcess m_player;
    QStringList m_modules; // loaded on the server by a test, unloaded after it

    QString song(double bpm, float gain = 1.0f) {
        const QString path = m_folder.filePath(QStringLiteral("song %1 %2.wav").arg(bpm).arg(gain));
        std::string error;
        if (!writeDrumSong(path, bpm, 60.0, 44100, &error, gain))
            qWarning("%s", error.c_str());
        return path;
    }

    // Plays `path` as a desktop's player would, on the default sink or on `sink`.
    void play(const QString& path, const QString& sink = {}) {
        m_player.kill();
        m_player.waitForFinished();
        QStringList arguments{path};
        if (!sink.isEmpty())
            arguments.prepend(QStringLiteral("--device=") + sink);
        m_player.start(QStringLiteral("paplay"), arguments);
        QVERIFY2(m_player.waitForStarted(), "paplay did not start");
    }

    static QString pactl(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("pactl"), arguments);
        if (!tool.waitForFinished(10'000) || tool.exitCode() != 0)
            qWarning("pactl %s: %s", qPrintable(arguments.join(u' ')),
                     tool.readAllStandardError().constData());
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    QString tip() { return control<QLineEdit>("Tempo1")->toolTip(); }

    // Every page at `bpm`, and the tips give what is heard, within half a bpm of it.
    void verifyHeard(double bpm) {
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(int(bpm)), 40000);
        QVERIFY2(tip().startsWith(QStringLiteral("Listening: ")), qPrintable(tip()));
        QVERIFY2(std::abs(tip().section(u' ', 1, 1).toDouble() - bpm) < 0.5, qPrintable(tip()));
        qInfo("heard %s", qPrintable(tip()));
    }

    // Where each sound starts in `samples` from `from` to `to`: the first sample above `threshold` after
    // at least `quietMs` below it.
    static std::vector<std::int64_t> starts(const std::vector<std::int16_t>& samples, std::size_t from,
                                            std::size_t to, int threshold, int quietMs) {
        std::vector<std::int64_t> found;
        const std::int64_t quiet = std::int64_t(recordRate) * quietMs / 1000;
        std::int64_t lastLoud = std::int64_t(from) - quiet - 1;
        for (std::size_t i = from; i < std::min(to, samples.size()); ++i) {
            if (std::abs(int(samples[i])) <= threshold)
                continue;
            if (std::int64_t(i) - lastLoud > quiet)
                found.push_back(std::int64_t(i));
            lastLoud = std::int64_t(i);
        }
        return found;
    }

    static int peakOf(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
        int peak = 0;
        for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        return peak;
    }

    static constexpr int recordRate = 44100;

private slots:
    void init() { fixtureInit(); }
    void cleanup() {
        m_player.kill();
        m_player.waitForFinished();
        fixtureCleanup();
        // The last loaded first: a source made of a sink goes with it.
        while (!m_modules.isEmpty())
            pactl({QStringLiteral("unload-module"), m_modules.takeLast()});
    }

    void listening_to_what_the_desktop_plays_reaches_its_tempo_and_follows_a_change() {
        openWindow();
        play(song(104.0));
        auto* listen = control<QAction>("Listen1");
        listen->trigger();
        QVERIFY(listen->isChecked());
        verifyHeard(104.0);
        // The next song, slower.
        play(song(92.0));
        verifyHeard(92.0);
        QVERIFY(listen->isChecked());

        // A change by hand ends listening, and the tempo set stands.
        stepTo(control<ui::UpDownSpin>("UpDownTempo1"), 90);
        QVERIFY(!listen->isChecked());
        QTest::qWait(500);
        QVERIFY(everyPageShows(90));
    }

    // An input instead: a source that is no monitor, here one made of a second sink's monitor (as a
    // loopback cable from a mixer's output would be), chosen from Sync > Listen To.
    void an_input_chosen_from_listen_to_is_heard() {
        m_modules << pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                            QStringLiteral("sink_name=band")});
        m_modules << pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                            QStringLiteral("master=band.monitor"), QStringLiteral("source_name=band_input"),
                            QStringLiteral("source_properties=device.description=BandInput")});
        openWindow();
        play(song(131.0), QStringLiteral("band"));
        auto* menu = control<QMenu>("ListenTo1");
        menu->popup(window().geometry().center());
        QAction* input = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((input =
                                      [menu] {
                                          for (QAction* item : menu->actions())
                                              if (item->text() == QStringLiteral("BandInput"))
                                                  return item;
                                          return static_cast<QAction*>(nullptr);
                                      }()),
                                 5000);
        QVERIFY(control<QAction>("ListenDesktop1")->isChecked());
        input->trigger();
        menu->close();
        QVERIFY(control<QAction>("Listen1")->isChecked());
        verifyHeard(131.0);
    }

    // With the metronome running while listening, the click falls on the music's beats. The song plays
    // quietly under the click, and the sink's monitor is recorded: the song alone first, to find where
    // its kicks fall, then the click over it, each click measured against the kicks' grid.
    void the_click_falls_on_the_musics_beats() {
        constexpr double bpm = 104.0;
        openWindow();
        play(song(bpm, 0.2f));
        auto* listen = control<QAction>("Listen1");
        listen->trigger();
        verifyHeard(bpm);

        QProcess recorder;
        recorder.start(QStringLiteral("parec"),
                       {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--format=s16le"),
                        QStringLiteral("--rate=%1").arg(recordRate), QStringLiteral("--channels=1"),
                        QStringLiteral("--latency-msec=20")});
        QVERIFY2(recorder.waitForStarted(), "parec did not start");
        QTest::qWait(3000);
        control<QPushButton>("Button1")->click();
        // The click starts on the music's next beat; its last five seconds are measured.
        QTest::qWait(7000);
        recorder.terminate();
        QVERIFY(recorder.waitForFinished(5000));
        QVERIFY(listen->isChecked());
        const QByteArray raw = recorder.readAllStandardOutput();
        std::vector<std::int16_t> samples(std::size_t(raw.size()) / 2);
        std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
        QVERIFY2(samples.size() > std::size_t(8 * recordRate), "the recording is too short");

        // The song alone: its kicks, the loudest thing in it, on every beat.
        const double beat = 60.0 * recordRate / bpm;
        const std::size_t aloneTo = std::size_t(2.7 * recordRate);
        const int songPeak = peakOf(samples, 0, aloneTo);
        QVERIFY2(songPeak > 500, "the song is not in the recording");
        const std::vector<std::int64_t> kicks = starts(samples, 0, aloneTo, songPeak / 3, 200);
        QVERIFY2(kicks.size() >= 3, "too few kicks found");
        double sum = 0.0;
        for (const std::int64_t kick : kicks)
            sum += std::remainder(double(kick - kicks.front()), beat);
        const double grid = double(kicks.front()) + sum / double(kicks.size());

        // The clicks, far louder than the song, over its last five seconds.
        const std::size_t clicksFrom = samples.size() - std::size_t(5 * recordRate);
        const int clickPeak = peakOf(samples, clicksFrom, samples.size());
        QVERIFY2(clickPeak > 2 * songPeak, "no click louder than the song");
        const std::vector<std::int64_t> clicks =
            starts(samples, clicksFrom, samples.size(), std::max(clickPeak / 4, 2 * songPeak), 200);
        QVERIFY2(clicks.size() >= 6, "too few clicks found");
        double worst = 0.0;
        double total = 0.0;
        for (const std::int64_t click : clicks) {
            const double offMs = std::remainder(double(click) - grid, beat) * 1000.0 / recordRate;
            worst = std::max(worst, std::abs(offMs));
            total += offMs;
        }
        qInfo("%zu clicks against the kicks: %.1f ms on average, %.1f ms at most", clicks.size(),
              total / double(clicks.size()), worst);
        // The sound server's word on when the monitor's samples are heard: to a millisecond on PulseAudio,
        // a few to 23 milliseconds early on PipeWire, whose pulse layer times a monitor more coarsely.
        const double bound = qEnvironmentVariable("LISTEN_STACK") == QStringLiteral("pipewire") ? 30.0 : 20.0;
        QVERIFY2(worst < bound, qPrintable(QStringLiteral("a click %1 ms off the beat").arg(worst)));
        // Hearing its own click, the listener must not walk the tempo away from the music's.
        QVERIFY2(std::abs(tip().section(u' ', 1, 1).toDouble() - bpm) < 0.1, qPrintable(tip()));
    }
};

} // namespace pendrel::test

QTEST_MAIN(pendrel::test::ListenWindow)
#include "listen_window.moc"

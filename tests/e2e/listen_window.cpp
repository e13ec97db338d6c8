// SPDX-License-Identifier: GPL-3.0-or-later
// Sync > Listen on a private sound server: songs rendered at known tempos are played into its null
// sink by paplay, as a desktop's player would play them, and the window, listening to that sink's
// monitor (or to an input chosen instead), must reach each song's tempo on every page.
#include "DrumSong.h"
#include "PageDriver.h"
#include "UiFixture.h"

#include "ui/UpDownSpin.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace pendrel::test {

class ListenWindow : public UiFixture {
    Q_OBJECT

    QTemporaryDir m_folder;
    QProcess m_player;
    QStringList m_modules; // loaded on the server by a test, unloaded after it

    QString song(double bpm) {
        const QString path = m_folder.filePath(QStringLiteral("song %1.wav").arg(bpm));
        std::string error;
        if (!writeDrumSong(path, bpm, 60.0, 44100, &error))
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
};

} // namespace pendrel::test

QTEST_MAIN(pendrel::test::ListenWindow)
#include "listen_window.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Sync > Listen on a private sound server: a song rendered at a known tempo is played into the null
// sink by paplay, as a desktop's player would play it, and the window, listening to that sink's
// monitor, must reach the song's tempo on every page.
#include "DrumSong.h"
#include "PageDriver.h"
#include "UiFixture.h"

#include "ui/UpDownSpin.h"

#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace pendrel::test {

class ListenWindow : public UiFixture {
    Q_OBJECT

    QTemporaryDir m_folder;
    QProcess m_player;

private slots:
    void init() { fixtureInit(); }
    void cleanup() {
        m_player.kill();
        m_player.waitForFinished();
        fixtureCleanup();
    }

    void listening_to_a_song_the_desktop_plays_reaches_its_tempo() {
        constexpr double songBpm = 104.0;
        const QString path = m_folder.filePath(QStringLiteral("song.wav"));
        std::string error;
        QVERIFY2(writeDrumSong(path, songBpm, 60.0, 44100, &error), error.c_str());
        openWindow();
        m_player.start(QStringLiteral("paplay"), {path});
        QVERIFY2(m_player.waitForStarted(), "paplay did not start");

        auto* listen = control<QAction>("Listen1");
        listen->trigger();
        QVERIFY(listen->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(int(songBpm)), 40000);
        const QString tip = control<QLineEdit>("Tempo1")->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("Listening: ")), qPrintable(tip));
        const double heard = tip.section(u' ', 1, 1).toDouble();
        QVERIFY2(std::abs(heard - songBpm) < 0.5, qPrintable(tip));
        QVERIFY(listen->isChecked());

        // A change by hand ends listening, and the tempo set stands.
        stepTo(control<ui::UpDownSpin>("UpDownTempo1"), 90);
        QVERIFY(!listen->isChecked());
        QTest::qWait(500);
        QVERIFY(everyPageShows(90));
    }
};

} // namespace pendrel::test

QTEST_MAIN(pendrel::test::ListenWindow)
#include "listen_window.moc"

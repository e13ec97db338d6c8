// SPDX-License-Identifier: GPL-3.0-or-later
// The tempo heard from a sound file dropped on the window, as a user drops one from a file manager, and
// Sync > Listen against the other leads of the tempo. The songs are rendered here, at known tempos.
#include "DrumSong.h"
#include "PageDriver.h"
#include "UiFixture.h"

#include "tempo/TapTempo.h"
#include "ui/UpDownSpin.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using pendrel::ui::UpDownSpin;

namespace {

// A named pipe that hands over the first second of a sound file at once and the rest only when
// released (or when it goes), as a file on a slow share comes in.
class SlowFile {
public:
    SlowFile(const QString& path, const QString& from) : m_path(path) {
        QFile source(from);
        if (!source.open(QIODevice::ReadOnly) || ::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            return;
        m_made = true;
        m_writer = std::thread([this, bytes = source.readAll()] { feed(bytes); });
    }
    ~SlowFile() {
        release();
        if (m_writer.joinable())
            m_writer.join();
    }
    bool made() const { return m_made; }
    const QString& path() const { return m_path; }
    void release() { m_released = true; }

private:
    void feed(const QByteArray& bytes) {
        // Opened once the reader has opened its end; given up after 10 s or once released.
        int pipe = -1;
        for (int tries = 0; tries < 1000 && pipe < 0 && !m_released; ++tries) {
            pipe = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
            if (pipe < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pipe < 0)
            return;
        ::fcntl(pipe, F_SETFL, 0);
        const qsizetype first = std::min<qsizetype>(bytes.size(), 44 + 2 * 22050);
        writeAll(pipe, bytes.constData(), first);
        while (!m_released)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        writeAll(pipe, bytes.constData() + first, bytes.size() - first);
        ::close(pipe);
    }
    static void writeAll(int pipe, const char* data, qsizetype size) {
        // A reader that has stopped reading ends the writing (EPIPE; SIGPIPE is ignored here).
        while (size > 0) {
            const ssize_t written = ::write(pipe, data, std::size_t(size));
            if (written <= 0)
                return;
            data += written;
            size -= written;
        }
    }

    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_released{false};
    std::thread m_writer;
};

} // namespace

class TempoByEarTest : public pendrel::test::UiFixture {
    Q_OBJECT

    QTemporaryDir m_folder;

    QString song(const QString& name, double bpm, double seconds) {
        const QString path = m_folder.filePath(name);
        std::string error;
        if (!pendrel::test::writeDrumSong(path, bpm, seconds, 22050, &error))
            qWarning("%s", error.c_str());
        return path;
    }

    // A file dragged from a file manager onto the dl-MS page's tempo edit, where a text would land.
    bool drop(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        auto* target = control<QLineEdit>("Tempo1");
        const QPoint at(4, 4);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    }

    QAction* fromFileItem() { return control<QAction>("TempoFromFile1"); }
    QString tip() { return control<QLineEdit>("Tempo1")->toolTip(); }

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        std::signal(SIGPIPE, SIG_IGN);
    }
    void init() { fixtureInit(); }
    void cleanup() { fixtureCleanup(); }

    void a_dropped_song_sets_the_tempo_shown_rounded_and_the_tips_name_the_file_data() {
        QTest::addColumn<double>("bpm");
        QTest::addColumn<int>("shown");
        QTest::newRow("97 bpm") << 97.0 << 97;
        QTest::newRow("123.7 bpm, shown rounded up") << 123.7 << 124;
        QTest::newRow("78.2 bpm, shown rounded down") << 78.2 << 78;
    }

    void a_dropped_song_sets_the_tempo_shown_rounded_and_the_tips_name_the_file() {
        QFETCH(double, bpm);
        QFETCH(int, shown);
        openWindow();
        pendrel::test::showPage(&window(), "dlMS");
        QVERIFY(drop(song(QStringLiteral("song.wav"), bpm, 20.0)));
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(shown), 20000);
        // The tips give the figure heard, to the hundredth; the pages show it rounded half up.
        const QString prefix = QStringLiteral("From song.wav: ");
        QVERIFY2(tip().startsWith(prefix) && tip().endsWith(QStringLiteral(" bpm")), qPrintable(tip()));
        const double heard = tip().mid(prefix.size()).section(u' ', 0, 0).toDouble();
        QVERIFY2(std::abs(heard - bpm) < 0.3, qPrintable(tip()));
        QCOMPARE(pendrel::tempo::shownTappedTempo(heard), shown);
        QCOMPARE(control<QLineEdit>("Edit5")->toolTip(), tip());
        QTRY_VERIFY(fromFileItem()->isEnabled());
        // A change by hand gives the headers their own tips back.
        pendrel::test::stepTo(control<UpDownSpin>("UpDownTempo1"), shown + 1);
        QCOMPARE(tip(), QStringLiteral("Input Tempo"));
    }

    void the_menu_item_asks_for_a_sound_file_and_hears_it() {
        openWindow();
        const QString path = song(QStringLiteral("take 3.wav"), 97.0, 20.0);
        expectBox(QStringLiteral("TempoFileDialog"));
        QStringList filters;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files)
                return;
            filters = files->nameFilters();
            // The path typed into the name edit, as a user would (selectFile() leaves an edit that has
            // the focus alone); a dialog still reading its folder may not take it yet: again next time.
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            if (files->selectedFiles() != QStringList{path})
                return;
            answer.stop();
            // The Open button's own slot (QFileDialog keeps it protected; QDialog's is the same).
            static_cast<QDialog*>(files)->accept();
        });
        answer.start(20);
        fromFileItem()->trigger();
        QCOMPARE(filters.value(0),
                 QStringLiteral("Sound files (*.wav *.wave *.aif *.aiff *.aifc *.flac *.ogg *.oga "
                                "*.opus *.mp3)"));
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 20000);
        QVERIFY2(tip().startsWith(QStringLiteral("From take 3.wav: ")), qPrintable(tip()));
    }

    void a_file_without_a_tempo_is_said_once_and_the_tempo_stays_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("notes"); // the file's text, or none for ten seconds of silence
        QTest::addColumn<QString>("said");
        QTest::newRow("a text named .wav")
            << QStringLiteral("notes.wav")
            << QByteArray("Bridge after the second chorus, then a key change.\n")
            << QStringLiteral("notes.wav could not be read (");
        QTest::newRow("silence") << QStringLiteral("room tone.wav") << QByteArray()
                                 << QStringLiteral("No steady beat was heard in room tone.wav.");
    }

    void a_file_without_a_tempo_is_said_once_and_the_tempo_stays() {
        QFETCH(QString, name);
        QFETCH(QByteArray, notes);
        QFETCH(QString, said);
        const QString path = m_folder.filePath(name);
        if (notes.isEmpty()) {
            std::string error;
            QVERIFY2(pendrel::audio::writeWav(path.toStdString(), std::vector<std::int16_t>(22050 * 10),
                                              22050, 1, &error),
                     error.c_str());
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(notes);
        }
        expectDialogs();
        openWindow();
        QVERIFY(drop(path));
        QTRY_COMPARE(dialogTexts().size(), 1);
        QVERIFY2(dialogTexts().first().startsWith(said), qPrintable(dialogTexts().first()));
        QVERIFY(everyPageShows(120));
        QCOMPARE(tip(), QStringLiteral("Input Tempo"));
        QTest::qWait(200);
        QCOMPARE(dialogTexts().size(), 1);
    }

    void cancel_leaves_the_tempo_and_says_nothing() {
        // A file that comes in slowly, as from a slow share: it is not heard to its end before Cancel.
        const QString song = this->song(QStringLiteral("song.wav"), 97.0, 20.0);
        SlowFile slow(m_folder.filePath(QStringLiteral("long take.wav")), song);
        QVERIFY(slow.made());
        openWindow();
        QVERIFY(drop(slow.path()));
        // One file at a time: the item waits until this one is heard or cancelled, and another file
        // dropped meanwhile is refused, not typed into the edit it fell on.
        QVERIFY(!fromFileItem()->isEnabled());
        QVERIFY(!drop(song));
        QVERIFY(everyPageShows(120));
        QProgressDialog* progress = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (progress = window().findChild<QProgressDialog*>(QStringLiteral("TempoProgress"))) &&
                progress->isVisible(),
            10000);
        // The window stays live while the file is heard.
        pendrel::test::stepTo(control<UpDownSpin>("UpDownTempo1"), 121);
        QVERIFY(everyPageShows(121));
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        QTRY_VERIFY(!progress || !progress->isVisible());
        // The rest of the file comes after the Cancel: whatever is heard in it changes nothing.
        slow.release();
        QTRY_VERIFY_WITH_TIMEOUT(fromFileItem()->isEnabled(), 10000);
        QTest::qWait(200);
        QVERIFY(everyPageShows(121));
        QCOMPARE(tip(), QStringLiteral("Input Tempo"));
    }

    void listening_and_a_change_by_hand_end_each_other() {
        openWindow();
        auto* listen = control<QAction>("Listen1");
        QVERIFY(listen->isCheckable());
        QVERIFY(!listen->isChecked());
        listen->trigger();
        QVERIFY(listen->isChecked());
        QCOMPARE(tip(), QStringLiteral("Listening: no steady beat yet"));
        pendrel::test::stepTo(control<UpDownSpin>("UpDownTempo1"), 121);
        QVERIFY(!listen->isChecked());
        QCOMPARE(tip(), QStringLiteral("Input Tempo"));
        QVERIFY(everyPageShows(121));
    }

    // Run alone, with no sound server to answer (see the CMake entry); skipped in the ordinary run.
    void listening_without_a_sound_server_is_said_once_and_ends() {
        if (!qEnvironmentVariableIsSet("PENDREL_TEST_NO_SOUND_SERVER"))
            QSKIP("needs a run without a sound server");
        expectDialogs();
        openWindow();
        // The click's own box comes first.
        QTRY_COMPARE(dialogTexts().size(), 1);
        auto* listen = control<QAction>("Listen1");
        listen->trigger();
        QTRY_COMPARE(dialogTexts().size(), 2);
        QVERIFY2(dialogTexts().last().startsWith(
                     QStringLiteral("Pendrel cannot listen to what the desktop plays: ")),
                 qPrintable(dialogTexts().last()));
        QVERIFY(!listen->isChecked());
        QCOMPARE(tip(), QStringLiteral("Input Tempo"));
        QTest::qWait(500);
        QCOMPARE(dialogTexts().size(), 2);
        QVERIFY(everyPageShows(120));
    }

    void a_dropped_song_ends_listening() {
        openWindow();
        auto* listen = control<QAction>("Listen1");
        listen->trigger();
        QVERIFY(drop(song(QStringLiteral("song.wav"), 97.0, 20.0)));
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 20000);
        QVERIFY(!listen->isChecked());
        QVERIFY2(tip().startsWith(QStringLiteral("From song.wav: ")), qPrintable(tip()));
    }
};

QTEST_MAIN(TempoByEarTest)
#include "tempo_by_ear_test.moc"

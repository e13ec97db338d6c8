// SPDX-License-Identifier: GPL-3.0-or-later
// The click player through a real sound server: a private PulseAudio with a null sink, whose monitor is
// recorded by parec while click_driver plays. Every assertion is about sample positions in that
// recording, never about how fast anything ran.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <sys/prctl.h>
#include <vector>

namespace {

constexpr int recordingRate = 44100; // not the click file's 48 kHz, so the player's rate conversion is used
constexpr int toleranceFrames = 2;
// A Start from idle opens a new stream and lays the grid onto it from the stream's timing: within a
// millisecond of the grid the earlier clicks were on.
constexpr int startAlignFrames = recordingRate / 1000;

// Children die with the test process, even if it crashes: a private server left running would
// otherwise outlive the test with --exit-idle-time=-1.
void tieToParent(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

class PulseServer {
public:
    PulseServer() = default;
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    ~PulseServer() { kill(SIGTERM); }

    // Starts the server and waits until a client can talk to it; on failure says why, with its log.
    bool start(QString* why) {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("cannot make a temporary folder: ") + m_dir.errorString();
            return false;
        }
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QDir(m_dir.path()).mkpath(QStringLiteral("state"));
        writeFile(QStringLiteral("server.pa"),
                  QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                                 "load-module module-null-sink sink_name=clicks rate=%2 channels=1 "
                                 "format=s16le\n"
                                 "set-default-sink clicks\n")
                      .arg(socketPath())
                      .arg(recordingRate));
        // Without this a client that loses the server would start the user's own one in its place.
        writeFile(QStringLiteral("client.conf"), QStringLiteral("autospawn = no\n"));

        m_process.setProcessEnvironment(environment());
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        tieToParent(m_process);
        // --system=false and a private runtime folder let this run as root (as CI does) or as a user,
        // beside any server the machine already has.
        m_process.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                         QStringLiteral("--system=false"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                         QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                         QStringLiteral("--log-target=stderr"), QStringLiteral("-F"),
                         m_dir.filePath(QStringLiteral("server.pa"))});
        if (!m_process.waitForStarted(10000)) {
            *why = QStringLiteral("cannot run pulseaudio (is the pulseaudio package installed? "
                                  "scripts/setup.sh installs it): ") +
                   m_process.errorString();
            return false;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (m_process.state() != QProcess::Running) {
                *why = QStringLiteral("pulseaudio exited at start-up (code %1). Its log:\n%2")
                           .arg(m_process.exitCode())
                           .arg(log());
                return false;
            }
            QProcess probe;
            probe.setProcessEnvironment(environment());
            probe.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            if (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0)
                return true;
            QThread::msleep(100);
        }
        *why = QStringLiteral("pulseaudio did not accept clients within 10 s. Its log:\n") + log();
        return false;
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SINK", "PULSE_SOURCE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), m_dir.filePath(QStringLiteral("client.conf")));
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socketPath());
        return env;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    pid_t pid() const { return pid_t(m_process.processId()); }
    QString log() const {
        QFile f(m_dir.filePath(QStringLiteral("server.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QStringLiteral("(no log)");
    }

    // Ends our server by its own process id: never by name, never another user's server.
    void kill(int signal) {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), signal);
        if (!m_process.waitForFinished(5000)) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }

private:
    QString socketPath() const { return m_dir.filePath(QStringLiteral("native")); }
    void writeFile(const QString& name, const QString& text) const {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    QProcess m_process;
};

class Recorder {
public:
    explicit Recorder(const PulseServer& server)
        : m_file(server.path(QStringLiteral("recording.raw"))),
          m_log(server.path(QStringLiteral("parec.log"))) {
        m_process.setProcessEnvironment(server.environment());
        m_process.setStandardOutputFile(m_file);
        m_process.setStandardErrorFile(m_log);
        tieToParent(m_process);
        m_process.start(QStringLiteral("parec"),
                        {QStringLiteral("--device=clicks.monitor"), QStringLiteral("--raw"),
                         QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(recordingRate),
                         QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
    }
    ~Recorder() { stop(); }

    bool waitUntilRecording() {
        if (!m_process.waitForStarted(10000))
            return false;
        for (int i = 0; i < 100 && m_process.state() == QProcess::Running; ++i) {
            if (QFileInfo(m_file).size() > 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QString log() const {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QStringLiteral("(no log)");
    }

    std::vector<std::int16_t> stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
        QFile f(m_file);
        std::vector<std::int16_t> samples;
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray raw = f.readAll();
            samples.resize(std::size_t(raw.size()) / 2);
            std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
        }
        return samples;
    }

private:
    QString m_file;
    QString m_log;
    QProcess m_process;
};

struct DriverRun {
    int exitCode = -1;
    bool finished = false;
    QStringList lines;
    QString errors;
};

DriverRun runDriver(const PulseServer* server, const QStringList& arguments, int timeoutMs,
                    QProcessEnvironment env = {}) {
    QProcess driver;
    driver.setProcessEnvironment(server ? server->environment() : env);
    // The bare name "click.wav" is found in the current folder, as the application finds it.
    driver.setWorkingDirectory(QStringLiteral(PENDREL_SOURCE_DIR "/res"));
    tieToParent(driver);
    driver.start(QStringLiteral(CLICK_DRIVER), arguments);
    DriverRun run;
    run.finished = driver.waitForFinished(timeoutMs);
    if (!run.finished) {
        driver.kill();
        driver.waitForFinished(5000);
    }
    run.exitCode = driver.exitCode();
    run.lines =
        QString::fromUtf8(driver.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(driver.readAllStandardError());
    return run;
}

// The driver as a running process, for tests that act on the server while it plays.
void startDriver(QProcess& driver, const QProcessEnvironment& env, const QStringList& arguments) {
    driver.setProcessEnvironment(env);
    driver.setWorkingDirectory(QStringLiteral(PENDREL_SOURCE_DIR "/res"));
    tieToParent(driver);
    driver.start(QStringLiteral(CLICK_DRIVER), arguments);
}

// First frame of each click: the first sample above an eighth of the loudest one after at least 20 ms
// of quiet. Every click has the same waveform, so the same offset into it is found each time.
std::vector<std::int64_t> findOnsets(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    std::vector<std::int64_t> onsets;
    if (peak < 1000)
        return onsets;
    const int threshold = peak / 8;
    const std::int64_t quiet = recordingRate / 50;
    std::int64_t lastLoud = -quiet - 1;
    for (std::int64_t i = 0; i < std::int64_t(samples.size()); ++i) {
        if (std::abs(int(samples[std::size_t(i)])) <= threshold)
            continue;
        if (i - lastLoud > quiet)
            onsets.push_back(i);
        lastLoud = i;
    }
    return onsets;
}

struct Segment {
    int bpm;
    int clicksHeard; // clickAudible signals the driver counted
};

const std::vector<int> tempos = {60, 97, 233, 240};

class ClickE2E : public ::testing::TestWithParam<bool> {};

TEST_P(ClickE2E, recorded_clicks_fall_on_the_exact_beat_without_drift) {
    const bool busyGui = GetParam();
    PulseServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << "The private sound server could not be started, so the click player "
                                       "cannot be checked: "
                                    << why.toStdString();
    Recorder recorder(server);
    ASSERT_TRUE(recorder.waitUntilRecording())
        << "parec recorded nothing from the null sink's monitor. parec said:\n"
        << recorder.log().toStdString() << "\nThe server's log:\n"
        << server.log().toStdString();

    QStringList arguments{QStringLiteral("--tempos"), QStringLiteral("60,97,233,240")};
    if (busyGui)
        arguments << QStringLiteral("--busy");
    const DriverRun run = runDriver(&server, arguments, 120000);
    QThread::msleep(200); // the last click's tail and the monitor's latency
    const std::vector<std::int16_t> samples = recorder.stop();
    ASSERT_TRUE(run.finished) << "click_driver did not finish; stderr:\n" << run.errors.toStdString();
    ASSERT_EQ(run.exitCode, 0) << run.lines.join('\n').toStdString() << run.errors.toStdString();
    ASSERT_EQ(run.lines.value(0), QStringLiteral("opened rate=%1 channels=1").arg(recordingRate))
        << "the player should stream at the device's own rate, so the server does not resample";

    std::vector<Segment> segments;
    static const QRegularExpression segmentLine(
        QStringLiteral("^segment bpm=(\\d+) clicks=(\\d+) underruns=(\\d+)$"));
    for (const QString& line : run.lines) {
        const auto m = segmentLine.match(line);
        if (m.hasMatch()) {
            segments.push_back({m.captured(1).toInt(), m.captured(2).toInt()});
            EXPECT_EQ(m.captured(3).toInt(), 0) << "the device ran dry: " << line.toStdString();
        }
    }
    ASSERT_EQ(segments.size(), tempos.size()) << run.lines.join('\n').toStdString();

    // Tempos are separated by more silence than the longest beat (1 s at 60 bpm), so a longer gap
    // starts the next tempo's run.
    const std::vector<std::int64_t> onsets = findOnsets(samples);
    std::vector<std::vector<std::int64_t>> runs;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        if (i == 0 || onsets[i] - onsets[i - 1] > std::int64_t(1.3 * recordingRate))
            runs.emplace_back();
        runs.back().push_back(onsets[i]);
    }
    auto describe = [&](const std::vector<std::int64_t>& v) {
        std::string s;
        for (std::size_t i = 1; i < v.size(); ++i)
            s += std::to_string(v[i] - v[i - 1]) + " ";
        return s;
    };
    ASSERT_EQ(runs.size(), segments.size()) << onsets.size() << " clicks in " << samples.size()
                                            << " recorded frames; intervals: " << describe(onsets);

    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto& clicks = runs[r];
        const int bpm = segments[r].bpm;
        const double beat = 60.0 * recordingRate / bpm;
        SCOPED_TRACE(testing::Message() << bpm << " bpm, intervals " << describe(clicks));
        // A missing or doubled click shows as one interval of two beats or of almost none; the count
        // also has to match what the player said it played.
        EXPECT_EQ(int(clicks.size()), segments[r].clicksHeard);
        EXPECT_GE(clicks.size(), 5u);
        double worstSpacing = 0, worstDrift = 0;
        std::int64_t exactMisses = 0;
        for (std::size_t k = 1; k < clicks.size(); ++k) {
            const double spacing = double(clicks[k] - clicks[k - 1]) - beat;
            const double drift = double(clicks[k] - clicks[0]) - double(k) * beat;
            worstSpacing = std::max(worstSpacing, std::abs(spacing));
            worstDrift = std::max(worstDrift, std::abs(drift));
            EXPECT_LE(std::abs(spacing), toleranceFrames) << "interval " << k;
            EXPECT_LE(std::abs(drift), toleranceFrames) << "click " << k << " against the first";
            // The player's own grid: beat n at floor(n * rate * 60 / bpm) from its origin, the first
            // click being beat 1.
            const std::int64_t exact =
                (std::int64_t(k) + 1) * recordingRate * 60 / bpm - recordingRate * 60 / bpm;
            exactMisses += (clicks[k] - clicks[0]) != exact;
        }
        std::cout << (busyGui ? "[busy GUI] " : "[idle GUI] ") << bpm << " bpm: " << clicks.size()
                  << " clicks, worst spacing error " << worstSpacing << " frames, worst drift " << worstDrift
                  << " frames, clicks off the integer grid " << exactMisses << "\n";
    }
}

INSTANTIATE_TEST_SUITE_P(GuiThread, ClickE2E, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "busy_200ms_at_a_time" : "free"; });

TEST(ClickE2EFailures, no_sound_server_gives_one_clear_error_at_open) {
    PulseServer unstarted; // only for its private, empty runtime folder: nothing listens on its socket
    const DriverRun run = runDriver(nullptr, {}, 30000, unstarted.environment());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_EQ(run.lines.size(), 1) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.lines[0].startsWith(QStringLiteral("error No audio output device is available")))
        << run.lines[0].toStdString();
    EXPECT_TRUE(run.lines[0].contains(QStringLiteral("click.wav")));
}

// Onsets split into runs wherever the recording was quiet for longer than `gapFrames`.
std::vector<std::vector<std::int64_t>> splitRuns(const std::vector<std::int64_t>& onsets,
                                                 std::int64_t gapFrames) {
    std::vector<std::vector<std::int64_t>> runs;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        if (i == 0 || onsets[i] - onsets[i - 1] > gapFrames)
            runs.emplace_back();
        runs.back().push_back(onsets[i]);
    }
    return runs;
}

// How far each onset lies from the nearest point of the grid that `origin` is on (beat n at
// origin + floor(n * rate * 60 / bpm)), in frames.
std::vector<std::int64_t> offGrid(const std::vector<std::int64_t>& onsets, std::int64_t origin, int bpm) {
    std::vector<std::int64_t> errors;
    const double beat = 60.0 * recordingRate / bpm;
    for (std::int64_t at : onsets) {
        const auto n = std::int64_t(std::llround(double(at - origin) / beat));
        errors.push_back(at - origin - n * recordingRate * 60 / bpm);
    }
    return errors;
}

std::string join(const std::vector<std::int64_t>& v) {
    std::string s;
    for (std::int64_t x : v)
        s += std::to_string(x) + " ";
    return s;
}

QString lineStarting(const QStringList& lines, const QString& prefix) {
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            return line;
    return {};
}

std::int64_t field(const QString& line, const QString& name) {
    const QRegularExpression re(name + QStringLiteral("=(-?\\d+)"));
    const auto m = re.match(line);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

TEST(ClickE2EStopStart, stop_drops_the_queued_click_and_start_from_idle_lands_on_the_grid) {
    PulseServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    Recorder recorder(server);
    ASSERT_TRUE(recorder.waitUntilRecording()) << recorder.log().toStdString();
    const DriverRun run = runDriver(&server, {QStringLiteral("--stop-start")}, 60000);
    QThread::msleep(200);
    const std::vector<std::int16_t> samples = recorder.stop();
    ASSERT_TRUE(run.finished && run.exitCode == 0)
        << run.lines.join('\n').toStdString() << run.errors.toStdString();
    const QString stopped = lineStarting(run.lines, QStringLiteral("stopped"));
    ASSERT_EQ(field(stopped, QStringLiteral("after")), 4) << run.lines.join('\n').toStdString();
    // Stopped, nothing runs: no stream is left to the server.
    EXPECT_EQ(field(stopped, QStringLiteral("streaming")), 0) << stopped.toStdString();

    // Beats are 22050 frames apart; Stop to Start is over 1.6 s of silence.
    const auto runs = splitRuns(findOnsets(samples), recordingRate);
    ASSERT_EQ(runs.size(), 2u) << join(findOnsets(samples));
    // Stop came 300 ms after beat 4 was heard, when beat 5 was already queued: it is never heard.
    EXPECT_EQ(runs[0].size(), 4u) << "onsets before Stop: " << join(runs[0]);
    const auto before = offGrid(runs[0], runs[0][0], 120);
    for (std::int64_t e : before)
        EXPECT_LE(std::abs(e), toleranceFrames) << join(before);
    // Start from idle: no stream ran in between, yet the first click after Start is on the grid the
    // first run was on, and one beat of it at most after the press.
    ASSERT_GE(runs[1].size(), 3u);
    const auto after = offGrid(runs[1], runs[0][0], 120);
    std::cout << "first run " << join(runs[0]) << "\nafter Start from idle, off the grid by: " << join(after)
              << "\n";
    for (std::int64_t e : after)
        EXPECT_LE(std::abs(e), startAlignFrames) << join(after);
    const auto lastBefore = runs[0].back();
    EXPECT_LE(runs[1][0] - lastBefore, (300 + 1300 + 500 + 200) * recordingRate / 1000)
        << "the first click after Start is more than one beat late";
}

TEST(ClickE2EStall, clicks_after_a_frozen_server_are_back_on_the_grid_and_the_underrun_is_counted) {
    PulseServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    Recorder recorder(server);
    ASSERT_TRUE(recorder.waitUntilRecording()) << recorder.log().toStdString();
    QProcess driver;
    startDriver(driver, server.environment(),
                {QStringLiteral("--until-failure"), QStringLiteral("5"), QStringLiteral("--tempo"),
                 QStringLiteral("240")});
    ASSERT_TRUE(driver.waitForReadyRead(10000)) << "the driver never opened the player";
    QThread::msleep(2000);
    ::kill(server.pid(), SIGSTOP);
    QThread::msleep(300);
    ::kill(server.pid(), SIGCONT);
    ASSERT_TRUE(driver.waitForFinished(30000));
    QThread::msleep(200);
    const std::vector<std::int16_t> samples = recorder.stop();
    const QStringList lines =
        QString::fromUtf8(driver.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QString end = lineStarting(lines, QStringLiteral("end"));
    ASSERT_FALSE(end.isEmpty()) << lines.join('\n').toStdString();
    EXPECT_GE(field(end, QStringLiteral("underruns")), 1) << end.toStdString();
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("failed")).isEmpty()) << "a stall is not a lost server";

    const auto onsets = findOnsets(samples);
    ASSERT_GE(onsets.size(), 12u) << join(onsets);
    const auto errors = offGrid(onsets, onsets[0], 240);
    std::cout << "onsets " << join(onsets) << "\noff the grid by " << join(errors) << "\n"
              << end.toStdString() << "\n";
    for (std::size_t i = 0; i < errors.size(); ++i)
        EXPECT_LE(std::abs(errors[i]), toleranceFrames) << "click " << i << ": " << join(errors);
    // Nothing was played late: no two clicks closer than a beat.
    for (std::size_t i = 1; i < onsets.size(); ++i)
        EXPECT_GE(onsets[i] - onsets[i - 1], recordingRate / 4 - toleranceFrames) << join(onsets);
}

TEST(ClickE2EReconnect, a_running_click_resumes_by_itself_when_a_new_server_comes) {
    PulseServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    QProcess driver;
    startDriver(driver, server.environment(), {QStringLiteral("--until-failure"), QStringLiteral("9")});
    ASSERT_TRUE(driver.waitForReadyRead(10000)) << "the driver never opened the player";
    QThread::msleep(1000);
    server.kill(SIGKILL);
    QThread::msleep(1000);
    ASSERT_TRUE(server.start(&why)) << "the second server: " << why.toStdString();
    Recorder recorder(server);
    ASSERT_TRUE(recorder.waitUntilRecording()) << recorder.log().toStdString();
    ASSERT_TRUE(driver.waitForFinished(30000));
    const std::vector<std::int16_t> samples = recorder.stop();
    const QStringList lines =
        QString::fromUtf8(driver.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^failed "))).size(), 1)
        << lines.join('\n').toStdString();

    // The new server gets clicks within a few seconds, on a steady beat.
    const auto onsets = findOnsets(samples);
    std::cout << "clicks on the new server at " << join(onsets) << "\n";
    ASSERT_GE(onsets.size(), 4u) << lines.join('\n').toStdString();
    EXPECT_LE(onsets[0], 4 * recordingRate) << "the first click on the new server came late";
    const auto errors = offGrid(onsets, onsets[0], 120);
    for (std::int64_t e : errors)
        EXPECT_LE(std::abs(e), toleranceFrames) << join(errors);
}

TEST(ClickE2EReconnect, the_next_start_plays_once_a_server_is_there) {
    PulseServer server; // not started yet: its socket does not exist
    QProcess driver;
    startDriver(driver, server.environment(), {QStringLiteral("--retry-open"), QStringLiteral("15")});
    ASSERT_TRUE(driver.waitForReadyRead(10000));
    const QString first = QString::fromUtf8(driver.readLine()).trimmed();
    EXPECT_TRUE(first.startsWith(QStringLiteral("error No audio output device is available")))
        << first.toStdString();
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    Recorder recorder(server);
    ASSERT_TRUE(recorder.waitUntilRecording()) << recorder.log().toStdString();
    ASSERT_TRUE(driver.waitForFinished(30000));
    QThread::msleep(200);
    const std::vector<std::int16_t> samples = recorder.stop();
    const QStringList lines =
        QString::fromUtf8(driver.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(driver.exitCode(), 0) << lines.join('\n').toStdString();
    EXPECT_FALSE(lineStarting(lines, QStringLiteral("opened")).isEmpty()) << lines.join('\n').toStdString();
    const auto onsets = findOnsets(samples);
    EXPECT_GE(onsets.size(), 4u) << join(onsets);
}

TEST(ClickE2EFailures, server_lost_while_running_is_reported_once_not_per_beat) {
    PulseServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << "The private sound server could not be started: " << why.toStdString();
    QProcess driver;
    startDriver(driver, server.environment(), {QStringLiteral("--until-failure"), QStringLiteral("5")});
    ASSERT_TRUE(driver.waitForReadyRead(10000)) << "the driver never opened the player";
    QThread::msleep(1500); // three beats at 120 bpm
    server.kill(SIGKILL);
    const bool finished = driver.waitForFinished(20000);
    if (!finished)
        driver.kill();
    ASSERT_TRUE(finished) << "the player hung after the server went away";
    const QStringList lines =
        QString::fromUtf8(driver.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(driver.exitCode(), 0);
    // opened, one report of the loss, and the end: the player keeps trying quietly meanwhile.
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("failed The audio output"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("went away"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("end "))) << lines[2].toStdString();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

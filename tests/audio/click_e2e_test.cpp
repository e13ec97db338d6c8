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

TEST(ClickE2EFailures, server_lost_while_running_is_reported_once_not_per_beat) {
    PulseServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << "The private sound server could not be started: " << why.toStdString();
    QProcess driver;
    driver.setProcessEnvironment(server.environment());
    driver.setWorkingDirectory(QStringLiteral(PENDREL_SOURCE_DIR "/res"));
    tieToParent(driver);
    driver.start(QStringLiteral(CLICK_DRIVER), {QStringLiteral("--until-failure"), QStringLiteral("5")});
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
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("failed The audio output"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("went away"))) << lines[1].toStdString();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

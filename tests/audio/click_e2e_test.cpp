// SPDX-License-Identifier: GPL-3.0-or-later
// The click player through a real sound server: a private PulseAudio with a null sink, whose monitor is
// recorded by parec while click_driver plays. Every assertion is about sample positions in that
// recording, never about how fast anything ran.
#include "Onsets.h"
#include "audio/ClickSound.h"
#include "audio/ClickVoices.h"
#include "audio/WavReader.h"
#include "audio/WavWriter.h"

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
#include <ctime>
#include <iostream>
#include <span>
#include <sys/prctl.h>
#include <tuple>
#include <vector>

namespace {

constexpr int recordingRate = 44100; // not the click file's 48 kHz, so the player's rate conversion is used
constexpr int toleranceFrames = 2;
// A Start from idle opens a new stream and lays the grid onto it from the stream's timing: within a
// millisecond of the grid the earlier clicks were on.
constexpr int startAlignFrames = recordingRate / 1000;

// The two sound stacks a Linux desktop runs the click on: PulseAudio itself, and PipeWire with
// wireplumber and pipewire-pulse. Each is private to the test (its own runtime folder, socket and bus),
// has one null sink "clicks" at recordingRate, mono, and is stopped by its own process ids.
enum class Stack { PulseAudio, PipeWire };

// How far from the grid a click may land, in frames of the recording. On PulseAudio, whose null sink
// keeps time by itself and whose timing reports are exact: to the frame, and within a millisecond
// where the grid was laid again from fresh timing (a Start from idle). On PipeWire the recording
// itself is a client of the graph: on a loaded machine a late processing cycle costs it a quantum or
// a few (256 to 6144 frames were seen, different in two recorders of the same run), so there the test
// can only show that every click is there and within 100 ms of its place.
std::int64_t gridTolerance(Stack stack, bool relaid) {
    if (stack == Stack::PipeWire)
        return recordingRate / 10;
    return relaid ? startAlignFrames : toleranceFrames;
}

// Children die with the test process, even if it crashes: a private server left running would
// otherwise outlive the test with --exit-idle-time=-1.
void tieToParent(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QStringLiteral("(no log)");
}

struct SinkSetup {
    // Seconds idle before the sink is suspended; 0: it never is (PulseAudio's server then has no
    // suspend module at all).
    int suspendAfterS = 0;
};

class SoundServer {
public:
    explicit SoundServer(Stack stack, SinkSetup setup = {}) : m_stack(stack), m_setup(setup) {}
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;
    ~SoundServer() { stop(); }

    Stack stack() const { return m_stack; }

    // Starts the server and waits until a client can talk to it; on failure says why, with its log.
    bool start(QString* why) {
        if (!m_dir.isValid()) {
            *why = QStringLiteral("cannot make a temporary folder: ") + m_dir.errorString();
            return false;
        }
        return m_stack == Stack::PulseAudio ? startPulse(why) : startPipeWire(why);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SINK",
                                 "PULSE_SOURCE", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        if (m_stack == Stack::PipeWire) {
            // The stack's own script says where its sockets and bus are.
            const QString text = readText(m_dir.filePath(QStringLiteral("pw/env")));
            for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const int eq = line.indexOf(QLatin1Char('='));
                if (eq > 0)
                    env.insert(line.left(eq), line.mid(eq + 1));
            }
            return env;
        }
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), m_dir.filePath(QStringLiteral("client.conf")));
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socketPath());
        return env;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The process whose freeze stands for a stalled server: pulseaudio itself; on PipeWire,
    // pipewire-pulse, the server the click talks to. The PipeWire daemon itself is not frozen: the
    // recorder is a client of its graph and would freeze along with it, so it could not judge what the
    // listener hears.
    pid_t serverPid() const {
        if (m_stack == Stack::PulseAudio)
            return pid_t(m_pulse.processId());
        return pid_t(readText(m_dir.filePath(QStringLiteral("pw/pipewire-pulse.pid"))).trimmed().toInt());
    }

    QString log() const {
        if (m_stack == Stack::PulseAudio)
            return readText(m_dir.filePath(QStringLiteral("server.log")));
        QString all;
        for (const char* name : {"pipewire", "wireplumber", "pipewire-pulse"})
            all += QString::fromLatin1(name) + QStringLiteral(":\n") +
                   readText(m_dir.filePath(QStringLiteral("pw/%1.log").arg(QLatin1String(name))));
        return all;
    }

    // pactl's word on the sink ("RUNNING", "IDLE", "SUSPENDED") and the playback streams there are.
    QString sinkState() const {
        const QStringList fields =
            pactl({QStringLiteral("list"), QStringLiteral("sinks"), QStringLiteral("short")})
                .split(QLatin1Char('\t'));
        return fields.value(4).trimmed();
    }
    // What the server says of its playback streams, property by property.
    QString streams() const { return pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}); }
    int streamCount() const {
        return int(pactl({QStringLiteral("list"), QStringLiteral("sink-inputs"), QStringLiteral("short")})
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                       .size());
    }

    // Ends the server by its own process ids: never by name, never another user's server.
    void stop() {
        if (m_stack == Stack::PulseAudio) {
            if (m_pulse.state() == QProcess::NotRunning)
                return;
            ::kill(pid_t(m_pulse.processId()), SIGCONT);
            ::kill(pid_t(m_pulse.processId()), SIGTERM);
            if (!m_pulse.waitForFinished(5000)) {
                ::kill(pid_t(m_pulse.processId()), SIGKILL);
                m_pulse.waitForFinished(5000);
            }
        } else if (m_pipewireUp) {
            runScript({QStringLiteral("stop"), m_dir.filePath(QStringLiteral("pw"))});
            m_pipewireUp = false;
        }
    }
    // A server that dies at once: the one process clients talk to is killed.
    void crash() {
        if (m_stack == Stack::PulseAudio) {
            ::kill(pid_t(m_pulse.processId()), SIGKILL);
            m_pulse.waitForFinished(5000);
        } else {
            ::kill(serverPid(), SIGKILL);
            stop();
        }
    }

private:
    QString socketPath() const { return m_dir.filePath(QStringLiteral("native")); }
    void writeFile(const QString& name, const QString& text) const {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }
    QString pactl(const QStringList& arguments) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral("pactl"), arguments);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    bool runScript(const QStringList& arguments, QString* output = nullptr) const {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(PENDREL_SOURCE_DIR "/scripts/private-pipewire.sh"), arguments);
        const bool ok =
            p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (output)
            *output = QString::fromUtf8(p.readAll());
        return ok;
    }

    bool startPipeWire(QString* why) {
        const QString dir = m_dir.filePath(QStringLiteral("pw"));
        QString said;
        m_pipewireUp = true; // whatever part of it started is stopped by stop()
        if (!runScript({QStringLiteral("start"), dir, QString::number(recordingRate),
                        QString::number(m_setup.suspendAfterS)},
                       &said)) {
            *why = QStringLiteral("the private PipeWire stack did not start (scripts/setup.sh installs "
                                  "pipewire, wireplumber and pipewire-pulse): ") +
                   said;
            return false;
        }
        QString env;
        runScript({QStringLiteral("env"), dir}, &env);
        writeFile(QStringLiteral("pw/env"), env);
        return true;
    }

    bool startPulse(QString* why) {
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QDir(m_dir.path()).mkpath(QStringLiteral("state"));
        QString config = QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                                        "load-module module-null-sink sink_name=clicks rate=%2 channels=1 "
                                        "format=s16le\n"
                                        "set-default-sink clicks\n")
                             .arg(socketPath())
                             .arg(recordingRate);
        if (m_setup.suspendAfterS > 0)
            config +=
                QStringLiteral("load-module module-suspend-on-idle timeout=%1\n").arg(m_setup.suspendAfterS);
        writeFile(QStringLiteral("server.pa"), config);
        // Without this a client that loses the server would start the user's own one in its place.
        writeFile(QStringLiteral("client.conf"), QStringLiteral("autospawn = no\n"));

        m_pulse.setProcessEnvironment(environment());
        m_pulse.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")));
        m_pulse.setStandardOutputFile(QProcess::nullDevice());
        tieToParent(m_pulse);
        // --system=false and a private runtime folder let this run as root (as CI does) or as a user,
        // beside any server the machine already has.
        m_pulse.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                       QStringLiteral("--system=false"), QStringLiteral("--exit-idle-time=-1"),
                       QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                       QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                       QStringLiteral("--log-target=stderr"), QStringLiteral("-F"),
                       m_dir.filePath(QStringLiteral("server.pa"))});
        if (!m_pulse.waitForStarted(10000)) {
            *why = QStringLiteral("cannot run pulseaudio (is the pulseaudio package installed? "
                                  "scripts/setup.sh installs it): ") +
                   m_pulse.errorString();
            return false;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (m_pulse.state() != QProcess::Running) {
                *why = QStringLiteral("pulseaudio exited at start-up (code %1). Its log:\n%2")
                           .arg(m_pulse.exitCode())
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

    Stack m_stack;
    SinkSetup m_setup;
    QTemporaryDir m_dir;
    QProcess m_pulse;
    bool m_pipewireUp = false;
};

std::string stackName(Stack stack) {
    return stack == Stack::PulseAudio ? "PulseAudio" : "PipeWire";
}

// Records the sink's monitor: on PulseAudio with monitor_recorder, which never keeps the sink from
// suspending; on PipeWire with pw-record, a client of the PipeWire daemon itself, so the recording goes
// on while pipewire-pulse is frozen. A passive pw-record lets the sink suspend too, but records only
// while the sink runs.
class Recorder {
public:
    explicit Recorder(const SoundServer& server, bool passive = false)
        : m_file(server.path(server.stack() == Stack::PipeWire ? QStringLiteral("recording.wav")
                                                               : QStringLiteral("recording.raw"))),
          m_log(server.path(QStringLiteral("recorder.log"))), m_wav(server.stack() == Stack::PipeWire) {
        m_process.setProcessEnvironment(server.environment());
        m_process.setStandardOutputFile(m_wav ? QProcess::nullDevice() : m_file);
        m_process.setStandardErrorFile(m_log);
        tieToParent(m_process);
        if (m_wav)
            m_process.start(QStringLiteral("pw-record"),
                            {QStringLiteral("--target"), QStringLiteral("clicks"), QStringLiteral("-P"),
                             QStringLiteral("stream.capture.sink=true"), QStringLiteral("-P"),
                             QStringLiteral("node.passive=%1").arg(passive ? "true" : "false"),
                             QStringLiteral("--rate=%1").arg(recordingRate), QStringLiteral("--channels=1"),
                             QStringLiteral("--format=s16"), m_file});
        else
            m_process.start(QStringLiteral(MONITOR_RECORDER),
                            {QStringLiteral("clicks.monitor"), QString::number(recordingRate)});
    }
    ~Recorder() { stop(); }

    // A passive recorder of an idle sink gets no samples, so only its connection can be waited for.
    bool waitUntilRecording() {
        if (!m_process.waitForStarted(10000))
            return false;
        QThread::msleep(400);
        return m_process.state() == QProcess::Running;
    }

    QString log() const { return readText(m_log); }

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
        if (!f.open(QIODevice::ReadOnly))
            return samples;
        QByteArray raw = f.readAll();
        if (m_wav) {
            // The samples follow the "data" chunk's header.
            const int data = raw.indexOf("data");
            raw = data < 0 ? QByteArray() : raw.mid(data + 8);
        }
        samples.resize(std::size_t(raw.size()) / 2);
        std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
        return samples;
    }

private:
    QString m_file;
    QString m_log;
    bool m_wav;
    QProcess m_process;
};

struct DriverRun {
    int exitCode = -1;
    bool finished = false;
    QStringList lines;
    QString errors;
};

DriverRun runDriver(const SoundServer* server, const QStringList& arguments, int timeoutMs,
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

struct Segment {
    int bpm;
    int clicksHeard; // clickAudible signals the driver counted
};

const std::vector<int> tempos = {60, 97, 233, 240};

// The stack, and whether the driver's GUI thread is kept busy.
class ClickE2E : public ::testing::TestWithParam<std::tuple<Stack, bool>> {};

TEST_P(ClickE2E, recorded_clicks_fall_on_the_exact_beat_without_drift) {
    const bool busyGui = std::get<1>(GetParam());
    SoundServer server(std::get<0>(GetParam()));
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
    const std::vector<std::int64_t> onsets = findOnsets(samples, recordingRate);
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
            EXPECT_LE(std::abs(spacing), gridTolerance(std::get<0>(GetParam()), false)) << "interval " << k;
            // Drift is a matter of the recording itself where it loses samples (PipeWire).
            if (std::get<0>(GetParam()) == Stack::PulseAudio) {
                EXPECT_LE(std::abs(drift), toleranceFrames) << "click " << k << " against the first";
            }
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

// A busy GUI thread is the player's own matter, so it is shown on one stack.
INSTANTIATE_TEST_SUITE_P(GuiThread, ClickE2E,
                         ::testing::Values(std::tuple{Stack::PulseAudio, false},
                                           std::tuple{Stack::PulseAudio, true},
                                           std::tuple{Stack::PipeWire, false}),
                         [](const auto& info) {
                             return stackName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_busy_200ms_at_a_time" : "_free");
                         });

TEST(ClickE2EFailures, no_sound_server_gives_one_clear_error_at_open) {
    // Only for its private, empty runtime folder: nothing listens on its socket.
    SoundServer unstarted(Stack::PulseAudio);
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

// The beats the driver heard, in order, from its end line.
QStringList heardBeats(const QString& end) {
    const QRegularExpression re(QStringLiteral("beats=([-0-9,]*)"));
    return re.match(end).captured(1).split(',', Qt::SkipEmptyParts);
}

std::string stackParamName(const ::testing::TestParamInfo<Stack>& info) {
    return stackName(info.param);
}

#define START_SERVER_AND_RECORDER(server, recorder)                                                          \
    {                                                                                                        \
        QString why;                                                                                         \
        ASSERT_TRUE(server.start(&why))                                                                      \
            << "The private sound stack could not be started: " << why.toStdString();                        \
    }                                                                                                        \
    Recorder recorder(server);                                                                               \
    ASSERT_TRUE(recorder.waitUntilRecording()) << recorder.log().toStdString() << server.log().toStdString()

class ClickE2EStopStart : public ::testing::TestWithParam<Stack> {};

TEST_P(ClickE2EStopStart, stop_drops_the_queued_click_and_start_from_idle_lands_on_the_grid) {
    SoundServer server(GetParam());
    START_SERVER_AND_RECORDER(server, recorder);
    const DriverRun run = runDriver(&server, {QStringLiteral("--stop-start")}, 60000);
    QThread::msleep(200);
    const std::vector<std::int16_t> samples = recorder.stop();
    ASSERT_TRUE(run.finished && run.exitCode == 0)
        << run.lines.join('\n').toStdString() << run.errors.toStdString();
    const QString stopped = lineStarting(run.lines, QStringLiteral("stopped"));
    ASSERT_EQ(field(stopped, QStringLiteral("after")), 4) << run.lines.join('\n').toStdString();
    // Stopped, nothing plays: the stream is corked again.
    EXPECT_EQ(field(stopped, QStringLiteral("streaming")), 0) << stopped.toStdString();

    // Beats are 22050 frames apart; Stop to Start is over 1.6 s of silence.
    const auto runs = splitRuns(findOnsets(samples, recordingRate), recordingRate);
    ASSERT_EQ(runs.size(), 2u) << join(findOnsets(samples, recordingRate));
    // Stop came 300 ms after beat 4 was heard, when beat 5 was already queued: it is never heard.
    EXPECT_EQ(runs[0].size(), 4u) << "onsets before Stop: " << join(runs[0]);
    const auto before = offGrid(runs[0], runs[0][0], 120);
    for (std::int64_t e : before)
        EXPECT_LE(std::abs(e), gridTolerance(GetParam(), false)) << join(before);
    // Start from idle: the grid ran on while the stream was corked, and the first click after Start is
    // on the grid the first run was on, one beat of it at most after the press.
    ASSERT_GE(runs[1].size(), 3u);
    const auto after = offGrid(runs[1], runs[0][0], 120);
    std::cout << "first run " << join(runs[0]) << "\nafter Start from idle, off the grid by: " << join(after)
              << "\n";
    for (std::int64_t e : after)
        EXPECT_LE(std::abs(e), gridTolerance(GetParam(), true)) << join(after);
    const auto lastBefore = runs[0].back();
    EXPECT_LE(runs[1][0] - lastBefore, (300 + 1300 + 500 + 200) * recordingRate / 1000)
        << "the first click after Start is more than one beat late";
}

INSTANTIATE_TEST_SUITE_P(Stacks, ClickE2EStopStart, ::testing::Values(Stack::PulseAudio, Stack::PipeWire),
                         stackParamName);

// Start from a sink that has been idle for 10 s, or that has been suspended, 110 ms before the next
// beat of the grid: that beat is heard, and so are the five after it, on the grid.
class ClickE2EStartFromIdle : public ::testing::TestWithParam<std::tuple<Stack, bool>> {};

TEST_P(ClickE2EStartFromIdle, the_first_beat_after_start_is_heard) {
    const auto [stack, suspends] = GetParam();
    SoundServer server(stack, {.suspendAfterS = suspends ? 1 : 0});
    {
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
    }
    Recorder recorder(server, true);
    ASSERT_TRUE(recorder.waitUntilRecording()) << recorder.log().toStdString();
    QProcess driver;
    startDriver(driver, server.environment(), {QStringLiteral("--start-after-idle"), QStringLiteral("10")});
    ASSERT_TRUE(driver.waitForReadyRead(10000)) << "the driver never opened the player";
    // Idle, the one stream is there, corked, and lets a suspending sink sleep.
    QThread::msleep(8000);
    EXPECT_EQ(server.streamCount(), 1) << "one stream, kept corked from the open";
    // A desktop mixer shows it as Pendrel's, an event's sound, and sets its level there.
    const QString shown = server.streams();
    for (const char* property :
         {"application.name = \"Pendrel\"", "application.icon_name = \"pendrel\"", "media.role = \"event\""})
        EXPECT_TRUE(shown.contains(QLatin1String(property))) << property << " in\n" << shown.toStdString();
    const QString idleState = server.sinkState();
    if (suspends || stack == Stack::PulseAudio) {
        EXPECT_EQ(idleState, suspends ? QStringLiteral("SUSPENDED") : QStringLiteral("IDLE"))
            << "the sink's state 8 s after the open";
    } else { // PipeWire's graph lets an idle sink stand still, suspended or not
        EXPECT_NE(idleState, QStringLiteral("RUNNING")) << "the corked stream keeps the sink running";
    }
    ASSERT_TRUE(driver.waitForFinished(30000));
    QThread::msleep(200);
    const std::vector<std::int16_t> samples = recorder.stop();
    const QStringList lines =
        QString::fromUtf8(driver.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QString pressed = lineStarting(lines, QStringLiteral("pressed"));
    const QString first = lineStarting(lines, QStringLiteral("first"));
    const QString end = lineStarting(lines, QStringLiteral("end"));
    ASSERT_FALSE(end.isEmpty()) << lines.join('\n').toStdString();
    std::cout << idleState.toStdString() << " sink; " << pressed.toStdString() << "; " << first.toStdString()
              << "\n";
    EXPECT_GE(field(pressed, QStringLiteral("before_ms")), 100) << pressed.toStdString();
    // The player heard the beat after the press first, and the recording holds as many clicks as it
    // heard: beats k to k+5, none lost at the start.
    EXPECT_EQ(field(first, QStringLiteral("beat")), field(pressed, QStringLiteral("beat")))
        << lines.join('\n').toStdString();
    EXPECT_EQ(field(end, QStringLiteral("clicks")), 6) << end.toStdString();
    EXPECT_EQ(field(end, QStringLiteral("underruns")), 0) << end.toStdString();
    const auto onsets = findOnsets(samples, recordingRate);
    ASSERT_EQ(onsets.size(), 6u) << join(onsets);
    const auto errors = offGrid(onsets, onsets[0], 120);
    for (std::int64_t e : errors)
        EXPECT_LE(std::abs(e), gridTolerance(stack, false)) << join(errors);
}

INSTANTIATE_TEST_SUITE_P(Stacks, ClickE2EStartFromIdle,
                         ::testing::Combine(::testing::Values(Stack::PulseAudio, Stack::PipeWire),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return stackName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_suspended_sink" : "_sink_idle_10s");
                         });

// A Start 300 ms after the click opens, on a sink that had no stream before and so rendered silence ahead
// (a null sink holds up to 2 s): beat 1 is heard, and the beats after it, each reported once.
class ClickE2EStartAfterOpen : public ::testing::TestWithParam<Stack> {};

TEST_P(ClickE2EStartAfterOpen, a_start_300ms_after_the_open_is_heard_on_beat_1) {
    SoundServer server(GetParam());
    START_SERVER_AND_RECORDER(server, recorder);
    const DriverRun run =
        runDriver(&server, {QStringLiteral("--start-after-open"), QStringLiteral("300")}, 30000);
    QThread::msleep(200);
    const std::vector<std::int16_t> samples = recorder.stop();
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    const QString end = lineStarting(run.lines, QStringLiteral("end"));
    ASSERT_FALSE(end.isEmpty()) << run.lines.join('\n').toStdString();
    EXPECT_EQ(heardBeats(end).join(' ').toStdString(), "1 2 3 4") << end.toStdString();
    EXPECT_EQ(field(end, QStringLiteral("underruns")), 0) << end.toStdString();
    // Beat 1 one beat after the press: the timeline's beat 0 is still the press, not moved to where a
    // sink that rendered silence ahead could first play.
    const QString started = lineStarting(run.lines, QStringLiteral("started"));
    EXPECT_LE(std::abs(field(end, QStringLiteral("origin_us")) - field(started, QStringLiteral("origin_us"))),
              10'000)
        << started.toStdString() << "\n"
        << end.toStdString();
    const auto onsets = findOnsets(samples, recordingRate);
    ASSERT_EQ(onsets.size(), 4u) << join(onsets);
    const auto errors = offGrid(onsets, onsets[0], 120);
    for (std::int64_t e : errors)
        EXPECT_LE(std::abs(e), gridTolerance(GetParam(), false)) << join(errors);
}

INSTANTIATE_TEST_SUITE_P(Stacks, ClickE2EStartAfterOpen,
                         ::testing::Values(Stack::PulseAudio, Stack::PipeWire), stackParamName);

// Bars of three beats, two clicks a beat: recorded, every step lies on its exact frame from the first
// beat, and sounds its own voice, told from the others by its waveform: a bar's first beat the accent,
// the other beats the click, the steps between them the softer one.
// Bars on a stack, with the built-in accent or one of the user's own (a sine burst at 1.5 kHz).
struct BarsCase {
    Stack stack;
    bool ownAccent;

    friend void PrintTo(const BarsCase& c, std::ostream* os) {
        *os << stackName(c.stack) << (c.ownAccent ? " with an accent of the user's own" : "");
    }
};

class ClickE2EBars : public ::testing::TestWithParam<BarsCase> {};

// How alike the recording from `at` is to `sound`, from -1 to 1, over its first `length` samples.
double likeness(const std::vector<std::int16_t>& samples, std::int64_t at,
                std::span<const std::int16_t> sound, std::size_t length) {
    if (at < 0 || std::size_t(at) + length > samples.size() || sound.size() < length)
        return -1;
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double x = samples[std::size_t(at) + i], y = sound[i];
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : -1;
}

TEST_P(ClickE2EBars, each_step_sounds_its_voice_on_its_exact_frame) {
    using pendrel::tempo::Voice;
    const BarsCase bars = GetParam();
    SoundServer server(bars.stack);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList arguments{QStringLiteral("--tempos"),    QStringLiteral("97,120"),
                          QStringLiteral("--meter"),     QStringLiteral("3,2"),
                          QStringLiteral("--min-beats"), QStringLiteral("7"),
                          QStringLiteral("--seconds"),   QStringLiteral("0")};
    pendrel::audio::WavData ownAccent{.sampleRate = 48000, .channels = 1, .samples = {}};
    if (bars.ownAccent) {
        std::vector<std::int16_t> burst;
        for (int i = 0; i < 960; ++i)
            burst.push_back(std::int16_t(12000 * std::sin(2 * M_PI * 1500 * i / 48000.0) * (960 - i) / 960));
        for (const std::int16_t v : burst)
            ownAccent.samples.push_back(v / 32768.0f);
        const QString path = folder.filePath(QStringLiteral("accent.wav"));
        std::string why;
        ASSERT_TRUE(pendrel::audio::writeWav(path.toStdString(), burst, 48000, 1, &why)) << why;
        arguments << QStringLiteral("--accent-sound") << path;
    }
    START_SERVER_AND_RECORDER(server, recorder);
    const DriverRun run = runDriver(&server, arguments, 60000);
    QThread::msleep(200);
    const std::vector<std::int16_t> samples = recorder.stop();
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    ASSERT_EQ(run.exitCode, 0) << run.lines.join('\n').toStdString() << run.errors.toStdString();

    QString why;
    const auto click =
        pendrel::audio::ClickSound::load(QStringLiteral(PENDREL_SOURCE_DIR "/res/click.wav"), &why);
    ASSERT_TRUE(click) << why.toStdString();
    pendrel::audio::OwnSounds own;
    if (bars.ownAccent)
        own.accent = ownAccent;
    const auto voices = pendrel::audio::ClickVoices::fromSounds(own.over(*click), recordingRate, 1);
    constexpr std::size_t length = 200;
    const std::int64_t tolerance = gridTolerance(bars.stack, false);
    // Where near `expected` (within the stack's tolerance) a voice sounds most like itself, and how much.
    const auto find = [&](std::int64_t expected, Voice voice) {
        std::pair<std::int64_t, double> best{expected, -1};
        for (std::int64_t at = expected - tolerance; at <= expected + tolerance; ++at)
            if (const double l = likeness(samples, at, voices.of(voice), length); l > best.second)
                best = {at, l};
        return best;
    };

    // The runs of each tempo, apart by the silence between them.
    const std::vector<std::int64_t> onsets = findOnsets(samples, recordingRate);
    std::vector<std::int64_t> firsts;
    for (std::size_t i = 0; i < onsets.size(); ++i)
        if (i == 0 || onsets[i] - onsets[i - 1] > std::int64_t(1.3 * recordingRate))
            firsts.push_back(onsets[i]);
    ASSERT_EQ(firsts.size(), 2u) << join(onsets);
    for (std::size_t r = 0; r < 2; ++r) {
        const std::int64_t bpm = r == 0 ? 97 : 120;
        // The first step is beat 1, a bar's first: found by its voice near the first onset.
        const auto [first, firstLikeness] = find(firsts[r], Voice::Accent);
        ASSERT_GT(firstLikeness, 0.9) << bpm << " bpm: no accent at the first click";
        // Beats 1 to 6, two steps each: 12 steps, well before the Stop (a quarter beat after beat 7, which
        // on a loaded machine may or may not be heard).
        for (std::int64_t k = 0; k < 12; ++k) {
            const Voice voice = k % 2 != 0 ? Voice::Sub : (k / 2) % 3 == 0 ? Voice::Accent : Voice::Normal;
            // Cut, not rounded, to the frame: step k at k * rate * 60 / (bpm * 2) from the first.
            const std::int64_t exact = first + k * recordingRate * 60 / (bpm * 2);
            const auto [at, like] = find(exact, voice);
            EXPECT_GT(like, 0.9) << bpm << " bpm, step " << k << ": not its voice; onsets " << join(onsets);
            EXPECT_LE(std::abs(at - exact), tolerance) << bpm << " bpm, step " << k;
            for (const Voice other : {Voice::Normal, Voice::Accent, Voice::Sub}) {
                if (other != voice) {
                    EXPECT_LT(likeness(samples, at, voices.of(other), length), like)
                        << bpm << " bpm, step " << k << " sounds like another voice";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stacks, ClickE2EBars,
                         ::testing::Values(BarsCase{Stack::PulseAudio, false},
                                           BarsCase{Stack::PipeWire, false},
                                           BarsCase{Stack::PulseAudio, true}),
                         [](const ::testing::TestParamInfo<BarsCase>& info) {
                             return stackName(info.param.stack) + (info.param.ownAccent ? "_OwnAccent" : "");
                         });

std::int64_t monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// The server freezes for 1.2 s at 120 bpm. On PulseAudio that is the pulseaudio process; on PipeWire it
// is pipewire-pulse, the server the click talks to: the recorder is a client of the PipeWire daemon,
// which would freeze the recording along with the graph, so the daemon itself is not frozen.
class ClickE2EStall : public ::testing::TestWithParam<Stack> {};

TEST_P(ClickE2EStall, every_beat_from_50ms_after_the_resume_is_heard_on_the_grid_and_counted_once) {
    const Stack stack = GetParam();
    SoundServer server(stack);
    START_SERVER_AND_RECORDER(server, recorder);
    QProcess driver;
    startDriver(driver, server.environment(), {QStringLiteral("--until-failure"), QStringLiteral("6")});
    ASSERT_TRUE(driver.waitForReadyRead(10000)) << "the driver never opened the player";
    while (driver.canReadLine() || driver.waitForReadyRead(5000))
        if (driver.readLine().startsWith("started"))
            break;
    const std::int64_t started = monotonicUs();
    QThread::msleep(2100);
    const std::int64_t frozen = monotonicUs();
    ::kill(server.serverPid(), SIGSTOP);
    QThread::msleep(1200);
    ::kill(server.serverPid(), SIGCONT);
    const std::int64_t resumed = monotonicUs();
    ASSERT_TRUE(driver.waitForFinished(30000));
    QThread::msleep(200);
    const std::vector<std::int16_t> samples = recorder.stop();
    const QStringList lines =
        QString::fromUtf8(driver.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QString end = lineStarting(lines, QStringLiteral("end"));
    ASSERT_FALSE(end.isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(field(end, QStringLiteral("underruns")), 1) << end.toStdString();
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("failed")).isEmpty()) << "a stall is not a lost server";

    // Every beat heard is reported once, in order.
    const QStringList heard = heardBeats(end);
    for (qsizetype i = 1; i < heard.size(); ++i)
        EXPECT_GT(heard[i].toLongLong(), heard[i - 1].toLongLong()) << heard.join(' ').toStdString();

    // The first click heard is beat `first`; beat n is n - first beats after it. The timeline's beat 0
    // lies at `origin` (a Start on a sink that rendered silence ahead moves it to where the sink can
    // play), which is all the beats' classing below needs.
    const auto onsets = findOnsets(samples, recordingRate);
    ASSERT_GE(onsets.size(), 6u) << join(onsets);
    const std::int64_t firstBeat = field(end, QStringLiteral("first"));
    const std::int64_t beat = recordingRate / 2;
    const double beatUs = 500'000;
    std::vector<std::int64_t> missing, offBeat;
    const std::int64_t origin = field(end, QStringLiteral("origin_us"));
    ASSERT_GT(origin, 0) << lines.join('\n').toStdString();
    for (std::int64_t n = firstBeat; origin + n * beatUs < started + 5'700'000; ++n) {
        const std::int64_t dueUs = std::int64_t(origin + n * beatUs);
        const bool mustSound = dueUs < frozen - 60'000 || dueUs >= resumed + 50'000 + 10'000;
        if (!mustSound)
            continue;
        const std::int64_t expected = onsets[0] + (n - firstBeat) * beat;
        const auto near = std::min_element(onsets.begin(), onsets.end(), [&](std::int64_t a, std::int64_t b) {
            return std::abs(a - expected) < std::abs(b - expected);
        });
        if (std::abs(*near - expected) > beat / 4)
            missing.push_back(n);
        else if (std::abs(*near - expected) > gridTolerance(stack, dueUs >= frozen))
            offBeat.push_back(n);
    }
    const auto errors = offGrid(onsets, onsets[0], 120);
    std::cout << "onsets " << join(onsets) << "\noff the grid by " << join(errors) << "\n"
              << end.toStdString() << "\n";
    EXPECT_TRUE(missing.empty()) << "beats not heard: " << join(missing);
    EXPECT_TRUE(offBeat.empty()) << "beats off the grid: " << join(offBeat);
    // No click off the grid either, such as one queued before the freeze and played late after it.
    for (std::int64_t e : errors)
        EXPECT_LE(std::abs(e), gridTolerance(stack, true)) << "clicks off the grid by " << join(errors);
    // Nothing was played late: no two clicks closer than a beat.
    for (std::size_t i = 1; i < onsets.size(); ++i)
        EXPECT_GE(onsets[i] - onsets[i - 1], beat - gridTolerance(stack, true)) << join(onsets);
}

INSTANTIATE_TEST_SUITE_P(Stacks, ClickE2EStall, ::testing::Values(Stack::PulseAudio, Stack::PipeWire),
                         stackParamName);

// A tempo change, a restart and another change while the click sounds rewrite what is queued: the
// server runs dry at no point, and none is counted.
class ClickE2EChanges : public ::testing::TestWithParam<Stack> {};

// Runs the driver with `arguments` on a fresh server of `stack` while its sink is recorded; fails the
// test where the server, the recorder or the driver fails.
void recordDriver(Stack stack, const QStringList& arguments, DriverRun* run,
                  std::vector<std::int16_t>* samples) {
    SoundServer server(stack);
    START_SERVER_AND_RECORDER(server, recorder);
    *run = runDriver(&server, arguments, 30000);
    QThread::msleep(200);
    *samples = recorder.stop();
    ASSERT_TRUE(run->finished && run->exitCode == 0) << run->lines.join('\n').toStdString();
}

TEST_P(ClickE2EChanges, tempo_changes_and_a_restart_count_no_underrun) {
    DriverRun run;
    std::vector<std::int16_t> samples;
    ASSERT_NO_FATAL_FAILURE(recordDriver(GetParam(), {QStringLiteral("--changes")}, &run, &samples));
    const QString end = lineStarting(run.lines, QStringLiteral("end"));
    EXPECT_EQ(field(end, QStringLiteral("underruns")), 0) << end.toStdString();
    EXPECT_EQ(field(end, QStringLiteral("dropped")), 0) << end.toStdString();
    const auto onsets = findOnsets(samples, recordingRate);
    std::cout << "onsets " << join(onsets) << "\n" << end.toStdString() << "\n";
    EXPECT_EQ(std::int64_t(onsets.size()), field(end, QStringLiteral("clicks"))) << join(onsets);
    // Each stretch keeps its own tempo: every interval is a whole beat of 120, 97 or 240 bpm, or is the
    // one at a change (no interval shorter than the fastest beat).
    for (std::size_t i = 1; i < onsets.size(); ++i)
        EXPECT_GE(onsets[i] - onsets[i - 1], recordingRate / 4 - gridTolerance(GetParam(), true))
            << join(onsets);
}

INSTANTIATE_TEST_SUITE_P(Stacks, ClickE2EChanges, ::testing::Values(Stack::PulseAudio, Stack::PipeWire),
                         stackParamName);

// Taps at 97 bpm (or 120.12) while the click runs at 120: from the second tap on the click takes the
// tapped tempo as it was fitted, its next beat one beat after the tap, so from then on it clicks on every
// tap and goes on at the tapped tempo after the last (at 120.12, not at the 120 the pages show). The
// recording is put on the monotonic clock by the clicks of the 120 grid, whose origin the driver gives:
// the first click heard is that grid's beat `first`.
struct TapRun {
    Stack stack;
    double bpm;
};

class ClickE2ETaps : public ::testing::TestWithParam<TapRun> {};

TEST_P(ClickE2ETaps, the_click_moves_to_the_tapped_tempo_one_beat_after_each_tap) {
    const Stack stack = GetParam().stack;
    const double bpm = GetParam().bpm;
    DriverRun run;
    std::vector<std::int16_t> samples;
    ASSERT_NO_FATAL_FAILURE(
        recordDriver(stack, {QStringLiteral("--taps"), QStringLiteral("--tap-bpm"), QString::number(bpm)},
                     &run, &samples));
    const QString tapped = lineStarting(run.lines, QStringLiteral("tapped"));
    const QString end = lineStarting(run.lines, QStringLiteral("end"));
    ASSERT_FALSE(tapped.isEmpty() || end.isEmpty()) << run.lines.join('\n').toStdString();
    const std::int64_t originUs = field(tapped, QStringLiteral("origin_us"));
    const std::int64_t stopUs = field(tapped, QStringLiteral("stop_us"));
    std::vector<std::int64_t> tapUs;
    for (const QString& t :
         QRegularExpression(QStringLiteral("taps=([\\d,]+)")).match(tapped).captured(1).split(u','))
        tapUs.push_back(t.toLongLong());
    ASSERT_EQ(tapUs.size(), 6u) << tapped.toStdString();

    const auto onsets = findOnsets(samples, recordingRate);
    ASSERT_GE(onsets.size(), 8u) << join(onsets);
    const std::int64_t first = field(end, QStringLiteral("first"));
    const auto frameAt = [&](std::int64_t us) {
        return onsets[0] - first * recordingRate / 2 + (us - originUs) * recordingRate / 1'000'000;
    };
    // A click on each tap from the third (the second sets the tempo: the next beat falls on the third),
    // then beat after beat of the tapped tempo from the last tap, up to the Stop.
    std::vector<std::int64_t> expected;
    for (std::size_t k = 2; k < tapUs.size(); ++k)
        expected.push_back(frameAt(tapUs[k]));
    const auto afterLast = [&](std::int64_t j) {
        return frameAt(tapUs.back()) + std::llround(double(j) * recordingRate * 60 / bpm);
    };
    for (std::int64_t j = 1; afterLast(j) < frameAt(stopUs - 50'000); ++j)
        expected.push_back(afterLast(j));
    const std::int64_t tolerance =
        stack == Stack::PulseAudio ? recordingRate / 500 : gridTolerance(stack, true);
    std::vector<std::int64_t> off;
    for (const std::int64_t at : expected) {
        const auto near = std::min_element(onsets.begin(), onsets.end(), [&](std::int64_t a, std::int64_t b) {
            return std::abs(a - at) < std::abs(b - at);
        });
        off.push_back(*near - at);
    }
    std::cout << "onsets " << join(onsets) << "\noff the taps' beats by " << join(off) << "\n"
              << end.toStdString() << "\n";
    for (const std::int64_t e : off)
        EXPECT_LE(std::abs(e), tolerance) << join(off);
    // Nothing doubled in a change: no two clicks closer than the 120 grid's beat.
    for (std::size_t i = 1; i < onsets.size(); ++i)
        EXPECT_GE(onsets[i] - onsets[i - 1], recordingRate / 2 - tolerance) << join(onsets);
    EXPECT_EQ(field(end, QStringLiteral("dropped")), 0) << end.toStdString();
}

// At 120.12 bpm a click at 120 would lie 1 ms a beat off the taps' beats, 5 ms by the end of the take:
// more than the tolerance.
INSTANTIATE_TEST_SUITE_P(Stacks, ClickE2ETaps,
                         ::testing::Values(TapRun{Stack::PulseAudio, 97}, TapRun{Stack::PipeWire, 97},
                                           TapRun{Stack::PulseAudio, 120.12}),
                         [](const auto& info) {
                             return stackParamName(
                                        ::testing::TestParamInfo<Stack>(info.param.stack, info.index)) +
                                    (info.param.bpm == 97 ? "" : "_at_120_12_bpm");
                         });

// A long, decaying click so that one is still sounding when Stop comes 150 ms after it began.
QString writeLongClick(const SoundServer& server) {
    const int rate = 48000, frames = rate * 2 / 5; // 400 ms
    QByteArray pcm;
    for (int i = 0; i < frames; ++i) {
        const double v =
            20000.0 * std::exp(-double(i) / (rate * 0.1)) * std::sin(2 * M_PI * 440.0 * i / rate);
        const auto s = std::int16_t(std::lround(v));
        pcm.append(char(s & 0xff)).append(char((s >> 8) & 0xff));
    }
    QByteArray wav("RIFF");
    auto u32 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&wav](std::uint16_t v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
    u32(std::uint32_t(36 + pcm.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(std::uint32_t(pcm.size()));
    wav.append(pcm);
    const QString path = server.path(QStringLiteral("long-click.wav"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(wav);
    return path;
}

class ClickE2EFadeStop : public ::testing::TestWithParam<Stack> {};

TEST_P(ClickE2EFadeStop, stop_fades_the_sounding_click_out_without_a_step_and_nothing_follows) {
    SoundServer server(GetParam());
    START_SERVER_AND_RECORDER(server, recorder);
    const DriverRun run = runDriver(&server,
                                    {QStringLiteral("--fade-stop"), QStringLiteral("150"),
                                     QStringLiteral("--file"), writeLongClick(server)},
                                    30000);
    QThread::msleep(200);
    const std::vector<std::int16_t> samples = recorder.stop();
    ASSERT_TRUE(run.finished && run.exitCode == 0) << run.lines.join('\n').toStdString();
    const QString end = lineStarting(run.lines, QStringLiteral("end"));
    EXPECT_EQ(field(end, QStringLiteral("underruns")), 0) << end.toStdString();
    // Three clicks; the beat after them came 350 ms after the Stop and is not heard.
    const auto onsets = findOnsets(samples, recordingRate);
    ASSERT_EQ(onsets.size(), 3u) << join(onsets);
    // Beat 2 sounded whole: beat 3 is the same waveform up to the Stop, then dies away.
    const std::int64_t whole = onsets[1], cut = onsets[2];
    const std::int64_t length = recordingRate * 2 / 5;
    ASSERT_LE(std::size_t(cut + length), samples.size());
    auto at = [&samples](std::int64_t i) { return std::int64_t(samples[std::size_t(i)]); };
    std::int64_t diverges = -1;
    for (std::int64_t i = 0; i < length && diverges < 0; ++i)
        if (std::abs(at(cut + i) - at(whole + i)) > 2)
            diverges = i;
    ASSERT_GE(diverges, 0) << "the click sounded whole: Stop did not silence it";
    std::cout << "the stopped click follows a whole one for " << diverges * 1000.0 / recordingRate << " ms\n";
    // Stop came 150 ms after the click was heard; the sink holds a few tens of milliseconds more.
    EXPECT_GE(diverges, recordingRate * 140 / 1000);
    EXPECT_LE(diverges, recordingRate * 250 / 1000);
    // From there the click dies away: in its first millisecond it still holds more than half its level
    // (a cut would drop it to nothing at once), it never grows, and 5 ms on it is silent for good.
    const std::int64_t fadeEnd = cut + diverges + recordingRate * 5 / 1000;
    for (std::int64_t i = cut + diverges; i < fadeEnd; ++i) {
        const std::int64_t full = at(i - cut + whole);
        EXPECT_LE(std::abs(at(i)), std::abs(full) + 2) << "frame " << i - cut;
        if (i < cut + diverges + recordingRate / 1000) {
            EXPECT_GE(std::abs(at(i)), std::abs(full) / 2 - 2)
                << "frame " << i - cut << ": a step, not a fade";
        }
    }
    for (std::size_t i = std::size_t(fadeEnd); i < samples.size(); ++i)
        ASSERT_LE(std::abs(int(samples[i])), 2)
            << "sound " << (std::int64_t(i) - fadeEnd) << " frames after the fade";
}

// On PulseAudio only: pipewire-pulse does not take a write over already queued samples in place, so
// there the fade is not yet clean (the stopped click was cut 35 ms in, and queued samples followed).
INSTANTIATE_TEST_SUITE_P(Stacks, ClickE2EFadeStop, ::testing::Values(Stack::PulseAudio), stackParamName);

class ClickE2EReconnect : public ::testing::TestWithParam<Stack> {};

TEST_P(ClickE2EReconnect, a_running_click_resumes_by_itself_when_a_new_server_comes) {
    SoundServer server(GetParam());
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    QProcess driver;
    startDriver(driver, server.environment(), {QStringLiteral("--until-failure"), QStringLiteral("9")});
    ASSERT_TRUE(driver.waitForReadyRead(10000)) << "the driver never opened the player";
    QThread::msleep(1000);
    server.crash();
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
    const auto onsets = findOnsets(samples, recordingRate);
    std::cout << "clicks on the new server at " << join(onsets) << "\n";
    ASSERT_GE(onsets.size(), 4u) << lines.join('\n').toStdString();
    EXPECT_LE(onsets[0], 4 * recordingRate) << "the first click on the new server came late";
    const auto errors = offGrid(onsets, onsets[0], 120);
    for (std::int64_t e : errors)
        EXPECT_LE(std::abs(e), gridTolerance(GetParam(), false)) << join(errors);
}

TEST_P(ClickE2EReconnect, the_next_start_plays_once_a_server_is_there) {
    SoundServer server(GetParam()); // not started yet: its socket does not exist
    QProcess driver;
    QProcessEnvironment env = server.environment();
    if (GetParam() == Stack::PipeWire) // the stack's folder is only known once it runs: name it now
        env.insert(QStringLiteral("PULSE_SERVER"),
                   QStringLiteral("unix:") + server.path(QStringLiteral("pw/run/pulse/native")));
    startDriver(driver, env, {QStringLiteral("--retry-open"), QStringLiteral("15")});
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
    const auto onsets = findOnsets(samples, recordingRate);
    EXPECT_GE(onsets.size(), 4u) << join(onsets);
}

TEST_P(ClickE2EReconnect, server_lost_while_running_is_reported_once_not_per_beat) {
    SoundServer server(GetParam());
    QString why;
    ASSERT_TRUE(server.start(&why)) << "The private sound server could not be started: " << why.toStdString();
    QProcess driver;
    startDriver(driver, server.environment(), {QStringLiteral("--until-failure"), QStringLiteral("5")});
    ASSERT_TRUE(driver.waitForReadyRead(10000)) << "the driver never opened the player";
    QThread::msleep(1500); // three beats at 120 bpm
    server.crash();
    const bool finished = driver.waitForFinished(20000);
    if (!finished)
        driver.kill();
    ASSERT_TRUE(finished) << "the player hung after the server went away";
    const QStringList lines =
        QString::fromUtf8(driver.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(driver.exitCode(), 0);
    // opened, started, one report of the loss, and the end: the player keeps trying quietly meanwhile.
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("failed The audio output"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("went away"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("end "))) << lines[3].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stacks, ClickE2EReconnect, ::testing::Values(Stack::PulseAudio, Stack::PipeWire),
                         stackParamName);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

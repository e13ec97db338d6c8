// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A JACK server on the dummy backend and the tests' timebase master, started by the tests themselves
// and ended by their pids. Each test's server has a name of its own (JACK_DEFAULT_SERVER is set to it
// for this process and its children), so tests running side by side never share one. The names are
// fixed rather than made afresh each run: JACK's registry holds eight servers at most, and frees the
// entry of a server that died without ending cleanly only when a server of the same name starts.

#include <jack/jack.h>

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QtGlobal>
#endif

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pendrel::testing {

// Sets `name` for this process and its children, and only when it changes. Under QtTest a watchdog thread
// reads the environment as every test function begins; Qt's own setter holds the lock that reading takes,
// where a bare setenv can move the environment from under it and crash the test program.
inline void setEnvironment(const char* name, const std::string& value) {
    if (const char* now = std::getenv(name); now && value == now)
        return;
#ifdef QT_CORE_LIB
    qputenv(name, QByteArray::fromStdString(value));
#else
    setenv(name, value.c_str(), 1);
#endif
}

class Child {
public:
    Child() = default;
    // Runs argv[0] with its stdin from a pipe (kept in `input`) when `withInput`.
    Child(const std::vector<std::string>& args, bool withInput) {
        int fds[2] = {-1, -1};
        if (withInput && pipe(fds) != 0)
            return;
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            // A test program that crashes takes its servers with it: one left running would hold the
            // server's name against every later test.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            if (withInput) {
                dup2(fds[0], 0);
                close(fds[0]);
                close(fds[1]);
            }
            std::vector<char*> argv;
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (withInput) {
            close(fds[0]);
            m_input = fdopen(fds[1], "w");
        }
    }
    Child(Child&& other) noexcept { *this = std::move(other); }
    Child& operator=(Child&& other) noexcept {
        std::swap(m_pid, other.m_pid);
        std::swap(m_input, other.m_input);
        return *this;
    }
    ~Child() { stop(); }

    // The process's id while it runs, for a test that signals it; -1 when there is none.
    pid_t pid() const { return m_pid; }
    void send(const std::string& line) {
        if (m_input) {
            std::fputs((line + "\n").c_str(), m_input);
            std::fflush(m_input);
        }
    }
    // Asks the process to end, without waiting: for a test whose own event loop must go on meanwhile
    // (a JACK server waits for its clients to close before it ends).
    void terminate() {
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
    }
    bool ended() {
        if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid <= 0;
    }
    void stop() {
        if (m_input) {
            // End of input ends the master by itself, leaving JACK as a client should.
            std::fclose(m_input);
            m_input = nullptr;
            for (int i = 0; i < 50 && !ended(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // jackd takes its time to close down on a loaded machine; killed outright it would leave
            // its registration and shared memory behind.
            for (int i = 0; i < 300 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (waitpid(m_pid, nullptr, WNOHANG) == 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
            }
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    std::FILE* m_input = nullptr;
};

// Whether a client can reach the server named by JACK_DEFAULT_SERVER. Asked by jack_lsp, a process of
// its own: libjack keeps one set of shared state per process, and a probe opened in the test's process
// while a server restarts can find that state pulled away under it.
inline bool serverAnswers() {
    return std::system("jack_lsp >/dev/null 2>&1") == 0;
}

// The ports of the server's clients whose names start with `client:`, as jack_lsp lists them.
inline std::vector<std::string> portsOf(const std::string& client) {
    std::vector<std::string> names;
    std::FILE* list = popen("jack_lsp 2>/dev/null", "r");
    if (!list)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, list)) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        if (name.rfind(client + ":", 0) == 0)
            names.push_back(name);
    }
    pclose(list);
    return names;
}

template <class Condition> bool waitFor(Condition condition, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// How a test's jackd runs its cycles.
enum class JackCycles {
    // Synchronous, not real-time: the server waits for a late client (see below).
    waitForEveryClient,
    // Asynchronous and real-time, as a user's server runs: a client that misses cycles (a process that
    // stood still) is not waited for, and finds its next cycle later than the one before: an xrun.
    asAUsersServer,
};

// jackd --no-realtime -d dummy -r 48000 -p 256 under a name of this process's own. With
// PENDREL_TEST_PIPEWIRE set to a folder, a private PipeWire server there instead, for a test run under
// pw-jack (PipeWire's libjack).
inline Child startJackServer(const std::string& tag, JackCycles cycles = JackCycles::waitForEveryClient) {
    if (const char* folder = std::getenv("PENDREL_TEST_PIPEWIRE")) {
        const std::string runtime = std::string(folder) + "/" + tag;
        std::system(("mkdir -p -m 0700 '" + runtime + "'").c_str());
        setEnvironment("XDG_RUNTIME_DIR", runtime);
        setEnvironment("PIPEWIRE_RUNTIME_DIR", runtime);
        Child server({"pipewire"}, false);
        waitFor(serverAnswers);
        return server;
    }
    const std::string name = "pendrel-test-" + tag;
    setEnvironment("JACK_DEFAULT_SERVER", name);
    setEnvironment("JACK_NO_AUDIO_RESERVATION", "1");
    // Synchronous, with a long client timeout: on a loaded machine a late client holds the cycle back
    // instead of being skipped, so every cycle is processed whole, in order, and what is measured is
    // what Pendrel wrote, not an xrun.
    if (cycles == JackCycles::asAUsersServer) {
        Child server(
            {"jackd", "--realtime", "-t", "2000", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"},
            false);
        waitFor(serverAnswers);
        return server;
    }
    Child server(
        {"jackd", "--no-realtime", "-S", "-t", "2000", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"},
        false);
    waitFor(serverAnswers);
    return server;
}

// The tests' timebase master at `bpm`, rolling from frame 0 once this returns.
inline Child startMaster(const std::string& program, const std::string& bpm,
                         const std::string& beatsPerBar = "4") {
    Child master({program, bpm, beatsPerBar}, true);
    // Master once its timebase callback has published a position.
    waitFor([] {
        jack_status_t status{};
        jack_client_t* probe = jack_client_open("pendrel_probe", JackNoStartServer, &status);
        if (!probe)
            return false;
        jack_position_t pos{};
        const jack_transport_state_t state = jack_transport_query(probe, &pos);
        jack_client_close(probe);
        return state == JackTransportRolling && (pos.valid & JackPositionBBT);
    });
    return master;
}

} // namespace pendrel::testing

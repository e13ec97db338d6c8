// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ordinary work beside a timing test: a parallel build of Pendrel's own sources, as a user's machine
// compiles a program while the metronome plays. The source tree is configured once into a scratch folder
// of its own; each start() builds some of its libraries afresh with three jobs (more than this
// machine's two cores) until stop() ends the whole build, the compilers with it, by its process group.
// The folder is removed when the load goes.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pendrel::testing {

class BuildLoad {
public:
    BuildLoad(const std::string& sourceDir, std::vector<std::string> targets)
        : m_targets(std::move(targets)) {
        char pattern[] = "/tmp/pendrel-load-XXXXXX";
        if (const char* dir = mkdtemp(pattern))
            m_dir = dir;
        m_configured = !m_dir.empty() && std::system(("cmake -S '" + sourceDir + "' -B '" + m_dir +
                                                      "/build' -DCMAKE_BUILD_TYPE=RelWithDebInfo >'" + m_dir +
                                                      "/configure.log' 2>&1")
                                                         .c_str()) == 0;
    }
    ~BuildLoad() {
        stop();
        if (!m_dir.empty())
            std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    BuildLoad(const BuildLoad&) = delete;
    BuildLoad& operator=(const BuildLoad&) = delete;

    bool configured() const { return m_configured; }
    const std::string& folder() const { return m_dir; }

    // Cleans what an earlier start() built and starts the build in the background: true once its
    // compilers have had a few seconds to get going and it is still at work.
    bool start() {
        stop();
        if (!m_configured)
            return false;
        std::system(("cmake --build '" + m_dir + "/build' --target clean >/dev/null 2>&1").c_str());
        std::vector<std::string> args = {"cmake", "--build", m_dir + "/build", "-j3", "--target"};
        args.insert(args.end(), m_targets.begin(), m_targets.end());
        const std::string log = m_dir + "/build.log";
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            // A group of its own, so that stop() reaches make and every compiler; a test that dies takes
            // the build's driver with it.
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            if (std::freopen(log.c_str(), "w", stdout) && std::freopen(log.c_str(), "a", stderr)) {
                std::vector<char*> argv;
                for (auto& a : args)
                    argv.push_back(a.data());
                argv.push_back(nullptr);
                execvp(argv[0], argv.data());
            }
            _exit(127);
        }
        if (m_pid < 0)
            return false;
        setpgid(m_pid, m_pid);
        m_group = m_pid;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return running();
    }
    // Whether the build is still at work (it has neither finished nor failed).
    bool running() {
        if (m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid > 0;
    }
    void stop() {
        if (m_group <= 1)
            return;
        kill(-m_group, SIGTERM);
        for (int i = 0; i < 40 && running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(-m_group, SIGKILL); // the whole group, compilers and all: what outlived the request
        if (m_pid > 0)
            waitpid(m_pid, &m_status, 0);
        m_pid = -1;
        m_group = -1;
    }

private:
    std::vector<std::string> m_targets;
    std::string m_dir;
    bool m_configured = false;
    pid_t m_pid = -1;   // the build's driver, until it is reaped
    pid_t m_group = -1; // its process group, which outlives it while a compiler runs
    int m_status = 0;
};

} // namespace pendrel::testing

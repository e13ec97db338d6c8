// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program and reports how long it took from fork to its first top-level window being mapped on
// the X display in $DISPLAY, and its resident memory once it has settled. The program is then ended.
//   startup_probe <settle-ms> <program> [arguments...]
// prints: map_ms=<milliseconds> rss_kb=<kilobytes>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <settle-ms> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "cannot reach the X display\n");
        return 2;
    }
    // Every window mapped under the root is seen, before the program could have drawn anything.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr);
    xcb_flush(x);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("exec");
        _exit(127);
    }
    double mapMs = -1;
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    while (mapMs < 0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect)
                mapMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count();
            std::free(event);
        }
        if (mapMs >= 0)
            break;
        if (xcb_connection_has_error(x) || poll(&fd, 1, 20000) <= 0) {
            std::fprintf(stderr, "no window was mapped within 20 s\n");
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 1;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long rss = residentKb(child);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    std::printf("map_ms=%.2f rss_kb=%ld\n", mapMs, rss);
    xcb_disconnect(x);
    return 0;
}

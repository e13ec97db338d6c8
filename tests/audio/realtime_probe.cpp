// SPDX-License-Identifier: GPL-3.0-or-later
// Asks the real-time broker on the system bus for a thread of its own, as the click's loop does, and
// prints what happened: "asked tid=<tid> granted=<0|1>".
#include "audio/Realtime.h"

#include <QCoreApplication>

#include <cstdio>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    pid_t tid = 0;
    bool granted = false;
    std::thread asker([&] {
        tid = pid_t(syscall(SYS_gettid));
        granted = pendrel::audio::askRealtimeBroker(tid, 5);
    });
    asker.join();
    std::printf("asked tid=%d granted=%d\n", int(tid), granted ? 1 : 0);
    return 0;
}

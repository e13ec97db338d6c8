// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/Realtime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <sys/resource.h>

namespace pendrel::audio {

bool askRealtimeBroker(pid_t tid, int priority, int timeoutMs) {
    // The bus needs the application object; a program without one goes without.
    if (!QCoreApplication::instance())
        return false;
    // The broker grants real-time only to a process that limits the CPU time a real-time thread may
    // take without sleeping, so that a runaway thread cannot freeze the desktop.
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) == 0 &&
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > 200'000)) {
        limit.rlim_cur = limit.rlim_max = 200'000; // microseconds
        setrlimit(RLIMIT_RTTIME, &limit);
    }

    const QString name = QStringLiteral("pendrel-realtime");
    bool granted = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.RealtimeKit1"),
                QStringLiteral("/org/freedesktop/RealtimeKit1"),
                QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("MakeThreadRealtime"));
            call << qulonglong(tid) << quint32(priority);
            granted = bus.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return granted;
}

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

#include <iostream>

namespace pendrel {
namespace {

// A bus or a running Pendrel that has not answered by then is taken as none.
constexpr int answerTimeoutMs = 2000;

// RequestName's flag and its answers, as the session bus gives them.
constexpr uint doNotQueue = 4;
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;

QString objectPath() {
    return QLatin1Char('/') + QString::fromLatin1(applicationId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

// Whether the environment names a session bus, as libdbus finds one: its address, or the socket in the
// user's runtime folder. Otherwise libdbus would try to launch a bus through X11, which costs the
// start-up several milliseconds and gives no bus another Pendrel could be on.
bool sessionBusNamed() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

} // namespace

SessionInstance::SessionInstance(QObject* parent) : QObject(parent) {}

SessionInstance::~SessionInstance() {
    if (m_asking.joinable())
        m_asking.join();
}

void SessionInstance::askForName() {
    m_asking = std::thread([this] { m_answer = ask(); });
}

SessionInstance::Answer SessionInstance::ask() {
    if (!sessionBusNamed())
        return Answer::NoBus;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Answer::NoBus;
    // The object is there before the name, so that a start that finds the name finds the object too.
    // Its calls are delivered on the window's thread, where it lives.
    bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << QString::fromLatin1(applicationId) << doNotQueue;
    const QDBusMessage reply = bus.call(request, QDBus::Block, answerTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Answer::NoBus;
    const uint code = reply.arguments().constFirst().toUInt();
    return code == primaryOwner || code == alreadyOwner ? Answer::Owner : Answer::Taken;
}

bool SessionInstance::raisedRunningInstance() {
    if (m_asking.joinable())
        m_asking.join();
    if (m_answer != Answer::Taken)
        return false;

    QDBusMessage activate = QDBusMessage::createMethodCall(QString::fromLatin1(applicationId), objectPath(),
                                                           QStringLiteral("org.freedesktop.Application"),
                                                           QStringLiteral("Activate"));
    activate << QVariantMap();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(activate, QDBus::Block, answerTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    std::cerr << "pendrel: the running Pendrel did not answer (" << reply.errorMessage().toStdString()
              << "); opening a window of its own\n";
    return false;
}

void SessionInstance::Activate(const QVariantMap& /*platformData*/) {
    if (m_raise)
        m_raise();
}

} // namespace pendrel

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionInstance.h"

#include <QDBusMessage>
#include <QDBusPendingReply>

#include <iostream>

namespace pendrel {
namespace {

// A bus or a running Pendrel that has not answered by then is taken as none.
constexpr int answerTimeoutMs = 2000;

// RequestName's flag and answers, from the D-Bus specification.
constexpr uint doNotQueue = 4;
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;

QString objectPath() {
    return QLatin1Char('/') + QString::fromLatin1(applicationId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

} // namespace

SessionInstance::SessionInstance(QObject* parent) : QObject(parent) {}

void SessionInstance::askForName() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The object is there before the name, so that a start that finds the name finds the object too.
    bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << QString::fromLatin1(applicationId) << doNotQueue;
    m_request = bus.asyncCall(request, answerTimeoutMs);
    m_bus = bus;
}

bool SessionInstance::raisedRunningInstance() {
    if (!m_request)
        return false;
    m_request->waitForFinished();
    const QDBusPendingReply<uint> answer(*m_request);
    if (answer.isError() || answer.value() == primaryOwner || answer.value() == alreadyOwner)
        return false;

    QDBusMessage activate = QDBusMessage::createMethodCall(QString::fromLatin1(applicationId), objectPath(),
                                                           QStringLiteral("org.freedesktop.Application"),
                                                           QStringLiteral("Activate"));
    activate << QVariantMap();
    const QDBusMessage reply = m_bus->call(activate, QDBus::Block, answerTimeoutMs);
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

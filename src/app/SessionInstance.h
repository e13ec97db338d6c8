// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <thread>

namespace pendrel {

// The desktop entry's name, which is also Pendrel's name on the session bus and, written as a path
// ("/org/example/Pendrel"), its object's there.
inline constexpr char applicationId[] = "org.example.Pendrel";

// One Pendrel in a desktop session, so that two metronomes never click at once by mistake. The first
// start owns `applicationId` on the session bus and answers Activate of freedesktop.org's application
// interface by raising its window. A later start asks for the name on a thread of its own while its
// window is being built, and finding it taken, has the running Pendrel raise its window and ends.
// Without a session bus, or with a running Pendrel that does not answer, every start opens its window
// as before.
class SessionInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit SessionInstance(QObject* parent = nullptr);
    ~SessionInstance() override;

    // Starts asking the session bus for the name, and returns at once.
    void askForName();
    // Waits for that answer, normally in by the time the window is built. True when another Pendrel
    // owns the name and has raised its window: this start then ends.
    bool raisedRunningInstance();
    // What Activate does in the Pendrel that owns the name.
    void setRaise(std::function<void()> raise) { m_raise = std::move(raise); }

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

private:
    enum class Answer { NoBus, Owner, Taken };
    Answer ask();

    std::thread m_asking;
    Answer m_answer = Answer::NoBus; // written by m_asking, read once it has been joined
    std::function<void()> m_raise;
};

} // namespace pendrel

#pragma once

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <xcb/xcb.h>

#include "support/WaitFor.h"
#include "support/gui/RootWindowList.h"

namespace Halvoren::Test {

// The clients the window manager lists, bottom to top.
inline std::vector<uint32_t> ClientList()
{
    return RootWindowList("_NET_CLIENT_LIST_STACKING");
}

// The window manager has taken the window on (framed or not) once it lists it.
inline bool Managed(quint64 window)
{
    const auto clients = ClientList();
    return std::find(clients.begin(), clients.end(), uint32_t(window)) != clients.end();
}

// A window of its own process (the test's window program, tests/support/X11WindowProcess.cpp, under
// whatever name it is started as); it lives as long as this object or until End. The X server hands
// the same window id to the next helper's window, so the window manager must be done with this one
// before it goes: a map request or a destruction it has not yet read would otherwise be taken for the
// next window's (openbox, lagging under load, then framed the next window as this one and never
// showed it).
class OtherProcessWindow {
public:
    OtherProcessWindow(const QString& program, QStringList arguments)
        : mapped_(!arguments.contains(QStringLiteral("unmapped")))
    {
        process_.start(program, arguments);
        if (process_.waitForStarted() && WaitFor([&] { return process_.canReadLine(); }))
            id_ = process_.readLine().trimmed().toULongLong();
    }
    ~OtherProcessWindow() { End(); }
    OtherProcessWindow(const OtherProcessWindow&) = delete;
    OtherProcessWindow& operator=(const OtherProcessWindow&) = delete;

    // The process quits, taking its window with it.
    void End()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        if (id_ && mapped_) {
            EXPECT_TRUE(WaitFor([&] { return Managed(id_); })) << "the window manager never took the window on";
        }
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
        if (id_ && mapped_) {
            EXPECT_TRUE(WaitFor([&] { return !Managed(id_); })) << "the window manager kept an ended window";
        }
    }
    quint64 Id() const { return id_; }
    qint64 Pid() const { return process_.processId(); }

private:
    const bool mapped_;
    QProcess process_;
    quint64 id_ = 0;
};

} // namespace Halvoren::Test

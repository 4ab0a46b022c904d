#pragma once

// The room-client helper program (tests/core/room/RoomClient.cpp) reads one command a line on its
// standard input and answers each but "quit" with one line.

#include <QProcess>

#include "support/TimeScale.h"

#include <string>

namespace Halvoren::Test {

// The answer to one command; "error ..." when the process is gone or silent. "quit" has none.
inline std::string SendRoomClientCommand(QProcess& process, const std::string& command)
{
    if (process.state() != QProcess::Running)
        return "error not running";
    process.write((command + "\n").c_str());
    process.waitForBytesWritten();
    if (command == "quit")
        return {};
    while (!process.canReadLine())
        if (!process.waitForReadyRead(ScaledMs(40000)))
            return "error no answer";
    return process.readLine().trimmed().toStdString();
}

} // namespace Halvoren::Test

#pragma once

// A participant in a process of its own (tests/core/room/RoomClient.cpp), for the tests that join a
// room on the real media server with more than one process.

#include <QProcess>
#include <QStringList>

#include <string>

#include "support/RoomClientCommand.h"

namespace Halvoren::Test {

// The core's room object of that process joins the stock video room, making the room when it is not
// there, or, given an access token, a room of the service; it publishes its camera. It speaks into the
// sound server's microphone and plays to its null sink. Needs HALVOREN_ROOM_CLIENT, the program's path.
class RoomClientProcess {
public:
    RoomClientProcess(const std::string& url, const std::string& room, const std::string& user,
                      const std::string& accessToken = {}, const std::string& streamId = {})
    {
        QStringList arguments{QString::fromStdString(url), QString::fromStdString(room), QString::fromStdString(user),
                              "HalvorenMic", "HalvorenNull"};
        if (!accessToken.empty())
            arguments << QString::fromStdString(accessToken) << QString::fromStdString(streamId);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(HALVOREN_ROOM_CLIENT, arguments);
        process.waitForStarted();
    }
    ~RoomClientProcess()
    {
        if (process.state() == QProcess::Running) {
            process.write("quit\n");
            process.waitForBytesWritten();
        }
        if (!process.waitForFinished(30000))
            process.kill();
    }
    std::string Send(const std::string& command) { return SendRoomClientCommand(process, command); }

    QProcess process;
};

} // namespace Halvoren::Test

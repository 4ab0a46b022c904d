#pragma once

#include <QProcess>
#include <QStringList>

#include "support/RoomClientCommand.h"

#include <string>

namespace Halvoren::Test {

// A participant in a process of its own (tests/core/room/RoomClient.cpp): the core's room object of
// that process joins the stock video room, making the room when it is not there, or, given an access
// token, a room of the service; it publishes its camera. It speaks into the microphone named (by
// default the sound server's, which hears the null sink) and plays to the null sink.
class RoomClientProcess {
public:
    RoomClientProcess(const std::string& url, const std::string& room, const std::string& user,
                      const std::string& accessToken = {}, const std::string& streamId = {},
                      const std::string& microphone = "HalvorenMic")
    {
        QStringList arguments{QString::fromStdString(url), QString::fromStdString(room), QString::fromStdString(user),
                              QString::fromStdString(microphone), "HalvorenNull"};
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

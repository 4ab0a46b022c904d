#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <QTest>

#include "audio/AudioPlaybackDeviceManager.h"
#include "log/Logger.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "video/VideoFrameTransformer.h"

namespace Halvoren::Test {

// The log from the moment it is made, with debug lines (the signalling log is at debug level).
class DebugLog : public LogTail {
public:
    DebugLog() : LogTail(EnableDebug()) {}
    size_t CountOf(const std::string& text) const
    {
        const std::string all = Text();
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }
    // The log lines of the signalling messages the client sent, oldest first.
    std::vector<std::string> SentMessages() const
    {
        std::vector<std::string> sent;
        std::istringstream lines(Text());
        for (std::string line; std::getline(lines, line);)
            if (line.find("Sent WebSocket message") != std::string::npos)
                sent.push_back(line);
        return sent;
    }

private:
    static LogTail EnableDebug()
    {
        Logger::SetFileLogLevel(Logger::Debug);
        return LogTail();
    }
};

// What the application starts before it starts the room and stops after the room: the transformer's
// thread pool and the playback device manager.
class RoomMediaServices {
public:
    RoomMediaServices()
    {
        VideoFrameTransformer::CreateThreadPool();
        Stream::AudioPlaybackDeviceManager::Instance()->Init();
    }
    ~RoomMediaServices()
    {
        VideoFrameTransformer::DestroyThreadPool();
        Stream::AudioPlaybackDeviceManager::Instance()->Deinit();
    }
    RoomMediaServices(const RoomMediaServices&) = delete;
    RoomMediaServices& operator=(const RoomMediaServices&) = delete;
};

} // namespace Halvoren::Test

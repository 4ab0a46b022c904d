#pragma once

// A Wayland share's stream without the portal's D-Bus exchange: a PipeWire node of the caller's (a
// GStreamer peer's pipewiresink), on a connection of its own to the PipeWire daemon of XDG_RUNTIME_DIR,
// as OpenPipeWireRemote hands one over. For the PipeWire half of the portal's capturer where the portal
// itself cannot cast (a wlroots desktop without a DRM render node).
#include "capture/screen/HVPortalScreenCapturer.h"
#include "capture/screen/ScreenCaptureImpl.h"
#include "capture/screen/ScreenCastPortal.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/WaitFor.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace Halvoren::Test {

// PipeWire's objects of a type (pw-dump's JSON), as the daemon lists them now.
inline QJsonArray PipeWireObjects(const char* type)
{
    QProcess dump;
    dump.start(QStringLiteral("pw-dump"), QStringList{});
    QJsonArray found;
    if (!dump.waitForFinished(10000))
        return found;
    for (const QJsonValue object : QJsonDocument::fromJson(dump.readAllStandardOutput()).array())
        if (object[QStringLiteral("type")].toString() == QLatin1String(type))
            found.append(object);
    return found;
}

// The id of the node of that node.name; 0 while there is none.
inline uint32_t FindPipeWireNode(const QString& name)
{
    for (const QJsonValue object : PipeWireObjects("PipeWire:Interface:Node"))
        if (object[QStringLiteral("info")][QStringLiteral("props")][QStringLiteral("node.name")].toString() == name)
            return uint32_t(object[QStringLiteral("id")].toInt());
    return 0;
}

// Records what the capturer asked: the restore token of each open, and the closes.
struct PipeWireNodeSource : ScreenCastSource {
    struct Record {
        std::vector<std::string> tokens;
        int closes = 0;
    };
    PipeWireNodeSource(uint32_t node, std::shared_ptr<Record> record) : node(node), record(std::move(record)) {}

    uint32_t AvailableSourceTypes() override { return kMonitor; }
    std::optional<Stream> Open(uint32_t, bool, const std::string& restoreToken, const std::atomic<bool>&,
                               std::string& error) override
    {
        record->tokens.push_back(restoreToken);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = qgetenv("XDG_RUNTIME_DIR") + "/pipewire-0";
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.constData());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (fd >= 0)
                ::close(fd);
            error = "no PipeWire daemon";
            return std::nullopt;
        }
        return Stream{fd, node, 0, 0, "token-" + std::to_string(record->tokens.size())};
    }
    void Close() override { ++record->closes; }
    // The node is gone (its peer ended).
    bool HasEnded() override
    {
        for (const QJsonValue object : PipeWireObjects("PipeWire:Interface:Node"))
            if (uint32_t(object[QStringLiteral("id")].toInt()) == node)
                return false;
        return true;
    }

    uint32_t node;
    std::shared_ptr<Record> record;
};

// The screen-capture facade with the portal's capturer on that node.
inline std::unique_ptr<ScreenCaptureImpl> MakePipeWireNodeFacade(uint32_t node,
                                                                  std::shared_ptr<PipeWireNodeSource::Record> record)
{
    return std::make_unique<ScreenCaptureImpl>([node, record](RTC::DesktopCapturer::Callback*) {
        return std::make_shared<HVPortalScreenCapturer>(
            [node, record] { return std::make_unique<PipeWireNodeSource>(node, record); });
    });
}
inline std::function<std::unique_ptr<ScreenCaptureImpl>()> PipeWireNodeFacade(
    uint32_t node, std::shared_ptr<PipeWireNodeSource::Record> record = std::make_shared<PipeWireNodeSource::Record>())
{
    return [node, record] { return MakePipeWireNodeFacade(node, record); };
}

// Four quadrants, red, green (top), blue, white (bottom), 1280x720 at 30 frames a second, as the
// PipeWire video source node "halvoren-pattern" of a GStreamer peer; node is 0 when it made none. Its
// first frames may still show the mixer's background where an input has not arrived yet.
struct PipeWirePattern {
    PipeWirePattern()
    {
        QString pipeline = QStringLiteral(
            "compositor name=m sink_1::xpos=640 sink_2::ypos=360 sink_3::xpos=640 sink_3::ypos=360 "
            "! video/x-raw,format=BGRx,width=1280,height=720,framerate=30/1 "
            "! pipewiresink mode=provide stream-properties=props,node.name=halvoren-pattern");
        for (const char* colour : {"0xffff0000", "0xff00ff00", "0xff0000ff", "0xffffffff"})
            pipeline += QStringLiteral(" videotestsrc is-live=true pattern=solid-color foreground-color=%1 "
                                       "! video/x-raw,width=640,height=360,framerate=30/1 ! m.")
                            .arg(QLatin1String(colour));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("gst-launch-1.0"), QProcess::splitCommand(pipeline));
        WaitFor([&] {
            return (node = FindPipeWireNode(QStringLiteral("halvoren-pattern"))) != 0
                   || process.state() == QProcess::NotRunning;
        });
    }
    ~PipeWirePattern()
    {
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
    uint32_t node = 0;
};

// Where a frame of any size differs from the pattern's lumas (BT.709 limited: red 63, green 173, blue 32,
// white 235) by more than the tolerance; empty when it matches.
inline std::string PatternMismatch(const RTC::VideoFrame& frame, int tolerance)
{
    const struct {
        double x, y;
        int luma;
    } quadrants[] = {{0.25, 0.25, 63}, {0.75, 0.25, 173}, {0.25, 0.75, 32}, {0.75, 0.75, 235}};
    if (frame.width() <= 0 || frame.height() <= 0)
        return "no picture";
    const auto i420 = frame.video_frame_buffer()->ToI420();
    std::string mismatch;
    for (const auto& q : quadrants) {
        const int x = int(q.x * frame.width()), y = int(q.y * frame.height());
        const int luma = i420->DataY()[y * i420->StrideY() + x];
        if (std::abs(luma - q.luma) > tolerance)
            mismatch += "luma " + std::to_string(luma) + " at " + std::to_string(x) + "," + std::to_string(y)
                        + " (not " + std::to_string(q.luma) + ") ";
    }
    return mismatch;
}

} // namespace Halvoren::Test

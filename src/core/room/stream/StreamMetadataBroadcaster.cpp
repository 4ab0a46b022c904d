/*
 * Holds the latest description of each stream and sends them all periodically. AddData and
 * RemoveData change the map under sourcesMutex_ and, when it goes from empty to filled or back,
 * have the object's own thread start or stop the repeating timer. Both the delayed first shot and
 * that timer end in Rebroadcast, which works from a copy of the map.
 */
#include "room/stream/StreamMetadataBroadcaster.h"

#include <QMetaObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include "room/DataChannelMessageType.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomDelegate.h"
#include "room/stream/DataChannelJson.h"

namespace Halvoren::Stream {

StreamMetadataBroadcaster::StreamMetadataBroadcaster(std::weak_ptr<VideoRoomDelegate> delegate, Send send,
                                                     std::chrono::milliseconds firstDelay,
                                                     std::chrono::milliseconds repeatPeriod)
    : delegate_(std::move(delegate)),
      send_(send ? std::move(send) : Send([](const std::string& text) { VideoRoom::Instance()->SendDataChannelMessage(text); })),
      firstDelay_(firstDelay),
      repeatPeriod_(repeatPeriod)
{
}

StreamMetadataBroadcaster::~StreamMetadataBroadcaster()
{
    // Qt requires a timer to be killed on the thread that started it, so the object must be
    // destroyed on its own thread.
    if (timerId_ != -1)
        killTimer(timerId_);
}

VideoSourceInfo StreamMetadataBroadcaster::SanitizeForUTF8(const VideoSourceInfo& info)
{
    VideoSourceInfo clean = info;
    // Decoding replaces every invalid sequence with U+FFFD, so the JSON writer never meets one.
    clean.sourceName = QString::fromUtf8(info.sourceName.data(), static_cast<qsizetype>(info.sourceName.size())).toStdString();
    return clean;
}

nlohmann::json StreamMetadataBroadcaster::Serialize(const VideoSourceInfo& info)
{
    return {{"frameRate", static_cast<double>(info.frameRate)}, {"sourceName", info.sourceName}, {"streamId", info.streamId}};
}

std::string StreamMetadataBroadcaster::MakeMessage(const VideoSourceInfo& info)
{
    // The doubled braces matter: nlohmann::json makes an object only from a list whose elements
    // are all pairs starting with a string. A single {"sourceData", value} would become an array.
    const nlohmann::json message = {{"message", {{"sourceData", Serialize(info)}}},
                                    {"type", DataChannelMessageType::kStreamMetadataBroadcast}};
    return DataChannelJson::Write(message);
}

void StreamMetadataBroadcaster::OnOwnThread(std::function<void()> work)
{
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void StreamMetadataBroadcaster::StartTimer()
{
    // A repeated start replaces the repeating timer, so at most one runs. With the default delays,
    // passes come about 1 s, 5 s and 10 s after the start.
    if (timerId_ != -1)
        killTimer(timerId_);
    timerId_ = startTimer(repeatPeriod_, Qt::CoarseTimer);
    QTimer::singleShot(firstDelay_, Qt::PreciseTimer, this, [this] { Rebroadcast(); });
}

void StreamMetadataBroadcaster::StopTimer()
{
    if (timerId_ != -1)
        killTimer(timerId_);
    timerId_ = -1;
}

void StreamMetadataBroadcaster::AddData(const VideoSourceInfo& info)
{
    std::lock_guard lock(sourcesMutex_);
    // Tested before the insert, so only the first stream starts the timers; later ones, and
    // updates of a known stream, go out with the next pass.
    if (sources_.empty())
        OnOwnThread([this] { StartTimer(); });
    sources_[info.streamId] = SanitizeForUTF8(info);
}

void StreamMetadataBroadcaster::RemoveData(const std::string& streamId)
{
    std::lock_guard lock(sourcesMutex_);
    // A first shot still pending after this stop finds the map empty and sends nothing, unless a
    // stream was added meanwhile.
    if (sources_.erase(streamId) && sources_.empty())
        OnOwnThread([this] { StopTimer(); });
}

void StreamMetadataBroadcaster::StopBroadcasting()
{
    OnOwnThread([this] { StopTimer(); });
}

void StreamMetadataBroadcaster::timerEvent(QTimerEvent* event)
{
    QObject::timerEvent(event);
    if (event->timerId() == timerId_)
        Rebroadcast();
}

void StreamMetadataBroadcaster::Rebroadcast()
{
    // Sent from a copy: the sender takes the room's lock, which is held while a new stream's
    // description is added, so holding ours across it could deadlock against that.
    std::map<std::string, VideoSourceInfo> sources;
    {
        std::lock_guard lock(sourcesMutex_);
        sources = sources_;
    }
    // Held for the whole pass, so the delegate cannot vanish between streams; when it is already
    // gone, the room is still told.
    const auto delegate = delegate_.lock();
    for (const auto& [streamId, info] : sources) {
        send_(MakeMessage(info));
        if (delegate)
            delegate->ProcessVideoSourceInfo(info);
    }
}

} // namespace Halvoren::Stream

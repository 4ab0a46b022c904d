/*
 * Takes colour announcements off the data channel, keeps the newest one for each stream and passes
 * it to the video handler. The announcement and the incoming stream may come in either order: a
 * message is stored even while no handler is set, and AddIncomingStream replays the stored
 * colours. Installing a handler replays nothing by itself, so earlier colours reach it through a
 * later AddIncomingStream or the next message.
 */
#include "room/stream/VideoColorCharacteristicsProvider.h"

#include "log/Logger.h"
#include "room/DataChannelMessage.h"
#include "room/DataChannelMessageType.h"
#include "capture/StreamIdentifier.h"
#include "room/stream/DataChannelJson.h"
#include "room/stream/IncomingStreamVideoHandler.h"
#include "room/stream/VideoColorCharacteristicsSerializer.h"

namespace Halvoren::Stream {

namespace {
const char* kCategory = "ColorCharacteristics";

std::string OwnerOf(const std::string& streamId)
{
    return StreamIdentifier(streamId, true).ownerID;
}
} // namespace

void VideoColorCharacteristicsProvider::OnDataChannelMessage(const DataChannelMessage& message)
{
    const auto value = DataChannelJson::ParseOfType(message.message, {DataChannelMessageType::kStreamColorMetadataBroadcast});
    if (!value)
        return;
    const auto& streamIdMember = JsonReading::Member(*value, "streamId");
    const auto& body = JsonReading::Member(*value, "message");
    if (!streamIdMember.is_string() || !JsonReading::Has(body, "colorSpace")) {
        LOG(Logger::Warning, kCategory, "Colour message without stream or colours dropped");
        return;
    }
    const std::string streamId = streamIdMember.get<std::string>();
    // Anyone in the room can name any stream: only its owner's connection may set its colours.
    const std::string owner = OwnerOf(streamId);
    // An empty owner is refused first, since two ids without an owner would otherwise compare
    // equal and pass.
    if (owner.empty() || owner != OwnerOf(message.streamId)) {
        LOG(Logger::Warning, kCategory, "Colour message for %s arrived on %s: not its owner, dropped", streamId.c_str(),
            message.streamId.c_str());
        return;
    }
    // A malformed colour form does not stop here: it becomes the unspecified value and replaces
    // what was stored.
    const auto characteristics = VideoColorCharacteristicsSerializer::Deserialize(body.at("colorSpace"));
    std::shared_ptr<IncomingStreamVideoHandler> handler;
    {
        std::lock_guard lock(mutex_);
        // The newest announcement wins: a stream whose colours changed must not fall back to its first.
        receivedCharacteristics_[streamId] = characteristics;
        handler = videoStreamHandler_;
    }
    // The handler is called after the lock is released; the copied shared_ptr keeps it alive even
    // if SetVideoStreamHandler replaces it meanwhile.
    if (handler)
        handler->UpdateBroadcastColorCharacteristics(streamId, characteristics);
}

void VideoColorCharacteristicsProvider::SetVideoStreamHandler(std::shared_ptr<IncomingStreamVideoHandler> handler)
{
    std::lock_guard lock(mutex_);
    videoStreamHandler_ = std::move(handler);
}

void VideoColorCharacteristicsProvider::AddIncomingStream(const std::string& streamId)
{
    std::shared_ptr<IncomingStreamVideoHandler> handler;
    VideoColorCharacteristics characteristics;
    {
        std::lock_guard lock(mutex_);
        const auto it = receivedCharacteristics_.find(streamId);
        if (!videoStreamHandler_ || it == receivedCharacteristics_.end())
            return;
        handler = videoStreamHandler_;
        characteristics = it->second;
    }
    handler->UpdateBroadcastColorCharacteristics(streamId, characteristics);
}

// Forgets the colours, so a stream added again under the same id gets nothing until a new
// announcement arrives.
void VideoColorCharacteristicsProvider::RemoveIncomingStream(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    receivedCharacteristics_.erase(streamId);
}

} // namespace Halvoren::Stream

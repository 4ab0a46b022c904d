/*
 * Decides where a stream's received media goes and ties the room's own streams to the core. A
 * callback handed to the core holds the room weakly: frames go to the first preview route that
 * claims the stream, otherwise back through the room to the stream's item, while audio has no
 * preview route. Items are looked up by stream ID at the moment of use, so an ID without an item
 * is ignored. The remaining methods start outgoing streams, settle the camera's settings and
 * connect a video card output with its item.
 */
#include "modules/Room/StreamMediaHandOff.h"

#include <utility>

#include "capture/StreamCapture.h"
#include "capture/StreamSettings.h"
#include "capture/decklink/DeckLinkManager.h"
#include "capture/decklink/DeckLinkOutputDevice.h"
#include "modules/Room/PreviewFrameRoute.h"
#include "modules/Room/SavedDeviceSettings.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamRoom.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/stream/VideoQualityAdapter.h"
#include "room/stream/VideoSourceInfo.h"

using Halvoren::StreamType;
using Halvoren::VideoRoom;
using Halvoren::VideoRoomDelegate;

StreamMediaHandOff::StreamMediaHandOff(StreamRoom& room) : room_(room) {}

void StreamMediaHandOff::AddPreviewFrameRoute(PreviewFrameRoute* route)
{
    // A null route is dropped here, so the loop in GetVideoFrameCallback can call each entry
    // unchecked.
    if (!route)
        return;
    std::lock_guard lock(routesMutex_);
    previewRoutes_.push_back(route);
}

VideoRoomDelegate::VideoFrameCallback StreamMediaHandOff::GetVideoFrameCallback(const std::string& streamId)
{
    // Each way holds the room while a frame passes: the routes and the items are the room's.
    const std::weak_ptr<StreamRoom> weak = room_.weak_from_this();
    // The list is copied under the lock and asked after it is released, so a RouteFor that takes
    // long blocks nobody and may itself call AddPreviewFrameRoute, which takes the same
    // non-recursive mutex.
    std::vector<PreviewFrameRoute*> routes;
    {
        std::lock_guard lock(routesMutex_);
        routes = previewRoutes_;
    }
    for (PreviewFrameRoute* route : routes) {
        // An empty answer means the route does not want the stream. With two routes of which only
        // the second claims it, the loop passes the first and returns the second's function. A
        // route added later changes nothing for a callback already handed out.
        if (auto toPreview = route->RouteFor(streamId)) {
            return [weak, toPreview = std::move(toPreview)](std::shared_ptr<Halvoren::VideoFrameBuffer> frame) {
                if (const auto room = weak.lock())
                    toPreview(std::move(frame));
            };
        }
    }
    // Only the ID is captured, not the item, so the callback may be made before the item exists
    // and does not keep a removed item alive.
    return [weak, streamId](std::shared_ptr<Halvoren::VideoFrameBuffer> frame) {
        if (const auto room = weak.lock())
            room->HandleVideoFrame(streamId, frame);
    };
}

VideoRoomDelegate::AudioSampleCallback StreamMediaHandOff::GetAudioSampleCallback(const std::string& streamId)
{
    return [weak = room_.weak_from_this(), streamId](const void* samples, int bits, int rate, size_t channels,
                                                      size_t frames, int64_t timestamp) {
        if (const auto room = weak.lock())
            room->HandleAudioSegment(streamId, samples, bits, rate, channels, frames, timestamp);
    };
}

void StreamMediaHandOff::HandleVideoFrame(const std::string& streamId,
                                          const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    if (const auto item = room_.GetStream(streamId))
        item->SetCurrentFrame(frame);
}

void StreamMediaHandOff::HandleAudioSegment(const std::string& streamId, const void* samples, int bitsPerSample,
                                            int sampleRate, size_t channels, size_t frames, int64_t timestamp)
{
    if (const auto item = room_.GetStream(streamId))
        item->HandleAudioSegment(samples, bitsPerSample, sampleRate, channels, frames, timestamp);
}

void StreamMediaHandOff::ProcessVideoSourceInfo(const Halvoren::VideoSourceInfo& info)
{
    if (const auto item = room_.GetStream(info.streamId)) {
        item->SetSourceName(QString::fromStdString(info.sourceName));
        item->SetSourceFrameRate(info.frameRate);
    }
}

void StreamMediaHandOff::StartOutgoingStreams()
{
    const std::string local = room_.GetLocalParticipantStreamID();
    const auto room = VideoRoom::Instance();
    for (const auto& item : room_.GetStreams()) {
        if (item->GetStreamDirection() != Halvoren::StreamDirection::Outgoing || item->GetStreamType() == StreamType::DAM
            || item->GetKey() == local) {
            continue;
        }
        // A stream without stored settings is passed over, since there is nothing to start it
        // with.
        if (const auto* settings = room->GetOutgoingStreamManager()->GetStreamSettings(item->GetKey())) {
            room->StartOutgoingStream(*settings, item->GetKey());
        }
    }
}

Halvoren::BasicStreamSettings StreamMediaHandOff::ApplyPrimaryOutgoingStreamSettings()
{
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    const std::string streamId = room_.GetLocalParticipantStreamID();
    if (!outgoing->GetStreamSettings(streamId)) {
        outgoing->ApplyStreamSettings(streamId, SavedDeviceSettings::LoadStreamSettings());
    }
    // Asked again, since the settings may only just have been stored; if there are still none, the
    // caller gets default-constructed ones.
    const auto* settings = outgoing->GetStreamSettings(streamId);
    return settings ? settings->GetBasicSettings() : Halvoren::BasicStreamSettings{};
}

std::shared_ptr<Halvoren::VideoQualityAdapter> StreamMediaHandOff::SetUpLocalParticipantStreamProcessing()
{
    const std::string id = room_.GetLocalParticipantStreamID();
    if (id.empty()) {
        return nullptr;
    }
    auto adapter = std::make_shared<Halvoren::VideoQualityAdapter>(id, Halvoren::VideoQualityAdaptation{1, 240, 786432});
    const auto record = VideoRoom::Instance()->GetOutgoingStreamManager()->GetStream(id);
    // The adapter is returned even when the stream has no record or no capture; it is then
    // attached to nothing here.
    if (record && record->capture) {
        record->capture->SetVideoQualityAdapter(adapter);
        record->capture->SetLocalMirroringEnabled(true);
    }
    return adapter;
}

void StreamMediaHandOff::StartDeckLinkOutput(const std::string& streamId, unsigned long long deviceId,
                                             Halvoren::DeckLinkConnectionType connection,
                                             Halvoren::DeckLinkSDILinkConfig link, Halvoren::DeckLinkDisplayMode mode,
                                             Halvoren::VideoColorCharacteristics color, bool allowApproximateGamma,
                                             bool useTessaline)
{
    const auto item = room_.GetStream(streamId);
    if (!item) {
        return;
    }
    // StartOutput fills this in; while it stays null, the item's device is left as it was.
    std::shared_ptr<Halvoren::DeckLinkOutputDevice> device;
    Halvoren::DeckLinkManager::Instance()->StartOutput(streamId, deviceId, connection, link, mode, color,
                                                      allowApproximateGamma, useTessaline, device);
    if (device) {
        item->SetDeckLinkOutputDevice(device);
    }
}

void StreamMediaHandOff::StopDeckLinkOutput(const std::string& streamId)
{
    const auto item = room_.GetStream(streamId);
    if (!item) {
        return;
    }
    // The local pointer keeps the device alive for StopOutput even if the item gives up its own
    // hold first. The item is told before the output is stopped, so it is not left with a stopped
    // device.
    if (const auto device = item->GetDeckLinkOutputDevice()) {
        item->DisableDeckLinkOutput();
        Halvoren::DeckLinkManager::Instance()->StopOutput(device);
    }
}

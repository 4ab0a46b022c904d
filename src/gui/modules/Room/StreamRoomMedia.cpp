// The room's media hand-off: the outgoing streams' start and settings, the received frames and
// audio passed to their items, and a stream's output to a video card. HandleVideoFrame and
// HandleAudioSegment run on the core's media threads and take only streamsMutex_, for the look-up;
// the rest runs on the GUI thread.
#include "modules/Room/StreamRoom.h"

#include "capture/StreamCapture.h"
#include "capture/StreamSettings.h"
#include "capture/decklink/DeckLinkManager.h"
#include "capture/decklink/DeckLinkOutputDevice.h"
#include "modules/Room/SavedDeviceSettings.h"
#include "modules/Room/StreamItem.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/stream/VideoQualityAdapter.h"
#include "room/stream/VideoSourceInfo.h"

using Halvoren::StreamType;
using Halvoren::VideoRoom;

// Starts the outgoing streams that have settings, leaving out asset streams and the user's own
// participant stream. GetStreams hands over a copy of the list, so streamsMutex_ is not held while
// streams start.
void StreamRoom::StartOutgoingStreams()
{
    const std::string local = GetLocalParticipantStreamID();
    const auto room = VideoRoom::Instance();
    for (const auto& item : GetStreams()) {
        if (item->GetStreamDirection() != Halvoren::StreamDirection::Outgoing || item->GetStreamType() == StreamType::DAM
            || item->GetKey() == local) {
            continue;
        }
        // No settings for the key means there is nothing to start from, and the stream is passed
        // over.
        if (const auto* settings = room->GetOutgoingStreamManager()->GetStreamSettings(item->GetKey())) {
            room->StartOutgoingStream(*settings, item->GetKey());
        }
    }
}

// Makes sure the local participant's stream has settings and returns their basic part. The local
// stream ID must be known by then, as the settings are filed under it.
Halvoren::BasicStreamSettings StreamRoom::ApplyPrimaryOutgoingStreamSettings()
{
    // Settings the stream already has (a reconnection) stand; a first join takes the saved devices.
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    const std::string streamId = GetLocalParticipantStreamID();
    if (!outgoing->GetStreamSettings(streamId)) {
        outgoing->ApplyStreamSettings(streamId, SavedDeviceSettings::LoadStreamSettings());
    }
    // Looked up again, because the settings may have been applied just above. If there are still
    // none, the caller gets default-constructed settings.
    const auto* settings = outgoing->GetStreamSettings(streamId);
    return settings ? settings->GetBasicSettings() : Halvoren::BasicStreamSettings{};
}

// A frame for a stream that is not in the list is dropped, which can happen when it arrives just
// after a removal.
void StreamRoom::HandleVideoFrame(const std::string& streamId, const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    std::shared_ptr<StreamItem> item;
    {
        std::lock_guard lock(streamsMutex_);
        const auto found = streams_.find(streamId);
        if (found == streams_.end()) {
            return;
        }
        // Copying the shared pointer keeps the item alive if the GUI thread removes the stream
        // now. The frame is then handed over without the lock, so a slow item does not hold up
        // look-ups on other threads.
        item = found->second;
    }
    item->SetCurrentFrame(frame);
}

// Looks the item up through GetStream, which returns an owning copy, so the samples are also
// handled outside the lock. The raw sample pointer is passed straight on and must stay valid until
// this returns.
void StreamRoom::HandleAudioSegment(const std::string& streamId, const void* samples, int bitsPerSample,
                                    int sampleRate, size_t channels, size_t frames, int64_t timestamp)
{
    if (const auto item = GetStream(streamId)) {
        item->HandleAudioSegment(samples, bitsPerSample, sampleRate, channels, frames, timestamp);
    }
}

void StreamRoom::ProcessVideoSourceInfo(const Halvoren::VideoSourceInfo& info)
{
    if (const auto item = GetStream(info.streamId)) {
        item->SetSourceName(QString::fromStdString(info.sourceName));
        item->SetSourceFrameRate(info.frameRate);
    }
}

void StreamRoom::StartDeckLinkOutput(const std::string& streamId, unsigned long long deviceId,
                                     Halvoren::DeckLinkConnectionType connection, Halvoren::DeckLinkSDILinkConfig link,
                                     Halvoren::DeckLinkDisplayMode mode, Halvoren::VideoColorCharacteristics color,
                                     bool allowApproximateGamma, bool useTessaline)
{
    const auto item = GetStream(streamId);
    if (!item) {
        return;
    }
    // Filled in by StartOutput. If it is still null afterwards there is no output, and the item is
    // left as it was. Otherwise the item keeps the device, which is where StopDeckLinkOutput finds
    // it.
    std::shared_ptr<Halvoren::DeckLinkOutputDevice> device;
    Halvoren::DeckLinkManager::Instance()->StartOutput(streamId, deviceId, connection, link, mode, color,
                                                      allowApproximateGamma, useTessaline, device);
    if (device) {
        item->SetDeckLinkOutputDevice(device);
    }
}

// Needs the item to be in the list still, which is why RemoveStream calls it, through
// BeforeStreamRemoved, ahead of the erase. A stream with no output device is left alone.
void StreamRoom::StopDeckLinkOutput(const std::string& streamId)
{
    const auto item = GetStream(streamId);
    if (!item) {
        return;
    }
    if (const auto device = item->GetDeckLinkOutputDevice()) {
        // The item is detached before the device is stopped. The device was fetched first because
        // StopOutput needs it after the item's output is disabled.
        item->DisableDeckLinkOutput();
        Halvoren::DeckLinkManager::Instance()->StopOutput(device);
    }
}

void StreamRoom::SetUpLocalParticipantStreamProcessing()
{
    const std::string id = GetLocalParticipantStreamID();
    // The ID is derived from the user's ID, so there is nothing to set up before that is known.
    if (id.empty()) {
        return;
    }
    // Each call puts a new adapter in place of the last. The room keeps it even without a capture,
    // since BeforeStreamRemoved reports leaving streams to it.
    videoQualityAdapter_ = std::make_shared<Halvoren::VideoQualityAdapter>(id, Halvoren::VideoQualityAdaptation{1, 240, 786432});
    const auto record = VideoRoom::Instance()->GetOutgoingStreamManager()->GetStream(id);
    // The outgoing stream may be unregistered or have no capture, and then only the adapter is
    // created.
    if (record && record->capture) {
        record->capture->SetVideoQualityAdapter(videoQualityAdapter_);
        record->capture->SetLocalMirroringEnabled(true);
    }
}

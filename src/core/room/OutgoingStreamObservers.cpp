// Source discovery and metadata observers of the outgoing stream manager: subscriptions to the
// process-wide source managers and callbacks installed on a local stream's capture. The manager keeps
// no state of its own for them; its lock is held only to look the stream up.
#include "room/OutgoingStreamManager.h"

#include "capture/StreamSettings.h"
#include "capture/decklink/DeckLinkCapture.h"
#include "capture/device/DeviceCapture.h"
#include "capture/editor/OVLCapture.h"
#include "capture/editor/OVLSourceManager.h"
#include "capture/ndi/NDICapture.h"
#include "capture/ndi/NDISourceManager.h"

namespace Halvoren {

namespace {

// One listener class for both kinds of source: it forwards each list to its callback, if any.
template <typename Interface, typename Source>
class CallbackSourceListener : public Interface {
public:
    // Takes the callback by value and moves it in, so the listener owns its copy and does not
    // depend on the caller's function object staying alive.
    explicit CallbackSourceListener(std::function<void(const std::vector<Source>&)> callback)
        : callback_(std::move(callback))
    {
    }
    void OnSourcesUpdated(const std::vector<Source>& sources) override
    {
        // An empty std::function would throw when called, so a listener made without a callback
        // drops the list instead.
        if (callback_)
            callback_(sources);
    }

private:
    // Const after construction, so a discovery thread can read it without a lock.
    const std::function<void(const std::vector<Source>&)> callback_;
};

using OVLSourceListener = CallbackSourceListener<OVLSourceListenerInterface, OVLSourceInfo>;
using NDISourceListener = CallbackSourceListener<NDISourceListenerInterface, NDISource>;

// The kinds of stream a camera-and-microphone capture serves.
const std::initializer_list<StreamType> kDeviceKinds = {StreamType::Participant, StreamType::Device, StreamType::Elgato};

// The stream's capture as the class the kinds want, or null.
template <typename Capture>
std::shared_ptr<Capture> CaptureOf(OutgoingStreamManager& manager, const std::string& streamId,
                                   std::initializer_list<StreamType> kinds)
{
    // The shared pointer keeps the record alive for the rest of the lookup, even if the stream is
    // erased from the manager meanwhile.
    const auto stream = manager.GetStream(streamId);
    if (!stream || !stream->settings)
        return nullptr;
    const StreamType type = stream->settings->GetBasicSettings().type;
    // The type is tested before the cast, so both have to fit. A Participant stream asked for with
    // {OVL} ends here with null, whatever class its capture has.
    if (std::find(kinds.begin(), kinds.end(), type) == kinds.end())
        return nullptr;
    // Null too when the record has no capture yet or holds one of another class, such as a capture
    // made by a test's factory. A result that is not null shares ownership, so the capture
    // outlives the caller's call on it.
    return std::dynamic_pointer_cast<Capture>(stream->capture);
}

} // namespace

uint64_t OutgoingStreamManager::StartOVLSourceDiscovery(
    const std::function<void(const std::vector<OVLSourceInfo>&)>& callback)
{
    // No reference to the listener is kept on this side. The returned ID is the only handle for
    // ending the subscription, so the caller has to store it.
    return OVLSourceManager::Instance()->AddSourcesListener(std::make_shared<OVLSourceListener>(callback));
}

void OutgoingStreamManager::StopOVLSourceDiscovery(uint64_t listenerId)
{
    OVLSourceManager::Instance()->RemoveSourcesListener(listenerId);
}

std::optional<OVLSourceInfo> OutgoingStreamManager::GetOVLSourceWithID(const std::string& sourceId)
{
    return OVLSourceManager::Instance()->GetSourceWithID(sourceId);
}

uint64_t OutgoingStreamManager::StartNDISourceDiscovery(
    const std::function<void(const std::vector<NDISource>&)>& callback)
{
    // The ID comes from the NDI manager and has to go back to StopNDISourceDiscovery; the editor
    // manager's IDs are separate.
    return NDIInstance::GetSourceManager()->AddSourcesListener(std::make_shared<NDISourceListener>(callback));
}

void OutgoingStreamManager::StopNDISourceDiscovery(uint64_t listenerId)
{
    NDIInstance::GetSourceManager()->RemoveSourcesListener(listenerId);
}

void OutgoingStreamManager::StartOVLSourceMetadataObserver(const std::string& streamId,
                                                           const std::function<void(OVLMetadata)>& callback)
{
    // The callback goes to the capture that exists now. If the stream has none at this moment,
    // nothing is remembered for a later one and the caller has to ask again.
    if (const auto capture = CaptureOf<Stream::OVLCapture>(*this, streamId, {StreamType::OVL}))
        capture->StartSourceMetadataNotifier(callback);
}

void OutgoingStreamManager::StartOVLFrameMetadataObserver(const std::string& streamId,
                                                          const std::function<void(OVLMetadata)>& callback)
{
    // The frame notifier is started and stopped apart from the source notifier, so a stream can
    // have both at once.
    if (const auto capture = CaptureOf<Stream::OVLCapture>(*this, streamId, {StreamType::OVL}))
        capture->StartFrameMetadataNotifier(callback);
}

void OutgoingStreamManager::StopOVLFrameMetadataObserver(const std::string& streamId)
{
    if (const auto capture = CaptureOf<Stream::OVLCapture>(*this, streamId, {StreamType::OVL}))
        capture->StopFrameMetadataNotifier();
}

void OutgoingStreamManager::StartNDIMetadataObserver(const std::string& streamId,
                                                     const std::function<void(NDIMetadata)>& callback)
{
    if (const auto capture = CaptureOf<Stream::NDICapture>(*this, streamId, {StreamType::NDI}))
        capture->StartMetadataNotifier(callback);
}

void OutgoingStreamManager::StartDeviceMetadataObserver(const std::string& streamId,
                                                        const std::function<void(DeviceMetadata)>& callback)
{
    // The one observer that accepts three stream types, since they share the device capture
    // interface.
    if (const auto capture = CaptureOf<Stream::DeviceCaptureInterface>(*this, streamId, kDeviceKinds))
        capture->StartMetadataNotifier(callback);
}

void OutgoingStreamManager::StartDeckLinkMetadataObserver(const std::string& streamId,
                                                          const std::function<void(DeckLinkMetadata)>& callback)
{
    if (const auto capture = CaptureOf<Stream::DeckLinkCapture>(*this, streamId, {StreamType::DeckLink}))
        capture->StartMetadataNotifier(callback);
}

void OutgoingStreamManager::StopStreamMetadataObserver(const std::string& streamId)
{
    // The kind lists do not overlap, so at most one branch stops anything. For an NDI stream the
    // device and editor lookups give null, and the third finds the capture and stops its notifier.
    // A stream that is unknown or has no fitting capture falls through all four.
    if (const auto device = CaptureOf<Stream::DeviceCaptureInterface>(*this, streamId, kDeviceKinds))
        device->StopMetadataNotifier();
    else if (const auto editor = CaptureOf<Stream::OVLCapture>(*this, streamId, {StreamType::OVL}))
        editor->StopSourceMetadataNotifier();
    else if (const auto network = CaptureOf<Stream::NDICapture>(*this, streamId, {StreamType::NDI}))
        network->StopMetadataNotifier();
    else if (const auto card = CaptureOf<Stream::DeckLinkCapture>(*this, streamId, {StreamType::DeckLink}))
        card->StopMetadataNotifier();
}

} // namespace Halvoren

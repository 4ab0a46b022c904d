/*
 * Keeps a record for each local stream and takes it from settings to published tracks.
 * ApplyStreamSettings files the record, StartCapture makes and starts the capture its type calls
 * for and connects the previews, AddOutgoingStream hands it to the room, and the track methods put
 * its media on a peer connection. EndCapture takes the sinks off, shuts the capture down and drops
 * the record. One mutex guards the record map, the delegate and the capture factory, and it is
 * released before captures or the delegate are called. The metadata broadcaster and the cached
 * video file have locks of their own.
 */
#include "room/OutgoingStreamManager.h"

#include <algorithm>
#include <thread>

#include <QMetaObject>
#include <QUuid>

#include "audio/AudioPlaybackDeviceManager.h"
#include "capture/AudioLevelMeterSink.h"
#include "capture/AudioPlaybackSink.h"
#include "capture/LocalSinks.h"
#include "capture/StreamCapture.h"
#include "capture/StreamSettings.h"
#include "capture/VideoColorCharacteristicsSink.h"
#include "capture/DeckLinkManager.h"
#include "capture/decklink/DeckLinkCapture.h"
#include "capture/device/DeviceCapture.h"
#include "capture/file/VideoFileCapture.h"
#include "capture/screen/ScreenCapture.h"
#include "room/input/RemoteInputHandler.h"
#include "capture/editor/OVLCapture.h"
#include "capture/editor/OVLSourceManager.h"
#include "capture/ndi/NDICapture.h"
#include "capture/ndi/NDISourceManager.h"
#include "capture/file/VideoFileMetadata.h"
#include "room/stream/StreamMetadataBroadcaster.h"
#include "room/stream/VideoColorCharacteristicsBroadcaster.h"

#include "log/Logger.h"
#include "capture/StreamCapture.h"
#include "room/stream/CodecSelection.h"
#include "room/VideoRoomDelegate.h"
#include "rtc/pc/PeerConnectionInterface.h"

namespace Halvoren {

namespace {
const char* kCategory = "OutgoingStreamManager";

// An editor or network source that is not there yet is no failure of the stream: the capture stays
// in the record and the stream is published all the same, whatever Init answers.
template <typename Capture, typename Settings, typename SourceManager>
bool StartOnSource(StreamCapture* capture, const StreamSettings* settings, SourceManager manager)
{
    auto* own = dynamic_cast<Capture*>(capture);
    const auto* ownSettings = dynamic_cast<const Settings*>(settings);
    // False means only that the capture or the settings are of another class than the stream type
    // calls for.
    if (!own || !ownSettings)
        return false;
    own->SetSourceManager(std::move(manager));
    own->Init(*ownSettings);
    return true;
}

// Copies the shared parameters alone, so that ScreenCapture can be started, and its source named,
// as for a plain screen share.
ScreenshareSettings ScreenSharePart(const RemoteAppStreamSettings& app)
{
    ScreenshareSettings settings;
    settings.params = app.params;
    return settings;
}

// The first transceiver whose sender carries a track of the kind: a renegotiation reuses it.
RTC::scoped_refptr<RTC::RtpTransceiverInterface> FindTransceiver(const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection,
                                                                 const char* kind)
{
    for (const auto& transceiver : peerConnection->GetTransceivers()) {
        const auto sender = transceiver->sender();
        const auto track = sender ? sender->track() : nullptr;
        // A transceiver without a sender, or whose sender has no track, is passed over whatever
        // its kind. AttachTrack then makes a new one.
        if (track && track->kind() == kind)
            return transceiver;
    }
    return nullptr;
}

// Puts the track on the connection's transceiver of its kind, making one when there is none.
RTC::scoped_refptr<RTC::RtpTransceiverInterface> AttachTrack(const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection,
                                                             const std::string& streamId, const char* kind,
                                                             const RTC::scoped_refptr<RTC::MediaStreamTrackInterface>& track,
                                                             const std::optional<RTC::RtpEncodingParameters>& encoding)
{
    auto transceiver = FindTransceiver(peerConnection, kind);
    if (!transceiver) {
        LOG(Logger::Debug, kCategory, "Creating new %s transceiver for stream: %s", kind, streamId.c_str());
        RTC::RtpTransceiverInit init;
        init.direction = RTC::RtpTransceiverDirection::kSendOnly;
        init.stream_ids = {streamId};
        // Only video passes an encoding, to set its bitrate limits. For audio the transceiver
        // keeps the library's defaults.
        if (encoding)
            init.send_encodings = {*encoding};
        auto result = peerConnection->AddTransceiver(track, init);
        if (!result.ok()) {
            LOG(Logger::Error, kCategory, "Failed to create %s transceiver: %s", kind, result.error().message());
            return nullptr;
        }
        transceiver = result.value();
    } else {
        LOG(Logger::Debug, kCategory, "Using existing %s transceiver for stream: %s", kind, streamId.c_str());
        // A reused transceiver may have been left in another direction by an earlier negotiation,
        // so it is set to sending again, as a new one is by its init.
        const auto error = transceiver->SetDirectionWithError(RTC::RtpTransceiverDirection::kSendOnly);
        if (!error.ok()) {
            LOG(Logger::Error, kCategory, "Failed to set %s transceiver direction: %s", kind, error.message());
            return nullptr;
        }
        if (encoding) {
            auto parameters = transceiver->sender()->GetParameters();
            parameters.encodings = {*encoding};
            transceiver->sender()->SetParameters(parameters);
        }
    }
    // For a new transceiver this sets the track it was made with. For a reused one it is the step
    // that replaces the earlier track with the new one.
    if (!transceiver->sender()->SetTrack(track.get()))
        return nullptr;
    return transceiver;
}
} // namespace

// The colour broadcaster is made here and not replaced later, which is why the other methods use
// it without a null check.
OutgoingStreamManager::OutgoingStreamManager()
    : colorBroadcaster_(std::make_unique<Stream::VideoColorCharacteristicsBroadcaster>())
{
}

// The mixer holds the monitors by plain pointer: none may outlive its record in it.
OutgoingStreamManager::~OutgoingStreamManager()
{
    for (const auto& [id, stream] : streams_)
        if (stream->audioPlaybackSink)
            Stream::AudioPlaybackDeviceManager::Instance()->RemoveSource(stream->audioPlaybackSink.get());
}

// The strong reference keeps the delegate alive for the length of a caller's use, without holding
// the lock meanwhile. It is null once the room has gone, and callers have to test for that.
std::shared_ptr<VideoRoomDelegate> OutgoingStreamManager::Delegate()
{
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void OutgoingStreamManager::Init(std::weak_ptr<VideoRoomDelegate> roomDelegate)
{
    {
        std::lock_guard lock(mutex_);
        // Remembers whether there was a delegate at all. StartCapture needs this to tell a manager
        // that never had a room from one whose room has gone.
        boundToDelegate_ = !roomDelegate.expired();
        delegate_ = std::move(roomDelegate);
    }
    NDIInstance::Create();
    // Starts the cards' discovery; without a card driver there are simply no cards.
    DeckLinkManager::Instance()->Init();
    std::lock_guard lock(metadataMutex_);
    // The broadcaster is built around the delegate of its time. Dropping it makes
    // StartSourceMetadataBroadcast build the next one with the delegate just set.
    metadataBroadcaster_.reset();
}

// Pairs with the NDIInstance::Create of Init. It does not end any stream; that is left to
// EndAllCaptures.
void OutgoingStreamManager::Deinit()
{
    NDIInstance::Destroy();
}

// With a factory set, MakeCapture takes its captures for every stream type and StartKind returns
// without calling their Init.
void OutgoingStreamManager::SetCaptureFactory(CaptureFactory factory)
{
    std::lock_guard lock(mutex_);
    captureFactory_ = std::move(factory);
}

// Files a copy of the settings under the stream, making the record if needed, and starts nothing.
// The record is made before the type is looked at, so a type that is refused leaves a new record
// without settings, and StartCapture turns such a record down.
bool OutgoingStreamManager::ApplyStreamSettings(const std::string& streamId, const StreamSettings& settings)
{
    auto stream = GetStream(streamId);
    if (!stream) {
        stream = std::make_shared<OutgoingStream>();
        stream->streamId = streamId;
        SetStream(streamId, stream);
    }
    switch (settings.GetBasicSettings().type) {
    case StreamType::Participant:
    case StreamType::Device:
    case StreamType::Elgato:
    case StreamType::DAM:
    case StreamType::DeckLink:
    case StreamType::OVL:
    case StreamType::File:
    case StreamType::URL:
    case StreamType::NDI:
    case StreamType::RemoteApp:
    case StreamType::Screenshare:
        // A running capture keeps its settings until a later StartCapture starts it again.
        stream->settings = settings.Clone();
        return true;
    default:
        LOG(Logger::Warning, kCategory, "No settings kind for the type of stream %s", streamId.c_str());
        return false;
    }
}

// Shared ownership keeps the record usable after it has left the map. The lock covers the search
// only, not the record's fields.
std::shared_ptr<OutgoingStreamManager::OutgoingStream> OutgoingStreamManager::GetStream(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto it = streams_.find(streamId);
    return it == streams_.end() ? nullptr : it->second;
}

// Ends whatever ran under the ID before filing the new record. EndCapture comes before the lock
// because it takes the same mutex itself. An old record without a capture is left in place by
// EndCapture and is overwritten here.
void OutgoingStreamManager::SetStream(const std::string& streamId, std::shared_ptr<OutgoingStream> stream)
{
    EndCapture(streamId, true);
    std::lock_guard lock(mutex_);
    streams_[streamId] = std::move(stream);
}

// Drops the record and nothing more: no capture is shut down, no sink is taken off and the
// delegate is not told. EndCapture is the method that does those things.
void OutgoingStreamManager::EraseStream(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    streams_.erase(streamId);
}

std::shared_ptr<StreamCapture> OutgoingStreamManager::GetCapture(const std::string& streamId)
{
    const auto stream = GetStream(streamId);
    return stream ? stream->capture : nullptr;
}

// Once there is a capture, its own settings are the answer, and they can differ from newer ones
// that ApplyStreamSettings has filed but no restart has applied. The pointer is borrowed from the
// capture or the record, so it must not be kept past the end of the stream or the next change of
// its settings.
const StreamSettings* OutgoingStreamManager::GetStreamSettings(const std::string& streamId)
{
    const auto stream = GetStream(streamId);
    if (!stream)
        return nullptr;
    if (stream->capture)
        return stream->capture->GetStreamSettings();
    return stream->settings.get();
}

std::vector<std::shared_ptr<OutgoingStreamManager::OutgoingStream>>
OutgoingStreamManager::GetStreamsWithTypes(const std::vector<StreamType>& types)
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<OutgoingStream>> result;
    // Records that have no settings yet have no type to compare and are left out.
    for (const auto& [id, stream] : streams_)
        if (stream->settings &&
            std::find(types.begin(), types.end(), stream->settings->GetBasicSettings().type) != types.end())
            result.push_back(stream);
    return result;
}

// True when a running capture of the type belongs to this user. The integration matters for DAM
// streams only; for the rest the delegate judges the owner by the stream ID. Without a delegate
// nobody can tell whose stream it is, so the answer is false.
bool OutgoingStreamManager::IsStreamTypeBeingCaptured(StreamType type, DAMIntegrationType integration)
{
    const auto roomDelegate = Delegate();
    if (!roomDelegate)
        return false;
    // Holding the captures by shared pointer keeps them alive in the loop below, even if their
    // streams end while the delegate is being asked.
    std::vector<std::pair<std::string, std::shared_ptr<StreamCapture>>> captures;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, stream] : streams_)
            if (stream->capture)
                captures.emplace_back(id, stream->capture);
    }
    // The delegate is asked without the lock: it may well call back into this manager.
    for (const auto& [id, capture] : captures) {
        if (capture->GetCaptureType() != type || !capture->IsCapturing())
            continue;
        const bool owned = type == StreamType::DAM ? roomDelegate->HasDAMStream(id, integration)
                                                   : roomDelegate->IsStreamOwnedByUser(StreamIdentifier(id, false));
        if (owned)
            return true;
    }
    return false;
}

// Works once per file: moving the pointer out leaves the member null, so a second stream cannot be
// given the same opened file.
std::shared_ptr<FFmpegVideoFile> OutgoingStreamManager::TakeCachedVideoFile()
{
    std::lock_guard lock(cachedFileMutex_);
    return std::move(cachedVideoFile_);
}

void OutgoingStreamManager::SetCachedVideoFile(std::shared_ptr<FFmpegVideoFile> file)
{
    std::lock_guard lock(cachedFileMutex_);
    cachedVideoFile_ = std::move(file);
}

// The capture class of each stream type. A kind whose capture is not part of this build yet answers
// null with a log line, and its StartCapture fails.
std::shared_ptr<StreamCapture> OutgoingStreamManager::MakeCapture(StreamType type, const std::string& streamId,
                                                                  const StreamSettings& settings)
{
    // Both are copied under the lock and used after it, so the factory and the constructors run
    // without it.
    CaptureFactory factory;
    std::weak_ptr<VideoRoomDelegate> roomDelegate;
    {
        std::lock_guard lock(mutex_);
        factory = captureFactory_;
        roomDelegate = delegate_;
    }
    // The factory has the last word: its null is not made good by the switch below, and
    // StartCapture fails on it.
    if (factory)
        return factory(streamId, settings);
    switch (type) {
    case StreamType::DAM:
    case StreamType::File:
    case StreamType::URL:
        return std::make_shared<Stream::VideoFileCapture>(roomDelegate);
    case StreamType::DeckLink:
        return std::make_shared<Stream::DeckLinkCapture>(roomDelegate);
    case StreamType::Participant:
    case StreamType::Device:
    case StreamType::Elgato:
        return std::make_shared<Stream::DeviceCapture>(roomDelegate);
    case StreamType::Screenshare:
    case StreamType::RemoteApp: {
        // The connection is direct, so the lambda runs on whichever thread the capture signals
        // from. EndCaptureQueued only posts the work, so the capture is not torn down in the
        // middle of its own signal.
        auto screen = std::make_shared<Stream::ScreenCapture>(roomDelegate, streamId);
        // A shared window that closed ends its stream, on the delegate's thread.
        QObject::connect(screen.get(), &Stream::ScreenCaptureInterface::EndRequested, screen.get(),
                         [this](const std::string& id) { EndCaptureQueued(id); }, Qt::DirectConnection);
        return screen;
    }
    case StreamType::OVL:
        return std::make_shared<Stream::OVLCapture>(roomDelegate);
    case StreamType::NDI:
        return std::make_shared<Stream::NDICapture>(roomDelegate);
    default:
        return nullptr;
    }
}

bool OutgoingStreamManager::IsCaptureOfType(const StreamCapture& capture, StreamType type)
{
    // Has to keep to the same grouping as MakeCapture, and a type added there needs its case here.
    // Types that share a class are interchangeable: a Device stream may go on with a capture made
    // for Participant, but a File capture is refused for NDI settings.
    switch (type) {
    case StreamType::Participant:
    case StreamType::Device:
    case StreamType::Elgato: return dynamic_cast<const Stream::DeviceCapture*>(&capture) != nullptr;
    case StreamType::DAM:
    case StreamType::File:
    case StreamType::URL: return dynamic_cast<const Stream::VideoFileCapture*>(&capture) != nullptr;
    case StreamType::DeckLink: return dynamic_cast<const Stream::DeckLinkCapture*>(&capture) != nullptr;
    case StreamType::Screenshare:
    case StreamType::RemoteApp: return dynamic_cast<const Stream::ScreenCapture*>(&capture) != nullptr;
    case StreamType::OVL: return dynamic_cast<const Stream::OVLCapture*>(&capture) != nullptr;
    case StreamType::NDI: return dynamic_cast<const Stream::NDICapture*>(&capture) != nullptr;
    default: return false;
    }
}

// Starts a capture of the type's class. A test's own captures are started by their factory.
bool OutgoingStreamManager::StartKind(const std::shared_ptr<OutgoingStream>& stream, StreamType type, bool restart)
{
    {
        std::lock_guard lock(mutex_);
        if (captureFactory_)
            return true;
    }
    auto& capture = stream->capture;
    switch (type) {
    case StreamType::Participant:
    case StreamType::Device:
    case StreamType::Elgato: {
        auto* device = dynamic_cast<Stream::DeviceCapture*>(capture.get());
        const auto* own = dynamic_cast<const DeviceStreamSettings*>(stream->settings.get());
        // Settings and capture come from the record separately, so both casts have to succeed
        // before the capture is touched.
        if (!device || !own) {
            LOG(Logger::Error, kCategory, "Stream %s has no camera settings", stream->streamId.c_str());
            return false;
        }
        // For a camera the flag also restarts its microphone when its settings did not change.
        return device->Init(*own, restart);
    }
    case StreamType::DAM:
    case StreamType::File: {
        auto* file = dynamic_cast<Stream::VideoFileCapture*>(capture.get());
        FileStreamSettings settings;
        if (type == StreamType::DAM) {
            const auto* asset = dynamic_cast<const DAMStreamSettings*>(stream->settings.get());
            if (!file || !asset)
                return false;
            // A DAM asset is played as a file. Only its parameters are carried over; the other
            // fields of the file settings keep their defaults.
            settings.parameters = asset->parameters;
        } else {
            const auto* own = dynamic_cast<const FileStreamSettings*>(stream->settings.get());
            if (!file || !own)
                return false;
            settings = *own;
        }
        // Takes the cached file out of the manager, so it serves this start alone. When there is
        // none, null is passed.
        const bool started = file->Init(settings, type, TakeCachedVideoFile(), type == StreamType::File);
        // A DAM stream is described to the others as soon as its file has started. Streams of
        // other types wait for CreateVideoTrack to do it.
        if (started && type == StreamType::DAM)
            StartSourceMetadataBroadcast(stream->streamId);
        return started;
    }
    case StreamType::URL: {
        // A shared pointer is needed here, unlike in the other cases, because the opening thread
        // has to keep the capture alive on its own.
        auto file = std::dynamic_pointer_cast<Stream::VideoFileCapture>(capture);
        const auto* own = dynamic_cast<const FileStreamSettings*>(stream->settings.get());
        if (!file || !own)
            return false;
        // The network open and probing never block the caller. A stream ended while it opened is shut
        // down once the open is over, so its threads do not outlive it.
        std::thread([file, settings = *own, cached = TakeCachedVideoFile(), ended = stream->ended, id = stream->streamId] {
            file->Init(settings, StreamType::URL, cached, false);
            // Looked at only after Init has returned. A stream ended during the open had
            // ShutDownCapture called on it before the open was over, so it has to be shut down
            // once more.
            if (*ended) {
                LOG(Logger::Info, kCategory, "Stream %s ended while it opened: shutting it down", id.c_str());
                file->ShutDownCapture();
            }
        }).detach();
        // Says only that the opening has begun. A network source that later turns out not to open
        // has still been reported as started.
        return true;
    }
    case StreamType::DeckLink: {
        auto* card = dynamic_cast<Stream::DeckLinkCapture*>(capture.get());
        const auto* own = dynamic_cast<const DeckLinkStreamSettings*>(stream->settings.get());
        return card && own && card->Init(*own);
    }
    case StreamType::RemoteApp: {
        // A remote application is shared as the screen or window it runs in.
        auto* screen = dynamic_cast<Stream::ScreenCapture*>(capture.get());
        const auto* own = dynamic_cast<const RemoteAppStreamSettings*>(stream->settings.get());
        return screen && own && screen->Init(ScreenSharePart(*own));
    }
    case StreamType::Screenshare: {
        auto* screen = dynamic_cast<Stream::ScreenCapture*>(capture.get());
        const auto* own = dynamic_cast<const ScreenshareSettings*>(stream->settings.get());
        if (!screen || !own)
            return false;
        // Remote control addresses the share and lands inside what it shows; a preview of a source
        // is no share.
        if (StreamIdentifier(stream->streamId, true).ownerID.rfind("Preview", 0) != 0)
            RemoteInputHandler::Instance()->SetInputID(
                stream->streamId, InputTarget{own->params.sourceType == 1, int64_t(own->params.video.sourceID)});
        // A restart passes through here too, so the input target above has already been moved to
        // the newly chosen source when the capture starts again.
        return screen->Init(*own);
    }
    case StreamType::OVL:
        return StartOnSource<Stream::OVLCapture, OVLStreamSettings>(capture.get(), stream->settings.get(),
                                                                      OVLSourceManager::Instance());
    case StreamType::NDI:
        return StartOnSource<Stream::NDICapture, NDIStreamSettings>(capture.get(), stream->settings.get(),
                                                                      NDIInstance::GetSourceManager());
    default:
        return false;
    }
}

// Files the settings first and then starts. For a running capture other than a camera, a start
// without restart succeeds and leaves the new settings waiting in the record.
bool OutgoingStreamManager::StartCapture(const std::string& streamId, const StreamSettings& settings, bool restart)
{
    return ApplyStreamSettings(streamId, settings) && StartCapture(streamId, restart);
}

// Makes the capture on the first call and starts or restarts it on later ones. It needs settings
// filed by ApplyStreamSettings. The delegate's sinks are connected on the first start only.
bool OutgoingStreamManager::StartCapture(const std::string& streamId, bool restart)
{
    const auto stream = GetStream(streamId);
    if (!stream || !stream->settings)
        return false;
    const StreamType type = stream->settings->GetBasicSettings().type;
    const bool existed = stream->capture != nullptr;
    const bool camera = type == StreamType::Participant || type == StreamType::Device || type == StreamType::Elgato;
    if (!existed) {
        // Each capture gets a flag of its own. An opening thread left over from an earlier capture
        // keeps the old flag, still set, and is not brought back by this start.
        stream->ended = std::make_shared<std::atomic<bool>>(false);
        stream->capture = MakeCapture(type, streamId, *stream->settings);
        if (!stream->capture)
            return false;
    } else {
        CaptureFactory factory;
        {
            std::lock_guard lock(mutex_);
            factory = captureFactory_;
        }
        // Settings of another kind filed over a running stream do not make its capture theirs.
        if (!factory && !IsCaptureOfType(*stream->capture, type))
            return false;
        // A running capture takes new settings only when asked to start again; a camera always
        // starts again. A test's captures run from the moment they are made.
        if (!restart && (!camera || factory))
            return true;
    }
    if (!StartKind(stream, type, restart))
        return false;
    // The sinks went on with the first start and stay on through a restart; going further would
    // add them a second time.
    if (existed)
        return true;
    const auto roomDelegate = Delegate();
    if (!roomDelegate)
        return !boundToDelegate_; // managers that never had a delegate publish without previews
    auto& capture = *stream->capture;
    if (auto callback = roomDelegate->GetVideoFrameCallback(streamId)) {
        stream->localVideoSink = std::make_shared<Stream::LocalVideoSink>(std::move(callback));
        // The cast picks the overload: AddRenderSink takes both video and audio sinks.
        capture.AddRenderSink(static_cast<RTC::VideoSinkInterface<RTC::VideoFrame>*>(stream->localVideoSink.get()));
    }
    if (auto callback = roomDelegate->GetAudioSampleCallback(streamId)) {
        stream->localAudioSink = std::make_shared<Stream::LocalAudioSink>(std::move(callback));
        stream->localAudioSink->SetEnabled(true);
        capture.AddRenderSink(static_cast<RTC::AudioTrackSinkInterface*>(stream->localAudioSink.get()));
    }
    if (auto callback = roomDelegate->GetAudioLevelsCallback(streamId)) {
        // The meter is shared with SubscribeToAudioMeter, so it is made and attached only if there
        // is none. The delegate's callback is filed under the stream ID, while other listeners get
        // generated IDs.
        if (!stream->audioLevelMeter) {
            stream->audioLevelMeter = std::make_shared<Stream::AudioLevelMeterSink>();
            capture.AddBroadcastSink(static_cast<RTC::AudioTrackSinkInterface*>(stream->audioLevelMeter.get()));
        }
        stream->audioLevelMeter->AddCallback(streamId, std::move(callback));
    }
    return true;
}

// Undoes StartCapture, AddOutgoingStream and the track methods on this side, then tells the
// delegate. An ID without a record is ignored, so a second call after a full end does nothing. The
// delegate always hears that the stream stopped, and is told to remove it only if removeFromRoom
// is set.
void OutgoingStreamManager::EndCapture(const std::string& streamId, bool removeFromRoom)
{
    const auto stream = GetStream(streamId);
    if (!stream)
        return;
    // Set before the shutdown, so that a network stream still opening on its own thread finds it
    // and shuts itself down afterwards.
    if (stream->ended)
        *stream->ended = true;
    // This reference keeps the capture alive after the record has let go of it below, until the
    // method returns.
    const auto capture = stream->capture;
    if (capture)
        capture->ShutDownCapture();
    // The monitor leaves the mixer first, because the mixer holds it by plain pointer. Only then
    // is it taken off the capture and released.
    if (stream->audioPlaybackSink) {
        Stream::AudioPlaybackDeviceManager::Instance()->RemoveSource(stream->audioPlaybackSink.get());
        if (capture)
            capture->RemoveSink(static_cast<RTC::AudioTrackSinkInterface*>(stream->audioPlaybackSink.get()));
        stream->audioPlaybackSink.reset();
    }
    // The end of a share ends every grant of remote control over it.
    RemoteInputHandler::Instance()->ClearInputID(streamId);
    {
        std::lock_guard lock(metadataMutex_);
        if (metadataBroadcaster_)
            metadataBroadcaster_->RemoveData(streamId);
    }
    colorBroadcaster_->RemoveVideoStream(streamId);
    // A stream with settings only stays filed, and nobody is told.
    if (!capture)
        return;
    if (stream->colorSink)
        capture->RemoveSink(static_cast<RTC::VideoSinkInterface<RTC::VideoFrame>*>(stream->colorSink.get()));
    if (stream->audioLevelMeter) {
        capture->RemoveSink(static_cast<RTC::AudioTrackSinkInterface*>(stream->audioLevelMeter.get()));
        stream->audioLevelMeter.reset();
    }
    if (stream->localVideoSink) {
        capture->RemoveSink(static_cast<RTC::VideoSinkInterface<RTC::VideoFrame>*>(stream->localVideoSink.get()));
        stream->localVideoSink.reset();
    }
    if (stream->localAudioSink) {
        capture->RemoveSink(static_cast<RTC::AudioTrackSinkInterface*>(stream->localAudioSink.get()));
        stream->localAudioSink.reset();
    }
    stream->videoTrack = nullptr;
    stream->audioTrack = nullptr;
    // Cleared before the delegate is called, so a callback that asks GetCapture for this stream
    // gets null and not a capture that has been shut down.
    stream->capture.reset();
    if (const auto roomDelegate = Delegate()) {
        roomDelegate->OnStreamStopped(stream->streamId);
        if (removeFromRoom)
            roomDelegate->RemoveStream(stream->streamId);
    }
    std::lock_guard lock(mutex_);
    // The delegate was called without the lock, and a new record may have been filed under the
    // same ID meanwhile. Comparing the pointers makes sure that only the record ended here is
    // erased.
    if (const auto it = streams_.find(streamId); it != streams_.end() && it->second == stream)
        streams_.erase(it);
}

// For callers on other threads, such as a screen capture's. The call is always queued, even from
// the delegate's own thread, and EndCapture finds nothing to do if the stream has ended by then.
// Without a delegate there is no thread to queue on and nothing happens.
void OutgoingStreamManager::EndCaptureQueued(const std::string& streamId)
{
    const auto roomDelegate = Delegate();
    if (!roomDelegate)
        return;
    QMetaObject::invokeMethod(roomDelegate.get(), [this, streamId] { EndCapture(streamId, true); }, Qt::QueuedConnection);
}

void OutgoingStreamManager::EndAllCaptures()
{
    // The IDs are copied first because EndCapture erases from the map, which would upset a loop
    // over it, and takes the lock itself. Records with settings only remain afterwards.
    std::vector<std::string> ids;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, stream] : streams_)
            ids.push_back(id);
    }
    for (const auto& id : ids)
        EndCapture(id, true);
}

void OutgoingStreamManager::OnStreamStopped(const std::string& streamId)
{
    if (const auto roomDelegate = Delegate())
        roomDelegate->OnStreamStopped(streamId);
}

void OutgoingStreamManager::RemoveStreamFromRoom(const std::string& streamId)
{
    if (const auto roomDelegate = Delegate())
        roomDelegate->RemoveStream(streamId);
}

// Presents a stream to the room: works out its display name, adds its sound to the local playback
// where that applies, and queues the call that adds it on the delegate's thread.
void OutgoingStreamManager::AddOutgoingStream(const std::string& streamId)
{
    const auto roomDelegate = Delegate();
    if (!roomDelegate)
        return;
    const StreamIdentifier identifier(streamId, true);
    std::string name = StreamUtils::GetOutgoingStreamDisplayName(identifier, roomDelegate->GetDisplayNameOfStreamOwner(streamId));
    if (name.empty()) {
        LOG(Logger::Warning, kCategory, "No display name found for %s", streamId.c_str());
        name = "Unknown";
    }
    const auto stream = GetStream(streamId);
    const auto playback = Stream::AudioPlaybackDeviceManager::Instance();
    playback->StartIfNeeded();
    // Every stream but a camera (and the kinds without media of their own) is also heard locally.
    switch (identifier.type) {
    case StreamType::Participant:
    case StreamType::AppleTV:
    case StreamType::Dummy:
    case StreamType::RecordingAgent:
        break;
    default:
        if (!stream || !stream->capture)
            return;
        // Calling this again for the same stream reuses its monitor, so the capture feeds one sink
        // and the sound is not doubled.
        if (!stream->audioPlaybackSink) {
            stream->audioPlaybackSink = std::make_shared<Stream::AudioPlaybackSink>();
            stream->capture->AddRenderSink(static_cast<RTC::AudioTrackSinkInterface*>(stream->audioPlaybackSink.get()));
        }
        playback->AddSource(stream->audioPlaybackSink.get());
    }
    // The queued calls hold the room weakly: a room let go meanwhile takes its calls with it. Holding it
    // would leave its last reference to an event that is only deleted with the application, whose
    // teardown then ran the room's (and its chat's socket's) ends inside Qt's locked event queue.
    const std::weak_ptr<VideoRoomDelegate> weakDelegate = roomDelegate;
    // Only the four types that skip local playback get here without a record, since the others
    // have returned in the switch. They are added as a dummy stream, by name and without a
    // capture.
    if (!stream) {
        QMetaObject::invokeMethod(
            roomDelegate.get(),
            [weakDelegate, streamId, name] {
                if (const auto delegate = weakDelegate.lock())
                    delegate->AddDummyStream(streamId, name);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!stream->capture) {
        LOG(Logger::Warning, kCategory, "Failed to add publisher stream: no capture");
        return;
    }
    // The call runs later on the delegate's thread, with the capture the record holds by then.
    QMetaObject::invokeMethod(roomDelegate.get(), [weakDelegate, stream, streamId, name] {
        if (const auto delegate = weakDelegate.lock())
            delegate->AddOutgoingStream(stream->capture, streamId, name);
    }, Qt::QueuedConnection);
}

// Collects the frame rate and source name of a stream and hands them to the broadcaster, which is
// made on first use. The capture's own type decides where they are read from. Types without a
// case, Participant among them, are not described at all.
void OutgoingStreamManager::StartSourceMetadataBroadcast(const std::string& streamId)
{
    const auto stream = GetStream(streamId);
    if (!stream || !stream->capture)
        return;
    const auto& capture = *stream->capture;
    VideoSourceInfo info;
    info.streamId = streamId;
    const auto basic = capture.GetBasicStreamSettings();
    switch (capture.GetCaptureType()) {
    case StreamType::DAM:
    case StreamType::File:
    case StreamType::URL: {
        const auto* file = dynamic_cast<const Stream::VideoFileCaptureInterface*>(&capture);
        if (!file)
            return;
        const auto settings = file->GetSettings();
        info.frameRate = static_cast<float>(settings.parameters.video.frameRate);
        // A rate this close to zero counts as not set, and the file itself is asked: 0 leads to a
        // read, 25 is kept as it is. If the file cannot be read, the small value stays.
        if (info.frameRate <= 0.01f) {
            if (const auto metadata = VideoFileMetadata::Read(settings.parameters.location, false, std::nullopt))
                info.frameRate = static_cast<float>(metadata->frameRate);
        }
        info.sourceName = settings.parameters.displayName;
        break;
    }
    // A camera is named by its device, a card by its card, not by the index or ID in their settings.
    case StreamType::Device:
    case StreamType::Elgato: {
        const auto* device = dynamic_cast<const Stream::DeviceCaptureInterface*>(&capture);
        info.frameRate = static_cast<float>(basic.video.frameRate);
        // Without a device name the source name stays empty and the frame rate is still sent.
        info.sourceName = device ? device->GetVideoDeviceName().value_or(std::string()) : std::string();
        break;
    }
    case StreamType::DeckLink: {
        const auto* card = dynamic_cast<const DeckLinkStreamSettings*>(stream->settings.get());
        if (!card)
            return;
        info.frameRate = static_cast<float>(card->GetVideoSettings().frameRate);
        info.sourceName = card->GetDeviceName();
        break;
    }
    // A remote application's capture is a screen capture, and it is named by the screen it shares.
    case StreamType::RemoteApp:
    case StreamType::Screenshare:
    case StreamType::OVL:
    case StreamType::NDI: {
        // The cast tells a remote application from the other types in this group: it is null for
        // them, and their settings give the name directly.
        const auto* app = dynamic_cast<const RemoteAppStreamSettings*>(stream->settings.get());
        info.frameRate = static_cast<float>(basic.video.frameRate);
        info.sourceName = app               ? ScreenSharePart(*app).GetSourceName()
                          : stream->settings ? stream->settings->GetSourceName()
                                             : std::string();
        break;
    }
    default:
        return;
    }
    std::lock_guard lock(metadataMutex_);
    // Takes mutex_ while metadataMutex_ is held. No method here takes the two the other way round,
    // and that order has to be kept, or two threads could block each other.
    if (!metadataBroadcaster_) {
        std::weak_ptr<VideoRoomDelegate> roomDelegate;
        {
            std::lock_guard streamsLock(mutex_);
            roomDelegate = delegate_;
        }
        metadataBroadcaster_ = std::make_shared<Stream::StreamMetadataBroadcaster>(roomDelegate);
    }
    metadataBroadcaster_->AddData(info);
}

void OutgoingStreamManager::BroadcastStreamsMetadata()
{
    // Sends outside the lock, which a new stream's description takes under the room's lock.
    std::shared_ptr<Stream::StreamMetadataBroadcaster> broadcaster;
    {
        std::lock_guard lock(metadataMutex_);
        broadcaster = metadataBroadcaster_;
    }
    if (broadcaster)
        broadcaster->Rebroadcast();
    colorBroadcaster_->ForceBroadcastAll();
}

// Adds a listener to the stream's meter, making the meter if nobody listens yet. The returned ID
// is needed to unsubscribe; an empty one means there was no capture and the callback was not kept.
// The meter ends with the capture, and its listeners with it.
std::string OutgoingStreamManager::SubscribeToAudioMeter(const std::string& streamId,
                                                         std::function<void(const std::vector<double>&, double, double)> callback)
{
    const auto stream = GetStream(streamId);
    if (!stream || !stream->capture)
        return {};
    if (!stream->audioLevelMeter) {
        stream->audioLevelMeter = std::make_shared<Stream::AudioLevelMeterSink>();
        stream->capture->AddBroadcastSink(static_cast<RTC::AudioTrackSinkInterface*>(stream->audioLevelMeter.get()));
    }
    const std::string subscriber = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    stream->audioLevelMeter->AddCallback(subscriber, std::move(callback));
    return subscriber;
}

void OutgoingStreamManager::UnsubscribeFromAudioMeter(const std::string& streamId, const std::string& subscriberId)
{
    const auto stream = GetStream(streamId);
    if (!stream || !stream->audioLevelMeter)
        return;
    // The delegate's own callback counts as well. With that and one subscriber, removing the
    // subscriber leaves one and the meter stays; when the last goes, the meter is taken off the
    // capture and dropped.
    if (stream->audioLevelMeter->RemoveCallback(subscriberId) == 0) {
        if (stream->capture)
            stream->capture->RemoveSink(static_cast<RTC::AudioTrackSinkInterface*>(stream->audioLevelMeter.get()));
        stream->audioLevelMeter.reset();
    }
}

void OutgoingStreamManager::SetExportNextFrame(const std::string& streamId)
{
    if (const auto capture = GetCapture(streamId))
        capture->SetExportNextFrame();
}

void OutgoingStreamManager::SetExportFrameFileName(const std::string& streamId, const std::string& fileName)
{
    if (const auto capture = GetCapture(streamId))
        capture->SetExportFrameFileName(fileName);
}

// Tells a medium that is absent by nature from one that ought to be there. Asked for video, a
// sound-only capture gives true and the caller succeeds without a track. A capture with both
// media, or with neither yet, gives false and the caller goes on to make the track.
bool OutgoingStreamManager::HasOnlyOtherMedium(const StreamCapture& capture, const std::string& streamId, bool video)
{
    if (video ? capture.HasVideoSource() : capture.HasAudioSource())
        return false;
    if (video ? !capture.HasAudioSource() : !capture.HasVideoSource())
        return false;
    LOG(Logger::Debug, kCategory, "Stream %s has no %s: published without it", streamId.c_str(), video ? "video" : "audio");
    return true;
}

// Narrows the transceiver to the factory's codecs that fit the stream's codec and pixel format.
// This has to be done before the offer is created, because the preferences shape the SDP.
void OutgoingStreamManager::SelectVideoCodec(const RTC::scoped_refptr<RTC::RtpTransceiverInterface>& transceiver,
                                             const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                             VideoCodec codec, StreamPixelFormat pixelFormat)
{
    if (!transceiver || !factory)
        return;
    const auto selection =
        CodecSelection::MatchVideo(factory->GetRtpSenderCapabilities(RTC::MediaType::VIDEO).codecs, codec, pixelFormat);
    // Without a match the preferences are left as they are. The track stays attached and the
    // caller is not told, so the stream may be negotiated with another codec.
    if (selection.empty()) {
        LOG(Logger::Error, "Codec", "Unable to select target video encoder");
        return;
    }
    transceiver->SetCodecPreferences(selection);
}

// The audio counterpart of SelectVideoCodec, matching on sample rate and channel layout. No match
// again leaves the transceiver's preferences unchanged.
void OutgoingStreamManager::SelectAudioCodec(const RTC::scoped_refptr<RTC::RtpTransceiverInterface>& transceiver,
                                             const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                             AudioCodec codec, StreamAudioSampleRate sampleRate,
                                             StreamAudioChannelLayout channelLayout)
{
    if (!transceiver || !factory)
        return;
    const auto selection = CodecSelection::MatchAudio(factory->GetRtpSenderCapabilities(RTC::MediaType::AUDIO).codecs,
                                                      codec, sampleRate, channelLayout);
    if (selection.empty()) {
        LOG(Logger::Error, "Codec", "Unable to select target audio encoder");
        return;
    }
    transceiver->SetCodecPreferences(selection);
}

// Makes the stream's audio track and puts it on the connection's audio transceiver. A capture that
// has only video counts as success and adds nothing, and this is settled before the factory and
// connection are looked at. Calling it again for the same connection replaces the track and does
// not add a second transceiver.
bool OutgoingStreamManager::CreateAudioTrack(const std::string& streamId,
                                             const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                             const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection)
{
    const auto stream = GetStream(streamId);
    if (!stream || !stream->capture)
        return false;
    const auto& capture = *stream->capture;
    if (HasOnlyOtherMedium(capture, streamId, false))
        return true;
    if (!factory || !peerConnection)
        return false;
    const auto basic = capture.GetBasicStreamSettings();
    stream->audioTrack = stream->capture->CreateAudioTrack(factory, streamId);
    if (!stream->audioTrack)
        return false;
    // The kind has to be the string WebRTC itself gives its audio tracks, because FindTransceiver
    // compares it with the track's kind.
    const auto transceiver = AttachTrack(peerConnection, streamId, "audio", stream->audioTrack, std::nullopt);
    if (!transceiver)
        return false;
    SelectAudioCodec(transceiver, factory, capture.GetAudioCodec(), basic.audio.sampleRate, basic.audio.channelLayout);
    return true;
}

// The video counterpart of CreateAudioTrack. It also starts the description of the source and the
// watch on its colour characteristics, both of which concern video alone.
bool OutgoingStreamManager::CreateVideoTrack(const std::string& streamId,
                                             const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                             const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection)
{
    const auto stream = GetStream(streamId);
    if (!stream || !stream->capture)
        return false;
    auto& capture = *stream->capture;
    if (HasOnlyOtherMedium(capture, streamId, true))
        return true;
    if (!factory || !peerConnection)
        return false;
    const auto basic = capture.GetBasicStreamSettings();
    stream->videoTrack = capture.CreateVideoTrack(factory, streamId);
    if (!stream->videoTrack)
        return false;
    StartSourceMetadataBroadcast(streamId);
    // Made once per stream: a renegotiation comes through here again and must not register a
    // second sink with the broadcaster or the capture.
    if (!stream->colorSink && !streamId.empty()) {
        stream->colorSink = std::make_shared<Stream::VideoColorCharacteristicsSink>(streamId);
        colorBroadcaster_->AddVideoStream(streamId, stream->colorSink);
        capture.AddRenderSink(static_cast<RTC::VideoSinkInterface<RTC::VideoFrame>*>(stream->colorSink.get()));
    }
    RTC::RtpEncodingParameters encoding;
    // WebRTC takes both limits in bits per second, so the stream's settings have to be in that
    // unit.
    encoding.max_bitrate_bps = basic.maxBitRate;
    encoding.min_bitrate_bps = basic.minBitRate;
    const auto transceiver = AttachTrack(peerConnection, streamId, "video", stream->videoTrack, encoding);
    if (!transceiver)
        return false;
    SelectVideoCodec(transceiver, factory, capture.GetVideoCodec(), basic.video.pixelFormat);
    return true;
}

// Source discovery and metadata observers: subscriptions to the process-wide source managers and
// callbacks installed on a local stream's capture. The manager keeps no state of its own for them;
// its lock is held only to look the stream up.

namespace {

// One listener class for both kinds of source: it forwards each list to its callback, if any.
template <typename Interface, typename Source>
class CallbackSourceListener : public Interface {
public:
    explicit CallbackSourceListener(std::function<void(const std::vector<Source>&)> callback)
        : callback_(std::move(callback))
    {
    }
    void OnSourcesUpdated(const std::vector<Source>& sources) override
    {
        if (callback_)
            callback_(sources);
    }

private:
    // Const, so it cannot change after construction and needs no lock, whichever thread a source
    // manager calls from.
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
    // The type is checked by the settings and the class by the cast. Both are needed, since the
    // settings may have been replaced by another kind while the old capture still runs. A record
    // without a capture gives null as well.
    const auto stream = manager.GetStream(streamId);
    if (!stream || !stream->settings)
        return nullptr;
    const StreamType type = stream->settings->GetBasicSettings().type;
    if (std::find(kinds.begin(), kinds.end(), type) == kinds.end())
        return nullptr;
    return std::dynamic_pointer_cast<Capture>(stream->capture);
}

} // namespace

// The listener is handed over to the source manager and not kept here. The returned number is what
// StopOVLSourceDiscovery needs to remove it, so the caller has to hold on to it.
uint64_t OutgoingStreamManager::StartOVLSourceDiscovery(
    const std::function<void(const std::vector<OVLSourceInfo>&)>& callback)
{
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

// Works as StartOVLSourceDiscovery does, but the number belongs to the NDI source manager and is
// valid only with StopNDISourceDiscovery.
uint64_t OutgoingStreamManager::StartNDISourceDiscovery(
    const std::function<void(const std::vector<NDISource>&)>& callback)
{
    return NDIInstance::GetSourceManager()->AddSourcesListener(std::make_shared<NDISourceListener>(callback));
}

void OutgoingStreamManager::StopNDISourceDiscovery(uint64_t listenerId)
{
    NDIInstance::GetSourceManager()->RemoveSourcesListener(listenerId);
}

// Like the other observers below, this needs a capture that already exists. Without one the
// callback is dropped and nothing is reported, so it is to be called after StartCapture.
void OutgoingStreamManager::StartOVLSourceMetadataObserver(const std::string& streamId,
                                                           const std::function<void(OVLMetadata)>& callback)
{
    if (const auto capture = CaptureOf<Stream::OVLCapture>(*this, streamId, {StreamType::OVL}))
        capture->StartSourceMetadataNotifier(callback);
}

// Separate from the source observer above: an OVL capture has one notifier for its source and one
// for its frames, and each is started and stopped on its own.
void OutgoingStreamManager::StartOVLFrameMetadataObserver(const std::string& streamId,
                                                          const std::function<void(OVLMetadata)>& callback)
{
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
    // Asks for the interface and not for DeviceCapture itself, so a capture from the factory that
    // implements it is served too.
    if (const auto capture = CaptureOf<Stream::DeviceCaptureInterface>(*this, streamId, kDeviceKinds))
        capture->StartMetadataNotifier(callback);
}

void OutgoingStreamManager::StartDeckLinkMetadataObserver(const std::string& streamId,
                                                          const std::function<void(DeckLinkMetadata)>& callback)
{
    if (const auto capture = CaptureOf<Stream::DeckLinkCapture>(*this, streamId, {StreamType::DeckLink}))
        capture->StartMetadataNotifier(callback);
}

// Stops the observer that fits the stream's type. The groups of types do not overlap, so at most
// one branch acts. For an OVL stream only the source notifier stops here; the frame notifier needs
// StopOVLFrameMetadataObserver.
void OutgoingStreamManager::StopStreamMetadataObserver(const std::string& streamId)
{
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

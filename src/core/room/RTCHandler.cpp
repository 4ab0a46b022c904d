/*
 * Runs the room's WebRTC peer connections, one record per stream ID: offers for published streams,
 * answers for subscribed ones, ICE candidates, data channels and a thread that polls statistics.
 * CreateOfferSDP and CreateAnswerSDP only start the work; the library replies on its signalling
 * thread through the observers, which lead to SendSDPOffer or SendSDPAnswer and the callback
 * registered for that stream. Incoming media, messages and connection states are posted to the
 * incoming stream manager's thread. Init has to come first and Terminate last, and separate
 * mutexes guard the records, the channels, the callbacks and the pending statistics request.
 */
#include "room/RTCHandler.h"

#include <chrono>
#include <cmath>

#include <QMetaObject>

#include "audio/AudioPlaybackDeviceManager.h"
#include "audio/AudioPlaybackDeviceModule.h"
#include "backend/RemoteAppService.h"
#include "backend/model/StatsWatermarkEntities.h"
#include "codecs/AudioCodecFactories.h"
#include "codecs/VideoCodecFactories.h"
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoderFactory.h"
#include "diagnostics/Diagnostics.h"
#include "log/Logger.h"
#include "room/DataChannelMessage.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/SDP.h"
#include "room/VideoRoom.h"
#include "capture/StreamIdentifier.h"
#include "rtc/codecs/AudioDecoderFactory.h"
#include "rtc/codecs/AudioEncoderFactory.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "capture/StreamCapture.h"

namespace Halvoren {

namespace {

const char* kCategory = "WebRTC";
// The layer answers every request within 2 s; longer means the request was lost.
constexpr std::chrono::milliseconds kStatsReportTimeout {5000};
const char* kOutgoingDataChannelLabel = "StreamDataChannel";
const char* kIncomingDataChannelLabel = "JanusDataChannel";

// Works on its own copy, so the text that is parsed and sent keeps the CRLF line ends SDP
// requires. Each pair shrinks to one character and the search goes on from there: "v=0\r\ns=-\r\n"
// becomes "v=0\ns=-\n".
std::string ForLog(std::string sdp)
{
    for (size_t at = sdp.find("\r\n"); at != std::string::npos; at = sdp.find("\r\n", at))
        sdp.replace(at, 2, "\n");
    return sdp;
}

// Posts a call to the room's incoming stream manager on its thread; the call owns copies of its values.
template <typename Function>
void PostToIncomingStreamManager(const std::shared_ptr<IncomingStreamManager>& manager, Function function)
{
    if (!manager)
        return;
    // The captured shared pointer keeps the manager alive until the call has run. Queued delivery
    // defers the call even when the poster is already on the manager's thread, so it does not run
    // inside locks the poster holds.
    QMetaObject::invokeMethod(
        manager.get(), [manager, function = std::move(function)] { function(*manager); }, Qt::QueuedConnection);
}

const char* ConnectionStateName(RTC::PeerConnectionInterface::PeerConnectionState state)
{
    using State = RTC::PeerConnectionInterface::PeerConnectionState;
    switch (state) {
    case State::kNew: return "New";
    case State::kConnecting: return "Connecting";
    case State::kConnected: return "Connected";
    case State::kDisconnected: return "Disconnected";
    case State::kFailed: return "Failed";
    case State::kClosed: return "Closed";
    }
    return "Unknown";
}

const char* MediaTypeName(RTC::MediaType type)
{
    switch (type) {
    case RTC::MediaType::AUDIO: return "audio";
    case RTC::MediaType::VIDEO: return "video";
    case RTC::MediaType::DATA: return "data";
    default: return "unsupported";
    }
}

} // namespace

// ---- Observers -----------------------------------------------------------------------------------

class RTCHandler::PeerConnectionObserver : public RTC::PeerConnectionObserver {
public:
    // The handler pointer is not owned, so the handler has to outlive every connection that
    // reports here.
    PeerConnectionObserver(RTCHandler* handler, std::string streamId, int32_t incoming, std::string participantId = {})
        : handler(handler), streamId(std::move(streamId)), participantId(std::move(participantId)), incoming(incoming)
    {
    }

    void OnSignalingChange(RTC::PeerConnectionInterface::SignalingState) override {}

    // Hands a subscribed stream's media to the incoming manager. The codecs are read now and
    // copied into the posted call, so a later offer that changes them does not alter what this
    // call reports. The captured reference keeps the media stream alive until the call runs.
    void OnAddStream(RTC::scoped_refptr<RTC::MediaStreamInterface> stream) override
    {
        LOG(Logger::Debug, kCategory, "Stream added: %s", stream ? stream->id().c_str() : "");
        if (!incoming || !stream)
            return;
        const VideoCodec video = videoCodec;
        const AudioCodec audio = audioCodec;
        LOG(Logger::Debug, kCategory, "Video codec is %s, audio codec is %s", GetVideoCodecName(video),
            GetAudioCodecName(audio));
        PostToIncomingStreamManager(handler->streams_.incoming,
                                    [id = streamId, stream, video, audio](IncomingStreamManager& manager) {
                                        manager.AddIncomingStream(id, stream, video, audio);
                                    });
    }

    void OnRemoveStream(RTC::scoped_refptr<RTC::MediaStreamInterface>) override
    {
        LOG(Logger::Debug, kCategory, "Stream removed");
    }

    // The media server forwards a publisher's messages on a channel it opens towards the subscriber;
    // those are the room's messages from that publisher, so they are observed like our own channels.
    void OnDataChannel(RTC::scoped_refptr<RTC::DataChannelInterface> channel) override
    {
        if (!incoming || !channel)
            return;
        handler->AddPeerOpenedDataChannel(streamId, participantId, std::move(channel));
    }

    // Three of the states go further. kConnected posts issues = false and calls back with
    // connected = true; kFailed posts issues = true and calls back with connected = false;
    // kDisconnected only posts issues = true.
    void OnConnectionChange(RTC::PeerConnectionInterface::PeerConnectionState state) override
    {
        using State = RTC::PeerConnectionInterface::PeerConnectionState;
        LOG(Logger::Debug, kCategory, "Peer connection state for stream %s changed to %s", streamId.c_str(),
            ConnectionStateName(state));
        if (state != State::kConnected && state != State::kDisconnected && state != State::kFailed)
            return;
        const bool issues = state != State::kConnected;
        PostToIncomingStreamManager(handler->streams_.incoming, [id = streamId, issues](IncomingStreamManager& manager) {
            manager.OnConnectionStatusUpdate(id, issues);
        });
        // A disconnected connection may recover without a new negotiation, so the callback hears
        // of a loss only when the state reaches kFailed.
        if (state != State::kDisconnected)
            handler->CallConnectionStateCallback(streamId, incoming == 0, state == State::kConnected);
    }

    void OnIceGatheringChange(RTC::PeerConnectionInterface::IceGatheringState state) override
    {
        if (state != RTC::PeerConnectionInterface::kIceGatheringComplete)
            return;
        LOG(Logger::Debug, kCategory, "ICE gathering complete");
        handler->CallICECompleteCallback(streamId, incoming == 0);
    }

    void OnIceCandidate(const RTC::IceCandidateInterface* candidate) override
    {
        if (!candidate)
            return;
        // The candidate is only lent for this call, so its text, media ID and line index are
        // copied out before they are passed on.
        ICECandidate local;
        candidate->ToString(&local.candidate);
        local.sdpMid = candidate->sdp_mid();
        local.sdpMLineIndex = candidate->sdp_mline_index();
        local.streamId = streamId;
        local.outgoing = incoming == 0;
        handler->CallICECandidateCallback(local);
    }

    // Only logs. The media itself reaches the incoming manager through OnAddStream. A receiver
    // without a track or stream IDs is printed with empty names.
    void OnTrack(RTC::scoped_refptr<RTC::RtpTransceiverInterface> transceiver) override
    {
        if (!transceiver)
            return;
        auto receiver = transceiver->receiver();
        const auto track = receiver ? receiver->track() : nullptr;
        const auto streamIds = receiver ? receiver->stream_ids() : std::vector<std::string>();
        LOG(Logger::Debug, kCategory, "Track: type=%s id=%s stream=%s", MediaTypeName(transceiver->media_type()),
            track ? track->id().c_str() : "", streamIds.empty() ? "" : streamIds.front().c_str());
    }

    RTCHandler* const handler;
    const std::string streamId;
    // The media server's participant of an incoming stream's subscription.
    const std::string participantId;
    // 0 for a published stream, 1 for a subscribed one, the same values that CreateOfferSDP and
    // CreateAnswerSDP put in the record.
    const int32_t incoming;
    // Written on the Qt main thread before the description is applied, read on the signalling thread.
    std::atomic<VideoCodec> videoCodec {VideoCodec::None};
    std::atomic<AudioCodec> audioCodec {AudioCodec::None};
};

class RTCHandler::CreateSessionDescriptionObserver : public RTC::CreateSessionDescriptionObserver {
public:
    CreateSessionDescriptionObserver(RTCHandler* handler, std::string streamId)
        : handler_(handler), streamId_(std::move(streamId))
    {
    }

    // Receives the result of CreateOffer and of CreateAnswer alike. The record is looked up again
    // by ID, because the stream may have been removed while the library was working.
    void OnSuccess(RTC::SessionDescriptionInterface* description) override
    {
        // Ownership of the description passes to this method, so it is wrapped first and the early
        // return below frees it.
        std::unique_ptr<RTC::SessionDescriptionInterface> owned(description);
        auto record = handler_->GetPeerConnection(streamId_);
        if (!record) {
            LOG(Logger::Warning, kCategory, "Unable to create SDP (no peer connection), stream ID %s", streamId_.c_str());
            return;
        }
        // A published stream has incoming 0 and tracksAdded set by the time it asks for an offer.
        // A subscription has incoming 1 and takes the other branch.
        if (record->incoming == 0 && record->tracksAdded)
            handler_->SendSDPOffer(streamId_, std::move(owned));
        else
            handler_->SendSDPAnswer(streamId_, std::move(owned));
    }

    // The failure goes no further than the log: no offer or answer callback is called, and a
    // registered one stays in its map until it is replaced or Terminate clears it.
    void OnFailure(RTC::RTCError error) override
    {
        LOG(Logger::Error, kCategory, "Session description creation failed: %s", error.message());
    }

private:
    RTCHandler* const handler_;
    const std::string streamId_;
};

// Has no state of its own, so the one instance made in Init serves every local and remote
// description. The methods that set a description do not wait for these calls, so the outcome is
// seen only in the log.
class RTCHandler::SetSessionDescriptionObserver : public RTC::SetSessionDescriptionObserver {
public:
    void OnSuccess() override { LOG(Logger::Debug, kCategory, "Session description set successfully"); }
    void OnFailure(RTC::RTCError error) override
    {
        LOG(Logger::Error, kCategory, "Session description could not be set: %s", error.message());
    }
};

// Turns one channel's events into calls posted to the incoming manager. It holds a reference to
// the channel, while the channel keeps only a bare pointer back, so RemoveDataChannel has to
// unregister it before letting it go.
class RTCHandler::DataChannelObserver : public RTC::DataChannelObserver {
public:
    DataChannelObserver(std::shared_ptr<IncomingStreamManager> incoming, std::string streamId,
                        RTC::scoped_refptr<RTC::DataChannelInterface> channel, std::string participantId = {})
        : incoming(std::move(incoming)), streamId(std::move(streamId)), participantId(std::move(participantId)),
          channel(std::move(channel))
    {
    }
    ~DataChannelObserver() override = default;

    void OnStateChange() override
    {
        if (!channel)
            return;
        const auto state = channel->state();
        // kConnecting and kClosing are passing states and are not reported.
        if (state != RTC::DataChannelInterface::kOpen && state != RTC::DataChannelInterface::kClosed)
            return;
        const bool open = state == RTC::DataChannelInterface::kOpen;
        LOG(Logger::Debug, kCategory, open ? "Data channel with ID %s opened" : "Data channel with ID %s closed",
            streamId.c_str());
        PostToIncomingStreamManager(
            incoming, [id = streamId, open](IncomingStreamManager& manager) { manager.OnDataChannelOpened(id, open); });
    }

    // The stream ID is the stream whose connection the message really came in on, whatever sender the
    // text itself claims. An empty text goes on too: the room's readers ignore it, the delegate sees it.
    void OnMessage(const RTC::DataBuffer& buffer) override
    {
        // The buffer is only lent for the call, so the text is copied into a message that the
        // posted call can own.
        DataChannelMessage message {streamId, buffer.text(), participantId};
        PostToIncomingStreamManager(incoming, [message = std::move(message)](IncomingStreamManager& manager) {
            manager.OnDataChannelMessage(message);
        });
    }

    const std::shared_ptr<IncomingStreamManager> incoming;
    const std::string streamId;
    const std::string participantId;
    const RTC::scoped_refptr<RTC::DataChannelInterface> channel;
};

// Defined here, after the observer classes, because a smart pointer such as unique_ptr can destroy
// an object only where its type is complete.
RTCHandler::PeerConnectionResources::PeerConnectionResources() = default;
RTCHandler::PeerConnectionResources::~PeerConnectionResources() = default;

// ---- Lifecycle -----------------------------------------------------------------------------------

RTCHandler::RTCHandler(RoomStreams streams) : streams_(std::move(streams)) {}

// Stops only the statistics thread, since destroying a std::thread that is still joinable ends the
// program. Captures, connections and the other threads are left to Terminate, which has to be
// called before.
RTCHandler::~RTCHandler()
{
    StopStatsThread();
}

// Starts the threads, then statistics, then the factory. If the factory cannot be made, it undoes
// its own work through Terminate and returns false with initialised_ still false.
bool RTCHandler::Init()
{
    configuration_.sdp_semantics = RTC::PeerConnectionInterface::SdpSemantics::kUnifiedPlan;
    // The servers are copied here, so changing iceServers_ alone after Init does not reach
    // connections created later.
    configuration_.servers = iceServers_;

    // This thread does the socket work and therefore needs a socket server; the signalling thread
    // below does without.
    networkThread_ = RTC::Thread::CreateWithSocketServer();
    networkThread_->SetName("rtc-network");
    networkThread_->Start();
    const auto playback = Stream::AudioPlaybackDeviceManager::Instance();
    playback->Init();
    // The worker thread belongs to the playback manager, which has to be initialised before it is
    // asked for it. Terminate gives up the reference but does not stop the thread.
    workerThread_ = playback->DeviceThread();
    signalingThread_ = RTC::Thread::Create();
    signalingThread_->SetName("rtc-signaling");
    signalingThread_->Start();
    streamResources_ = std::make_shared<StreamResources>();
    streamResources_->setObserver = RTC::make_ref_counted<SetSessionDescriptionObserver>();

    StartStatsThread();

    // The factory gets bare pointers to the three threads, so they have to outlive it.
    factory_ = RTC::CreatePeerConnectionFactory(networkThread_.get(), workerThread_.get(), signalingThread_.get(),
                                               playback->AudioDeviceModule(), CreateAudioEncoderFactory(),
                                               CreateAudioDecoderFactory(), CreateVideoEncoderFactory(),
                                               CreateVideoDecoderFactory(), nullptr,
                                               playback->AudioProcessor());
    if (!factory_) {
        LOG(Logger::Error, kCategory, "Failed to create peer connection factory");
        Terminate();
        return false;
    }
    // Set only once the factory exists. Terminate reads it to decide whether there are captures
    // and connections to end or only threads to stop.
    initialised_ = true;
    return true;
}

// Takes things down from the users of the connections to the threads beneath them. A second call
// finds initialised_ false and signalingThread_ null and so skips both branches.
void RTCHandler::Terminate()
{
    LOG(Logger::Debug, kCategory, "Quitting");
    // Comes first because the statistics thread holds its own references to the records and may be
    // waiting for a report. Once it has been joined, nothing polls the connections any more.
    StopStatsThread();
    statsCollector_.Clear();
    if (initialised_) {
        LOG(Logger::Debug, kCategory, "Ending captures");
        std::vector<std::string> streamIds;
        {
            std::lock_guard lock(peerConnectionMutex_);
            for (const auto& [id, record] : peerConnections_)
                streamIds.push_back(id);
        }
        // Ended outside the lock: the capture's end reaches the delegate, which may call back in.
        for (const auto& id : streamIds)
            streams_.outgoing->EndCapture(id, true);
        ClosePeerConnections();
        // Released while the threads still run, since tearing the factory down does work on them.
        factory_ = nullptr;
        networkThread_->Stop();
        signalingThread_->Stop();
        initialised_ = false;
    } else if (signalingThread_) {
        // A failed Init still started the threads it made.
        networkThread_->Stop();
        signalingThread_->Stop();
    }
    networkThread_.reset();
    workerThread_.reset();
    signalingThread_.reset();
    parsedCandidates_.clear();
    // Held to the end of the function. Clearing the callbacks also frees whatever they captured,
    // so nothing of the callers is kept past this point.
    std::lock_guard lock(callbacksMutex_);
    iceCandidateCallback_ = nullptr;
    iceCompleteCallback_ = nullptr;
    connectionStateCallback_ = nullptr;
    offerCallbacks_.clear();
    answerCallbacks_.clear();
}

void RTCHandler::ClosePeerConnections()
{
    LOG(Logger::Debug, kCategory, "Closing all peer connections");
    // Closed outside the lock: Close waits for the signalling thread, whose observers take the lock.
    std::map<std::string, std::shared_ptr<PeerConnectionResources>> closed;
    {
        std::lock_guard lock(peerConnectionMutex_);
        // The swap empties the map in one step. An observer that looks up its stream during Close
        // then finds no record and gives up.
        closed.swap(peerConnections_);
    }
    for (const auto& [id, record] : closed)
        if (record->peerConnection)
            record->peerConnection->Close();
    // Locals are destroyed in reverse order, so this lock is released before closed drops the
    // records. The connections therefore still exist while their channels' observers are
    // unregistered.
    std::lock_guard lock(dataChannelMutex_);
    if (outgoingDataChannel_) {
        RemoveDataChannel(*outgoingDataChannel_);
        outgoingDataChannel_.reset();
    }
    for (auto& [id, resources] : incomingDataChannels_)
        RemoveDataChannel(resources);
    incomingDataChannels_.clear();
    for (auto& [id, channels] : peerOpenedDataChannels_)
        for (auto& resources : channels)
            RemoveDataChannel(resources);
    peerOpenedDataChannels_.clear();
}

// ---- Callbacks and records -----------------------------------------------------------------------

void RTCHandler::SetICECandidateCallback(ICECandidateCallback callback)
{
    std::lock_guard lock(callbacksMutex_);
    iceCandidateCallback_ = std::move(callback);
}

void RTCHandler::SetICECompleteCallback(ICECompleteCallback callback)
{
    std::lock_guard lock(callbacksMutex_);
    iceCompleteCallback_ = std::move(callback);
}

void RTCHandler::SetConnectionStateCallback(ConnectionStateCallback callback)
{
    std::lock_guard lock(callbacksMutex_);
    connectionStateCallback_ = std::move(callback);
}

// Each registration serves one offer: registering again before the offer arrives replaces the
// callback, and CallOfferCallback removes it on use. It has to be set before CreateOfferSDP,
// because the result can arrive on the signalling thread before that call has returned.
void RTCHandler::SetSDPOfferCallback(SDPCallback callback, const std::string& streamId)
{
    std::lock_guard lock(callbacksMutex_);
    offerCallbacks_[streamId] = std::move(callback);
}

// Follows the same one-use rule in a map of its own, and has to be set before CreateAnswerSDP.
void RTCHandler::SetSDPAnswerCallback(SDPCallback callback, const std::string& streamId)
{
    std::lock_guard lock(callbacksMutex_);
    answerCallbacks_[streamId] = std::move(callback);
}

// Null for an unknown stream. The shared pointer lets the caller go on using the record after
// another thread has taken it out of the map.
std::shared_ptr<RTCHandler::PeerConnectionResources> RTCHandler::GetPeerConnection(const std::string& streamId) const
{
    std::lock_guard lock(peerConnectionMutex_);
    const auto it = peerConnections_.find(streamId);
    return it == peerConnections_.end() ? nullptr : it->second;
}

void RTCHandler::SetPeerConnection(std::shared_ptr<PeerConnectionResources> resources)
{
    std::lock_guard lock(peerConnectionMutex_);
    // std::move is only a cast here: the subscript reads streamId before the assignment empties
    // resources. A record already filed under the ID is replaced.
    peerConnections_[resources->streamId] = std::move(resources);
}

// Takes the callback out of the map under the lock and runs it after the lock is released, so the
// callback may register the next one itself. A second offer without a new registration finds
// nothing and returns false.
bool RTCHandler::CallOfferCallback(const std::string& streamId, const std::string& sdp)
{
    SDPCallback callback;
    {
        std::lock_guard lock(callbacksMutex_);
        auto it = offerCallbacks_.find(streamId);
        if (it == offerCallbacks_.end()) {
            LOG(Logger::Error, kCategory, "SDP offer callback not set");
            return false;
        }
        callback = std::move(it->second);
        offerCallbacks_.erase(it);
    }
    callback(sdp);
    return true;
}

bool RTCHandler::CallAnswerCallback(const std::string& streamId, const std::string& sdp)
{
    SDPCallback callback;
    {
        std::lock_guard lock(callbacksMutex_);
        auto it = answerCallbacks_.find(streamId);
        if (it == answerCallbacks_.end()) {
            LOG(Logger::Error, kCategory, "SDP response callback not set");
            return false;
        }
        // Moved out and erased like an offer callback, but from the answers' map, so an offer and
        // an answer for the same stream cannot use up each other's callback.
        callback = std::move(it->second);
        answerCallbacks_.erase(it);
    }
    callback(sdp);
    return true;
}

void RTCHandler::CallICECandidateCallback(const ICECandidate& candidate)
{
    ICECandidateCallback callback;
    {
        std::lock_guard lock(callbacksMutex_);
        // Copied, not moved, because candidates keep coming and each needs the callback. The copy
        // is called without the lock, so replacing the callback meanwhile affects only later
        // candidates.
        callback = iceCandidateCallback_;
    }
    if (!callback) {
        LOG(Logger::Error, kCategory, "ICE candidate callback not set");
        return;
    }
    callback(candidate);
}

void RTCHandler::CallICECompleteCallback(const std::string& streamId, bool outgoing)
{
    ICECompleteCallback callback;
    {
        std::lock_guard lock(callbacksMutex_);
        callback = iceCompleteCallback_;
    }
    if (!callback) {
        LOG(Logger::Error, kCategory, "ICE completion callback not set");
        return;
    }
    callback(streamId, outgoing);
}

void RTCHandler::CallConnectionStateCallback(const std::string& streamId, bool outgoing, bool connected)
{
    ConnectionStateCallback callback;
    {
        std::lock_guard lock(callbacksMutex_);
        callback = connectionStateCallback_;
    }
    // This callback is optional, so unlike the two ICE callbacks its absence is not logged as an
    // error.
    if (callback)
        callback(streamId, outgoing, connected);
}

// ---- Offer, answer and ICE -----------------------------------------------------------------------

bool RTCHandler::CreateOfferSDP(const std::string& streamId, bool reconfigure, bool* fatal)
{
    // The caller may pass null for fatal. It becomes true when the settings, the factory or the
    // connection are missing, and false when the capture or a track fails and on success.
    const auto setFatal = [fatal](bool value) {
        if (fatal)
            *fatal = value;
    };
    LOG(Logger::Debug, kCategory, "Creating SDP offer for stream: %s", streamId.c_str());
    const auto& outgoing = streams_.outgoing;
    if (!outgoing->GetStreamSettings(streamId)) {
        LOG(Logger::Debug, kCategory, "Failed to create SDP offer: no settings for stream: %s", streamId.c_str());
        setFatal(true);
        return false;
    }
    // A reconfigured or retried stream keeps its connection: the record is filed before the
    // capture starts and stays filed when a later step fails.
    auto record = GetPeerConnection(streamId);
    if (!record) {
        if (!factory_) {
            LOG(Logger::Error, kCategory, "Failed to create peer connection: %s", "no peer connection factory");
            setFatal(true);
            return false;
        }
        record = std::make_shared<PeerConnectionResources>();
        record->streamId = streamId;
        record->incoming = 0;
        record->observer = std::make_unique<PeerConnectionObserver>(this, streamId, 0);
        // The connection keeps only a bare pointer to the observer, so the observer is owned by
        // the same record and lives as long as that does.
        auto created = factory_->CreatePeerConnectionOrError(configuration_,
                                                            RTC::PeerConnectionDependencies(record->observer.get()));
        if (!created.ok()) {
            LOG(Logger::Error, kCategory, "Failed to create peer connection: %s", created.error().message());
            setFatal(true);
            return false;
        }
        record->peerConnection = created.MoveValue();
        // Has to be filed before CreateOffer, whose observer finds the record by stream ID and
        // would otherwise drop the finished offer.
        SetPeerConnection(record);
    }
    {
        // One channel carries the outgoing messages. It is made on the connection of the first
        // published stream, and later streams find it set. It is created before the offer, because
        // an offer describes a data section only if a channel exists by then.
        std::lock_guard lock(dataChannelMutex_);
        if (!outgoingDataChannel_)
            outgoingDataChannel_ = CreateDataChannel(record->peerConnection, streamId, kOutgoingDataChannelLabel);
    }
    // The tracks are made from the capture, so it starts first. Both come before CreateOffer,
    // since the offer describes the media the connection has at that moment.
    if (!outgoing->StartCapture(streamId, reconfigure)) {
        LOG(Logger::Error, kCategory, "Failed to start capture for stream: %s", streamId.c_str());
        setFatal(false);
        return false;
    }
    outgoing->AddOutgoingStream(streamId);
    if (!outgoing->CreateAudioTrack(streamId, factory_, record->peerConnection)) {
        LOG(Logger::Error, kCategory, "Failed to add audio track for outgoing stream: %s", streamId.c_str());
        setFatal(false);
        return false;
    }
    if (!outgoing->CreateVideoTrack(streamId, factory_, record->peerConnection)) {
        LOG(Logger::Error, kCategory, "Failed to add video track for outgoing stream: %s", streamId.c_str());
        setFatal(false);
        return false;
    }
    // Set before CreateOffer is called: OnSuccess runs on the signalling thread and would treat
    // the description as an answer if it still read false.
    record->tracksAdded = true;
    record->descriptionObserver = RTC::make_ref_counted<CreateSessionDescriptionObserver>(this, streamId);
    RTC::PeerConnectionInterface::RTCOfferAnswerOptions options;
    // A failed connection needs new ICE credentials to connect again. A fresh one is in state
    // kNew, so its first offer leaves this false.
    options.ice_restart = record->peerConnection->peer_connection_state() ==
                          RTC::PeerConnectionInterface::PeerConnectionState::kFailed;
    record->peerConnection->CreateOffer(record->descriptionObserver.get(), options);
    setFatal(false);
    // True says only that the offer was requested. The text follows through SendSDPOffer and the
    // offer callback.
    return true;
}

void RTCHandler::SendSDPOffer(const std::string& streamId, std::unique_ptr<RTC::SessionDescriptionInterface> offer)
{
    // The stream may have been removed since the offer was requested; the offer is then freed on
    // return and the callback is not called.
    auto record = GetPeerConnection(streamId);
    if (!record || !record->peerConnection)
        return;
    LOG(Logger::Debug, kCategory, "Setting local description for outbound peer connection");
    std::string text;
    offer->ToString(&text);
    LOG(Logger::Debug, kCategory, "Generated SDP offer:\n%s", ForLog(text).c_str());
    const StreamType type = StreamIdentifier(streamId, false).type;
    // These four kinds send the offer as generated. For the others the text is rewritten to suit
    // the capture's channel layout, provided the stream still has a capture.
    if (type != StreamType::Participant && type != StreamType::AppleTV && type != StreamType::Dummy &&
        type != StreamType::RecordingAgent) {
        if (auto capture = streams_.outgoing->GetCapture(streamId)) {
            SDP::MungeOutgoingOffer(text, capture->GetAudioChannelLayout());
            LOG(Logger::Debug, kCategory, "Munged SDP offer:\n%s", ForLog(text).c_str());
        }
    }
    // The rewrite changed only the string, so the description is built again from it. The
    // connection and the offer callback then work with the same text.
    auto parsed = RTC::CreateSessionDescription(RTC::SdpType::kOffer, text);
    record->peerConnection->SetLocalDescription(streamResources_->setObserver.get(), parsed.release());
    CallOfferCallback(streamId, text);
}

// True means that the answer was parsed and handed to the connection. It is applied
// asynchronously, and a refusal appears only in the log of SetSessionDescriptionObserver.
bool RTCHandler::HandleSDPAnswer(const std::string& streamId, const std::string& sdp)
{
    LOG(Logger::Debug, kCategory, "Received SDP answer:\n%s", ForLog(sdp).c_str());
    LOG(Logger::Debug, kCategory, "Handling SDP answer for stream: %s", streamId.c_str());
    auto record = GetPeerConnection(streamId);
    if (!record || !record->peerConnection) {
        LOG(Logger::Error, kCategory, "No peer connection for stream: %s", streamId.c_str());
        return false;
    }
    RTC::SdpParseError error;
    auto answer = RTC::CreateSessionDescription(RTC::SdpType::kAnswer, sdp, &error);
    if (!answer) {
        LOG(Logger::Error, kCategory, "Failed to parse SDP: %s (%s)", error.description.c_str(), error.line.c_str());
        return false;
    }
    record->peerConnection->SetRemoteDescription(streamResources_->setObserver.get(), answer.release());
    return true;
}

// Makes or reuses the subscription's connection, applies the rewritten offer, sees to the message
// channel and requests the answer, which arrives through SendSDPAnswer. A further offer for the
// same stream and participant renegotiates on the existing connection.
bool RTCHandler::CreateAnswerSDP(const std::string& sdp, const std::string& streamId, const std::string& participantId)
{
    LOG(Logger::Debug, kCategory, "Received SDP offer:\n%s", ForLog(sdp).c_str());
    LOG(Logger::Debug, kCategory, "Creating SDP answer for stream: %s", streamId.c_str());
    auto record = GetPeerConnection(streamId);
    // With a record made for participant "7", an offer naming "9" ends here: the record stays as
    // it was, no answer is created and the result is true. An offer naming "7" passes.
    if (record && record->participantId != participantId) {
        // Another participant's offer would take over this subscription and speak on its channels.
        LOG(Logger::Warning, kCategory, "Offer for stream %s from participant %s refused: it is participant %s's",
            streamId.c_str(), participantId.c_str(), record->participantId.c_str());
        return true;
    }
    if (!record) {
        if (!factory_) {
            LOG(Logger::Error, kCategory, "Failed to create peer connection: %s", "no peer connection factory");
            return false;
        }
        record = std::make_shared<PeerConnectionResources>();
        record->streamId = streamId;
        record->incoming = 1;
        record->participantId = participantId;
        record->observer = std::make_unique<PeerConnectionObserver>(this, streamId, 1, participantId);
        auto created = factory_->CreatePeerConnectionOrError(configuration_,
                                                            RTC::PeerConnectionDependencies(record->observer.get()));
        if (!created.ok()) {
            LOG(Logger::Error, kCategory, "Failed to create peer connection: %s", created.error().message());
            return false;
        }
        record->peerConnection = created.MoveValue();
        SetPeerConnection(record);
        // The ID may have served an earlier connection. Its last values would otherwise count for
        // the new one, for instance as an audio level in GetActiveSpeaker.
        statsCollector_.ClearStatsForStream(streamId);
        // A channel still filed under this ID belongs to an earlier connection. It is removed so
        // that the count test further down makes one on the new connection. The lock ends with
        // this block, before it is taken again there.
        std::lock_guard lock(dataChannelMutex_);
        if (auto it = incomingDataChannels_.find(streamId); it != incomingDataChannels_.end()) {
            RemoveDataChannel(it->second);
            incomingDataChannels_.erase(it);
        }
    }
    std::string munged = sdp;
    SDP::MungeIncomingOffer(munged, streamId);
    LOG(Logger::Debug, kCategory, "Munged SDP offer:\n%s", ForLog(munged).c_str());
    // The codecs are read from the offer as it was received, not from the rewritten copy that is
    // applied.
    const VideoCodec video = SDP::FindVideoCodec(sdp);
    const AudioCodec audio = SDP::FindAudioCodec(sdp);
    LOG(Logger::Debug, kCategory, "SDP video codec is %s, audio codec is %s", GetVideoCodecName(video),
        GetAudioCodecName(audio));
    // Applying the offer can trigger OnAddStream on the signalling thread. If the codecs were
    // stored after that, the stream could be announced with None.
    record->observer->videoCodec = video;
    record->observer->audioCodec = audio;

    RTC::SdpParseError error;
    auto offer = RTC::CreateSessionDescription(RTC::SdpType::kOffer, munged, &error);
    if (!offer) {
        LOG(Logger::Error, kCategory, "Failed to parse SDP: %s (%s)", error.description.c_str(), error.line.c_str());
        return false;
    }
    // Comes before CreateAnswer, because an answer is built against the remote description.
    record->peerConnection->SetRemoteDescription(streamResources_->setObserver.get(), offer.release());
    {
        std::lock_guard lock(dataChannelMutex_);
        // A renegotiation keeps the channel from the first offer; a second one would give the
        // stream two.
        if (!incomingDataChannels_.count(streamId))
            incomingDataChannels_[streamId] =
                CreateDataChannel(record->peerConnection, streamId, kIncomingDataChannelLabel, record->participantId);
    }
    record->descriptionObserver = RTC::make_ref_counted<CreateSessionDescriptionObserver>(this, streamId);
    RTC::PeerConnectionInterface::RTCOfferAnswerOptions options;
    options.offer_to_receive_video = 1;
    options.offer_to_receive_audio = 1;
    record->peerConnection->CreateAnswer(record->descriptionObserver.get(), options);
    return true;
}

void RTCHandler::SendSDPAnswer(const std::string& streamId, std::unique_ptr<RTC::SessionDescriptionInterface> answer)
{
    auto record = GetPeerConnection(streamId);
    if (!record || !record->peerConnection)
        return;
    // Read before the local answer is applied. Until then the offer is the pending remote
    // description; afterwards it is the current one, and this text would stay empty.
    std::string offerText;
    if (const auto* pending = record->peerConnection->pending_remote_description())
        pending->ToString(&offerText);
    std::string text;
    answer->ToString(&text);
    LOG(Logger::Debug, kCategory, "Generated SDP answer:\n%s", ForLog(text).c_str());
    // The answer is adjusted with the offer at hand, and only the adjusted text is parsed, applied
    // and given to the callback.
    SDP::MungeOutgoingAnswer(text, offerText);
    LOG(Logger::Debug, kCategory, "Munged SDP answer:\n%s", ForLog(text).c_str());
    RTC::SdpParseError error;
    auto parsed = RTC::CreateSessionDescription(RTC::SdpType::kAnswer, text, &error);
    if (!parsed && !error.description.empty())
        LOG(Logger::Error, kCategory, "Failed to parse SDP: %s (%s)", error.description.c_str(), error.line.c_str());
    record->peerConnection->SetLocalDescription(streamResources_->setObserver.get(), parsed.release());
    CallAnswerCallback(streamId, text);
}

bool RTCHandler::AddICECandidate(const std::string& streamId, const ICECandidate& candidate)
{
    LOG(Logger::Debug, kCategory, "Adding ICE candidate for stream: %s", streamId.c_str());
    auto record = GetPeerConnection(streamId);
    // Candidates are not queued here: one that arrives before the stream has a record is refused
    // with false.
    if (!record || !record->peerConnection) {
        LOG(Logger::Error, kCategory, "No peer connection for stream: %s", streamId.c_str());
        return false;
    }
    RTC::SdpParseError error;
    auto parsed = RTC::CreateIceCandidate(candidate.sdpMid, candidate.sdpMLineIndex, candidate.candidate, &error);
    if (!parsed) {
        LOG(Logger::Error, kCategory, "Failed to parse ICE candidate: %s (%s)", error.description.c_str(),
            error.line.c_str());
        return false;
    }
    // The connection gets a bare pointer, so the call has to come before the move empties parsed.
    // The candidate is then kept until Terminate clears the list.
    record->peerConnection->AddIceCandidate(parsed.get());
    parsedCandidates_.push_back(std::move(parsed));
    return true;
}

// ---- Data channels and stream removal ------------------------------------------------------------

RTCHandler::DataChannelResources RTCHandler::CreateDataChannel(
    const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection, const std::string& streamId,
    const std::string& label, const std::string& participantId)
{
    // The default options ask for an ordered, reliable channel.
    RTC::DataChannelInit init;
    auto created = peerConnection->CreateDataChannelOrError(label, &init);
    if (!created.ok()) {
        LOG(Logger::Error, kCategory, "Failed to create data channel: %s", created.error().message());
        // The empty result has a null channel, which RemoveDataChannel and SendDataChannelMessage
        // both test for.
        return {};
    }
    DataChannelResources resources;
    resources.channel = created.MoveValue();
    resources.observer =
        std::make_shared<DataChannelObserver>(streams_.incoming, streamId, resources.channel, participantId);
    // The channel stores a bare pointer to the observer. The observer sits behind a shared
    // pointer, so its address stays the same when the resources are returned and moved into a map.
    resources.channel->RegisterObserver(resources.observer.get());
    return resources;
}

// Unregisters before it drops the references, so the channel is not left pointing at a freed
// observer. Empty resources are accepted, and the argument is empty afterwards. The callers hold
// dataChannelMutex_.
void RTCHandler::RemoveDataChannel(DataChannelResources& resources)
{
    if (resources.channel)
        resources.channel->UnregisterObserver();
    resources.channel = nullptr;
    resources.observer.reset();
}

// Runs on the signalling thread from OnDataChannel, which has already ruled out a null channel.
// The server may open several channels for one stream, so they are kept in a list, apart from the
// single channel per stream in incomingDataChannels_.
void RTCHandler::AddPeerOpenedDataChannel(const std::string& streamId, const std::string& participantId,
                                          RTC::scoped_refptr<RTC::DataChannelInterface> channel)
{
    LOG(Logger::Debug, kCategory, "Data channel %s opened by the server for stream %s", channel->label().c_str(),
        streamId.c_str());
    DataChannelResources resources;
    resources.channel = std::move(channel);
    // The label is the publisher's own choice; the sender is the participant of the subscription.
    resources.observer =
        std::make_shared<DataChannelObserver>(streams_.incoming, streamId, resources.channel, participantId);
    resources.channel->RegisterObserver(resources.observer.get());
    std::lock_guard lock(dataChannelMutex_);
    peerOpenedDataChannels_[streamId].push_back(std::move(resources));
}

bool RTCHandler::SendDataChannelMessage(const std::string& text)
{
    // Messages sent before the first stream is published have no channel yet: not an error.
    std::lock_guard lock(dataChannelMutex_);
    if (!outgoingDataChannel_) {
        LOG(Logger::Debug, kCategory, "Data channel message: No data channel resource allocated");
        return false;
    }
    if (!outgoingDataChannel_->channel) {
        LOG(Logger::Debug, kCategory, "Data channel message: No data channel available");
        return false;
    }
    // The channel's own result is passed on, so false can also mean that the channel exists but
    // did not take the text, for instance because it is not open yet.
    return outgoingDataChannel_->channel->Send(RTC::DataBuffer(text));
}

// Serves published and subscribed streams alike, since each map lookup simply skips an ID it does
// not hold. The capture ends first, with no lock held.
void RTCHandler::StopStreamAndCloseConnection(const std::string& streamId)
{
    streams_.outgoing->EndCapture(streamId, true);
    std::shared_ptr<PeerConnectionResources> closed;
    {
        std::lock_guard lock(peerConnectionMutex_);
        if (auto it = peerConnections_.find(streamId); it != peerConnections_.end()) {
            // Moved out so that Close can run without the lock. The local pointer keeps the
            // connection alive until the function ends, past the removal of its channels.
            closed = std::move(it->second);
            peerConnections_.erase(it);
        }
    }
    if (closed && closed->peerConnection)
        closed->peerConnection->Close();
    {
        std::lock_guard lock(dataChannelMutex_);
        if (auto it = incomingDataChannels_.find(streamId); it != incomingDataChannels_.end()) {
            RemoveDataChannel(it->second);
            incomingDataChannels_.erase(it);
        }
        if (auto it = peerOpenedDataChannels_.find(streamId); it != peerOpenedDataChannels_.end()) {
            for (auto& resources : it->second)
                RemoveDataChannel(resources);
            peerOpenedDataChannels_.erase(it);
        }
    }
    // Posted once the connection is closed and the channels are unregistered, so calls their
    // observers queued earlier run before the removal.
    PostToIncomingStreamManager(streams_.incoming,
                                [streamId](IncomingStreamManager& manager) { manager.RemoveStream(streamId); });
    Stream::AudioPlaybackDeviceManager::Instance()->ReinitAudioProcessor();
}

namespace {

// The remote-app ID a stream carries, when it is a remote application's stream.
std::optional<std::string> RemoteAppIDOf(const std::string& streamId)
{
    const StreamIdentifier identifier(streamId, true);
    if (identifier.type != StreamType::RemoteApp)
        return std::nullopt;
    const auto& id = identifier.parameters.remoteAppID;
    // An empty ID counts as none, so a caller that gets a value can pass it on without testing it
    // again.
    return id && !id->empty() ? id : std::nullopt;
}

} // namespace

void RTCHandler::AddIncomingStream(const std::string& streamId)
{
    // A remote application's stream completes the start that asked for it, or brings in an
    // application another participant started.
    if (const auto remoteAppID = RemoteAppIDOf(streamId)) {
        auto service = Backend::RemoteAppService::Instance();
        // The source is a function, so the user ID is read when the service asks for it and not
        // fixed at this point.
        service->SetLocalUserIDSource([] { return VideoRoom::Instance()->GetUserID(); });
        service->RegisterRemoteAppConnected(*remoteAppID, VideoRoom::Instance()->GetRoomID());
    }
    // Announces the stream by its ID alone. Its media follows from OnAddStream after an offer has
    // been handled.
    PostToIncomingStreamManager(streams_.incoming,
                                [streamId](IncomingStreamManager& manager) { manager.AddIncomingStream(streamId); });
}

void RTCHandler::RemoveStream(const std::string& streamId)
{
    // Reported before the connection is closed. RenewIncomingStream leaves this step out, so a
    // renewal does not count as the application's end.
    if (const auto remoteAppID = RemoteAppIDOf(streamId))
        Backend::RemoteAppService::Instance()->RegisterRemoteAppDisconnected(*remoteAppID);
    StopStreamAndCloseConnection(streamId);
}

void RTCHandler::RenewIncomingStream(const std::string& streamId)
{
    // This also removes the record, so the next offer for the stream makes a new connection. The
    // removal it posts and the addition below go to the same object and run in that order.
    StopStreamAndCloseConnection(streamId);
    PostToIncomingStreamManager(streams_.incoming,
                                [streamId](IncomingStreamManager& manager) { manager.AddIncomingStream(streamId); });
}

// ---- Statistics ----------------------------------------------------------------------------------

void RTCHandler::StartStatsThread()
{
    // Set before the thread starts, because CollectStats returns as soon as it reads false.
    statsRunning_ = true;
    statsThread_ = std::thread([this] { CollectStats(); });
}

// Can be called again, as Terminate and the destructor do, because a thread already joined is
// skipped. It must not be called on the statistics thread, which cannot join itself.
void RTCHandler::StopStatsThread()
{
    {
        std::lock_guard lock(statsMutex_);
        // Changed under the mutex so that the loop cannot test the flag, miss the notification and
        // then sleep its full second. Cancelling the pending request ends a wait that could
        // otherwise last up to 5 s.
        statsRunning_ = false;
        if (pendingStats_)
            pendingStats_->Cancel();
    }
    statsWakeUp_.notify_one();
    if (statsThread_.joinable())
        statsThread_.join();
}

void RTCHandler::CollectStats()
{
    using Clock = std::chrono::steady_clock;
    auto periodStart = Clock::now();
    while (statsRunning_) {
        const auto now = Clock::now();
        // True once 15 s have passed: 14.9 s is too short, while 15,000,000,000 ns exceeds the
        // limit by one. The period then starts afresh. The first round is not a full one, as the
        // period has only just begun.
        const bool fullCycle = now - periodStart > std::chrono::nanoseconds(14'999'999'999);
        if (fullCycle)
            periodStart = now;
        std::map<std::string, std::shared_ptr<PeerConnectionResources>> records;
        {
            std::lock_guard lock(peerConnectionMutex_);
            // Copies the shared pointers, so the requests below can wait for seconds without
            // holding the lock, and a stream removed meanwhile keeps its record until the round
            // ends.
            records = peerConnections_;
        }
        for (const auto& [id, record] : records) {
            if (!record->peerConnection)
                continue;
            // Outgoing streams use the same mask in every round; only incoming ones switch to the
            // full mask when the cycle is due.
            const uint16_t mask = record->incoming == 0 ? StatsCollector::kOutgoingMask
                                  : fullCycle           ? StatsCollector::kIncomingFullMask
                                                        : StatsCollector::kIncomingMask;
            auto observer = RTC::make_ref_counted<StatsObserver>(mask, &statsCollector_);
            {
                std::lock_guard lock(statsMutex_);
                // Tested and published under one lock. Either StopStatsThread finds this observer
                // and cancels it, or the loop sees the flag here and sends no request.
                if (!statsRunning_)
                    return;
                pendingStats_ = observer;
            }
            record->peerConnection->GetStats(observer.get());
            // One request at a time: the next stream is asked only after this one has answered,
            // been cancelled or timed out.
            const bool delivered = observer->WaitForDelivery(kStatsReportTimeout);
            {
                std::lock_guard lock(statsMutex_);
                pendingStats_ = nullptr;
                if (!statsRunning_)
                    return;
            }
            // The layer always answers; a connection that does not is skipped this round.
            if (!delivered)
                LOG(Logger::Warning, kCategory, "No statistics report from %s within %lld ms", id.c_str(),
                    static_cast<long long>(kStatsReportTimeout.count()));
        }
        const auto values = statsCollector_.GetConnectionStats();
        Backend::ConnectivityStatsEntity summary;
        summary.uploadBitRate = values.sentBitRate;
        summary.downloadBitRate = values.receivedBitRate;
        // Rounds to the nearest integer, halves away from zero: 12.4 becomes 12 and 2.5 becomes 3.
        summary.jitter = int32_t(std::lround(values.jitter));
        summary.rtt = int32_t(std::lround(values.roundTripTime));
        summary.connectionType = Diagnostics::GetConnectionType();
        summary.platform = "DT " + Diagnostics::GetAppVersion();
        summary.operatingSystem = Diagnostics::GetOperatingSystem();
        summary.platformVersion = Diagnostics::GetOSVersion();
        summary.cpuType = Diagnostics::GetCPUType();
        summary.cpuAppUsage = Diagnostics::GetCPUAppUsage();
        summary.cpuSystemUsage = Diagnostics::GetCPUSystemUsage();
        // Called directly on the statistics thread, not posted like the other calls to this
        // manager.
        if (streams_.incoming)
            streams_.incoming->OnConnectivityStatsUpdate(summary);
        std::unique_lock lock(statsMutex_);
        // The pause follows the work, so a round takes one second plus the time its reports
        // needed. The predicate ignores spurious wake-ups and lets a stop end the pause at once.
        statsWakeUp_.wait_for(lock, std::chrono::seconds(1), [this] { return !statsRunning_; });
    }
}

// Picks the loudest stream from the last collected levels, without asking the connections.
// Published streams take part as well unless the caller excludes them.
bool RTCHandler::GetActiveSpeaker(std::string& speaker, const std::vector<std::string>& excluded)
{
    std::lock_guard lock(peerConnectionMutex_);
    double best = 0;
    std::string candidate;
    for (const auto& [id, record] : peerConnections_) {
        if (std::find(excluded.begin(), excluded.end(), id) != excluded.end())
            continue;
        const double level = statsCollector_.GetAudioLevelForStream(id);
        // Levels up to 0.0001 count as silence. With >=, a tie goes to the later ID in map order:
        // levels a 0.3, b 0.05 and c 0.3 give c.
        if (level >= best && level > 0.0001) {
            best = level;
            candidate = id;
        }
    }
    // Written in every case: if no stream is loud enough, speaker becomes empty and the result is
    // false, so an earlier value does not survive.
    speaker = candidate;
    return best > 0;
}

} // namespace Halvoren

/*
 * Joins two parts into one room connection: a signaling client that exchanges messages with the
 * server, and an RTC handler that makes the peer connections and their SDP. Init creates both and
 * must come before Connect; Terminate destroys both, after which Init can build them again.
 * Results from the handler are posted to the thread this object lives in and go out through the
 * signaling client. Failures of the connection set status_ to Failed and pass through
 * ConnectionStatusChanged, which tells the delegate and tries again after a delay. The delegate is
 * held weakly and may be gone at any call.
 */
#include "room/VideoRoomConnection.h"

#include <QMetaObject>
#include <QTimer>

#include "log/Logger.h"
#include "room/JanusVideoRoomClient.h"
#include "room/OutgoingStreamManager.h"
#include "room/RTCHandler.h"
#include "room/RoomStatusListener.h"
#include "room/VideoRoomDelegate.h"

namespace Halvoren {

namespace {
const char* kCategory = "VideoRoom";
constexpr int kReconnectDelayMs = 500;
} // namespace

// Only stores its arguments: the callbacks need weak_from_this(), which works once a shared_ptr
// owns the object, so the rest waits for Init. The number in connectionKind_ records which
// parameters were given: 0 for token, 1 for stream key, 2 for generic.
VideoRoomConnection::VideoRoomConnection(RoomStreams streams, std::weak_ptr<VideoRoomDelegate> delegate,
                                         ServerConnectionParameters server, TokenConnectionParameters parameters, bool publishPrimaryStream,
                                         SubscriptionOptions options)
    : streams_(std::move(streams)),
      delegate_(std::move(delegate)),
      serverParameters_(std::move(server)),
      connectionKind_(0),
      accessToken_(std::move(parameters.authToken)),
      publishPrimaryStream_(publishPrimaryStream),
      subscriptionOptions_(options)
{
}

VideoRoomConnection::VideoRoomConnection(RoomStreams streams, std::weak_ptr<VideoRoomDelegate> delegate,
                                         ServerConnectionParameters server, StreamKeyConnectionParameters parameters, bool publishPrimaryStream,
                                         SubscriptionOptions options)
    : streams_(std::move(streams)),
      delegate_(std::move(delegate)),
      serverParameters_(std::move(server)),
      connectionKind_(1),
      streamKeyParameters_(std::move(parameters)),
      publishPrimaryStream_(publishPrimaryStream),
      subscriptionOptions_(options)
{
}

VideoRoomConnection::VideoRoomConnection(RoomStreams streams, std::weak_ptr<VideoRoomDelegate> delegate,
                                         ServerConnectionParameters server, GenericJanusVideoRoomParameters parameters, bool publishPrimaryStream,
                                         SubscriptionOptions options)
    : streams_(std::move(streams)),
      delegate_(std::move(delegate)),
      serverParameters_(std::move(server)),
      connectionKind_(2),
      genericParameters_(std::move(parameters)),
      publishPrimaryStream_(publishPrimaryStream),
      subscriptionOptions_(options)
{
}

VideoRoomConnection::~VideoRoomConnection()
{
    if (!terminated_)
        Terminate();
}

// Can be called again, as an existing client or handler is kept and not rebuilt. The object must
// be owned by a shared_ptr, or the weak pointers in the callbacks are empty and their events are
// dropped.
void VideoRoomConnection::Init()
{
    LOG(Logger::Debug, kCategory, "Initializing");
    terminated_ = false;
    if (!signalingClient_)
        signalingClient_ =
            std::make_unique<JanusVideoRoomClient>(weak_from_this(), publishPrimaryStream_, subscriptionOptions_.subscribe);
    if (rtcHandler_)
        return;
    rtcHandler_ = std::make_unique<RTCHandler>(streams_);
    rtcHandler_->SetICEServers(iceServers_);
    if (!rtcHandler_->Init()) {
        LOG(Logger::Error, kCategory, "RTC handler could not be initialized");
        return;
    }
    // The connection owns the handler, which keeps its callbacks, so a strong pointer captured
    // here would form a cycle and keep the connection alive. The weak one is locked only for as
    // long as it takes to post the work.
    rtcHandler_->SetICECandidateCallback([weak = weak_from_this()](const ICECandidate& candidate) {
        LOG(Logger::Debug, "ICE", "ICE candidate received for stream: %s", candidate.streamId.c_str());
        if (auto self = weak.lock())
            self->PostToOwnerThread([candidate](VideoRoomConnection& connection) {
                // Tested on the owner thread when the work runs, as Terminate may have destroyed
                // the client since it was posted.
                if (connection.signalingClient_)
                    connection.signalingClient_->SendICETrickleMessage(candidate);
            });
    });
    rtcHandler_->SetICECompleteCallback([weak = weak_from_this()](const std::string& streamId, bool outgoing) {
        LOG(Logger::Debug, "ICE", "ICE complete for stream: %s", streamId.c_str());
        if (auto self = weak.lock())
            self->PostToOwnerThread([streamId, outgoing](VideoRoomConnection& connection) {
                if (connection.signalingClient_)
                    connection.signalingClient_->SendICECompleteMessage(streamId, outgoing);
            });
    });
    rtcHandler_->SetConnectionStateCallback([weak = weak_from_this()](const std::string& streamId, bool outgoing,
                                                                     bool connected) {
        if (auto self = weak.lock())
            self->PostToOwnerThread([streamId, outgoing, connected](VideoRoomConnection& connection) {
                if (connection.signalingClient_)
                    connection.signalingClient_->OnStreamConnectionChanged(streamId, outgoing, connected);
            });
    });
}

// Queues the work even when the caller is already on the owner thread, so it runs later from the
// event loop and not inside the handler's callback. The weak pointer is locked again at that time:
// if the connection is gone the work is dropped, and if not, the connection stays alive until the
// work ends.
void VideoRoomConnection::PostToOwnerThread(std::function<void(VideoRoomConnection&)> work)
{
    QMetaObject::invokeMethod(
        this,
        [weak = weak_from_this(), work = std::move(work)] {
            if (auto self = weak.lock())
                work(*self);
        },
        Qt::QueuedConnection);
}

// Can be called more than once. The client goes first; posted work and a pending reconnect test
// for it and do nothing once it is null. Setting terminated_ spares the destructor a second run.
void VideoRoomConnection::Terminate()
{
    LOG(Logger::Debug, kCategory, "Terminating");
    signalingClient_.reset();
    if (rtcHandler_) {
        rtcHandler_->Terminate();
        rtcHandler_.reset();
    }
    terminated_ = true;
}

bool VideoRoomConnection::Connect()
{
    if (!rtcHandler_) {
        LOG(Logger::Error, kCategory, "%s: no RTC handler", "Connect");
        return false;
    }
    // Peer connections of an earlier session are closed before signaling starts, so a reconnect
    // does not begin with old ones.
    rtcHandler_->ClosePeerConnections();
    if (!signalingClient_) {
        LOG(Logger::Error, kCategory, "%s: no signaling client", "Connect");
        return false;
    }
    if (!signalingClient_->StartConnection())
        signalingClient_->CloseConnection();
    // Takes status_ out of Failed, which lets OnConnectionFailed act again, since it ignores calls
    // while status_ is Failed. Joining the room is reported separately, by
    // OnRoomConnectionComplete.
    status_ = Connected;
    return true;
}

// Closes signaling only and leaves the RTC handler as it is; the next Connect or Terminate deals
// with that.
void VideoRoomConnection::Disconnect()
{
    LOG(Logger::Debug, kCategory, "Disconnecting");
    if (signalingClient_)
        signalingClient_->CloseConnection();
}

void VideoRoomConnection::OnRoomConnectionComplete()
{
    LOG(Logger::Info, kCategory, "Room connection protocol finished");
    status_ = Connected;
    // This notice is queued while StartOutgoingStreams below is called directly, so on the owner
    // thread the delegate starts its streams before it gets RoomConnectionComplete.
    ConnectionStatusChanged(Connected);
    if (auto roomDelegate = delegate_.lock())
        roomDelegate->StartOutgoingStreams();
}

void VideoRoomConnection::OnRoomDoesNotExist()
{
    LOG(Logger::Error, kCategory, "Room does not exist");
    if (auto roomDelegate = delegate_.lock())
        roomDelegate->RoomDoesNotExist();
}

Logger::Level VideoRoomConnection::AttemptLevel(Logger::Level usual) const
{
    // Each attempt while the media server is gone ends here; the client's outage log tells of them.
    return signalingClient_ && signalingClient_->ServerUnreachable() ? Logger::Debug : usual;
}

void VideoRoomConnection::OnConnectionFailed()
{
    LOG(AttemptLevel(Logger::Error), kCategory, "Connection failed");
    if (status_ == Failed)
        return;
    // Set before AbortConnection, so a failure reported from inside that call meets the test above
    // and ends there without a second reconnect.
    status_ = Failed;
    if (signalingClient_)
        signalingClient_->AbortConnection();
    ConnectionStatusChanged(Failed);
}

// Tells the delegate nothing and schedules no reconnect itself. It takes status_ out of Failed, so
// the next OnConnectionFailed is acted on.
void VideoRoomConnection::OnWebSocketClosed()
{
    LOG(AttemptLevel(Logger::Warning), kCategory, "Room WebSocket closed");
    if (signalingClient_)
        signalingClient_->CloseConnection();
    status_ = Connected;
}

void VideoRoomConnection::OnRoomReallocated()
{
    LOG(Logger::Warning, kCategory, "Room has been reallocated");
    if (signalingClient_)
        signalingClient_->CloseConnection();
    status_ = Failed;
    ConnectionStatusChanged(Failed);
}

void VideoRoomConnection::OnParticipantListUpdated(const std::vector<std::string>& streamIds)
{
    if (auto roomDelegate = delegate_.lock())
        roomDelegate->ParticipantListUpdated(streamIds);
}

void VideoRoomConnection::RecordingStateChanged(bool recording, int64_t startTime)
{
    if (auto roomDelegate = delegate_.lock())
        roomDelegate->RecordingStateChanged(recording, startTime);
}

void VideoRoomConnection::RecordingAgentPresenceChanged(bool present)
{
    if (auto roomDelegate = delegate_.lock())
        roomDelegate->RecordingAgentPresenceChanged(present);
}

// The listeners are called in the middle of the loop over the set, so a listener must not remove
// itself from inside the callback. The same holds for OnMuted.
void VideoRoomConnection::OnKickedFromRoom()
{
    for (RoomStatusListener* listener : statusListeners_)
        listener->OnKickedFromRoom();
}

void VideoRoomConnection::OnMuted()
{
    for (RoomStatusListener* listener : statusListeners_)
        listener->OnMuted();
}

void VideoRoomConnection::AddOutgoingStream(const std::string& streamId)
{
    streams_.outgoing->AddOutgoingStream(streamId);
}

void VideoRoomConnection::AddIncomingStream(const std::string& streamId)
{
    if (rtcHandler_)
        rtcHandler_->AddIncomingStream(streamId);
}

void VideoRoomConnection::RemoveStream(const std::string& streamId)
{
    if (rtcHandler_)
        rtcHandler_->RemoveStream(streamId);
}

void VideoRoomConnection::RenewIncomingStream(const std::string& streamId)
{
    if (rtcHandler_)
        rtcHandler_->RenewIncomingStream(streamId);
}

// The answer goes back through a callback that is set before CreateAnswerSDP, so it is in place
// whenever the answer is ready. A failure here affects the whole connection and not just this
// stream: status_ becomes Failed and a reconnect is scheduled.
void VideoRoomConnection::SDPOfferReceived(const std::string& sdp, const std::string& streamId,
                                           const std::string& participantId)
{
    if (!rtcHandler_) {
        LOG(Logger::Error, kCategory, "%s: no RTC handler", "SDPOfferReceived");
        return;
    }
    rtcHandler_->SetSDPAnswerCallback(
        [weak = weak_from_this(), streamId](const std::string& answer) {
            if (auto self = weak.lock())
                self->PostToOwnerThread([answer, streamId](VideoRoomConnection& connection) {
                    if (connection.signalingClient_)
                        connection.signalingClient_->SendSDPAnswerMessage(answer, streamId);
                });
        },
        streamId);
    if (!rtcHandler_->CreateAnswerSDP(sdp, streamId, participantId)) {
        status_ = Failed;
        ConnectionStatusChanged(Failed);
    }
}

void VideoRoomConnection::OutgoingStreamSDPAnswerReceived(const std::string& streamId, const std::string& sdp)
{
    if (rtcHandler_)
        rtcHandler_->HandleSDPAnswer(streamId, sdp);
}

// Unlike the answer to a stream's first offer, a renegotiation answer that the handler refuses
// fails the whole connection and leads to a reconnect.
void VideoRoomConnection::SDPRenegotiationAnswerReceived(const std::string& streamId, const std::string& sdp)
{
    if (rtcHandler_ && !rtcHandler_->HandleSDPAnswer(streamId, sdp)) {
        status_ = Failed;
        ConnectionStatusChanged(Failed);
    }
}

// Returns false only when there is no handler or the failure is fatal to the connection. A stream
// that fails by itself is stopped and true is returned, so true is no proof that the stream is up.
bool VideoRoomConnection::PublishOutgoingStream(const std::string& streamId)
{
    if (!rtcHandler_) {
        LOG(Logger::Error, kCategory, "%s: no RTC handler", "PublishOutgoingStream");
        return false;
    }
    // The callback decides how the offer is sent: here as a publish message, while RenegotiateSDP
    // sets one that sends a configure message.
    rtcHandler_->SetSDPOfferCallback(
        [weak = weak_from_this(), streamId](const std::string& offer) {
            if (auto self = weak.lock())
                self->PostToOwnerThread([offer, streamId](VideoRoomConnection& connection) {
                    if (connection.signalingClient_)
                        connection.signalingClient_->SendOutgoingStreamPublishMessage(streamId, offer);
                });
        },
        streamId);
    bool fatal = false;
    if (rtcHandler_->CreateOfferSDP(streamId, false, &fatal))
        return true;
    LOG(Logger::Error, kCategory, "Failed to set up outgoing stream: %s", streamId.c_str());
    if (fatal) {
        OnConnectionFailed();
        return false;
    }
    StopOutgoingStream(streamId);
    return true;
}

std::string VideoRoomConnection::GetRoomID()
{
    // A generic room is the one its parameters name; the delegate reports the same number.
    if (connectionKind_ == 2 && !genericParameters_.roomId.empty())
        return genericParameters_.roomId;
    auto roomDelegate = delegate_.lock();
    return roomDelegate ? roomDelegate->GetRoomID() : std::string();
}

std::string VideoRoomConnection::GetUserID()
{
    auto roomDelegate = delegate_.lock();
    return roomDelegate ? roomDelegate->GetUserID() : std::string();
}

std::string VideoRoomConnection::GetPrimaryOutgoingStreamID()
{
    auto roomDelegate = delegate_.lock();
    return roomDelegate ? roomDelegate->GetPrimaryOutgoingStreamID() : std::string();
}

std::string VideoRoomConnection::GetPrimaryOutgoingStreamName()
{
    auto roomDelegate = delegate_.lock();
    return roomDelegate ? roomDelegate->GetPrimaryOutgoingStreamName() : std::string();
}

// With no delegate the defaults of BasicStreamSettings apply: 720p at 30 frames per second with a
// bitrate of 3000000.
BasicStreamSettings VideoRoomConnection::ApplyPrimaryOutgoingStreamSettings()
{
    auto roomDelegate = delegate_.lock();
    return roomDelegate ? roomDelegate->ApplyPrimaryOutgoingStreamSettings() : BasicStreamSettings();
}

// For serverKind 0, base URL B, room 42 and a stream key connection with key K and device D, the
// result is B/?roomId=42&token=K&deviceId=D. The other kinds of connection stop after the room ID,
// and any other serverKind gets the base URL without a query.
std::string VideoRoomConnection::GetSignalingURL()
{
    std::string url = serverParameters_.signalingUrl;
    // The generic parameters name their server's URL; the server parameters usually carry a copy.
    if (url.empty() && connectionKind_ == 2)
        url = genericParameters_.signalingUrl;
    if (serverParameters_.serverKind != 0)
        return url;
    url += "/?roomId=" + GetRoomID();
    if (connectionKind_ == 1)
        url += "&token=" + streamKeyParameters_.streamKey + "&deviceId=" + streamKeyParameters_.deviceId;
    return url;
}

// Queued even on the owner thread, so the delegate is not called from inside the code that reports
// the change. Qt drops both the queued call and the timer when this object is destroyed, which is
// why capturing plain this is enough. Every status other than Failed is reported as
// RoomConnectionComplete.
void VideoRoomConnection::ConnectionStatusChanged(ConnectionStatus newStatus)
{
    QMetaObject::invokeMethod(
        this,
        [this, newStatus] {
            if (newStatus == Failed) {
                if (auto roomDelegate = delegate_.lock())
                    roomDelegate->RoomConnectionLost();
                QTimer::singleShot(kReconnectDelayMs, Qt::PreciseTimer, this, [this] {
                    // A missing client means that Terminate ran during the delay, and the
                    // reconnect is given up.
                    if (!signalingClient_)
                        return;
                    // Closes what is left of the old session first. Connect then uses the same
                    // client and handler and takes status_ out of Failed, so a new failure can
                    // start the cycle again.
                    signalingClient_->CloseConnection();
                    Connect();
                });
            } else if (auto roomDelegate = delegate_.lock()) {
                roomDelegate->RoomConnectionComplete();
            }
        },
        Qt::QueuedConnection);
}

// Forwarded operations.

namespace {
// Works for smart and raw pointers alike, as it only tests target as a bool. True means null and
// already logged, so callers just return. The format in what must contain one %s, which name
// fills.
template <typename T> bool Missing(const T& target, const char* what, const char* name)
{
    if (target)
        return false;
    LOG(Logger::Error, kCategory, what, name);
    return true;
}
constexpr const char* kNoClient = "%s: no signaling client";
constexpr const char* kNoHandler = "%s: no RTC handler";
} // namespace

void VideoRoomConnection::StartOutgoingStream(const std::string& streamId, const BasicStreamSettings& settings)
{
    if (Missing(signalingClient_, kNoClient, "StartOutgoingStream"))
        return;
    LOG(Logger::Debug, kCategory, "Starting outgoing stream: %s", streamId.c_str());
    signalingClient_->StartOutgoingStream(streamId, settings);
}

// The server is told to detach the stream before the local side is closed. Without a client the
// method ends before it reaches the handler.
void VideoRoomConnection::StopOutgoingStream(const std::string& streamId)
{
    if (Missing(signalingClient_, kNoClient, "StopOutgoingStream"))
        return;
    signalingClient_->SendOutgoingStreamDetachMessage(streamId);
    if (Missing(rtcHandler_.get(), kNoHandler, "StopOutgoingStream"))
        return;
    rtcHandler_->StopStreamAndCloseConnection(streamId);
}

bool VideoRoomConnection::IsOutgoingStreamConnected(const std::string& streamId)
{
    if (Missing(signalingClient_, kNoClient, "IsOutgoingStreamConnected"))
        return false;
    return signalingClient_->IsOutgoingStreamConnected(streamId);
}

// The offer arrives through the callback, so that is set first, on every call, with this stream's
// ID. The nullptr means that this method does not ask whether a failure is fatal, and the result
// is not passed on to the caller.
void VideoRoomConnection::RenegotiateSDP(const std::string& streamId, bool reconfigure)
{
    if (Missing(rtcHandler_.get(), kNoHandler, "RenegotiateSDP"))
        return;
    rtcHandler_->SetSDPOfferCallback(
        [weak = weak_from_this(), streamId](const std::string& offer) {
            if (auto self = weak.lock())
                self->PostToOwnerThread([offer, streamId](VideoRoomConnection& connection) {
                    if (connection.signalingClient_)
                        connection.signalingClient_->SendOutgoingStreamConfigureSDPMessage(streamId, offer);
                });
        },
        streamId);
    rtcHandler_->CreateOfferSDP(streamId, reconfigure, nullptr);
}

void VideoRoomConnection::ConfigureOutgoingStream(const std::string& streamId,
                                                  const StreamComponentConfiguration& configuration)
{
    if (Missing(signalingClient_, kNoClient, "ConfigureOutgoingStream"))
        return;
    LOG(Logger::Debug, "Signaling", "Configuring outgoing stream: %s", streamId.c_str());
    signalingClient_->SendOutgoingStreamConfigureMessage(streamId, configuration);
}

void VideoRoomConnection::ConfigureOutgoingStreamBitrateCap(const std::string& streamId, int bitrate)
{
    if (Missing(signalingClient_, kNoClient, "ConfigureOutgoingStreamBitrateCap"))
        return;
    signalingClient_->SendOutgoingStreamConfigureBitrateMessage(streamId, bitrate);
}

void VideoRoomConnection::ConfigureIncomingStream(const std::string& streamId,
                                                  const StreamComponentConfiguration& configuration)
{
    if (Missing(signalingClient_, kNoClient, "ConfigureIncomingStream"))
        return;
    LOG(Logger::Debug, "Signaling", "Configuring incoming stream: %s", streamId.c_str());
    // The last argument is the whole difference from RestartInboundPeerConnection, which passes
    // true to ask for a restart.
    signalingClient_->SendIncomingStreamConfigureMessage(streamId, configuration, false);
}

void VideoRoomConnection::RestartInboundPeerConnection(const std::string& streamId,
                                                       const StreamComponentConfiguration& configuration)
{
    if (Missing(signalingClient_, kNoClient, "RestartInboundPeerConnection"))
        return;
    LOG(Logger::Debug, "Signaling", "Restarting incoming stream: %s", streamId.c_str());
    signalingClient_->SendIncomingStreamConfigureMessage(streamId, configuration, true);
}

bool VideoRoomConnection::IsPublisherStream(const std::string& streamId)
{
    if (Missing(signalingClient_, kNoClient, "IsPublisherStream"))
        return false;
    return signalingClient_->IsPublisherStream(streamId);
}

std::string VideoRoomConnection::GetIncomingStreamDisplayName(const std::string& streamId)
{
    if (Missing(signalingClient_, kNoClient, "GetIncomingStreamDisplayName"))
        return {};
    return signalingClient_->GetIncomingStreamDisplayName(streamId);
}

uint64_t VideoRoomConnection::GetParticipantAppearance(const std::string& participantId)
{
    if (Missing(signalingClient_, kNoClient, "GetParticipantAppearance"))
        return 0;
    return signalingClient_->GetParticipantAppearance(participantId);
}

// Answered by the RTC handler and not by the signaling client. Without a handler speaker keeps its
// old value.
bool VideoRoomConnection::GetActiveSpeaker(std::string& speaker, const std::vector<std::string>& excluded)
{
    if (Missing(rtcHandler_.get(), kNoHandler, "GetActiveSpeaker"))
        return false;
    return rtcHandler_->GetActiveSpeaker(speaker, excluded);
}

bool VideoRoomConnection::SendDataChannelMessage(const std::string& text)
{
    if (Missing(rtcHandler_.get(), kNoHandler, "SendDataChannelMessage"))
        return false;
    if (text.empty())
        return false;
    return rtcHandler_->SendDataChannelMessage(text);
}

void VideoRoomConnection::StartRecording()
{
    if (!Missing(signalingClient_, kNoClient, "StartRecording"))
        signalingClient_->StartRecording();
}

void VideoRoomConnection::StopRecording()
{
    if (!Missing(signalingClient_, kNoClient, "StopRecording"))
        signalingClient_->StopRecording();
}

std::string VideoRoomConnection::GetRecordingID()
{
    if (Missing(signalingClient_, kNoClient, "GetRecordingID"))
        return {};
    return signalingClient_->GetRecordingID();
}

void VideoRoomConnection::KickFromRoom(const std::string& participant)
{
    if (!Missing(signalingClient_, kNoClient, "KickFromRoom"))
        signalingClient_->KickFromRoom(participant);
}

void VideoRoomConnection::MuteParticipant(const std::string& participant)
{
    if (!Missing(signalingClient_, kNoClient, "MuteParticipant"))
        signalingClient_->MuteParticipant(participant);
}

void VideoRoomConnection::MuteAll()
{
    if (!Missing(signalingClient_, kNoClient, "MuteAll"))
        signalingClient_->MuteAll();
}

// The pointer is not owned, so a listener must be removed before it is destroyed. The set is kept
// through reconnects and Terminate, so listeners need not be added again while this object lives.
void VideoRoomConnection::AddRoomStatusListener(RoomStatusListener* listener)
{
    statusListeners_.insert(listener);
}

void VideoRoomConnection::RemoveRoomStatusListener(RoomStatusListener* listener)
{
    statusListeners_.erase(listener);
}

} // namespace Halvoren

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

VideoRoomConnection::VideoRoomConnection(RoomStreams streams, std::weak_ptr<VideoRoomDelegate> delegate,
                                         ServerConnectionParameters server, TokenConnectionParameters parameters, bool publishPrimaryStream,
                                         SubscriptionOptions options)
    : streams(std::move(streams)),
      delegate(std::move(delegate)),
      serverParameters(std::move(server)),
      connectionKind(0),
      accessToken(std::move(parameters.authToken)),
      publishPrimaryStream(publishPrimaryStream),
      subscriptionOptions(options)
{
}

VideoRoomConnection::VideoRoomConnection(RoomStreams streams, std::weak_ptr<VideoRoomDelegate> delegate,
                                         ServerConnectionParameters server, StreamKeyConnectionParameters parameters, bool publishPrimaryStream,
                                         SubscriptionOptions options)
    : streams(std::move(streams)),
      delegate(std::move(delegate)),
      serverParameters(std::move(server)),
      connectionKind(1),
      streamKeyParameters(std::move(parameters)),
      publishPrimaryStream(publishPrimaryStream),
      subscriptionOptions(options)
{
}

VideoRoomConnection::VideoRoomConnection(RoomStreams streams, std::weak_ptr<VideoRoomDelegate> delegate,
                                         ServerConnectionParameters server, GenericJanusVideoRoomParameters parameters, bool publishPrimaryStream,
                                         SubscriptionOptions options)
    : streams(std::move(streams)),
      delegate(std::move(delegate)),
      serverParameters(std::move(server)),
      connectionKind(2),
      genericParameters(std::move(parameters)),
      publishPrimaryStream(publishPrimaryStream),
      subscriptionOptions(options)
{
}

VideoRoomConnection::~VideoRoomConnection()
{
    if (!terminated)
        Terminate();
}

void VideoRoomConnection::Init()
{
    LOG(Logger::Debug, kCategory, "Initializing");
    terminated = false;
    if (!signalingClient)
        signalingClient =
            std::make_unique<JanusVideoRoomClient>(weak_from_this(), publishPrimaryStream, subscriptionOptions.subscribe);
    if (rtcHandler)
        return;
    rtcHandler = std::make_unique<RTCHandler>(streams);
    rtcHandler->SetICEServers(iceServers);
    if (!rtcHandler->Init()) {
        LOG(Logger::Error, kCategory, "RTC handler could not be initialized");
        return;
    }
    rtcHandler->SetICECandidateCallback([weak = weak_from_this()](const ICECandidate& candidate) {
        LOG(Logger::Debug, "ICE", "ICE candidate received for stream: %s", candidate.streamId.c_str());
        if (auto self = weak.lock())
            self->PostToOwnerThread([candidate](VideoRoomConnection& connection) {
                if (connection.signalingClient)
                    connection.signalingClient->SendICETrickleMessage(candidate);
            });
    });
    rtcHandler->SetICECompleteCallback([weak = weak_from_this()](const std::string& streamId, bool outgoing) {
        LOG(Logger::Debug, "ICE", "ICE complete for stream: %s", streamId.c_str());
        if (auto self = weak.lock())
            self->PostToOwnerThread([streamId, outgoing](VideoRoomConnection& connection) {
                if (connection.signalingClient)
                    connection.signalingClient->SendICECompleteMessage(streamId, outgoing);
            });
    });
    rtcHandler->SetConnectionStateCallback([weak = weak_from_this()](const std::string& streamId, bool outgoing,
                                                                     bool connected) {
        if (auto self = weak.lock())
            self->PostToOwnerThread([streamId, outgoing, connected](VideoRoomConnection& connection) {
                if (connection.signalingClient)
                    connection.signalingClient->OnStreamConnectionChanged(streamId, outgoing, connected);
            });
    });
}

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

void VideoRoomConnection::Terminate()
{
    LOG(Logger::Debug, kCategory, "Terminating");
    signalingClient.reset();
    if (rtcHandler) {
        rtcHandler->Terminate();
        rtcHandler.reset();
    }
    terminated = true;
}

bool VideoRoomConnection::Connect()
{
    if (!rtcHandler) {
        LOG(Logger::Error, kCategory, "%s: no RTC handler", "Connect");
        return false;
    }
    rtcHandler->ClosePeerConnections();
    if (!signalingClient) {
        LOG(Logger::Error, kCategory, "%s: no signaling client", "Connect");
        return false;
    }
    if (!signalingClient->StartConnection())
        signalingClient->CloseConnection();
    status = Connected;
    return true;
}

void VideoRoomConnection::Disconnect()
{
    LOG(Logger::Debug, kCategory, "Disconnecting");
    if (signalingClient)
        signalingClient->CloseConnection();
}

void VideoRoomConnection::OnRoomConnectionComplete()
{
    LOG(Logger::Info, kCategory, "Room connection protocol finished");
    status = Connected;
    ConnectionStatusChanged(Connected);
    if (auto roomDelegate = delegate.lock())
        roomDelegate->StartOutgoingStreams();
}

void VideoRoomConnection::OnRoomDoesNotExist()
{
    LOG(Logger::Error, kCategory, "Room does not exist");
    if (auto roomDelegate = delegate.lock())
        roomDelegate->RoomDoesNotExist();
}

void VideoRoomConnection::OnConnectionFailed()
{
    LOG(Logger::Error, kCategory, "Connection failed");
    if (status == Failed)
        return;
    status = Failed;
    if (signalingClient)
        signalingClient->AbortConnection();
    ConnectionStatusChanged(Failed);
}

void VideoRoomConnection::OnWebSocketClosed()
{
    LOG(Logger::Warning, kCategory, "Room WebSocket closed");
    if (signalingClient)
        signalingClient->CloseConnection();
    status = Connected;
}

void VideoRoomConnection::OnRoomReallocated()
{
    LOG(Logger::Warning, kCategory, "Room has been reallocated");
    if (signalingClient)
        signalingClient->CloseConnection();
    status = Failed;
    ConnectionStatusChanged(Failed);
}

void VideoRoomConnection::OnParticipantListUpdated(const std::vector<std::string>& streamIds)
{
    if (auto roomDelegate = delegate.lock())
        roomDelegate->ParticipantListUpdated(streamIds);
}

void VideoRoomConnection::RecordingStateChanged(bool recording, int64_t startTime)
{
    if (auto roomDelegate = delegate.lock())
        roomDelegate->RecordingStateChanged(recording, startTime);
}

void VideoRoomConnection::RecordingAgentPresenceChanged(bool present)
{
    if (auto roomDelegate = delegate.lock())
        roomDelegate->RecordingAgentPresenceChanged(present);
}

void VideoRoomConnection::OnKickedFromRoom()
{
    for (RoomStatusListener* listener : statusListeners)
        listener->OnKickedFromRoom();
}

void VideoRoomConnection::OnMuted()
{
    for (RoomStatusListener* listener : statusListeners)
        listener->OnMuted();
}

void VideoRoomConnection::AddOutgoingStream(const std::string& streamId)
{
    streams.outgoing->AddOutgoingStream(streamId);
}

void VideoRoomConnection::AddIncomingStream(const std::string& streamId)
{
    if (rtcHandler)
        rtcHandler->AddIncomingStream(streamId);
}

void VideoRoomConnection::RemoveStream(const std::string& streamId)
{
    if (rtcHandler)
        rtcHandler->RemoveStream(streamId);
}

void VideoRoomConnection::SDPOfferReceived(const std::string& sdp, const std::string& streamId)
{
    if (!rtcHandler) {
        LOG(Logger::Error, kCategory, "%s: no RTC handler", "SDPOfferReceived");
        return;
    }
    rtcHandler->SetSDPAnswerCallback(
        [weak = weak_from_this(), streamId](const std::string& answer) {
            if (auto self = weak.lock())
                self->PostToOwnerThread([answer, streamId](VideoRoomConnection& connection) {
                    if (connection.signalingClient)
                        connection.signalingClient->SendSDPAnswerMessage(answer, streamId);
                });
        },
        streamId);
    if (!rtcHandler->CreateAnswerSDP(sdp, streamId)) {
        status = Failed;
        ConnectionStatusChanged(Failed);
    }
}

void VideoRoomConnection::OutgoingStreamSDPAnswerReceived(const std::string& streamId, const std::string& sdp)
{
    if (rtcHandler)
        rtcHandler->HandleSDPAnswer(streamId, sdp);
}

void VideoRoomConnection::SDPRenegotiationAnswerReceived(const std::string& streamId, const std::string& sdp)
{
    if (rtcHandler && !rtcHandler->HandleSDPAnswer(streamId, sdp)) {
        status = Failed;
        ConnectionStatusChanged(Failed);
    }
}

bool VideoRoomConnection::PublishOutgoingStream(const std::string& streamId)
{
    if (!rtcHandler) {
        LOG(Logger::Error, kCategory, "%s: no RTC handler", "PublishOutgoingStream");
        return false;
    }
    rtcHandler->SetSDPOfferCallback(
        [weak = weak_from_this(), streamId](const std::string& offer) {
            if (auto self = weak.lock())
                self->PostToOwnerThread([offer, streamId](VideoRoomConnection& connection) {
                    if (connection.signalingClient)
                        connection.signalingClient->SendOutgoingStreamPublishMessage(streamId, offer);
                });
        },
        streamId);
    bool fatal = false;
    if (rtcHandler->CreateOfferSDP(streamId, false, &fatal))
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
    if (connectionKind == 2 && !genericParameters.roomId.empty())
        return genericParameters.roomId;
    auto roomDelegate = delegate.lock();
    return roomDelegate ? roomDelegate->GetRoomID() : std::string();
}

std::string VideoRoomConnection::GetUserID()
{
    auto roomDelegate = delegate.lock();
    return roomDelegate ? roomDelegate->GetUserID() : std::string();
}

std::string VideoRoomConnection::GetPrimaryOutgoingStreamID()
{
    auto roomDelegate = delegate.lock();
    return roomDelegate ? roomDelegate->GetPrimaryOutgoingStreamID() : std::string();
}

std::string VideoRoomConnection::GetPrimaryOutgoingStreamName()
{
    auto roomDelegate = delegate.lock();
    return roomDelegate ? roomDelegate->GetPrimaryOutgoingStreamName() : std::string();
}

BasicStreamSettings VideoRoomConnection::ApplyPrimaryOutgoingStreamSettings()
{
    auto roomDelegate = delegate.lock();
    return roomDelegate ? roomDelegate->ApplyPrimaryOutgoingStreamSettings() : BasicStreamSettings();
}

std::string VideoRoomConnection::GetSignalingURL()
{
    std::string url = serverParameters.signalingUrl;
    // The generic parameters name their server's URL; the server parameters usually carry a copy.
    if (url.empty() && connectionKind == 2)
        url = genericParameters.signalingUrl;
    if (serverParameters.serverKind != 0)
        return url;
    url += "/?roomId=" + GetRoomID();
    if (connectionKind == 1)
        url += "&token=" + streamKeyParameters.streamKey + "&deviceId=" + streamKeyParameters.deviceId;
    return url;
}

void VideoRoomConnection::ConnectionStatusChanged(ConnectionStatus newStatus)
{
    QMetaObject::invokeMethod(
        this,
        [this, newStatus] {
            if (newStatus == Failed) {
                QTimer::singleShot(kReconnectDelayMs, Qt::PreciseTimer, this, [this] {
                    if (!signalingClient)
                        return;
                    signalingClient->CloseConnection();
                    Connect();
                });
            } else if (auto roomDelegate = delegate.lock()) {
                roomDelegate->RoomConnectionComplete();
            }
        },
        Qt::QueuedConnection);
}

// Forwarded operations.

namespace {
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
    if (Missing(signalingClient, kNoClient, "StartOutgoingStream"))
        return;
    LOG(Logger::Debug, kCategory, "Starting outgoing stream: %s", streamId.c_str());
    signalingClient->StartOutgoingStream(streamId, settings);
}

void VideoRoomConnection::StopOutgoingStream(const std::string& streamId)
{
    if (Missing(signalingClient, kNoClient, "StopOutgoingStream"))
        return;
    signalingClient->SendOutgoingStreamDetachMessage(streamId);
    if (Missing(rtcHandler.get(), kNoHandler, "StopOutgoingStream"))
        return;
    rtcHandler->StopStreamAndCloseConnection(streamId);
}

bool VideoRoomConnection::IsOutgoingStreamConnected(const std::string& streamId)
{
    if (Missing(signalingClient, kNoClient, "IsOutgoingStreamConnected"))
        return false;
    return signalingClient->IsOutgoingStreamConnected(streamId);
}

void VideoRoomConnection::RenegotiateSDP(const std::string& streamId, bool reconfigure)
{
    if (Missing(rtcHandler.get(), kNoHandler, "RenegotiateSDP"))
        return;
    rtcHandler->SetSDPOfferCallback(
        [weak = weak_from_this(), streamId](const std::string& offer) {
            if (auto self = weak.lock())
                self->PostToOwnerThread([offer, streamId](VideoRoomConnection& connection) {
                    if (connection.signalingClient)
                        connection.signalingClient->SendOutgoingStreamConfigureSDPMessage(streamId, offer);
                });
        },
        streamId);
    rtcHandler->CreateOfferSDP(streamId, reconfigure, nullptr);
}

void VideoRoomConnection::ConfigureOutgoingStream(const std::string& streamId,
                                                  const StreamComponentConfiguration& configuration)
{
    if (Missing(signalingClient, kNoClient, "ConfigureOutgoingStream"))
        return;
    LOG(Logger::Debug, "Signaling", "Configuring outgoing stream: %s", streamId.c_str());
    signalingClient->SendOutgoingStreamConfigureMessage(streamId, configuration);
}

void VideoRoomConnection::ConfigureOutgoingStreamBitrateCap(const std::string& streamId, int bitrate)
{
    if (Missing(signalingClient, kNoClient, "ConfigureOutgoingStreamBitrateCap"))
        return;
    signalingClient->SendOutgoingStreamConfigureBitrateMessage(streamId, bitrate);
}

void VideoRoomConnection::ConfigureIncomingStream(const std::string& streamId,
                                                  const StreamComponentConfiguration& configuration)
{
    if (Missing(signalingClient, kNoClient, "ConfigureIncomingStream"))
        return;
    LOG(Logger::Debug, "Signaling", "Configuring incoming stream: %s", streamId.c_str());
    signalingClient->SendIncomingStreamConfigureMessage(streamId, configuration, false);
}

void VideoRoomConnection::RestartInboundPeerConnection(const std::string& streamId,
                                                       const StreamComponentConfiguration& configuration)
{
    if (Missing(signalingClient, kNoClient, "RestartInboundPeerConnection"))
        return;
    LOG(Logger::Debug, "Signaling", "Restarting incoming stream: %s", streamId.c_str());
    signalingClient->SendIncomingStreamConfigureMessage(streamId, configuration, true);
}

bool VideoRoomConnection::IsPublisherStream(const std::string& streamId)
{
    if (Missing(signalingClient, kNoClient, "IsPublisherStream"))
        return false;
    return signalingClient->IsPublisherStream(streamId);
}

std::string VideoRoomConnection::GetIncomingStreamDisplayName(const std::string& streamId)
{
    if (Missing(signalingClient, kNoClient, "GetIncomingStreamDisplayName"))
        return {};
    return signalingClient->GetIncomingStreamDisplayName(streamId);
}

bool VideoRoomConnection::GetActiveSpeaker(std::string& speaker, const std::vector<std::string>& excluded)
{
    if (Missing(rtcHandler.get(), kNoHandler, "GetActiveSpeaker"))
        return false;
    return rtcHandler->GetActiveSpeaker(speaker, excluded);
}

bool VideoRoomConnection::SendDataChannelMessage(const std::string& text)
{
    if (Missing(rtcHandler.get(), kNoHandler, "SendDataChannelMessage"))
        return false;
    if (text.empty())
        return false;
    return rtcHandler->SendDataChannelMessage(text);
}

void VideoRoomConnection::StartRecording()
{
    if (!Missing(signalingClient, kNoClient, "StartRecording"))
        signalingClient->StartRecording();
}

void VideoRoomConnection::StopRecording()
{
    if (!Missing(signalingClient, kNoClient, "StopRecording"))
        signalingClient->StopRecording();
}

std::string VideoRoomConnection::GetRecordingID()
{
    if (Missing(signalingClient, kNoClient, "GetRecordingID"))
        return {};
    return signalingClient->GetRecordingID();
}

void VideoRoomConnection::KickFromRoom(const std::string& participant)
{
    if (!Missing(signalingClient, kNoClient, "KickFromRoom"))
        signalingClient->KickFromRoom(participant);
}

void VideoRoomConnection::MuteParticipant(const std::string& participant)
{
    if (!Missing(signalingClient, kNoClient, "MuteParticipant"))
        signalingClient->MuteParticipant(participant);
}

void VideoRoomConnection::MuteAll()
{
    if (!Missing(signalingClient, kNoClient, "MuteAll"))
        signalingClient->MuteAll();
}

void VideoRoomConnection::AddRoomStatusListener(RoomStatusListener* listener)
{
    statusListeners.insert(listener);
}

void VideoRoomConnection::RemoveRoomStatusListener(RoomStatusListener* listener)
{
    statusListeners.erase(listener);
}

} // namespace Halvoren

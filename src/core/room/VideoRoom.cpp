/*
 * Runs the room core behind one VideoRoom object that passes room calls to the current
 * VideoRoomConnection, if there is one. Init sets up the conversion pool, the playback devices and
 * the two stream managers, and Terminate takes them down after the connection. StartConnection
 * builds connections through RetryConnection, which stores one only once Connect succeeds. Calls
 * made here on the stored connection run under a recursive mutex, so the same thread can enter
 * room methods again from inside one. Outgoing streams get their settings in the manager before
 * the connection is asked to start them.
 */
#include "room/input/RemoteInputHandler.h"
#include "room/VideoRoom.h"

#include "audio/AudioPlaybackDeviceManager.h"
#include "capture/file/VideoFileMetadata.h"
#include "log/Logger.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoomConnection.h"
#include "video/VideoFrameTransformer.h"

#include <QCoreApplication>

namespace Halvoren {

std::shared_ptr<VideoRoom> VideoRoom::Instance()
{
    static const std::shared_ptr<VideoRoom> instance = std::make_shared<VideoRoom>();
    return instance;
}

VideoRoom::VideoRoom()
    : incomingStreamManager_(std::make_shared<IncomingStreamManager>()),
      outgoingStreamManager_(std::make_shared<OutgoingStreamManager>())
{
    // Stream events are queued to the incoming manager from media and signalling threads and handled
    // on the main thread, whichever thread happens to create the room first.
    if (const auto* application = QCoreApplication::instance())
        incomingStreamManager_->moveToThread(application->thread());
    // A media file opened to read its metadata waits here for the capture that follows.
    VideoFileMetadata::SetCachedFileReceiver(
        [manager = std::weak_ptr<OutgoingStreamManager>(outgoingStreamManager_)](const auto& file) {
            // The receiver is registered outside the room and may be called after the manager is
            // gone, so it holds the manager weakly and then drops the file.
            if (const auto outgoing = manager.lock())
                outgoing->SetCachedVideoFile(file);
        });
}

// Terminate has to be called before this point: destruction itself stops neither the thread pool
// nor the playback device manager.
VideoRoom::~VideoRoom() = default;

void VideoRoom::Init(std::weak_ptr<VideoRoomDelegate> delegate)
{
    LOG(Logger::Debug, "VideoRoom", "Initializing");
    // Every conversion of the room's pictures (views, cards, files) runs on this pool, for as long as
    // the room lives.
    VideoFrameTransformer::CreateThreadPool();
    // The speakers are listed and played from the room's start, before any connection; a machine
    // without sound logs why and the room goes on.
    Stream::AudioPlaybackDeviceManager::Instance()->Init();
    outgoingStreamManager_->Init(delegate);
    incomingStreamManager_->Init(delegate);
}

void VideoRoom::Terminate()
{
    LOG(Logger::Debug, "VideoRoom", "Terminating");
    // The connection was given both managers through Streams(), so it is ended before they are
    // shut down.
    CloseConnection();
    outgoingStreamManager_->Deinit();
    incomingStreamManager_->ShutDown();
    // After the managers: a capture converting its last frames still has the pool's threads.
    VideoFrameTransformer::DestroyThreadPool();
    // Last: the stream managers' captures and sinks may still reach the device until they are down.
    Stream::AudioPlaybackDeviceManager::Instance()->Deinit();
}

void VideoRoom::CloseConnection()
{
    // Leaving the room ends every grant of remote control with it.
    RemoteInputHandler::Instance()->ClearInputID({});
    std::lock_guard lock(mutex);
    if (!connection)
        return;
    // Disconnect needs the signaling client that Terminate destroys, so the two cannot change
    // places. A caller that took the connection from GetConnection may keep the object alive
    // beyond reset().
    connection->Disconnect();
    connection->Terminate();
    connection.reset();
}

// Makes up to two attempts, each on a fresh object from the factory, and returns 0 on the first
// Connect that succeeds or -1 when both fail. The mutex is held the whole time, so forwarded room
// calls from other threads wait. A connection already stored stays in place until a new one
// replaces it.
int VideoRoom::RetryConnection(const std::function<std::shared_ptr<VideoRoomConnection>()>& factory)
{
    std::lock_guard lock(mutex);
    auto first = factory();
    first->Init();
    if (first->Connect()) {
        connection = std::move(first);
        return 0;
    }
    auto second = factory();
    first.reset();
    second->Init();
    if (second->Connect()) {
        connection = std::move(second);
        return 0;
    }
    second->Disconnect();
    return -1;
}

int VideoRoom::StartConnection(std::weak_ptr<VideoRoomDelegate> delegate, const ServerConnectionParameters& server,
                               const TokenConnectionParameters& parameters, bool publishPrimaryStream,
                               const SubscriptionOptions& options)
{
    // Capturing by reference works because RetryConnection calls the factory before it returns.
    // The arguments are copied into each connection, not moved, so a second attempt starts with
    // the same values.
    return RetryConnection([&] {
        return std::make_shared<VideoRoomConnection>(Streams(), delegate, server, parameters, publishPrimaryStream,
                                                     options);
    });
}

int VideoRoom::StartConnection(std::weak_ptr<VideoRoomDelegate> delegate, const ServerConnectionParameters& server,
                               const StreamKeyConnectionParameters& parameters, bool publishPrimaryStream,
                               const SubscriptionOptions& options)
{
    return RetryConnection([&] {
        return std::make_shared<VideoRoomConnection>(Streams(), delegate, server, parameters, publishPrimaryStream,
                                                     options);
    });
}

int VideoRoom::StartConnection(std::weak_ptr<VideoRoomDelegate> delegate, const ServerConnectionParameters& server,
                               const GenericJanusVideoRoomParameters& parameters, bool publishPrimaryStream,
                               const SubscriptionOptions& options)
{
    return RetryConnection([&] {
        return std::make_shared<VideoRoomConnection>(Streams(), delegate, server, parameters, publishPrimaryStream,
                                                     options);
    });
}

bool VideoRoom::StartOutgoingStream(const StreamSettings& settings, std::string streamId)
{
    // An empty ID asks for a new one, made from the user ID as owner; with no connection the owner
    // stays empty. The lock covers just that lookup, so GenerateStreamID and ApplyStreamSettings
    // run without this method holding it.
    if (streamId.empty()) {
        std::string owner;
        {
            std::lock_guard lock(mutex);
            if (connection)
                owner = connection->GetUserID();
        }
        streamId = settings.GenerateStreamID(owner).ToString(true);
    }
    outgoingStreamManager_->ApplyStreamSettings(streamId, settings);
    std::lock_guard lock(mutex);
    if (!connection)
        return false;
    // A stream that already has a capture and is connected is renegotiated instead of started
    // again. The forwarding method locks the mutex a second time on this thread, which only a
    // recursive mutex permits.
    auto record = outgoingStreamManager_->GetStream(streamId);
    if (record && record->capture && connection->IsOutgoingStreamConnected(streamId))
        RenegotiateOutboundPeerConnection(streamId, false);
    else
        connection->StartOutgoingStream(streamId, settings.GetBasicSettings());
    return true;
}

void VideoRoom::StopAllStreamsOfType(StreamType type)
{
    // The lock is taken anew for each record, so the connection can be closed between two of them
    // and has to be tested every time.
    for (const auto& record : outgoingStreamManager_->GetStreamsWithTypes({type})) {
        std::lock_guard lock(mutex);
        if (connection)
            connection->StopOutgoingStream(record->streamId);
    }
}

std::shared_ptr<VideoRoomConnection> VideoRoom::GetConnection()
{
    std::lock_guard lock(mutex);
    return connection;
}

// Forwarded operations: without a connection each does nothing and returns its neutral value.
#define HALVOREN_FORWARD(neutral, call)  \
    std::lock_guard lock(mutex);         \
    if (!connection)                     \
        return neutral;                  \
    return connection->call;

// The empty first argument makes the macro expand to a plain return, and returning the result of a
// void call is allowed in a void function.
void VideoRoom::RestartInboundPeerConnection(const std::string& streamId,
                                             const StreamComponentConfiguration& configuration)
{
    HALVOREN_FORWARD(, RestartInboundPeerConnection(streamId, configuration))
}

void VideoRoom::ConfigureIncomingStream(const std::string& streamId, const StreamComponentConfiguration& configuration)
{
    HALVOREN_FORWARD(, ConfigureIncomingStream(streamId, configuration))
}

void VideoRoom::ConfigureOutgoingStream(const std::string& streamId, const StreamComponentConfiguration& configuration)
{
    HALVOREN_FORWARD(, ConfigureOutgoingStream(streamId, configuration))
}

void VideoRoom::ConfigureOutgoingStreamBitrateCap(const std::string& streamId, int bitrate)
{
    HALVOREN_FORWARD(, ConfigureOutgoingStreamBitrateCap(streamId, bitrate))
}

void VideoRoom::RenegotiateOutboundPeerConnection(const std::string& streamId, bool reconfigure)
{
    HALVOREN_FORWARD(, RenegotiateSDP(streamId, reconfigure))
}

std::string VideoRoom::GetUserID()
{
    HALVOREN_FORWARD(std::string(), GetUserID())
}

void VideoRoom::StopOutgoingStream(const std::string& streamId)
{
    HALVOREN_FORWARD(, StopOutgoingStream(streamId))
}

bool VideoRoom::SendDataChannelMessage(const std::string& text)
{
    HALVOREN_FORWARD(false, SendDataChannelMessage(text))
}

// Listeners are held by the connection, not by the room: without one nothing is registered, and a
// later StartConnection brings a new connection that does not know them.
void VideoRoom::AddRoomStatusListener(RoomStatusListener* listener)
{
    HALVOREN_FORWARD(, AddRoomStatusListener(listener))
}

void VideoRoom::RemoveRoomStatusListener(RoomStatusListener* listener)
{
    HALVOREN_FORWARD(, RemoveRoomStatusListener(listener))
}

void VideoRoom::StartRecording()
{
    HALVOREN_FORWARD(, StartRecording())
}

void VideoRoom::StopRecording()
{
    HALVOREN_FORWARD(, StopRecording())
}

bool VideoRoom::IsPublisherStream(const std::string& streamId)
{
    HALVOREN_FORWARD(false, IsPublisherStream(streamId))
}

// Written out instead of using the macro because the name is corrected after the lock is released.
// No connection and an empty name both give "Unknown".
std::string VideoRoom::GetIncomingStreamDisplayName(const std::string& streamId)
{
    std::string name;
    {
        std::lock_guard lock(mutex);
        if (!connection)
            return "Unknown";
        name = connection->GetIncomingStreamDisplayName(streamId);
    }
    StreamUtils::CorrectIncomingStreamDisplayName(name);
    return name.empty() ? "Unknown" : name;
}

uint64_t VideoRoom::GetParticipantAppearance(const std::string& participantId)
{
    HALVOREN_FORWARD(uint64_t(0), GetParticipantAppearance(participantId))
}

std::string VideoRoom::GetRecordingID()
{
    HALVOREN_FORWARD(std::string(), GetRecordingID())
}

std::string VideoRoom::GetRoomID()
{
    HALVOREN_FORWARD(std::string(), GetRoomID())
}

std::string VideoRoom::GetPrimaryOutgoingStreamID()
{
    HALVOREN_FORWARD(std::string(), GetPrimaryOutgoingStreamID())
}

// Without a connection speaker is left untouched, so callers must test the result before reading
// it.
bool VideoRoom::GetActiveSpeaker(std::string& speaker, const std::vector<std::string>& excluded)
{
    HALVOREN_FORWARD(false, GetActiveSpeaker(speaker, excluded))
}

void VideoRoom::KickFromRoom(const std::string& participant)
{
    HALVOREN_FORWARD(, KickFromRoom(participant))
}

void VideoRoom::MuteParticipant(const std::string& participant)
{
    HALVOREN_FORWARD(, MuteParticipant(participant))
}

void VideoRoom::MuteAll()
{
    HALVOREN_FORWARD(, MuteAll())
}

#undef HALVOREN_FORWARD

} // namespace Halvoren

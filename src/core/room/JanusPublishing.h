#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "room/JanusVideoRoomClient.h"

namespace Halvoren {

// The signalling client's published streams: a plug-in handle per stream beside the primary one,
// joined as publisher, its offer published and renegotiated, its bitrate capped; on our own servers
// the stream's metadata announced at its start and end.
//
// Threads: the Qt main thread, as its client; SendOutgoingStreamConfigureBitrateMessage may be called
// from any thread and sends from the Qt main thread. outgoingStreamsMutex_ guards outgoingStreams_
// and startedOutgoingStreamIds_, so that the lookups may be called from any thread.
class JanusPublishing {
public:
    using json = nlohmann::json;
    using Message = JanusVideoRoomClient::Message;
    using OutgoingStream = JanusVideoRoomClient::OutgoingStream;
    using StreamComponent = JanusVideoRoomClient::StreamComponent;

    explicit JanusPublishing(JanusVideoRoomClient& client);

    void StartOutgoingStream(const std::string& streamId, const BasicStreamSettings& settings);
    // Our camera's stream, published over the primary handle.
    void AddPrimaryStream(const std::string& streamId, const BasicStreamSettings& settings, uint64_t handleId);
    // The session ends: the streams that were up, which are forgotten.
    std::vector<std::string> EndStreams();

    bool HandleOutgoingStreamPluginAttachResponse(const json& message);
    bool HandleOutgoingStreamJoinRoomResponse(const json& message);
    bool HandleOutgoingStreamPublishResponse(const json& message);
    bool HandleOutgoingStreamConfigurationUpdateResponse(const json& message);

    void SendOutgoingStreamPublishMessage(const std::string& streamId, const std::string& sdp);
    void SendOutgoingStreamConfigureSDPMessage(const std::string& streamId, const std::string& sdp);
    void SendOutgoingStreamConfigureBitrateMessage(const std::string& streamId, int32_t bitrate);
    void SendOutgoingStreamConfigureMessage(const std::string& streamId,
                                            const StreamComponentConfiguration& configuration);
    void SendOutgoingStreamDetachMessage(const std::string& streamId);
    void SendStreamMetadataStartMessage(const std::shared_ptr<OutgoingStream>& stream);
    void SendStreamMetadataEndMessage(const std::string& streamId);

    std::shared_ptr<OutgoingStream> GetOutgoingStreamInfo(const std::string& streamId);
    std::shared_ptr<OutgoingStream> GetOutgoingStreamInfoForTransaction(const std::string& transaction);
    uint64_t GetHandleIDForOutgoingStreamID(const std::string& streamId);
    std::string GetOutgoingStreamIDForHandleID(uint64_t handleId);
    std::vector<StreamComponent> GetComponentsForOutgoingStreamID(const std::string& streamId);
    bool IsOutgoingStream(const std::string& streamId);
    bool WasOutgoingStream(const std::string& streamId);
    bool IsOutgoingStreamConnected(const std::string& streamId);

private:
    using Client = JanusVideoRoomClient;

    JanusVideoRoomClient& client_;
    std::mutex outgoingStreamsMutex_;
    std::map<std::string, std::shared_ptr<OutgoingStream>> outgoingStreams_;
    std::set<std::string> startedOutgoingStreamIds_;
};

} // namespace Halvoren

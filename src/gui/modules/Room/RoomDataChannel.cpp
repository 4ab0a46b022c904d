// The room's data channel: sending through the room's core, and the local stream's state. GUI thread.
#include "modules/Room/RoomDataChannel.h"

#include <nlohmann/json.hpp>

#include "modules/Drawings/DrawingsJson.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/Room/StreamItem.h"
#include "room/DataChannelMessageType.h"

// The stream list is kept by reference and must outlive this object; the link's functions are
// moved in.
RoomDataChannel::RoomDataChannel(const RoomStreamList& streams, Link link) : streams_(streams), link_(std::move(link))
{
}

RoomDataChannel::~RoomDataChannel() = default;

bool RoomDataChannel::SendDataChannelMessage(const std::string& text)
{
    // Both functions of the link must be set: calling an empty std::function throws.
    return link_.send(text);
}

std::string RoomDataChannel::GetConnectionUserID()
{
    return link_.connectionUserId();
}

void RoomDataChannel::BroadcastLocalStreamState()
{
    const auto stream = streams_.GetLocalParticipantStream();
    if (!stream) {
        return;
    }
    // A switch counts as on only with a source behind it: an enabled microphone without an audio
    // source is sent as false.
    const bool audio = stream->IsAudioCaptureEnabled(false) && stream->HasAudioSource();
    const bool video = stream->IsVideoCaptureEnabled(false) && stream->HasVideoSource();
    nlohmann::json body{{"message", {{"isAudioEnabled", audio}, {"isVideoEnabled", video}}},
                        {"streamId", stream->GetKey()}};
    // The body is built once and only its type is replaced, so both kinds of message carry the
    // same state.
    for (const char* type : {Halvoren::DataChannelMessageType::kStreamStateBroadcast,
                             Halvoren::DataChannelMessageType::kStreamStateBroadcastLegacy}) {
        body["type"] = type;
        SendDataChannelMessage(DrawingsJson::Dump(body));
    }
}

// Texts from the media server, whatever they hold, each line one WebSocket text frame, handed to the
// signalling client of a room connection that is set up (its WebRTC handler included) but never dialled:
// events, errors, participant lists, offers and candidates that answer nothing it asked.
#include <sstream>

#include "core/room/FakeRoomDelegate.h"
#include "fuzz/FuzzSupport.h"
#include "room/JanusVideoRoomClient.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren;
    auto delegate = std::make_shared<Test::FakeRoomDelegate>("4101", "fuzz", "0f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a3f|fuzz");
    ServerConnectionParameters server;
    server.signalingUrl = "ws://127.0.0.1:9";
    server.serverKind = 3;
    GenericJanusVideoRoomParameters parameters;
    parameters.roomId = "4101";
    auto connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), delegate, server,
                                                            parameters, false, SubscriptionOptions());
    connection->Init();
    std::istringstream frames(Fuzz::Text(data, size));
    for (std::string frame; std::getline(frames, frame);) {
        if (auto* client = connection->GetSignalingClient())
            client->OnTextMessageReceived(QString::fromUtf8(frame.data(), qsizetype(frame.size())));
        Fuzz::Settle();
    }
    connection->Terminate();
    Fuzz::Settle();
    return 0;
}

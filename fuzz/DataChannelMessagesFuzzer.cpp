// A data-channel text, whatever it holds, as each of its readers gets it: the incoming streams'
// state, description and colour messages, the video quality requests, and remote control. The first
// line is the stream it came in on, the rest the text.
#include "core/room/FakeRoomDelegate.h"
#include "fuzz/FuzzSupport.h"
#include "room/DataChannelMessage.h"
#include "room/IncomingStreamManager.h"
#include "capture/StreamIdentifier.h"
#include "room/input/RemoteInputHandler.h"
#include "room/stream/VideoQualityAdapter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren;
    auto delegate = std::make_shared<Test::FakeRoomDelegate>("4101", "fuzz", "own|fuzz");
    auto incoming = std::make_shared<IncomingStreamManager>();
    incoming->Init(delegate);
    const auto [streamId, text] = Fuzz::SplitFirstLine(data, size);
    const DataChannelMessage message(streamId, text, "1");
    incoming->OnDataChannelMessage(message);

    VideoQualityAdapter quality("own|fuzz", VideoQualityAdaptation(),
                                        {[](const std::string&) { return true; }, [](const std::string&, int) {},
                                         [] { return std::string("fuzz"); }});
    quality.OnDataChannelMessage(message);

    RemoteInputHandler input;
    input.Init(RemoteInputOptions {true, true});
    input.SetInputID("own|fuzz");
    // The carrying participant is in the room and the service vouches for it as the stream's owner, so
    // the checks past the sender's are reached too.
    input.SetDirectory([](const std::string&) { return uint64_t(1); });
    const std::string owner = StreamIdentifier(streamId, true).ownerID;
    input.SetVouchedParticipants({{message.participantId, owner, owner, "fuzz"}});
    input.HandleMessage(message);
    Fuzz::Settle();
    incoming->ShutDown();
    return 0;
}

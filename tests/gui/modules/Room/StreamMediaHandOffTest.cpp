// The way the room gives a stream's received frames, chosen when the core wires the stream: the first
// preview route that claims the stream, else the stream's item; nothing once the room is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "gui/modules/Room/TestRoom.h"
#include "modules/Room/PreviewFrameRoute.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// Claims the streams it is given and keeps their frames.
class ClaimingRoute : public PreviewFrameRoute {
public:
    explicit ClaimingRoute(std::vector<std::string> claimed) : claimed_(std::move(claimed)) {}
    VideoRoomDelegate::VideoFrameCallback RouteFor(const std::string& streamId) override
    {
        if (std::find(claimed_.begin(), claimed_.end(), streamId) == claimed_.end())
            return {};
        return [this](std::shared_ptr<VideoFrameBuffer> frame) { frames.push_back(std::move(frame)); };
    }
    std::vector<std::shared_ptr<VideoFrameBuffer>> frames;

private:
    std::vector<std::string> claimed_;
};

TEST(StreamMediaHandOffTest, FramesTakeTheFirstRouteThatClaimsTheirStreamElseTheItem)
{
    // The routes outlive the room, as their owner's do.
    ClaimingRoute first({"card", "both"});
    ClaimingRoute second({"screen", "both"});
    auto room = TestRoom::Create();
    room->AddPreviewFrameRoute(&first);
    room->AddPreviewFrameRoute(&second);
    room->AddPreviewFrameRoute(nullptr);
    const std::string alice = ParticipantId("alice");
    const auto item = StreamItem::CreateIncoming(room, alice, "Alice", true);
    room->AddStream(item);

    struct Case {
        const char* streamId;
        size_t toFirst, toSecond;
        bool toItem;
    };
    const Case cases[] = {
        {"card", 1, 0, false},
        {"screen", 0, 1, false},
        {"both", 1, 0, false},
        {"", 0, 0, true}, // alice's: no route claims it
        {"unknown", 0, 0, false},
    };
    for (const auto& c : cases) {
        const std::string id = *c.streamId ? c.streamId : alice;
        first.frames.clear();
        second.frames.clear();
        item->SetCurrentFrame(nullptr);
        const auto frame = std::make_shared<TestFrame>(64, 36);
        const auto route = room->StreamRoom::GetVideoFrameCallback(id);
        ASSERT_TRUE(route) << id;
        route(frame);
        EXPECT_EQ(first.frames.size(), c.toFirst) << id;
        EXPECT_EQ(second.frames.size(), c.toSecond) << id;
        EXPECT_EQ(item->GetCurrentFrame() == frame, c.toItem) << id;
    }

    // Once the room is gone, a way it handed out drops the frames.
    const auto toCard = room->StreamRoom::GetVideoFrameCallback("card");
    const auto toAlice = room->StreamRoom::GetVideoFrameCallback(alice);
    first.frames.clear();
    room->Terminate();
    std::weak_ptr<TestRoom> weak = room;
    room.reset();
    QCoreApplication::processEvents();
    ASSERT_TRUE(weak.expired());
    toCard(std::make_shared<TestFrame>(64, 36));
    toAlice(std::make_shared<TestFrame>(64, 36));
    EXPECT_TRUE(first.frames.empty());
}

} // namespace

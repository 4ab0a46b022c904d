// A received participant's layer holds no more ink than its budget: shapes over it are dropped with
// one log line per participant, whoever else draws is unaffected, and what the participant takes back
// (undo, delete-all) frees the budget again. Driven through received data-channel messages.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/modules/Room/TestRoom.h"
#include "modules/Drawings/DrawingsJson.h"
#include "modules/Drawings/DrawingsPaintBudget.h"
#include "modules/Drawings/DrawingsShape.h"
#include "support/LogTail.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using nlohmann::json;

namespace {

constexpr const char* kOverBudget = "beyond its layer's paint budget";

// A broad stroke across the picture: a large share of the budget in one shape.
std::shared_ptr<DrawingsLine> WideLine(const std::string& id)
{
    auto line = std::make_shared<DrawingsLine>();
    line->SetId(id);
    line->SetStartingPoint(0, 360);
    line->SetEndPoint(1280, 360);
    line->SetStrokeWidth(100);
    line->SetColor(QColor(255, 0, 0));
    return line;
}

double LineInk()
{
    return DrawingsPaintBudget::InkOf(*WideLine("unit"));
}

// How many of those lines fill one participant's budget.
int LinesInBudget()
{
    return static_cast<int>(std::floor(DrawingsPaintBudget::ParticipantBudget() / LineInk()));
}

json Lines(const std::string& prefix, int count)
{
    json shapes = json::array();
    for (int i = 0; i < count; ++i) {
        shapes.push_back(WideLine(prefix + std::to_string(i))->ToJSON());
    }
    return shapes;
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class DrawingsPaintBudgetTest : public testing::Test {
protected:
    void SetUp() override
    {
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        stream = room->AddIncoming(ParticipantId("presenter"), "Presenter");
    }
    void Receive(const std::string& sender, const json& shapes, bool clear = false, bool clearAll = false)
    {
        const json message{{"type", "draw-canvas-broadcast"},
                           {"streamId", stream->GetKey()},
                           {"streamType", "basic"},
                           {"message", {{"clearCanvas", clear}, {"clearAllCanvas", clearAll}, {"shapes", shapes}}}};
        room->OnDataChannelMessage(DataChannelMessage(ParticipantId(sender), DrawingsJson::Dump(message)));
    }
    size_t Held(const std::string& sender) { return stream->GetParticipantDrawings(ParticipantId(sender)).size(); }

    std::shared_ptr<TestRoom> room;
    std::shared_ptr<StreamItem> stream;
};

TEST_F(DrawingsPaintBudgetTest, ShapesOverTheBudgetAreDroppedWithOneLogLine)
{
    const int fill = LinesInBudget();
    ASSERT_GT(fill, 10) << "the budget holds a fair number of broad strokes";
    ASSERT_LT(fill, 1000) << "the lines reach the budget before the shape count does";
    struct Case {
        const char* name;
        int sent;
        int kept;
    };
    const Case cases[] = {
        {"under", fill - 1, fill - 1},
        {"at", fill, fill},
        {"one over", fill + 1, fill},
        {"far over", fill * 3, fill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        LogTail log;
        Receive("alice", Lines("a", c.sent));
        EXPECT_EQ(Held("alice"), static_cast<size_t>(c.kept));
        EXPECT_LE(c.kept * LineInk(), DrawingsPaintBudget::ParticipantBudget());
        // A re-broadcast of the same shapes (as senders repeat theirs) and another one over: still one line.
        Receive("alice", Lines("a", c.sent));
        Receive("alice", Lines("more", 1));
        EXPECT_EQ(Held("alice"), static_cast<size_t>(std::min(c.sent + 1, fill)));
        EXPECT_EQ(Occurrences(log.Text(), kOverBudget), c.sent + 1 > fill ? 1 : 0) << log.Text();
    }
}

TEST_F(DrawingsPaintBudgetTest, OthersAndTheUsersOwnDrawingAreUnaffected)
{
    const int fill = LinesInBudget();
    Receive("alice", Lines("a", fill * 2));
    ASSERT_EQ(Held("alice"), static_cast<size_t>(fill));

    Receive("bob", Lines("b", fill));
    EXPECT_EQ(Held("bob"), static_cast<size_t>(fill)) << "another participant has a budget of its own";

    for (int i = 0; i < fill * 2; ++i) {
        stream->AddDrawingsShape(UserId("me"), WideLine("mine" + std::to_string(i)));
    }
    EXPECT_EQ(stream->GetParticipantDrawings(UserId("me")).size(), static_cast<size_t>(fill * 2))
        << "the user's own drawing is not counted";
}

TEST_F(DrawingsPaintBudgetTest, UndoAndDeleteAllFreeTheBudget)
{
    const int fill = LinesInBudget();
    Receive("alice", Lines("a", fill));
    Receive("alice", Lines("late", 1));
    ASSERT_EQ(Held("alice"), static_cast<size_t>(fill));

    // An undo arrives as the sender's remaining shapes, replacing what was held.
    Receive("alice", Lines("a", fill - 1), true);
    Receive("alice", Lines("after undo", 1));
    EXPECT_EQ(Held("alice"), static_cast<size_t>(fill));
    EXPECT_EQ(stream->GetParticipantDrawings(ParticipantId("alice")).back()->GetId(), "after undo0");

    // The sender deleting its own drawings.
    Receive("alice", json::array(), true);
    Receive("alice", Lines("fresh", fill));
    EXPECT_EQ(Held("alice"), static_cast<size_t>(fill));

    // Someone with the right clearing everyone's.
    Receive("bob", json::array(), true, true);
    ASSERT_EQ(Held("alice"), 0u);
    Receive("alice", Lines("again", fill));
    EXPECT_EQ(Held("alice"), static_cast<size_t>(fill));
}

} // namespace

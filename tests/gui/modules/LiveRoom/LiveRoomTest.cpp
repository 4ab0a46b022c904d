// What the least live-room screen shows of the room model: a line per stream, "name — owner", in
// the viewer order, following streams that come, are renamed and go.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "gui/modules/Room/TestRoom.h"
#include "modules/LiveRoom/LiveRoom.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

TEST(LiveRoomTest, StreamLinesFollowTheItems)
{
    const auto room = LiveRoom::Create();
    room->StartInit();
    room->SetUserID(UserId("me"));
    room->SetUserDisplayName("Me");
    QSignalSpy changed(room.get(), &LiveRoom::ScreenChanged);
    const auto add = [&](const std::string& id, const std::string& name) {
        room->AddStream(StreamItem::CreateIncoming(room, id, name, true));
    };
    add(ParticipantId("alice"), "Alice");
    add(ScreenshareId("s", "alice"), "Alice | Screen");
    add(ScreenshareId("m", "me"), "My screen");
    // Content ahead of participants, each kind in its order of arrival.
    EXPECT_EQ(room->GetStreamLines(), (QStringList{QString::fromUtf8("Alice | Screen \u2014 Alice"),
                                                   QString::fromUtf8("My screen \u2014 Me"),
                                                   QString::fromUtf8("Alice \u2014 Alice")}));
    const int before = changed.count();
    EXPECT_GT(before, 0);
    room->GetStream(ParticipantId("alice"))->SetName("Alice B");
    EXPECT_GT(changed.count(), before);
    room->RemoveStream(ScreenshareId("s", "alice"));
    EXPECT_EQ(room->GetStreamLines(), (QStringList{QString::fromUtf8("My screen \u2014 Me"),
                                                   QString::fromUtf8("Alice B \u2014 Alice B")}));
    room->Terminate();
    EXPECT_TRUE(room->GetStreamLines().isEmpty());
}

} // namespace

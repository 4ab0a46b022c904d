// The top bar's controller against the fake service: who may record and who gets a single-use link,
// the exact link, and that it reaches the clipboard only once the service has activated it; a failure
// of either step is logged, said, and leaves the clipboard as it was.
#include <gtest/gtest.h>

#include <functional>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include "core/backend/FakeServiceFixture.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/StreamItem.h"
#include "modules/TopMenu/TopMenuController.h"
#include "support/LogTail.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Feature = Backend::RoomAccessEntity::BackendFeature;
using Right = Backend::BackendPermission;

namespace {

// The names of the signals an object emits without arguments, in the order it emits them.
class NotifyOrder : public QObject {
    Q_OBJECT
public:
    // Only methods from methodOffset() on are visited, so signals inherited from base classes are
    // left out. A signal that carries an argument, such as SpecialInviteLinkCopied, is not
    // followed either, so it never shows up in the recorded lists.
    void Follow(QObject& object)
    {
        const QMetaObject* meta = object.metaObject();
        // The text has to match the slot's signature exactly, because indexOfSlot() answers -1 for
        // a name it does not find. Like the loop's i, the index is absolute, which is what the
        // index-based connect() expects.
        const int slot = metaObject()->indexOfSlot("Told()");
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
                QMetaObject::connect(&object, i, this, slot);
        }
    }
    QStringList told;
public Q_SLOTS:
    // One slot serves all the signals: the index of the signal being delivered gives its name.
    // sender() is null outside a signal delivery, so this must not be called directly.
    void Told() { told.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name())); }
};

// Gives each test a controller already bound to room-7 with the user "me", so the signals of that
// first binding are over before a test starts to listen.
class TopMenuControllerTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        Backend::RoomAccessEntity::MinimalRoom info;
        info.id = "room-7";
        info.roomHash = "hash-7";
        info.displayName = "Seven";
        room->SetRoomInformation(info);
        menu.SetRoomParts(room->GetParts());
    }

    std::shared_ptr<TestRoom> room;
    // Declared after the room, so it is destroyed before the fixture lets go of the room it is
    // bound to.
    TopMenuController menu;
};

// Recording needs the feature and the SessionCreate right together. The link needs InviteCreate in
// a room that is not public and has neither required two-factor sign-in nor forensic watermarking;
// each of those three alone takes it away.
TEST_F(TopMenuControllerTest, RecordingAndTheSingleUseLinkFollowModeRightsAndRoom)
{
    const struct {
        const char* name;
        std::set<Feature> features;
        std::set<Right> rights;
        bool isPublic;
        bool record;
        bool invite;
    } cases[] = {
        {"no rights", {}, {}, false, false, false},
        {"recorder", {Feature::AllowRecording}, {Right::SessionCreate}, false, true, false},
        {"recording right without the feature", {}, {Right::SessionCreate}, false, false, false},
        {"inviter", {}, {Right::InviteCreate}, false, false, true},
        {"inviter in a public room", {}, {Right::InviteCreate}, true, false, false},
        {"inviter behind two-factor sign-in", {Feature::AllowRequiredRoomMFA}, {Right::InviteCreate}, false, false, false},
        {"inviter in a watermarked room", {Feature::AllowForensicWatermarking}, {Right::InviteCreate}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one room, so both settings are written each time; otherwise the rows
        // after "inviter in a public room" would inherit its public flag.
        room->SetRoomPublic(c.isPublic);
        room->SetRoomAccess(MakeAccess(c.features, c.rights));
        EXPECT_EQ(menu.CanRecord(), c.record);
        EXPECT_EQ(menu.IsSpecialInviteAvailable(), c.invite);
    }
    // Back to the state of the "recorder" row, where recording was allowed, so that the mode alone
    // explains the two refusals that follow.
    room->SetRoomPublic(false);
    room->SetRoomAccess(MakeAccess({Feature::AllowRecording}, {Right::SessionCreate}));
    room->SetRoomMode(RoomMode::ViewOnly);
    EXPECT_FALSE(menu.CanRecord()) << "a viewer records nothing";
    room->SetRoomMode(RoomMode::StreamOnly);
    EXPECT_FALSE(menu.CanRecord()) << "nor does a stream-only room";
    EXPECT_EQ(menu.GetRoomName(), "Seven");
    EXPECT_EQ(menu.GetUserId(), QString::fromStdString(UserId("me")));
}

// Each change of the room tells the bar only what it changed, in the order the bar is told at the start.
TEST_F(TopMenuControllerTest, EachChangeTellsItsOwnProperty)
{
    NotifyOrder order;
    order.Follow(menu);
    QStringList& told = order.told;
    // Returns a copy of the names emitted during the change. This relies on direct delivery: the
    // controller and the recorder live in the same thread, so the list is complete when change()
    // returns.
    const auto after = [&](const std::function<void()>& change) {
        told.clear();
        change();
        return told;
    };
    // Kept in a variable because two rows set the very same pointer: the first must announce the
    // stream and its id, the second must stay silent.
    const auto stream = StreamItem::CreateIncoming(room, ParticipantId("alice"), "Alice", true);
    // The rows run in order on one room and one controller, and each starts from what the earlier
    // ones left. Moving a row can change which values really differ, and with them the signals
    // expected.
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList expected;
    } cases[] = {
        {"bound", [&] { menu.SetRoomParts(room->GetParts()); },
         {"CanRecordChanged", "UserDeviceIdChanged", "UserAuthTypeChanged", "UserEmailChanged", "UserDisplayNameChanged",
          "RoomNameChanged", "RoomOwnerChanged", "ParticipantListChanged", "RoomIdChanged", "UserIdChanged",
          "RoomModeChanged", "IsRoomLockedChanged", "RecordingStatusChanged", "RoomAccessChanged",
          "IsSpecialInviteAvailableChanged", "RecordingTimeChanged"}},
        {"name", [&] { room->SetRoomName("Eight"); }, {"RoomNameChanged"}},
        {"owner", [&] { room->SetRoomOwner("Olga"); }, {"RoomOwnerChanged"}},
        {"display name", [&] { room->SetUserDisplayName("Me Too"); }, {"UserDisplayNameChanged"}},
        {"e-mail", [&] { room->SetUserEmail("me@example.com"); }, {"UserEmailChanged"}},
        {"user id", [&] { room->SetUserID(UserId("me2")); }, {"UserDeviceIdChanged"}},
        {"sign-in kind", [&] { room->SetUserAuthType("guest"); }, {"UserAuthTypeChanged"}},
        {"mode", [&] { room->SetRoomMode(RoomMode::ViewOnly); }, {"RoomModeChanged"}},
        {"lock", [&] { room->SetRoomLocked(true); }, {"IsRoomLockedChanged"}},
        {"rights", [&] { room->SetRoomAccess(MakeAccess({}, {Right::InviteCreate})); },
         {"CanRecordChanged", "IsSpecialInviteAvailableChanged", "RoomAccessChanged"}},
        {"stream", [&] { menu.SetStream(stream); }, {"StreamChanged", "StreamIdChanged"}},
        {"the same stream", [&] { menu.SetStream(stream); }, {}},
    };
    // Whole lists are compared, so an additional, a missing or a reordered signal fails the row.
    for (const auto& c : cases)
        EXPECT_EQ(after(c.change), c.expected) << c.what;
    // Read by property name through the meta-object, the way QML does, so the property
    // declarations are checked and not only the C++ getters.
    EXPECT_EQ(menu.property("stream").value<StreamItem*>(), stream.get());
    EXPECT_EQ(menu.property("streamId").toString(), QString::fromStdString(stream->GetKey()));
    EXPECT_EQ(menu.property("userDeviceId"), menu.property("userId"));
}

// The recording button's flags over every recording status, and a bar without a room.
TEST_F(TopMenuControllerTest, TheRecordingButtonFollowsTheStatus)
{
    using Flags = TopMenuController::RecordingFlags;
    // Statuses 1, 2 and 5 set only loading, 3 and 4 only recording, and 0 and 6 only allow a
    // start. With 7 and -1 no flag is set, so the button offers nothing.
    const struct {
        int status;
        Flags flags; // loading, recording, may start
    } cases[] = {
        {0, {false, false, true}}, {1, {true, false, false}}, {2, {true, false, false}}, {3, {false, true, false}},
        {4, {false, true, false}}, {5, {true, false, false}}, {6, {false, false, true}}, {7, {false, false, false}},
        {-1, {false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TopMenuController::FlagsForRecordingStatus(c.status), c.flags) << c.status;
    // The test room has no recorder: idle, so a recording may start, and no clock.
    EXPECT_EQ(menu.GetRecordingStatus(), 0);
    // Follows from status 0, which the table above maps to {false, false, true}.
    EXPECT_TRUE(menu.CanStartRecording());
    EXPECT_EQ(menu.GetRecordingTime(), 0);
    // This controller is never given room parts. Its getters must fall back to an empty string,
    // null and false.
    TopMenuController bare;
    EXPECT_EQ(bare.GetUserId(), "");
    EXPECT_EQ(bare.GetRoomAccess(), nullptr);
    EXPECT_FALSE(bare.IsDeviceSettingsOpened());
    // These calls are checks in themselves: each has to return without touching a room. Only the
    // copy leaves something to read afterwards, its busy flag.
    bare.toggleRecording();
    bare.showRoomSettings();
    bare.copySpecialInviteLink();
    EXPECT_FALSE(bare.IsCopyingSpecialInvite()) << "no room, no request";
}

// A click sends a GET for a code, then a POST that activates it, and only then is the link copied.
// In "the activation fails" the code arrives and is posted, the POST gets 500, and the signal
// comes with an empty link.
TEST_F(TopMenuControllerTest, TheSingleUseLinkIsCopiedOnlyOnceActivated)
{
    room->SetRoomAccess(MakeAccess({}, {Right::InviteCreate}));
    const QString generate = QStringLiteral("/admin-api/api/rooms/room-7/invites/special/generate");
    const QString activate = QStringLiteral("/admin-api/api/rooms/room-7/invites/special/activate");
    // In "the code is refused" the activation status of 200 is never used, because no POST follows
    // a failed GET.
    const struct {
        const char* name;
        int generateStatus;
        int activateStatus;
        bool copied;
    } cases[] = {
        {"both succeed", 200, 200, true},
        {"the code is refused", 500, 200, false},
        {"the activation fails", 200, 500, false},
    };
    // The fake's answers, set by each case; the routes are the fake's once and for all.
    int generateStatus = 200, activateStatus = 200;
    // Turns true only inside the POST handler and only for the right code, so it shows both that
    // the second step ran and what it sent.
    bool activated = false;
    fake.On("GET", generate, [&](const ReceivedRequest&) {
        // The code contains a space, so its two forms differ: it is posted as "c0de 1" but stands
        // in the link as c0de%201.
        return generateStatus == 200 ? FakeResponse::Data(QStringLiteral("c0de 1"))
                                     : FakeResponse::Errors(QJsonArray{QJsonObject{{"code", "boom"}}}, 500);
    });
    fake.On("POST", activate, [&](const ReceivedRequest& request) {
        // Until the service has answered, the clipboard is untouched.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("what was there"));
        // Matches the raw bytes, so it depends on compact JSON with no space after the colon.
        activated = request.body.contains("\"specialInviteCode\":\"c0de 1\"");
        return activateStatus == 200 ? FakeResponse::Data(QJsonObject{})
                                     : FakeResponse::Errors(QJsonArray{QJsonObject{{"code", "boom"}}}, 500);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard is shared by the whole process, and the first case leaves its link there,
        // so the known text is put back before each case.
        QGuiApplication::clipboard()->setText(QStringLiteral("what was there"));
        fake.ClearRequests();
        generateStatus = c.generateStatus;
        activateStatus = c.activateStatus;
        activated = false;
        LogTail log;
        // The signal ends the operation on success and on failure alike, with the link or an empty
        // string as its argument, so one wait serves all the cases.
        QSignalSpy done(&menu, &TopMenuController::SpecialInviteLinkCopied);
        menu.copySpecialInviteLink();
        // The flag has to be up as soon as the call returns, since it is what marks the next click
        // as a repeat.
        EXPECT_TRUE(menu.IsCopyingSpecialInvite());
        menu.copySpecialInviteLink(); // a second click meanwhile asks nothing more
        ASSERT_TRUE(WaitFor([&] { return done.count() == 1; }, 10000));
        EXPECT_FALSE(menu.IsCopyingSpecialInvite());
        // True for the status pairs 200/200 and 200/500, false for 500/200: the activation is
        // asked for exactly when a code was received.
        EXPECT_EQ(activated, c.generateStatus == 200);
        if (c.copied) {
            const QString link = QStringLiteral("https://127.0.0.1/accept_special_invite/c0de%201?roomId=room-7");
            EXPECT_EQ(done.at(0).at(0).toString(), link);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
        } else {
            EXPECT_EQ(done.at(0).at(0).toString(), QString());
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("what was there")) << "the clipboard is kept";
            // Either step failing ends in this same log line, so the text does not tell which one
            // it was.
            EXPECT_TRUE(log.Contains("Error getting single-use room link: code=500"));
        }
        // Counts the GETs of this case alone, as the requests were cleared at its start. Had the
        // second click gone through, this would be 2.
        int generated = 0;
        for (const auto& request : fake.Requests())
            generated += request.url.path() == generate;
        EXPECT_EQ(generated, 1) << "one link per click";
    }
}

} // namespace

#include "TopMenuControllerTest.moc"

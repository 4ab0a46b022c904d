/*
 * Tests build their room model here: Create starts a room, AddIncoming and AddDummy put streams
 * into it, and its overrides stand in for the core room, reading public fields a test sets or
 * filling public lists it checks later. The ID helpers hash short names into user IDs, so IDs
 * built in different places for one name agree. MakeAccess and TestFrame supply the access data
 * and pictures that such tests pass around.
 */
#pragma once

#include <set>
#include <string>

#include <QUuid>
#include <vector>

#include "capture/StreamIdentifier.h"
#include "modules/Room/DeleteOnOwnThread.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomDataChannel.h"
#include "modules/Room/RoomDrawings.h"
#include "modules/Room/StreamRoom.h"

namespace Halvoren::Test {

// A room model whose reach into the core room is recorded instead of sent: data-channel texts,
// kicks, mutes and the arguments of the connection it would start.
class TestRoom : public StreamRoom {
public:
    struct Connection {
        ServerConnectionParameters server;
        bool token = false; // token parameters, else the presenter's
        bool publishPrimaryStream = false;
        SubscriptionOptions options;
    };

    static std::shared_ptr<TestRoom> Create()
    {
        // std::make_shared cannot take a deleter, hence the plain new. StartInit comes after the
        // shared_ptr exists, since shared_from_this throws in a room that no shared_ptr owns.
        auto room = std::shared_ptr<TestRoom>(new TestRoom(), DeleteOnOwnThread());
        room->StartInit();
        return room;
    }

    void LockStreamToActiveSpeaker(const std::string&, bool) override {}
    std::string GetActiveSpeakerID() const override { return activeSpeaker; }
    std::string GetPrimaryStreamID() const override { return primaryStream; }
    void RoomDoesNotExist() override {}
    VideoFrameCallback GetVideoFrameCallback(const std::string&) override { return {}; }
    AudioSampleCallback GetAudioSampleCallback(const std::string&) override { return {}; }
    AudioLevelsCallback GetAudioLevelsCallback(const std::string&) override { return {}; }
    void OnConnectionStatusUpdate(const std::string&, bool) override {}
    void OnKickedFromRoom() override {}
    void OnMuted() override {}
    void RequestControlPermission(const std::string&, const std::string&) override {}

    bool SendDataChannelMessage(const std::string& text) override
    {
        sent.push_back(text);
        return true;
    }
    std::string GetConnectionUserID() override { return GetUserID(); }

    // Adds an incoming stream as the core would announce it.
    std::shared_ptr<StreamItem> AddIncoming(const std::string& id, const std::string& name = "Someone",
                                            bool publisher = true)
    {
        auto item = StreamItem::CreateIncoming(std::static_pointer_cast<StreamRoom>(shared_from_this()), id, name,
                                               publisher);
        AddStream(item);
        return item;
    }
    std::shared_ptr<StreamItem> AddDummy(const std::string& id, const std::string& name = "Someone")
    {
        auto item = StreamItem::CreateDummy(std::static_pointer_cast<StreamRoom>(shared_from_this()), id, name);
        AddStream(item);
        return item;
    }
    using StreamRoom::CompleteInit;
    using StreamRoom::StartConnection;
    using StreamRoom::UseChatService;
    using StreamRoom::UseModerationService;

    // Nothing in the class clears these lists or the counter, so a test of a later stage has to
    // clear them or count from where they stood.
    std::vector<std::string> sent;
    std::vector<std::string> kicked;
    std::vector<std::string> muted;
    int mutedEveryone = 0;
    std::vector<Connection> connections;
    std::string activeSpeaker;
    std::string primaryStream;

protected:
    // Both overloads return 0 and note in the token field which of them was called; the contents
    // of the token or presenter parameters are not recorded.
    int StartConnection(const ServerConnectionParameters& server, const TokenConnectionParameters&, bool publish,
                        const SubscriptionOptions& options) override
    {
        // The values must follow the field order of Connection. Its two bools stand side by side,
        // so swapping them would still compile and record the wrong facts.
        connections.push_back({server, true, publish, options});
        return 0;
    }
    int StartConnection(const ServerConnectionParameters& server, const GenericJanusVideoRoomParameters&,
                        bool publish, const SubscriptionOptions& options) override
    {
        connections.push_back({server, false, publish, options});
        return 0;
    }
    void KickFromRoom(const std::string& streamId) override { kicked.push_back(streamId); }
    void MuteParticipant(const std::string& streamId) override { muted.push_back(streamId); }
    void MuteEveryone() override { ++mutedEveryone; }
};

// A picture of a given format and size; pixels only when asked for.
class TestFrame : public VideoFrameBuffer {
public:
    // pixelBytes is not derived from the size, so a caller that wants pixels passes the total: a 4
    // by 2 picture in 8-bit 4:2:0 takes 4 * 2 * 3 / 2 = 12 bytes. The default of 0 leaves the
    // buffer empty.
    TestFrame(int width, int height, PixelFormat format = kPixelFormatYUV8_420, size_t pixelBytes = 0)
        : VideoFrameBuffer(width, height), format(format), pixels(pixelBytes, 16)
    {
    }
    PixelFormat GetFormat() const override { return format; }
    void SetBlackFrame() override {}
    PixelFormat format;
    std::vector<uint8_t> pixels;
};

// User IDs are UUIDs, as the service's are (a participant stream's ID starts with one); these name
// them for tests, and UserName reads the name back.
inline std::string UserId(const std::string& name)
{
    // A version 5 UUID is a hash of namespace and name, so a name gives the same ID in every run
    // and no table of users is needed.
    return QUuid::createUuidV5(QUuid(), QString::fromStdString(name)).toString(QUuid::WithoutBraces).toStdString();
}

inline std::string UserName(const std::string& id, const std::vector<std::string>& candidates)
{
    // The hash cannot be reversed, so the candidates are hashed and compared in turn. An unknown
    // ID comes back behind a "?", which lets a failed comparison show it.
    for (const auto& name : candidates) {
        if (UserId(name) == id) {
            return name;
        }
    }
    return "?" + id;
}

inline std::string ParticipantId(const std::string& user)
{
    // Core and owner are both the user's UUID. The true passed here matches the true with which
    // the ordering tests parse the ID back.
    return StreamIdentifier(StreamType::Participant, UserId(user), UserId(user), {}).ToString(true);
}

inline std::string AssetId(const std::string& core, const std::string& owner)
{
    return StreamIdentifier(StreamType::DAM, core, UserId(owner), {std::nullopt, 0, std::nullopt}).ToString(true);
}

// Room access with these features and the user's rights.
inline std::shared_ptr<RoomAccess> MakeAccess(std::set<Backend::RoomAccessEntity::BackendFeature> features,
                                              std::set<Backend::BackendPermission> rights, bool canPublish = true)
{
    Backend::RoomAccessEntity::FullRoom room;
    room.roomFeatures = std::move(features);
    // A user who may not publish is a viewer only in a room in view-only mode.
    room.roomState.isViewOnlyMode = !canPublish;
    Backend::RoomAccessEntity::FullUser user;
    user.permissions = std::move(rights);
    // One argument sets both the user's right and the room's mode, so the two cannot contradict
    // each other.
    user.canPublish = canPublish;
    return std::make_shared<RoomAccess>(room, user);
}

inline std::string ScreenshareId(const std::string& core, const std::string& owner)
{
    return StreamIdentifier(StreamType::Screenshare, core, UserId(owner), {}).ToString(true);
}

} // namespace Halvoren::Test

// The recording endpoints against the local fake service: the start body for every kind of
// settings, the requests' verbs, paths and bodies, and the replies that count as success.
#include <QJsonArray>
#include <gtest/gtest.h>

#include "backend/RecordingSettingsEntity.h"
#include "FakeServiceFixture.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;

namespace {

// An identifier that would add a segment and a query if it travelled unencoded.
const std::string kRoom = "r/1?";
// The same room as it must appear on the wire: the slash becomes %2F and the question mark %3F, so
// the identifier stays a single path segment. The tests append the action or the recording's
// identifier, hence the trailing slash.
const QByteArray kRoomPath = "/admin-api/api/rooms/r%2F1%3F/recordings/";

// Takes plain integers and casts them, so a case can also pass values that no enumerator has, such
// as 7 or -1. The thumbnail count keeps its default.
RecordingSettingsEntity Settings(const char* name, int layout, int resolution, int frameRate, int colour, int audio)
{
    RecordingSettingsEntity settings;
    settings.displayName = QString::fromUtf8(name);
    settings.screenLayout = RecordingLayout(layout);
    settings.resolution = RecordingResolution(resolution);
    settings.frameRate = RecordingFrameRate(frameRate);
    settings.colorFormat = RecordingColorFormat(colour);
    settings.audioLayout = RecordingAudioChannelLayout(audio);
    return settings;
}

using RecordingEndpointsTest = FakeServiceFixture;

} // namespace

// Bodies are compared byte for byte. QJsonObject keeps its keys sorted, so the expected texts list
// them alphabetically, whatever order the code inserts them in.
TEST_F(RecordingEndpointsTest, StartBodyForEverySettingsKind)
{
    // Differs from the default settings in the thumbnail count alone, so its expected body equals
    // the first one apart from the recording's identifier.
    RecordingSettingsEntity thumbnails;
    thumbnails.maxThumbnailCount = 25;
    // The numbers passed to Settings are layout, resolution, frame rate, colour and audio: 1, 0,
    // 0, 1, 0 must give grid, 1280x720, 24, hdr and 1.0. For an unknown layout the fallback is
    // streamOnly, which is not the activeSpeaker of default settings; the other fields fall back
    // to the values that default settings send.
    const struct {
        RecordingSettingsEntity settings;
        std::string recordingId;
        QByteArray body;
    } cases[] = {
        {RecordingSettingsEntity(), "",
         R"({"audioLayout":"2.0","colorFormat":"sdr","displayName":"","fps":30,"recordingId":"",)"
         R"("resolution":"1920x1080","screenLayout":"activeSpeaker"})"},
        // The thumbnail count is kept for the dialog, never sent.
        {thumbnails, "recording-1",
         R"({"audioLayout":"2.0","colorFormat":"sdr","displayName":"","fps":30,"recordingId":"recording-1",)"
         R"("resolution":"1920x1080","screenLayout":"activeSpeaker"})"},
        {Settings("Take \"1\", Séance", 1, 0, 0, 1, 0), "rec-a",
         R"({"audioLayout":"1.0","colorFormat":"hdr","displayName":"Take \"1\", Séance","fps":24,)"
         R"("recordingId":"rec-a","resolution":"1280x720","screenLayout":"grid"})"},
        {Settings("", 2, 2, 2, 0, 2), "rec-b",
         R"({"audioLayout":"5.1","colorFormat":"sdr","displayName":"","fps":60,"recordingId":"rec-b",)"
         R"("resolution":"3840x2160","screenLayout":"streamOnly"})"},
        {Settings("", 0, 1, 1, 0, 3), "rec-c",
         R"({"audioLayout":"7.1","colorFormat":"sdr","displayName":"","fps":30,"recordingId":"rec-c",)"
         R"("resolution":"1920x1080","screenLayout":"activeSpeaker"})"},
        // Values from outside each enumeration get its usual choice.
        {Settings("", 7, 5, 9, 4, 6), "rec-d",
         R"({"audioLayout":"2.0","colorFormat":"sdr","displayName":"","fps":30,"recordingId":"rec-d",)"
         R"("resolution":"1920x1080","screenLayout":"streamOnly"})"},
        {Settings("", -1, -1, -1, -1, -1), "rec-e",
         R"({"audioLayout":"2.0","colorFormat":"sdr","displayName":"","fps":30,"recordingId":"rec-e",)"
         R"("resolution":"1920x1080","screenLayout":"streamOnly"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recordingId);
        EXPECT_EQ(Describe(api->StartRecording(kRoom, c.recordingId, c.settings)), "ok");
        const ReceivedRequest request = TakeRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, kRoomPath + "start");
        EXPECT_EQ(request.body, c.body);
        // The body has seven keys, but the settings supply six of them: recordingId is added by
        // the start call. A seventh key here would mean that the thumbnail count had slipped in.
        EXPECT_EQ(c.settings.ToJson().size(), 6);
    }
}

TEST_F(RecordingEndpointsTest, RequestsOfTheOtherCalls)
{
    const struct {
        // The calls return futures of different types. The reads drop their entity in a
        // continuation to fit this one signature; a failed read skips the continuation and its
        // exception still reaches Describe.
        std::function<QFuture<void>()> call;
        QByteArray method;
        QByteArray target;
    } cases[] = {
        {[&] { return api->StopRecording(kRoom); }, "POST", kRoomPath + "stop"},
        {[&] { return api->GetInProgressRecording(kRoom).then([](const RecordingEntity&) {}); }, "GET",
         kRoomPath + "inProgress"},
        {[&] { return api->GetRecording(kRoom, "rec/2").then([](const RecordingEntity&) {}); }, "GET",
         kRoomPath + "rec%2F2"},
    };
    // The reads fail on data without an id, so the shared reply carries one. The stop accepts the
    // same reply and ignores its content.
    Answer(FakeResponse::Data(QJsonObject{{"id", "r-1"}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        EXPECT_EQ(Describe(c.call()), "ok");
        const ReceivedRequest request = TakeRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        // The stop sends no bytes at all, the reads no body.
        EXPECT_TRUE(request.body.isEmpty());
    }
}

// Start and stop judge a reply alike: the status must be exactly 200 and the body must hold no
// errors. A 201 or 204 is therefore a failure, and so is a 200 that carries errors. Described
// failures read code, message and status, as in recording_busy|Already recording|409.
TEST_F(RecordingEndpointsTest, OnlyStatus200WithoutErrorsStartsOrStops)
{
    const QJsonObject errors{{"code", "recording_busy"}, {"message", "Already recording"}};
    const struct {
        FakeResponse reply;
        std::string outcome;
    } cases[] = {
        {FakeResponse{200, {}, {}}, "ok"},
        {FakeResponse::Data(QJsonObject{{"id", "ignored"}}), "ok"},
        {FakeResponse{204, {}, {}}, UnknownContent(204)},
        {FakeResponse{201, "{}", {}}, UnknownContent(201)},
        {FakeResponse::Errors(errors, 200), "recording_busy|Already recording|200"},
        {FakeResponse::Errors(errors, 409), "recording_busy|Already recording|409"},
        {FakeResponse{500, "<html>down</html>", {}}, UnknownContent(500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        Answer(c.reply);
        EXPECT_EQ(Describe(api->StartRecording("room", "rec", RecordingSettingsEntity())), c.outcome);
        EXPECT_EQ(Describe(api->StopRecording("room")), c.outcome);
        // Two requests arrive in each round and nothing here looks at them.
        fake.ClearRequests();
    }
}

TEST_F(RecordingEndpointsTest, RecordingReads)
{
    const QJsonObject recording{{"id", "r-1"},
                                {"recordingId", "recording-1"},
                                {"startedAt", "2026-12-15T10:00:00.000Z"},
                                {"agentJoinedAt", "2026-12-15T10:00:04.250Z"},
                                {"downloadable", true}};
    Answer(FakeResponse::Data(recording));
    const RecordingEntity read = Value(api->GetRecording("room", "recording-1"));
    EXPECT_EQ(read.id, "r-1");
    // From 10:00:00.000 to 10:00:04.250 is 4250 ms, which holds only if the fraction of a second
    // survives the parsing.
    EXPECT_EQ(read.agentJoinedAt.toMSecsSinceEpoch() - read.startedAt.toMSecsSinceEpoch(), 4250);
    EXPECT_EQ(Value(api->GetInProgressRecording("room")), read);

    // The first three replies have status 200 and still fail: a recording needs an id, and a list
    // holding a valid recording is not accepted in place of the object.
    const struct {
        FakeResponse reply;
        std::string outcome;
    } failures[] = {
        {FakeResponse::Data(QJsonObject{}), UnknownContent(200)},
        {FakeResponse::Data(QJsonObject{{"recordingId", "no id"}}), UnknownContent(200)},
        {FakeResponse::Data(QJsonArray{recording}), UnknownContent(200)},
        {FakeResponse::Errors(QJsonObject{{"code", "not_found"}, {"message", "No recording"}}, 404),
         "not_found|No recording|404"},
        {FakeResponse{502, "<html/>", {}}, UnknownContent(502)},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.outcome);
        Answer(c.reply);
        EXPECT_EQ(Describe(api->GetRecording("room", "recording-1")), c.outcome);
        EXPECT_EQ(Describe(api->GetInProgressRecording("room")), c.outcome);
    }
}

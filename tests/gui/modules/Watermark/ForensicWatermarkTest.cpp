// The forensic watermark against the local fake service: its states, the image URL, the refetch
// interval (64-bit), failing closed on every kind of missing image, stale replies after a room change
// or after the feature was switched off, and the tile controller blocking its stream.
#include <QCoreApplication>
#include <QJsonArray>
#include <QPromise>
#include <stdexcept>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/backend/FakeServiceFixture.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Room/ForensicWatermark.h"
#include "modules/Watermark/ForensicWatermarkController.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// A fixed present, ten minutes before midnight UTC. Expiry times are set relative to it or to the
// day after, so the refetch intervals can be compared exactly.
const QDateTime kNow = QDateTime::fromString("2026-12-16T23:50:00Z", Qt::ISODate);

// The expiry is written in whole seconds, which loses nothing because the offsets used here are
// whole seconds too.
QJsonObject Image(const char* id, const char* content, const QDateTime& expires)
{
    return QJsonObject{{"id", id}, {"content", content}, {"contentType", "image/png"},
                       {"expiresAt", expires.toString(Qt::ISODate)}};
}

// An empty array still makes a successful reply, which lets a test tell "no image issued" apart
// from a refused request.
FakeResponse List(QJsonArray images) { return FakeResponse::Data(QJsonObject{{"watermarks", images}}); }

class ForensicWatermarkTest : public FakeServiceFixture {
protected:
    // The clock is set before a test enables the watermark, because the refetch interval is the
    // distance from this time to the image's expiry.
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        watermark = std::make_shared<ForensicWatermark>("room-a");
        watermark->SetClockForTesting([] { return kNow; });
    }
    // Spins until the newest fetch has been answered and applied.
    void Settle() { ASSERT_TRUE(WaitFor([&] { return !watermark->IsFetching(); })); }
    // Waits for replies that were dropped as outdated. IsFetching() follows only the newest fetch,
    // so without this wait a check that nothing changed could pass before the late reply had even
    // arrived.
    void SettleStale(int count) { ASSERT_TRUE(WaitFor([&] { return watermark->GetStaleReplyCount() == count; })); }
    std::shared_ptr<ForensicWatermark> watermark;
};

// On success the data is a complete data URL and the interval is the time left: 5400 seconds ahead
// gives 5400000 ms. On failure the data is empty.
TEST_F(ForensicWatermarkTest, RepliesToStates)
{
    // The midnight row expires at 00:10 plus 600 seconds, so 00:20, which is 30 minutes after
    // 23:50, or 1800000 ms. Sixty days are 5184000000 ms, above the 2147483647 a 32-bit int can
    // hold.
    const struct {
        const char* name;
        FakeResponse reply;
        bool failed;
        QString data;
        // Empty means that no interval is set at all. An image that has already expired gets the
        // fixed constant instead of the negative time left.
        std::optional<int64_t> refetchMs;
    } cases[] = {
        {"first image of several, 90 minutes ahead",
         List({Image("w1", "iVBOR", kNow.addSecs(5400)), Image("w2", "R0lG", kNow.addSecs(60))}), false,
         "data:image/png;base64,iVBOR", 5400000},
        {"a whole data URL is kept", List({Image("w1", "data:image/gif;base64,R0lG", kNow.addSecs(60))}), false,
         "data:image/gif;base64,R0lG", 60000},
        {"four letters are base64 text", List({Image("w1", "data", kNow.addSecs(60))}), false,
         "data:image/png;base64,data", 60000},
        {"ten minutes past midnight, ten minutes before it",
         List({Image("w1", "iVBOR", QDateTime::fromString("2026-12-17T00:10:00Z", Qt::ISODate).addSecs(600))}),
         false, "data:image/png;base64,iVBOR", 1800000},
        // Longer than an int of milliseconds (about 24.8 days) is kept whole.
        {"sixty days", List({Image("w1", "iVBOR", kNow.addDays(60))}), false, "data:image/png;base64,iVBOR",
         int64_t(60) * 86400000},
        // Fail closed: no image is no watermark, and an expired image is asked for again.
        {"empty list", List({}), true, "", std::nullopt},
        {"expired image", List({Image("w1", "iVBOR", kNow.addSecs(-60))}), true, "",
         ForensicWatermark::kExpiredRefetchMs},
        {"refused", FakeResponse::Errors(QJsonObject{{"code", "forbidden"}, {"message", "No"}}, 403), true, "",
         std::nullopt},
        {"broken reply", FakeResponse{200, "{", {}}, true, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, since enabling one that is already enabled does nothing and
        // would send no request. The clock belongs to the object and has to be set again.
        watermark = std::make_shared<ForensicWatermark>("room-a");
        watermark->SetClockForTesting([] { return kNow; });
        fake.ClearRequests();
        Answer(c.reply);
        QSignalSpy failed(watermark.get(), &ForensicWatermark::FailedChanged);
        watermark->SetEnabled(true);
        Settle();
        EXPECT_EQ(fake.Requests().back().target, "/admin-api/api/rooms/room-a/watermarks");
        EXPECT_EQ(watermark->IsFailed(), c.failed);
        EXPECT_EQ(watermark->GetData(), c.data);
        EXPECT_EQ(watermark->GetRefetchIntervalMs(), c.refetchMs);
        // Enabling announces all three, failed false included; a failure then announces true.
        ASSERT_GE(failed.count(), 1);
        EXPECT_FALSE(failed.at(0).at(0).toBool());
        EXPECT_EQ(failed.count(), c.failed ? 2 : 1);
    }
}

// The fetch is replaced by futures that are already finished when the watermark gets them, so no
// request is made. Each must end the fetch and leave the watermark failed, with no data.
TEST_F(ForensicWatermarkTest, FailuresThatAreNotTheServicesFailClosedToo)
{
    using Images = std::vector<Backend::WatermarkEntity>;
    const struct {
        const char* name;
        std::function<QFuture<Images>()> make;
    } cases[] = {
        {"another exception",
         [] {
             // A std::runtime_error is not an error reported by the service, so handling only the
             // service's own kind would miss it.
             QPromise<Images> promise;
             promise.start();
             promise.setException(std::make_exception_ptr(std::runtime_error("parse")));
             promise.finish();
             return promise.future();
         }},
        {"cancelled",
         [] {
             // A cancelled future ends with neither a result nor an exception, so there is nothing
             // to read or catch, and the cancellation itself has to count as a failure.
             QPromise<Images> promise;
             promise.start();
             promise.future().cancel();
             promise.finish();
             return promise.future();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watermark = std::make_shared<ForensicWatermark>("room-a");
        watermark->SetFetchForTesting([&](const std::string&) { return c.make(); });
        watermark->SetEnabled(true);
        Settle();
        EXPECT_TRUE(watermark->IsFailed());
        EXPECT_EQ(watermark->GetData(), "");
    }
}

TEST_F(ForensicWatermarkTest, SameValuesDoNothing)
{
    Answer(List({Image("w1", "iVBOR", kNow.addSecs(60))}));
    watermark->SetEnabled(true);
    Settle();
    // The spies are made after the first image is in place, so they see only what the two repeated
    // calls cause.
    QSignalSpy data(watermark.get(), &ForensicWatermark::DataChanged);
    QSignalSpy enabled(watermark.get(), &ForensicWatermark::EnabledChanged);
    watermark->SetEnabled(true);
    watermark->SetRoomID("room-a");
    EXPECT_EQ(data.count(), 0);
    EXPECT_EQ(enabled.count(), 0);
    // The one request is the fetch from the first enabling; neither repeated call asked again.
    EXPECT_EQ(fake.Requests().size(), 1u);
}

TEST_F(ForensicWatermarkTest, RoomChangeWithRepliesInReverseOrder)
{
    // Room A's reply is held; room B's comes at once; A's arrives last and must not be installed.
    fake.On("GET", "/admin-api/api/rooms/room-a/watermarks", [](const ReceivedRequest&) {
        // An empty optional makes the fake hold the reply until AnswerStalled().
        return std::optional<FakeResponse>();
    });
    Answer(List({Image("b", "QkJC", kNow.addSecs(60))}));
    watermark->SetEnabled(true);
    // Room A's request must have reached the fake before the room changes, or there would be no
    // held reply to deliver late.
    ASSERT_TRUE(fake.WaitForRequests(1));
    watermark->SetRoomID("room-b");
    // Ends with room B's reply although A's is still open, because only the newest fetch counts.
    Settle();
    EXPECT_EQ(fake.Requests().size(), 2u);
    EXPECT_EQ(watermark->GetData(), "data:image/png;base64,QkJC");
    fake.AnswerStalled(List({Image("a", "QUFB", kNow.addSecs(60))}));
    SettleStale(1);
    EXPECT_EQ(watermark->GetData(), "data:image/png;base64,QkJC");
    EXPECT_FALSE(watermark->IsFailed());
}

TEST_F(ForensicWatermarkTest, FailureAfterSwitchingOffChangesNothing)
{
    fake.On("GET", "/admin-api/api/rooms/room-a/watermarks", [](const ReceivedRequest&) {
        return std::optional<FakeResponse>();
    });
    watermark->SetEnabled(true);
    ASSERT_TRUE(fake.WaitForRequests(1));
    // Switching off makes the open request outdated, so its 503 is counted as stale and not taken
    // as a failure.
    watermark->SetEnabled(false);
    // Made after switching off, so the announcements of enabling and disabling are not counted.
    QSignalSpy failed(watermark.get(), &ForensicWatermark::FailedChanged);
    fake.AnswerStalled(FakeResponse{503, "<html/>", {}});
    SettleStale(1);
    EXPECT_FALSE(watermark->IsFailed());
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(watermark->GetRefetchIntervalMs(), std::nullopt);
}

// The screen share and the camera share one watermark. Only the screen share's tile reports it as
// active, yet a failure blocks both streams.
TEST_F(ForensicWatermarkTest, TheTileBlocksItsStreamWhileFailedAndCamerasShowNothing)
{
    auto room = TestRoom::Create();
    auto content = room->AddIncoming(ScreenshareId("s1", "them"), "Screen");
    auto camera = room->AddIncoming(ParticipantId("them"), "Them");
    ForensicWatermarkController onContent;
    ForensicWatermarkController onCamera;
    onContent.SetWatermark(watermark);
    onContent.SetStreamItem(content);
    onCamera.SetWatermark(watermark);
    onCamera.SetStreamItem(camera);

    Answer(List({}));
    watermark->SetEnabled(true);
    Settle();
    EXPECT_TRUE(onContent.IsWatermarkActive());
    EXPECT_FALSE(onCamera.IsWatermarkActive());
    EXPECT_TRUE(onContent.IsWatermarkFailed());
    EXPECT_TRUE(content->IsStreamBlocked());
    EXPECT_TRUE(camera->IsStreamBlocked());

    // A tile bound after the failure is blocked at once.
    auto later = room->AddIncoming(ScreenshareId("s2", "them"), "Later");
    // The stream is set before the watermark here, the reverse of the tiles above. The failure has
    // already been announced, so the tile must read the current state when it is bound and cannot
    // wait for a signal.
    ForensicWatermarkController onLater;
    onLater.SetStreamItem(later);
    onLater.SetWatermark(watermark);
    EXPECT_TRUE(later->IsStreamBlocked());

    // Switching the feature off unblocks every bound stream.
    onContent.SetWatermarkEnabled(false);
    // One controller switched the feature off, but all three streams are released, because the
    // controllers share the same watermark.
    EXPECT_FALSE(content->IsStreamBlocked());
    EXPECT_FALSE(camera->IsStreamBlocked());
    EXPECT_FALSE(later->IsStreamBlocked());
    EXPECT_FALSE(onContent.IsWatermarkActive());
}

// A live room that keeps the error toasts it would show in its window.
class ToastRecordingRoom : public LiveRoom {
public:
    // Keeps the text instead of showing it, so the toasts can be counted without a window.
    void ShowErrorToast(const QString& message) override { toasts << message; }
    QStringList toasts;
};

// The room's watermark tells the person when a fetch fails, once per failed fetch; an issue that is
// empty (or expired) blocks the streams as well, and the blocked tiles say why, without a toast.
TEST_F(ForensicWatermarkTest, AFailedFetchIsToldInTheRoomOnce)
{
    // A refusal, an unreadable body and a server error each give one toast. An empty list is a
    // valid answer, so it gives none.
    const struct {
        const char* name;
        FakeResponse reply;
        int toasts;
    } cases[] = {
        {"refused", FakeResponse::Errors(QJsonObject{{"code", "forbidden"}, {"message", "No"}}, 403), 1},
        {"broken reply", FakeResponse{200, "{", {}}, 1},
        {"server error", FakeResponse{503, "<html/>", {}}, 1},
        {"empty list", List({}), 0},
        {"an image", List({Image("w1", "iVBOR", kNow.addSecs(60))}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer is built from new because make_shared cannot take a custom deleter.
        auto live = std::shared_ptr<ToastRecordingRoom>(new ToastRecordingRoom(), DeleteOnOwnThread());
        live->StartInit();
        const auto roomWatermark = live->GetForensicWatermark();
        ASSERT_TRUE(roomWatermark);
        // This watermark belongs to the room, so the clock set in SetUp() does not reach it.
        // Measured against the real time, the image's expiry a minute after kNow would give
        // another result.
        roomWatermark->SetClockForTesting([] { return kNow; });
        Answer(c.reply);
        roomWatermark->SetEnabled(true);
        ASSERT_TRUE(WaitFor([&] { return !roomWatermark->IsFetching(); }));
        // A toast may still be waiting in the event queue when the fetch ends. Delivering it first
        // makes a count of zero mean that none was sent.
        QCoreApplication::processEvents();
        // An assertion and not an expectation, because the next check reads the first entry.
        ASSERT_EQ(live->toasts.size(), c.toasts) << live->toasts.join(" | ").toStdString();
        if (c.toasts > 0) {
            EXPECT_EQ(live->toasts[0], QStringLiteral("Forensic watermarking failed"));
        }
        live->Terminate();
    }
}

} // namespace

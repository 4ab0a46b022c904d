// The connectivity statistics client against the local fake service: the posted record, the
// conversions of a fetched one, and what a local sample publishes. Timer events are sent by hand.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include <date/date.h>

#include "core/backend/FakeServiceFixture.h"
#include "room/ConnectivityStatsClient.h"
#include "support/LogTail.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;

namespace {

// Each test drives one client by hand and checks three outlets: the HTTP requests that reach the
// fake service, the log text, and the samples the client emits. The fixture builds the client with
// a frozen clock and turns each emission into a line of text in a shared list. A test queues a
// reply where it matters, then sends a timer event to cause a post or asks for a stream's
// statistics to cause a fetch. Replies arrive asynchronously, so their effects are waited for,
// while emissions of local samples can be read at once.
const std::string kRoom = "room/1";
// The slash inside the room name has to arrive as %2F; sent raw, it would split the name into two
// path segments.
const QByteArray kPostPath = "/admin-api/api/connectivity_logs/room%2F1";

// 15 December 2026, 11:31:59.123456 UTC.
std::chrono::system_clock::time_point FixedNow()
{
    using namespace std::chrono;
    // sys_days is midnight UTC, so the sum doesn't depend on the machine's time zone. The last
    // three digits, 456, would expose a clock reading cut to milliseconds.
    return date::sys_days(date::year(2026) / 12 / 15) + hours(11) + minutes(31) + seconds(59) + microseconds(123456);
}

// Rates are in bits per second. The ID and stream ID stay unset, because the client fills in the
// ID when it posts.
ConnectivityStatsEntity Sample(double upload, double download, int jitter, int rtt)
{
    ConnectivityStatsEntity stats;
    stats.uploadBitRate = upload;
    stats.downloadBitRate = download;
    stats.jitter = jitter;
    stats.rtt = rtt;
    stats.connectionType = "ethernet";
    stats.platform = "DT 1.2.0";
    stats.operatingSystem = "Linux";
    stats.platformVersion = "6.1";
    stats.cpuType = "x86_64";
    stats.cpuAppUsage = "12.5";
    stats.cpuSystemUsage = "40.0";
    return stats;
}

// One emission as text: the stream, the rates, jitter, round-trip time and platform.
std::string Published(const std::string& stream, const ConnectivityStatsEntity& stats)
{
    // QString::number prints 8000 as "8000", where std::to_string would give "8000.000000".
    // Comparing text also lets a NaN rate match its expected value, which comparing doubles could
    // not.
    return stream + " " + QString::number(stats.uploadBitRate).toStdString() + " " +
           QString::number(stats.downloadBitRate).toStdString() + " " + std::to_string(stats.jitter) + " " +
           std::to_string(stats.rtt) + " " + stats.platform;
}

class ConnectivityStatsClientTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        client = std::make_shared<ConnectivityStatsClient>(kRoom, "user-1", &FixedNow);
        // A lambda connected without a context object runs directly in the emitting thread, so an
        // emission is in the list before the call that caused it returns.
        QObject::connect(client.get(), &ConnectivityStatsClient::ParticipantStatsReceived,
                         [this](std::string stream, ConnectivityStatsEntity stats) {
                             published.push_back(Published(stream, stats));
                         });
    }

    // sendEvent delivers synchronously, so the client has handled the tick on return and no test
    // waits for the real period. A failed assertion here leaves this helper but not the calling
    // test.
    void FirePostingTimer()
    {
        ASSERT_GT(client->PostingTimerId(), 0);
        QTimerEvent event(client->PostingTimerId());
        QCoreApplication::sendEvent(client.get(), &event);
    }

    std::shared_ptr<ConnectivityStatsClient> client;
    std::vector<std::string> published;
};

} // namespace

TEST_F(ConnectivityStatsClientTest, PostedRecords)
{
    // Order matters: the cases share one client, which keeps its last sample, so the case without
    // a sample must come first. Rates are divided by 8: 8000 becomes 1000, 1001 becomes 125.125,
    // and the unmeasured -1 becomes -0.125. All of these are exact in binary, so the bodies can be
    // compared byte for byte.
    const struct {
        const char* name;
        // Empty means SetLocalStats is not called for the case.
        std::optional<ConnectivityStatsEntity> sample;
        QByteArray body;
    } cases[] = {
        // Before the first sample: the "not measured" marks, multiplied like any rate.
        {"no sample yet", std::nullopt,
         R"({"connectionType":"","cpuAppUsage":"","cpuSystemUsage":"","cpuType":"",)"
         R"("createdAt":"2026-12-15 11:31:59.123456 UTC","downloadBitRate":-0.125,"id":"user-1","jitter":-1,)"
         R"("operatingSystem":"","platform":"","platformVersion":"","rtt":-1,"streamId":"","uploadBitRate":-0.125})"},
        {"bits to bytes", Sample(8000, 800, 12, 250),
         R"({"connectionType":"ethernet","cpuAppUsage":"12.5","cpuSystemUsage":"40.0","cpuType":"x86_64",)"
         R"("createdAt":"2026-12-15 11:31:59.123456 UTC","downloadBitRate":100,"id":"user-1","jitter":12,)"
         R"("operatingSystem":"Linux","platform":"DT 1.2.0","platformVersion":"6.1","rtt":250,"streamId":"",)"
         R"("uploadBitRate":1000})"},
        {"fractions", Sample(1001, 3, 0, 0),
         R"({"connectionType":"ethernet","cpuAppUsage":"12.5","cpuSystemUsage":"40.0","cpuType":"x86_64",)"
         R"("createdAt":"2026-12-15 11:31:59.123456 UTC","downloadBitRate":0.375,"id":"user-1","jitter":0,)"
         R"("operatingSystem":"Linux","platform":"DT 1.2.0","platformVersion":"6.1","rtt":0,"streamId":"",)"
         R"("uploadBitRate":125.125})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sample)
            client->SetLocalStats(*c.sample);
        FirePostingTimer();
        const ReceivedRequest request = TakeRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, kPostPath);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(QJsonDocument::fromJson(request.body).object().size(), 14);
    }
    // The same sample is posted again on every tick.
    FirePostingTimer();
    EXPECT_EQ(QJsonDocument::fromJson(TakeRequest().body).object().value("uploadBitRate").toDouble(), 125.125);
    // Other timers' events are not this client's.
    QTimerEvent other(client->PostingTimerId() + 1000);
    QCoreApplication::sendEvent(client.get(), &other);
    // Passing costs the whole 200 ms. It relies on the earlier requests having been taken from the
    // fake, so that one more would be this event's.
    EXPECT_FALSE(fake.WaitForRequests(1, 200));
}

TEST_F(ConnectivityStatsClientTest, CreationTimeIsUtcWithMicroseconds)
{
    EXPECT_EQ(ConnectivityStatsClient::FormatCreationTime(FixedNow()), "2026-12-15 11:31:59.123456 UTC");
    // The epoch shows that each field, microseconds included, is padded with zeros to its full
    // width.
    EXPECT_EQ(ConnectivityStatsClient::FormatCreationTime(std::chrono::system_clock::time_point()),
              "1970-01-01 00:00:00.000000 UTC");
}

TEST_F(ConnectivityStatsClientTest, FailedPostsAreLogged)
{
    LogTail log;
    // HTTP status 200 doesn't make a success: errors in the body count as a failure, and the
    // logged code is the HTTP status, not the body's "bad".
    Answer(FakeResponse::Errors(QJsonObject{{"code", "bad"}, {"message", "Rejected record"}}, 200));
    FirePostingTimer();
    EXPECT_TRUE(WaitFor([&] {
        return log.Contains("Error sending participant connectivity stats: code=200, Rejected record");
    }));
    // An empty 204 reply is a failure too, logged with a generic text since it brings no message.
    Answer(FakeResponse{204, {}, {}});
    FirePostingTimer();
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Error sending participant connectivity stats: code=204, Unknown content"); }));
}

// Five calls give four emissions: the second sample equals the first and is dropped, while a
// change of jitter alone is enough to publish. Each expected line starts with a space because the
// stream ID before it is empty.
TEST_F(ConnectivityStatsClientTest, LocalSamplesArePublishedWhenTheyChange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    client->SetLocalStats(Sample(8000, 800, 12, 250));
    client->SetLocalStats(Sample(8000, 800, 12, 250));
    client->SetLocalStats(Sample(8000, 800, 13, 250));
    // A rate that is not a number never equals the stored one.
    client->SetLocalStats(Sample(nan, 800, 13, 250));
    client->SetLocalStats(Sample(nan, 800, 13, 250));
    // Without a room connection, under the empty stream ID.
    EXPECT_EQ(published, (std::vector<std::string>{" 8000 800 12 250 DT 1.2.0", " 8000 800 13 250 DT 1.2.0",
                                                   " nan 800 13 250 DT 1.2.0", " nan 800 13 250 DT 1.2.0"}));
    // NaN is stored as it came, not replaced or refused.
    EXPECT_TRUE(std::isnan(client->GetLocalStats().uploadBitRate));
    EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(ConnectivityStatsClientTest, FetchedRecordsAreConverted)
{
    // Builds a valid record and lays the case's fields over it; insert replaces a key that is
    // already there.
    const auto record = [](QJsonObject fields) {
        QJsonObject base{{"id", "user-2"},
                         {"streamId", "other|stream"},
                         {"uploadBitRate", 1000},
                         {"downloadBitRate", 0},
                         {"jitter", 5},
                         {"rtt", 250},
                         {"platform", ""},
                         {"operatingSystem", "Windows"}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            base.insert(it.key(), it.value());
        return FakeResponse::Data(base);
    };
    // Fetched rates are multiplied by 8, undoing the post: 1000 becomes 8000, and -0.125 returns
    // to the unmeasured -1. A jitter of -7 is also brought to -1, and a rate that is text reads as
    // 0. A non-empty platform wins; otherwise the operating system picks the name, ignoring case
    // but not spaces, so " linux" is Unknown.
    const struct {
        FakeResponse reply;
        // An empty string means that no emission is expected.
        std::string published;
    } cases[] = {
        // Asked for "cam|2": published under it, whichever stream the record names.
        {record({}), "cam|2 8000 0 5 250 Desktop"},
        {record({{"uploadBitRate", -0.125}, {"downloadBitRate", 12.5}, {"jitter", -7}}), "cam|2 -1 100 -1 250 Desktop"},
        {record({{"uploadBitRate", "fast"}, {"rtt", -1}}), "cam|2 0 0 5 -1 Desktop"},
        {record({{"operatingSystem", "WINDOWS"}}), "cam|2 8000 0 5 250 Desktop"},
        {record({{"operatingSystem", "tvOS"}}), "cam|2 8000 0 5 250 Apple TV"},
        {record({{"operatingSystem", "iOS"}}), "cam|2 8000 0 5 250 iOS"},
        {record({{"operatingSystem", "VisionOS"}}), "cam|2 8000 0 5 250 visionOS"},
        {record({{"operatingSystem", " linux"}}), "cam|2 8000 0 5 250 Unknown"},
        {record({{"operatingSystem", ""}}), "cam|2 8000 0 5 250 Unknown"},
        {record({{"platform", "DT 2.0"}, {"operatingSystem", "Plan 9"}}), "cam|2 8000 0 5 250 DT 2.0"},
        // Nothing usable: no emission, no log line.
        {FakeResponse{200, {}, {}}, ""},
        {FakeResponse::Json(200, QJsonObject{{"data", QJsonValue::Null}}), ""},
        {FakeResponse::Data(QJsonObject{{"streamId", "cam|2"}}), ""},
        {FakeResponse::Data(QJsonObject{}), ""},
    };
    LogTail log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.published);
        published.clear();
        Answer(c.reply);
        client->ReceiveParticipantsStats("cam|2");
        const ReceivedRequest request = TakeRequest();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, "/admin-api/api/connectivity_logs/stream/room%2F1/cam%7C2/stats");
        // A case with an emission goes on as soon as it arrives; one without has to sit out its
        // wait, hence the shorter 100 ms.
        WaitFor([&] { return !published.empty(); }, c.published.empty() ? 100 : kWaitMs);
        EXPECT_EQ(published, c.published.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.published});
    }
    // Must stay ahead of the 404 case below, whose log line contains this very text.
    EXPECT_FALSE(log.Contains("connectivity stats"));

    published.clear();
    Answer(FakeResponse::Errors(QJsonObject{{"code", "missing"}, {"message", "No such stream"}}, 404));
    client->ReceiveParticipantsStats("cam|2");
    // Waiting for the log line first proves the reply was handled, so the empty list checked next
    // means something.
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Error getting participant connectivity stats: code=404, No such stream"); }));
    EXPECT_TRUE(published.empty());
}

TEST_F(ConnectivityStatsClientTest, AFetchAnsweredAfterTheClientIsGonePublishesNothing)
{
    // Returning no response makes the fake hold the request open, so the test decides when the
    // answer comes.
    fake.SetFallback([](const ReceivedRequest&) -> std::optional<FakeResponse> { return std::nullopt; });
    client->ReceiveParticipantsStats("cam|2");
    // The request must have reached the fake before the client goes, or there would be nothing to
    // answer late.
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
    int late = 0;
    QObject::connect(client.get(), &ConnectivityStatsClient::ParticipantStatsReceived, [&] { ++late; });
    // Drops the fixture's reference. If the pending fetch kept the client alive, the late answer
    // could still reach the counter.
    client.reset();
    fake.AnswerStalled(FakeResponse::Data(QJsonObject{{"id", "user-2"}}));
    WaitFor([&] { return fake.StalledCount() == 0; });
    EXPECT_EQ(late, 0);
}

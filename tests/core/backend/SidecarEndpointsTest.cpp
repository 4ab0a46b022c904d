// Stream-key and sidecar endpoints against the local fake service: verbs, paths, headers and bodies,
// the on-premises refusal before any request, the sidecar limit, and the key created only when none
// is held. No key reaches the log.
#include <QJsonArray>
#include <gtest/gtest.h>

#include "FakeServiceFixture.h"
#include "log/Logger.h"
#include "support/LogTail.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;

namespace {

// The room ID "r/1" holds a slash, which must arrive as %2F. Unencoded, it would split the ID into
// two path segments and the request would miss this target.
const QString kServerPath = "/admin-api/api/rooms/r%2F1/server";
const std::string kSidecarRoom = "r/1";
const std::string kKey = "sk-live-5e1f-secret";

class SidecarEndpointsTest : public FakeServiceFixture {
protected:
    // Hides the static function of the base class, so the base set-up has to be called by name.
    // The debug level lets detailed lines into the log file, which the log checks of this suite
    // read.
    static void SetUpTestSuite()
    {
        FakeServiceFixture::SetUpTestSuite();
        Logger::SetFileLogLevel(Logger::Debug);
    }

    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        // The decoded form of the path keeps the encoded slash of the room ID.
        for (const QString& path : {kServerPath, QUrl::fromPercentEncoding(kServerPath.toUtf8())}) {
            // Reads onPrem when the request arrives, not when the handler is installed, so a test
            // can change the answer after SetUp. An empty onPrem leaves the isOnPrem member out of
            // the reply altogether.
            fake.On("GET", path, [this](const ReceivedRequest&) {
                QJsonObject data{{"signalingUrl", "wss://127.0.0.1/janus"}};
                if (onPrem)
                    data.insert("isOnPrem", *onPrem);
                return FakeResponse::Data(data);
            });
        }
    }

    // The requests after the room check, which the fake answers first.
    std::vector<ReceivedRequest> RequestsAfterRoomCheck()
    {
        // Leaves out requests whose target is the encoded server path and then clears the whole
        // record, room checks included. The next call in a loop thus starts from an empty list,
        // and asking twice gives nothing the second time.
        std::vector<ReceivedRequest> requests;
        for (const auto& request : fake.Requests())
            if (request.target != kServerPath.toUtf8())
                requests.push_back(request);
        fake.ClearRequests();
        return requests;
    }

    // Has three states: false and true are sent as the flag, and no value sends a reply without
    // the flag.
    std::optional<bool> onPrem = false;
};

// The sidecar ID holds a slash for the same reason as the room ID: targets must show it as sc%2F9.
const QJsonObject kSidecar{{"id", "sc/9"},
                           {"ownerId", "u-1"},
                           {"roomId", "r/1"},
                           {"httpUrl", "https://127.0.0.1:1/"},
                           {"webSocketUrl", "wss://127.0.0.1:1/ws"}};

} // namespace

TEST_F(SidecarEndpointsTest, EverySidecarCallSendsItsRequest)
{
    // The empty continuations drop the typed results, so that calls with different return types
    // fit one signature. A failure still passes through them to the resulting future.
    // SidecarType(3) is a value without a name of its own, and its request is expected to carry an
    // empty type string.
    const struct {
        const char* name;
        std::function<QFuture<void>()> call;
        QByteArray method;
        QByteArray target;
        std::optional<QByteArray> body; // nothing: no body sent at all
        // Left empty where the request must not carry a stream key.
        QByteArray streamKeyHeader;
    } cases[] = {
        {"StartSidecar", [&] { return api->StartSidecar(kSidecarRoom, SidecarType::AppShareBrowserContainer).then([](SidecarEntity) {}); },
         "POST", "/admin-api/api/rooms/r%2F1/sidecars", QByteArray(R"({"type":"app-share-browser-container"})"), {}},
        {"StartSidecar outside the enumeration",
         [&] { return api->StartSidecar(kSidecarRoom, SidecarType(3)).then([](SidecarEntity) {}); }, "POST",
         "/admin-api/api/rooms/r%2F1/sidecars", QByteArray(R"({"type":""})"), {}},
        {"GetSidecar", [&] { return api->GetSidecar(kSidecarRoom, "sc/9").then([](SidecarEntity) {}); }, "GET",
         "/admin-api/api/sidecars/sc%2F9", std::nullopt, {}},
        {"ConfigureSidecar", [&] { return api->ConfigureSidecar(kSidecarRoom, "sc/9"); }, "POST",
         "/admin-api/api/sidecars/sc%2F9/config", QByteArray(), {}},
        {"ListSidecars", [&] { return api->ListSidecars(kSidecarRoom).then([](SidecarListEntity) {}); }, "GET",
         "/admin-api/api/rooms/r%2F1/sidecars", std::nullopt, {}},
        {"DestroyAllSidecars", [&] { return api->DestroyAllSidecars(kSidecarRoom); }, "DELETE",
         "/admin-api/api/rooms/r%2F1/sidecars", QByteArray(), {}},
        {"DestroySidecar", [&] { return api->DestroySidecar(kSidecarRoom, "sc/9"); }, "DELETE",
         "/admin-api/api/sidecars/sc%2F9", QByteArray(), {}},
        {"DestroySidecarWithStreamKey", [&] { return api->DestroySidecarWithStreamKey("sc/9", kKey); }, "DELETE",
         "/admin-api/api/sidecars/sc%2F9/internal", QByteArray(), QByteArray::fromStdString(kKey)},
    };
    // One reply serves the whole table: it has the fields of a single sidecar as well as the
    // limits and the list that the listing reads.
    QJsonObject data = kSidecar;
    data.insert("limits", QJsonObject{{"AppShareBrowserContainer", 2}});
    data.insert("sidecars", QJsonArray{});
    Answer(FakeResponse::Data(data));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(c.call()), "ok");
        // Room checks are filtered out here, so the count of one says nothing about whether a
        // check was made. The on-premises test settles that for the destroy by stream key.
        const auto requests = RequestsAfterRoomCheck();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].target, c.target);
        EXPECT_EQ(requests[0].Header("x-stream-key"), c.streamKeyHeader);
        // Tells an absent body from a present but empty one: QByteArray() in the table fills the
        // optional and expects a content length of "0", while std::nullopt leads to the other
        // branch.
        if (c.body) {
            EXPECT_EQ(requests[0].body, *c.body);
            // A present empty body is announced as zero bytes.
            EXPECT_EQ(requests[0].Header("content-length"), QByteArray::number(c.body->size()));
        } else {
            // For a request without a body, a missing length header and an explicit zero are both
            // accepted.
            EXPECT_TRUE(requests[0].body.isEmpty());
            EXPECT_TRUE(requests[0].Header("content-length").isEmpty() || requests[0].Header("content-length") == "0");
        }
    }
}

TEST_F(SidecarEndpointsTest, OnPremisesRoomsAreRefusedBeforeAnyRequest)
{
    const struct {
        const char* name;
        std::function<QFuture<void>()> call;
        std::string refusal;
    } cases[] = {
        {"StartSidecar", [&] { return api->StartSidecar(kSidecarRoom, {}).then([](SidecarEntity) {}); },
         "Cannot start on-prem sidecars yet"},
        {"GetSidecar", [&] { return api->GetSidecar(kSidecarRoom, "s").then([](SidecarEntity) {}); },
         "Cannot get on-prem sidecars yet"},
        {"ConfigureSidecar", [&] { return api->ConfigureSidecar(kSidecarRoom, "s"); }, "Cannot configure on-prem sidecars yet"},
        {"ListSidecars", [&] { return api->ListSidecars(kSidecarRoom).then([](SidecarListEntity) {}); },
         "Cannot start on-prem sidecars yet"},
        {"IsSidecarsLimitReached", [&] { return api->IsSidecarsLimitReached(kSidecarRoom).then([](bool) {}); },
         "Cannot start on-prem sidecars yet"},
        {"DestroyAllSidecars", [&] { return api->DestroyAllSidecars(kSidecarRoom); }, "Cannot destroy on-prem sidecars yet"},
        {"DestroySidecar", [&] { return api->DestroySidecar(kSidecarRoom, "s"); }, "Cannot destroy on-prem sidecars yet"},
    };
    // Stays set for the loop and for the destroy by stream key after it, which has to succeed even
    // though the room would be refused.
    onPrem = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogTail log;
        auto future = c.call();
        // Once the future has finished, waitForFinished below does not block and only rethrows the
        // stored exception.
        ASSERT_TRUE(WaitFor([&] { return future.isFinished(); }));
        try {
            future.waitForFinished();
            ADD_FAILURE() << "not refused";
        } catch (const HTTP::Exception& error) {
            // The backend's own exception type is caught first, so such an error cannot be taken
            // for a refusal by the next handler.
            ADD_FAILURE() << "a backend failure: " << error.GetDescription();
        } catch (const std::runtime_error& error) {
            // The refusal is an std::string, so this compares the text and not the pointers.
            EXPECT_EQ(error.what(), c.refusal);
        }
        EXPECT_TRUE(RequestsAfterRoomCheck().empty());
        EXPECT_FALSE(log.Contains("sidecar")) << log.Text();
    }
    // The destroy by stream key asks nothing about the room.
    EXPECT_EQ(Describe(api->DestroySidecarWithStreamKey("s", kKey)), "ok");
    // Reads the unfiltered record on purpose, because RequestsAfterRoomCheck would hide a room
    // check. A size of one shows that the destroy was the sole request.
    ASSERT_EQ(fake.Requests().size(), 1u);
    EXPECT_EQ(fake.Requests()[0].target, "/admin-api/api/sidecars/s/internal");
    // Reading the record directly does not empty it. Without this, the count after the next call
    // would be two instead of one.
    fake.ClearRequests();

    // Without the flag the room counts as the service's own.
    onPrem.reset();
    EXPECT_EQ(Describe(api->DestroySidecar(kSidecarRoom, "s")), "ok");
    EXPECT_EQ(RequestsAfterRoomCheck().size(), 1u);
}

TEST_F(SidecarEndpointsTest, SidecarLimit)
{
    // Builds a listing reply from the sidecars and the limit, the two values the check compares.
    auto listed = [](QJsonArray sidecars, int limit) {
        return FakeResponse::Data(QJsonObject{{"limits", QJsonObject{{"AppShareBrowserContainer", limit}}},
                                              {"sidecars", sidecars}});
    };
    const QJsonObject one{{"id", "a"}};
    const QJsonObject two{{"id", "b"}};
    // The limit counts as reached when the number of valid sidecars is at least the limit: two of
    // 2 is reached, one of 2 is not, and none of 0 is. A negative limit means no limit, so two
    // sidecars under -1 are not reached. In the row with odd elements one of four entries counts,
    // giving 1 of 2; counting all four would wrongly report the limit as reached.
    const struct {
        FakeResponse reply;
        std::string outcome;
        // Compared only where the outcome is "ok"; in the failing rows the value has no effect.
        bool reached;
    } cases[] = {
        {listed({one, two}, 2), "ok", true},
        {listed({one}, 2), "ok", false},
        {listed({}, 0), "ok", true},
        {listed({one, two}, -1), "ok", false},
        {listed({}, -5), "ok", false},
        // Elements that are not objects, or whose id is not a string, do not count.
        {listed({one, 7, QJsonObject{{"id", 3}}, QJsonObject{}}, 2), "ok", false},
        {FakeResponse::Data(QJsonObject{{"sidecars", QJsonArray{}}}), UnknownContent(200), false},
        {FakeResponse::Data(QJsonObject{{"limits", QJsonObject{}}, {"sidecars", QJsonArray{}}}), UnknownContent(200), false},
        {FakeResponse::Errors(QJsonObject{{"code", "nope"}, {"message", "No"}}, 404), "nope|No|404", false},
    };
    for (const auto& c : cases) {
        // The rows have no names, so the reply body identifies the failing one.
        SCOPED_TRACE(c.reply.body.toStdString());
        Answer(c.reply);
        auto future = api->IsSidecarsLimitReached(kSidecarRoom);
        EXPECT_EQ(Describe(future), c.outcome);
        // Taking the result of a failed future would throw, so it is read only after a successful
        // outcome.
        if (c.outcome == "ok") {
            EXPECT_EQ(future.result(), c.reached);
        }
    }
}

TEST_F(SidecarEndpointsTest, SidecarRecords)
{
    Answer(FakeResponse::Data(kSidecar));
    const SidecarEntity started = Value(api->StartSidecar(kSidecarRoom, SidecarType::AppShareBrowserContainer));
    EXPECT_EQ(started.id, "sc/9");
    EXPECT_EQ(started.webSocketUrl, "wss://127.0.0.1:1/ws");
    for (const char* missing : {"id", "ownerId", "roomId", "httpUrl"}) {
        SCOPED_TRACE(missing);
        // Starts from a full record each time, so the one removed field is the only possible cause
        // of the failure.
        QJsonObject broken = kSidecar;
        broken.remove(missing);
        Answer(FakeResponse::Data(broken));
        EXPECT_EQ(Describe(api->GetSidecar(kSidecarRoom, "sc/9")), UnknownContent(200));
    }
    // The socket address is the one optional field of the record: without it the sidecar is still
    // read, and the member stays empty.
    QJsonObject noSocket = kSidecar;
    noSocket.remove("webSocketUrl");
    Answer(FakeResponse::Data(noSocket));
    EXPECT_FALSE(Value(api->GetSidecar(kSidecarRoom, "sc/9")).webSocketUrl.has_value());
    // An error answer is logged with its body before it fails.
    LogTail log;
    Answer(FakeResponse::Errors(QJsonObject{{"code", "gone"}, {"message", "Gone"}}, 404));
    EXPECT_EQ(Describe(api->DestroySidecar(kSidecarRoom, "sc/9")), "gone|Gone|404");
    EXPECT_TRUE(log.Contains("Sidecar destroy response: {\"errors\"")) << log.Text();
}

TEST_F(SidecarEndpointsTest, StreamKeyCalls)
{
    const QByteArray path = "/admin-api/api/accounts/streamKey";
    const struct {
        const char* name;
        std::function<QFuture<void>()> call;
        QByteArray method;
        QByteArray target;
    } cases[] = {
        {"CreateStreamKey", [&] { return api->CreateStreamKey().then([](std::string) {}); }, "POST", path},
        {"GetCurrentStreamKey", [&] { return api->GetCurrentStreamKey().then([](std::optional<std::string>) {}); },
         "GET", path},
        {"GetKLTStreamConfig", [&] { return api->GetKLTStreamConfig(kSidecarRoom).then([](StreamConfigEntity) {}); }, "GET",
         "/admin-api/api/rooms/r%2F1/streams/config"},
        {"GetStreamKeyInfo", [&] { return api->GetStreamKeyInfo(kKey).then([](StreamKeyInfoEntity) {}); }, "GET",
         "/admin-api/api/stream_keys/info"},
    };
    // Carries the fields for all four calls at once, so the table needs no reply of its own per
    // row.
    Answer(FakeResponse::Data(QJsonObject{{"streamKey", QString::fromStdString(kKey)},
                                          {"signalingUrl", "wss://s"},
                                          {"profileId", "p"},
                                          {"deviceId", "d"}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(c.call()), "ok");
        const ReceivedRequest request = TakeRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_TRUE(request.body.isEmpty());
        // The key may travel only in this header, and only for the call that asks about a given
        // key. The exact match of the target above also shows that it is not added to the address.
        EXPECT_EQ(request.Header("x-stream-key"),
                  std::string(c.name) == "GetStreamKeyInfo" ? QByteArray::fromStdString(kKey) : QByteArray());
    }
    // A configuration without a key is still a configuration.
    Answer(FakeResponse::Data(QJsonObject{{"signalingUrl", "wss://s"}}));
    EXPECT_FALSE(Value(api->GetKLTStreamConfig(kSidecarRoom)).streamKey.has_value());
}

TEST_F(SidecarEndpointsTest, CreatedKeyWithoutKeyIsUnknownContent)
{
    // A created-key reply without a key fails as the other unreadable replies do, not with an
    // exception that no caller expects.
    for (const QJsonObject& data : {QJsonObject{{"streamKey", QJsonValue::Null}}, QJsonObject{{"streamKey", 5}},
                                    QJsonObject{{"other", "x"}}}) {
        // The status is a success in all three cases, so the failure can come only from reading
        // the body: a null key, a number and a missing member are treated alike.
        Answer(FakeResponse::Data(data));
        EXPECT_EQ(Describe(api->CreateStreamKey()), UnknownContent(200));
    }
}

TEST_F(SidecarEndpointsTest, GetOrCreatePostsOnlyWithoutAKey)
{
    // Holds a value different from the held key, so the result shows which of the two replies it
    // came from.
    const QJsonObject created{{"streamKey", "created-key"}};
    const struct {
        const char* name;
        FakeResponse current;
        FakeResponse create;
        std::string outcome;
        // Checked only for successful rows; failing rows leave it empty.
        std::string key;
        // The number of creations expected. It is 0 when the read gives a key, even an empty one,
        // and also when the read fails, since an error does not show that no key is held. It is 1
        // when the key is null or missing, whether or not the creation then succeeds.
        int posts;
    } cases[] = {
        {"held key", FakeResponse::Data(QJsonObject{{"streamKey", "held"}}), FakeResponse::Data(created), "ok", "held", 0},
        {"empty key is a key", FakeResponse::Data(QJsonObject{{"streamKey", ""}}), FakeResponse::Data(created), "ok", "", 0},
        {"null key", FakeResponse::Data(QJsonObject{{"streamKey", QJsonValue::Null}}), FakeResponse::Data(created), "ok",
         "created-key", 1},
        {"no key member", FakeResponse::Data(QJsonObject{{"x", 1}}), FakeResponse::Data(created), "ok", "created-key", 1},
        {"failed read", FakeResponse::Errors(QJsonObject{{"code", "down"}, {"message", "Down"}}, 500),
         FakeResponse::Data(created), "down|Down|500", "", 0},
        {"failed create", FakeResponse::Data(QJsonObject{{"x", 1}}),
         FakeResponse::Errors(QJsonObject{{"code", "quota"}, {"message", "Quota"}}, 403), "quota|Quota|403", "", 1},
        {"created without key", FakeResponse::Data(QJsonObject{{"x", 1}}), FakeResponse::Data(QJsonObject{{"x", 1}}),
         UnknownContent(200), "", 1},
    };
    // Both handlers capture this pointer by reference, so they are installed once and follow the
    // loop to the next row. They refer to locals of this test and must not run after it returns.
    const auto* current = &cases[0];
    fake.On("GET", "/admin-api/api/accounts/streamKey", [&](const ReceivedRequest&) { return current->current; });
    fake.On("POST", "/admin-api/api/accounts/streamKey", [&](const ReceivedRequest&) { return current->create; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be moved before the call, or the handlers would answer with the replies of the
        // previous row.
        current = &c;
        auto future = api->GetOrCreateStreamKey();
        EXPECT_EQ(Describe(future), c.outcome);
        if (c.outcome == "ok") {
            EXPECT_EQ(future.result(), c.key);
        }
        // One read plus the expected creations: 1 for the held key, 1 + 1 = 2 for the null key.
        EXPECT_EQ(fake.RequestsTo("/admin-api/api/accounts/streamKey").size(), size_t(1 + c.posts));
        // The total alone would also accept two reads, so the POST requests are counted
        // separately, over all paths.
        int posts = 0;
        for (const auto& request : fake.Requests())
            posts += request.method == "POST";
        EXPECT_EQ(posts, c.posts);
        // The counts are per row, so the record must be empty before the next one.
        fake.ClearRequests();
    }
}

// Last: the whole run's log holds no stream key.
TEST_F(SidecarEndpointsTest, LogHoldsNoStreamKey)
{
    // The check covers what the tests before it logged, so it has to stay the last one in the
    // suite: GoogleTest runs tests in the order of their definition unless told to shuffle. Run
    // alone, it has none of their lines to search.
    EXPECT_EQ(CountLogLines(kKey), 0);
    // This is the value that the get-or-create test receives from the fake as a newly created key.
    EXPECT_EQ(CountLogLines("created-key"), 0);
}

// The chat endpoints against the local fake service: exact requests, and what each reply gives.
#include <QJsonArray>
#include <gtest/gtest.h>

#include <functional>

#include "FakeServiceFixture.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;

namespace {

// Holds the room id "r/1?" of GoldenRequests as one escaped path segment: "/" becomes %2F and "?"
// becomes %3F, so the id can neither add a path level nor begin a query.
const QByteArray kChats = "/admin-api/api/rooms/r%2F1%3F/chats";

// Builds an element complete enough to be accepted. The author's name sits one level down, in
// "profile", and PageReplies reads it back as profileDisplayName.
QJsonObject Message(const QString& id, const QString& content = "hi")
{
    return QJsonObject{{"id", id},
                       {"profile_id", "u-1"},
                       {"profile", QJsonObject{{"display_name", "Noor"}}},
                       {"content", content},
                       {"created_at", "2026-12-15T10:00:00.000Z"}};
}

// The counters belong under "pageInfo" inside "meta"; PageReplies also sends a "total" placed
// directly in "meta" and expects that reply to be refused.
QJsonObject PageMeta(int total, int page, int pageSize)
{
    return QJsonObject{{"pageInfo", QJsonObject{{"total", total}, {"page", page}, {"pageSize", pageSize}}}};
}

PageSettings Page(int page, int size, PageSort sort = PageSort::Name, PageSortOrder order = PageSortOrder::Ascending)
{
    return PageSettings{page, size, sort, order};
}

// Discards a call's value, so that endpoints with different result types fit one table of void
// futures. When the call fails, the continuation is skipped and its exception passes into the
// returned future, so Describe still reports the failure.
template <typename T>
std::function<QFuture<void>()> Void(std::function<QFuture<T>()> call)
{
    return [call] { return call().then([](const T&) {}); };
}

using ChatEndpointsTest = FakeServiceFixture;

} // namespace

TEST_F(ChatEndpointsTest, GoldenRequests)
{
    // Needs escaping in the path but not in the JSON body: the same id appears as r%2F1%3F in the
    // target and as r/1? in "room_id".
    const std::string room = "r/1?";
    const QDateTime from(QDate(2026, 12, 1), QTime(0, 0));
    // The 999 milliseconds are there to be lost: the expected body ends at 23:59:59.
    const QDateTime to(QDate(2026, 12, 15), QTime(23, 59, 59, 999));
    const struct {
        const char* name;
        // The lambdas capture the locals above by reference, which holds because the table is used
        // up before the test returns.
        std::function<QFuture<void>()> call;
        QByteArray method;
        // The target as it arrives, still percent-encoded and with its query, so a missing escape
        // shows up in the comparison.
        QByteArray target;
        QByteArray body;
    } cases[] = {
        // Only page and page size travel, whatever the sort; a negative page as signed text.
        {"page", Void<std::pair<std::vector<ChatMessageEntity>, PageEntity>>([&] {
             return api->GetChatPage(room, Page(2, 10, PageSort::Date, PageSortOrder::Descending));
         }),
         "GET", kChats + "?page=2&pageSize=10", ""},
        {"negative page", Void<std::pair<std::vector<ChatMessageEntity>, PageEntity>>([&] {
             return api->GetChatPage(room, Page(-3, 25));
         }),
         "GET", kChats + "?page=-3&pageSize=25", ""},
        {"one message", Void<ChatMessageEntity>([&] { return api->GetChatMessage(room, "m/7"); }), "GET",
         kChats + "/m%2F7", ""},
        // Session time 0 and below stay out of the message.
        {"post at 0", [&] { return api->CreateChatMessage(room, "Hello, \"you\"", 0); }, "POST", kChats,
         R"({"message":{"content":"Hello, \"you\"","room_id":"r/1?"}})"},
        {"post at -1", [&] { return api->CreateChatMessage(room, "x", -1); }, "POST", kChats,
         R"({"message":{"content":"x","room_id":"r/1?"}})"},
        {"post at 42", [&] { return api->CreateChatMessage(room, "x", 42); }, "POST", kChats,
         R"({"message":{"content":"x","room_id":"r/1?","session_time":42}})"},
        // The edit names its message in the body, not in the path.
        {"edit", [&] { return api->UpdateChatMessage(room, "m-7", "fixed"); }, "PATCH", kChats,
         R"({"message":{"content":"fixed","id":"m-7"}})"},
        {"delete", [&] { return api->DeleteChatMessage(room, "m/7"); }, "DELETE", kChats + "/m%2F7", ""},
        {"clear", [&] { return api->ClearChatMessages(room); }, "DELETE", kChats + "/clear", ""},
        // Local bounds without zone or milliseconds.
        {"download", Void<std::vector<ChatMessageEntity>>([&] { return api->DownloadChatMessages(from, to, room); }),
         "POST", kChats + "/download",
         R"({"dateRange":{"end":{"inclusive":true,"value":"2026-12-15T23:59:59"},)"
         R"("start":{"inclusive":true,"value":"2026-12-01T00:00:00"}}})"},
        {"download in UTC", Void<std::vector<ChatMessageEntity>>([&] {
             // A UTC time keeps its zone mark where a local one has none: 08:00:00.500 is sent as
             // 08:00:00Z, again without its milliseconds.
             return api->DownloadChatMessages(QDateTime(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC),
                                              QDateTime(QDate(2026, 12, 15), QTime(8, 0, 0, 500), Qt::UTC), room);
         }),
         "POST", kChats + "/download",
         R"({"dateRange":{"end":{"inclusive":true,"value":"2026-12-15T08:00:00Z"},)"
         R"("start":{"inclusive":true,"value":"2026-12-01T00:00:00Z"}}})"},
    };
    // One reply serves the page, download and change calls alike: an empty list under "data" for
    // those that read one, and an empty "pageInfo", which is enough for the page call to succeed.
    Answer(FakeResponse{200, R"({"data":[],"meta":{"pageInfo":{}}})", {}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The single message call needs an object under "data" in place of the list. The delete
        // case ends in the same target, so the method has to be compared as well.
        if (c.target.endsWith("m%2F7") && c.method == "GET")
            Answer(FakeResponse::Data(Message("m/7")));
        // The outcome comes first, because the call has to be finished before its request is taken
        // from the fake.
        EXPECT_EQ(Describe(c.call()), "ok");
        const ReceivedRequest request = TakeRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        // Compared byte for byte, which works because QJsonObject writes its keys in sorted order:
        // "content", then "room_id", then "session_time".
        EXPECT_EQ(request.body, c.body);
        // Puts the list reply back for the next case, since the single message case has replaced
        // it.
        Answer(FakeResponse{200, R"({"data":[],"meta":{"pageInfo":{}}})", {}});
    }
}

TEST_F(ChatEndpointsTest, PageReplies)
{
    // A rejected element is dropped; the page information comes from "meta" all the same.
    Answer(FakeResponse::Json(200, QJsonObject{{"data", QJsonArray{Message("m-2"), QJsonObject{{"id", "m-x"}},
                                                                   QJsonObject{}, Message("m-1")}},
                                               {"meta", PageMeta(25, 1, 10)}}));
    const auto [messages, page] = Value(api->GetChatPage("room", Page(1, 10)));
    // Of the four elements sent, the one with nothing but an id and the empty object are gone; the
    // two complete ones keep the order of the reply.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].id, "m-2");
    EXPECT_EQ(messages[1].id, "m-1");
    EXPECT_EQ(messages[0].profileDisplayName, "Noor");
    // Still 25, although two messages survived: the total is neither counted from the list nor
    // lowered for dropped elements.
    EXPECT_EQ(page.total, 25);
    EXPECT_EQ(page.page, 1);
    EXPECT_EQ(page.pageSize, 10);

    // A page needs both a "data" array and a "pageInfo" object. Without "meta", with the total
    // outside "pageInfo", or with an object as "data", a 200 reply still fails as unknown content.
    // An "errors" object gives code, message and status joined by bars, and a body that is no JSON
    // falls back to unknown content with its own status.
    const struct {
        FakeResponse reply;
        std::string outcome;
    } cases[] = {
        {FakeResponse::Json(200, QJsonObject{{"data", QJsonArray{}}, {"meta", PageMeta(0, 1, 10)}}), "ok"},
        {FakeResponse::Data(QJsonArray{Message("m-1")}), UnknownContent(200)},
        {FakeResponse::Json(200, QJsonObject{{"data", QJsonArray{}}, {"meta", QJsonObject{{"total", 3}}}}),
         UnknownContent(200)},
        {FakeResponse::Json(200, QJsonObject{{"data", QJsonObject{}}, {"meta", PageMeta(0, 1, 10)}}),
         UnknownContent(200)},
        {FakeResponse::Errors(QJsonObject{{"code", "forbidden"}, {"message", "No chat"}}, 403), "forbidden|No chat|403"},
        {FakeResponse{500, "<html/>", {}}, UnknownContent(500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        Answer(c.reply);
        EXPECT_EQ(Describe(api->GetChatPage("room", Page(1, 10))), c.outcome);
    }
}

TEST_F(ChatEndpointsTest, OtherReplies)
{
    // The middle element has an empty id and is dropped, as in a page, so "b" moves up to index 1.
    Answer(FakeResponse::Data(QJsonArray{Message("m-1", "a"), QJsonObject{{"id", ""}}, Message("m-2", "b")}));
    const auto downloaded = Value(api->DownloadChatMessages(QDateTime::currentDateTime(), QDateTime::currentDateTime(), "room"));
    ASSERT_EQ(downloaded.size(), 2u);
    EXPECT_EQ(downloaded[1].content, "b");

    // In a list an unreadable message is skipped, but here it is the whole answer, so the call
    // fails despite the 200.
    Answer(FakeResponse::Data(QJsonObject{}));
    EXPECT_EQ(Describe(api->GetChatMessage("room", "m-1")), UnknownContent(200));

    // Post, edit, delete and clear: only 200 without "errors".
    const std::function<QFuture<void>()> changes[] = {
        [&] { return api->CreateChatMessage("room", "x", 0); },
        [&] { return api->UpdateChatMessage("room", "m-1", "x"); },
        [&] { return api->DeleteChatMessage("room", "m-1"); },
        [&] { return api->ClearChatMessages("room"); },
    };
    // An empty body with 200 counts as done, while 204 does not, although HTTP calls it a success
    // too. An "errors" object turns even a 200 into a failure that carries its code and message.
    const struct {
        FakeResponse reply;
        std::string outcome;
    } cases[] = {
        {FakeResponse{200, {}, {}}, "ok"},
        {FakeResponse{204, {}, {}}, UnknownContent(204)},
        {FakeResponse::Errors(QJsonObject{{"code", "too_long"}, {"message", "Too long"}}, 200), "too_long|Too long|200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        Answer(c.reply);
        // The reply set once above answers all four calls of the round.
        for (const auto& change : changes)
            EXPECT_EQ(Describe(change()), c.outcome);
    }
}

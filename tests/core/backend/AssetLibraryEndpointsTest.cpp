// Asset-library endpoints against the local fake service: every request's verb, path, query and
// body, the authorisation address from "location", the folder page's status-500 rule, the paged
// readers, and the connected account's name in the session file.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "backend/DAMAuthenticationProvider.h"
#include "config/ConfigurationCore.h"
#include "FakeServiceFixture.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;

namespace {

using AssetLibraryEndpointsTest = FakeServiceFixture;

// The tests call the asset-library methods of `api` and check both directions: the bytes that
// reached the fake service, and the value or failure made of its reply. Most are tables of cases,
// where Answer sets the reply, the call runs to its end, and the recorded request is then taken or
// cleared so that the next case starts with none. Describe and Failure turn a finished future into
// one line of text, which lets a success and every part of an error be compared in the same way.
// The last test needs no request and works on the session file alone.
const DAMIntegrationType kBox = DAMIntegrationType::Box;
const DAMIntegrationType kFrameIO = DAMIntegrationType::FrameIO;

// Sort and order come as plain numbers so that a case can pass values outside the enums. Page(0,
// 25, 2, 1) ends as "date:desc", while 7 and 5 are no known values and end as "name:asc".
PageSettings Page(int page, int size, int sortBy, int order)
{
    return {page, size, PageSort(sortBy), PageSortOrder(order)};
}

// "code|description|status|internal" of a failure.
template <typename T>
std::string Failure(QFuture<T> future)
{
    // A future that does not finish in time gives "pending", so a hung call fails the comparison
    // instead of blocking the run.
    if (!WaitFor([&] { return future.isFinished(); }))
        return "pending";
    try {
        // Waiting rethrows the exception stored in the future. The value is never read, so the
        // helper works for any result type.
        future.waitForFinished();
        return "ok";
    } catch (const Exception& error) {
        // Empty parts keep their separators: no code, no description, status 500 and internal
        // error 5001 read "||500|5001".
        return error.GetCode() + "|" + error.GetDescription() + "|" + std::to_string(error.GetHttpStatusCode()) + "|"
               + std::to_string(error.GetInternalError());
    }
}

const QJsonObject kPageMeta{{"pageInfo", QJsonObject{{"total", 3}, {"page", 1}, {"pageSize", 25}}}};
const QJsonObject kItem{{"type", "file"}, {"id", "f1"}, {"name", "a.mov"}};
const QJsonObject kFolder{{"id", "42"}, {"name", "Root"}, {"assets", QJsonArray{kItem}}, {"path", QJsonArray{}}};

} // namespace

TEST_F(AssetLibraryEndpointsTest, EveryEndpointSendsItsRequest)
{
    const struct {
        const char* name;
        // The differing result types are brought to QFuture<void> by a then() that drops the
        // value. A failure passes through such a continuation, so Describe still sees it.
        std::function<QFuture<void>()> call;
        QByteArray method;
        // The target is compared as sent, still escaped: "r/1" must appear as "r%2F1", or its
        // slash would split the path. A folder ID follows "folders/" with a slash of its own,
        // hence "folders//42", and an empty ID leaves just "folders/". The search text is wrapped
        // as name="cut 2" before it is escaped.
        QByteArray target;
        // Without a value the body must merely be empty; an empty value asks in addition for a
        // "content-length" of 0, as for the POST that carries nothing.
        std::optional<QByteArray> body;
    } cases[] = {
        {"authorisation", [&] { return api->GetDAMAuthorizationURL(kFrameIO).then([](std::string) {}); }, "GET",
         "/auth/integrations/frameio", {}},
        {"authorisation, other value is box",
         [&] { return api->GetDAMAuthorizationURL(DAMIntegrationType(9)).then([](std::string) {}); }, "GET",
         "/auth/integrations/box", {}},
        {"token", [&] { return api->GetDAMToken(kBox).then([](std::string) {}); }, "GET",
         "/auth/integrations/token/box", {}},
        {"sign-out", [&] { return api->DAMSignOut(kFrameIO); }, "DELETE", "/auth/integrations/frameio", {}},
        {"sidecar data", [&] { return api->GetDAMSidecarData("r/1").then([](DAMSidecarEntity) {}); }, "POST",
         "/admin-api/api/rooms/r%2F1/sidecar/dam", QByteArray()},
        {"sidecar token", [&] { return api->GetDAMSidecarAuthToken("r/1").then([](std::string) {}); }, "GET",
         "/admin-api/api/rooms/r%2F1/sidecar/authorization", {}},
        {"projects", [&] { return api->GetDAMProjects(kBox).then([](std::vector<DAMProjectEntity>) {}); }, "GET",
         "/admin-api/api/integrations/box/projects", {}},
        {"folder 42", [&] { return api->GetDAMFolder(kFrameIO, "42", Page(0, 25, 2, 1)).then([](auto) {}); }, "GET",
         "/admin-api/api/integrations/frameio/folders//42?page=0&pageSize=25&sort=date:desc", {}},
        {"top folder", [&] { return api->GetDAMFolder(kBox, "", Page(-3, 10, 7, 5)).then([](auto) {}); }, "GET",
         "/admin-api/api/integrations/box/folders/?page=-3&pageSize=10&sort=name:asc", {}},
        {"folder ID with a slash", [&] { return api->GetDAMFolder(kBox, "a/b", Page(1, 1, 1, 0)).then([](auto) {}); },
         "GET", "/admin-api/api/integrations/box/folders//a%2Fb?page=1&pageSize=1&sort=size:asc", {}},
        {"search", [&] { return api->FilterDAMFiles(kBox, "cut 2", Page(2, 50, 0, 0)).then([](auto) {}); }, "GET",
         "/admin-api/api/integrations/box/search?filter=name%3D%22cut%202%22&page=2&pageSize=50&sort=name:asc", {}},
        {"empty search", [&] { return api->FilterDAMFiles(kBox, "", Page(1, 5, 0, 1)).then([](auto) {}); }, "GET",
         "/admin-api/api/integrations/box/search?filter=name%3D%22%22&page=1&pageSize=5&sort=name:desc", {}},
        {"file", [&] { return api->GetDAMFileData(kFrameIO, "f/1").then([](DAMItemEntity) {}); }, "GET",
         "/admin-api/api/integrations/frameio/files/f%2F1", {}},
        {"thumbnail", [&] { return api->GetDAMImageData(kBox, "f1").then([](QByteArray) {}); }, "GET",
         "/admin-api/api/integrations/box/files/f1/thumbnail", {}},
    };
    // One object holds the fields of every non-list reader at once: folder, item, both tokens and
    // the two sidecar addresses. Each reader takes its own and has to put up with the rest.
    QJsonObject data = kFolder;
    data.insert("type", "file");
    data.insert("accessToken", "at");
    data.insert("token", "st");
    data.insert("HttpUrl", "https://127.0.0.1:1");
    data.insert("WssUrl", "wss://127.0.0.1:1");
    QJsonObject envelope{{"data", data}, {"meta", kPageMeta}};
    FakeResponse ok = FakeResponse::Json(200, envelope);
    ok.headers.push_back({"location", "https://auth.example/"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lists want an array, the others an object.
        QJsonObject listEnvelope{{"data", QJsonArray{kItem}}, {"meta", kPageMeta}};
        // The shape of the reply hangs on the case's name: "projects", or any name containing
        // "search", gets an array. A renamed or new list case must still match this test, or it is
        // served an object.
        const bool list = std::string(c.name) == "projects" || std::string(c.name).find("search") != std::string::npos;
        Answer(list ? FakeResponse::Json(200, listEnvelope) : ok);
        if (!list)
            reply.headers = ok.headers;
        // The call has to finish before TakeRequest, since only then has the request surely been
        // recorded.
        EXPECT_EQ(Describe(c.call()), "ok");
        const ReceivedRequest request = TakeRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.body, c.body.value_or(QByteArray()));
        if (c.body) {
            EXPECT_EQ(request.Header("content-length"), "0");
        }
    }
}

TEST_F(AssetLibraryEndpointsTest, AuthorisationAddressFromLocationWhateverTheStatus)
{
    const struct {
        int status;
        // This alone decides the outcome: with the header even a 404 carrying errors succeeds, and
        // without it even a 200 fails as unknown content, the service's own error text being
        // passed over.
        bool withLocation;
        QByteArray body;
        std::string outcome;
    } cases[] = {
        {302, true, "", "ok"},
        {200, true, "{}", "ok"},
        {404, true, R"({"errors":{"code":"x","message":"y"}})", "ok"},
        {200, false, R"({"data":{}})", UnknownContent(200)},
        {400, false, R"({"errors":{"code":"x","message":"y"}})", UnknownContent(400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        FakeResponse response{c.status, c.body, {}};
        // Written with a capital here and in lower case in the endpoint test; both spellings must
        // be found.
        if (c.withLocation)
            response.headers.push_back({"Location", "https://provider.example/authorize?state=1"});
        Answer(response);
        auto future = api->GetDAMAuthorizationURL(kBox);
        EXPECT_EQ(Describe(future), c.outcome);
        if (c.outcome == "ok") {
            // Read only after a success, because result() on a failed future would throw.
            EXPECT_EQ(future.result(), "https://provider.example/authorize?state=1");
        }
        fake.ClearRequests();
    }
}

TEST_F(AssetLibraryEndpointsTest, FolderStatus500MeansTheAccountIsUnusable)
{
    // The internal code 5004 differs from the 5001 of the folder rule, so the outcome shows which
    // of the two was reported.
    const QJsonObject errors{{"code", "other"}, {"message", "Other"}, {"internalCode", 5004}};
    const struct {
        const char* name;
        FakeResponse reply;
        // For a folder, status 500 hides whatever the service said: code and text are empty and
        // the internal error is 5001. Any other status is reported like a search failure.
        std::string folder;
        // The same reply to a search, which has no such rule: a 500 with errors keeps "other",
        // "Other" and 5004.
        std::string search;
    } cases[] = {
        {"500 with errors", FakeResponse::Errors(errors, 500), "||500|5001", "other|Other|500|5004"},
        {"500 empty", FakeResponse{500, {}, {}}, "||500|5001", "|Unknown content|500|0"},
        {"404 with errors", FakeResponse::Errors(errors, 404), "other|Other|404|5004", "other|Other|404|5004"},
        {"200 without meta", FakeResponse::Data(kFolder), "|Unknown content|200|0", "|Unknown content|200|0"},
        {"200 meta without pageInfo", FakeResponse::Json(200, {{"data", kFolder}, {"meta", QJsonObject{}}}),
         "|Unknown content|200|0", "|Unknown content|200|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.reply);
        EXPECT_EQ(Failure(api->GetDAMFolder(kBox, "42", {})), c.folder);
        FakeResponse searchReply = c.reply;
        // A search reads an array where the folder reads an object. The data of a 200 reply is
        // exchanged for a list and its "meta" left as it was, so the paging part stays the only
        // reason for the failure.
        if (c.reply.status == 200) {
            QJsonObject body = QJsonDocument::fromJson(c.reply.body).object();
            body.insert("data", QJsonArray{kItem});
            searchReply = FakeResponse::Json(200, body);
        }
        Answer(searchReply);
        EXPECT_EQ(Failure(api->FilterDAMFiles(kBox, "x", {})), c.search);
        fake.ClearRequests();
    }
}

TEST_F(AssetLibraryEndpointsTest, ReadingReplies)
{
    // Only elements that read as entities are kept, in order; a page without total counts 0.
    Answer(FakeResponse::Json(200, {{"data", QJsonArray{7, QJsonObject{}, kItem, QJsonObject{{"id", "p"}, {"name", "P"}}}},
                                    {"meta", QJsonObject{{"pageInfo", QJsonObject{{"page", 2}}}}}}));
    const auto page = Value(api->FilterDAMFiles(kBox, "", {}));
    // Of the four elements the number, the empty object and the one without a type are dropped; no
    // bad element fails the whole page.
    ASSERT_EQ(page.first.size(), 1u);
    EXPECT_EQ(page.first[0].id, "f1");
    EXPECT_EQ(page.second.total, 0);
    // Projects need no meta.
    Answer(FakeResponse::Data(QJsonArray{QJsonObject{{"id", "p"}, {"name", "P"}, {"rootFolder", "r"}}}));
    EXPECT_EQ(Value(api->GetDAMProjects(kBox)).size(), 1u);
    Answer(FakeResponse::Json(200, {{"data", kFolder}, {"meta", kPageMeta}}));
    const auto folder = Value(api->GetDAMFolder(kBox, "42", {}));
    EXPECT_EQ(folder.first.id, "42");
    // The total comes from "meta" and not from the content: the folder holds one asset, the page
    // info says 3.
    EXPECT_EQ(folder.second.total, 3);
    // The thumbnail is the bytes as sent, whatever the status.
    Answer(FakeResponse{404, R"({"errors":{}})", {}});
    EXPECT_EQ(Value(api->GetDAMImageData(kBox, "f1")), QByteArray(R"({"errors":{}})"));
    // Tokens: an empty string is a token, a number is not.
    Answer(FakeResponse::Data(QJsonObject{{"accessToken", ""}}));
    EXPECT_EQ(Value(api->GetDAMToken(kBox)), "");
    Answer(FakeResponse::Data(QJsonObject{{"accessToken", 5}}));
    EXPECT_EQ(Describe(api->GetDAMToken(kBox)), UnknownContent(200));
    Answer(FakeResponse::Data(QJsonObject{{"HttpUrl", "https://a"}, {"WssUrl", ""}}));
    // Unlike an access token, a sidecar address may not be empty; one empty address of the two
    // spoils the reply.
    EXPECT_EQ(Describe(api->GetDAMSidecarData("r")), UnknownContent(200));
    // Sign-out: only 200 without errors.
    const struct {
        // Even 204, a success by its number, is refused, and a 200 that carries errors fails with
        // their code and message.
        FakeResponse reply;
        std::string outcome;
    } signOuts[] = {
        {FakeResponse{200, {}, {}}, "ok"},
        {FakeResponse{204, {}, {}}, UnknownContent(204)},
        {FakeResponse::Errors(QJsonObject{{"code", "c"}, {"message", "m"}}, 200), "c|m|200"},
    };
    for (const auto& c : signOuts) {
        Answer(c.reply);
        EXPECT_EQ(Describe(api->DAMSignOut(kFrameIO)), c.outcome);
    }
}

TEST_F(AssetLibraryEndpointsTest, AccountNamesLiveInTheSessionFile)
{
    const std::string session = Configuration::GetFilePath(Configuration::SessionFileName,
                                                           Configuration::ConfigurationCore::FilenameExtension);
    // Opens the file anew on every call, so the checks see what has been written to disk and not a
    // copy kept in memory.
    auto sessionKeys = [&] {
        QFile file(QString::fromStdString(session));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    };
    const struct {
        DAMIntegrationType type;
        const char* key;
    } cases[] = {{kBox, "box.account"}, {kFrameIO, "frameio.account"}, {DAMIntegrationType(-2), "box.account"}};
    // The first and the last case share "box.account", as -2 falls back to box; this works because
    // each round removes its key again at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(DAMAuthenticationProvider::ConfigKeyForIntegration(c.type), c.key);
        // The name goes beyond ASCII to check that it comes back from the getter and from the file
        // as the same UTF-8 text.
        DAMAuthenticationProvider::SetIntegrationConnected(c.type, "Ana Ño");
        EXPECT_EQ(DAMAuthenticationProvider::GetIntegrationAccount(c.type), "Ana Ño");
        EXPECT_EQ(sessionKeys().value(c.key).toString(), QString::fromUtf8("Ana Ño"));
        // An empty name signs the account out: the key is removed rather than stored with an empty
        // value.
        DAMAuthenticationProvider::SetIntegrationConnected(c.type, "");
        EXPECT_EQ(DAMAuthenticationProvider::GetIntegrationAccount(c.type), "");
        EXPECT_FALSE(sessionKeys().contains(c.key));
    }
}

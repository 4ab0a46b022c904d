// The asset-library integration service against the local fake service: the account-state table
// (stored name, account record, sign-out, the watch of browsing requests for "not authorised"), and
// the thumbnail provider with its disk cache in the test home: hits, empty ids, undecodable bytes,
// ids whose Base64 holds "/", a new service emptying the cache, the cache private to its account, a
// provider outliving its service, and a real engine's Image.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QStandardPaths>

#include <sys/stat.h>

#include "backend/AccountService.h"
#include "backend/DAMAuthenticationProvider.h"
#include "core/backend/FakeServiceFixture.h"
#include "modules/AssetLibrary/DAMImageProvider.h"
#include "modules/AssetLibrary/DAMIntegrationService.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;
using State = IntegrationsAccountState;

namespace {

// Drives the integration service and its thumbnail provider against a local fake service and
// checks the state, the stored account name, the files on disk and the number of requests made.
// The stored name and the signed-in account are process-wide and are read by the objects under
// test, so each test sets them before it builds a service. A service hands out its image provider
// through TakeImageProvider, and the taker owns it, hence the unique pointers. Counting requests
// is how the tests tell a cache hit from a fetch.
const DAMIntegrationType kBox = DAMIntegrationType::Box;
// Serves both as a folder name in the cache path and as the id under which the QML engine knows
// the provider, so the image source in the last test must spell it the same way.
const QString kProvider = QStringLiteral("boxImageProvider");
// The same id as in the account record the fake serves, so reading the record does not switch to
// another account and thus another cache folder.
const QString kAccount = QStringLiteral("u");

QByteArray Encoded(const char* format)
{
    // The odd size of 4 by 3 is checked again as the source size in the last test.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

FakeResponse Error(int internalCode)
{
    // The internal code decides the outcome, not the HTTP status, which is 400 for both codes used
    // here: 5001 counts as a lost authorisation and 5004 does not.
    return FakeResponse::Errors(QJsonObject{{"code", "x"}, {"message", "refused"}, {"internalCode", internalCode}}, 400);
}

QString ThumbnailPath(const QString& id)
{
    return "/admin-api/api/integrations/box/files/" + id + "/thumbnail";
}

class AssetLibraryServiceTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        // The stored name outlives a service and so could reach the next test; an empty name means
        // not connected.
        DAMAuthenticationProvider::SetIntegrationConnected(kBox, "");
        SignInAs(kAccount);
        // The handler returns the member as it stands at each request, so a test changes the reply
        // by assigning to it, without registering a new handler.
        fake.On("GET", "/auth/accounts/me", [this](const ReceivedRequest&) -> std::optional<FakeResponse> {
            return account;
        });
    }

    void TearDown() override { AccountService::Instance()->UpdateAccountInfo(std::nullopt); }

    static void SignInAs(const QString& id)
    {
        std::optional<AccountInfoEntity> account;
        // An empty id leaves the optional unset, which means signed out rather than an account
        // with an empty id.
        if (!id.isEmpty()) {
            account.emplace();
            account->id = id.toStdString();
        }
        AccountService::Instance()->UpdateAccountInfo(account);
    }

    // Runs until the response has said finished.
    static bool Finished(const ImageResponse& response) { return WaitFor([&] { return response.IsFinished(); }); }

    // Has no integrations entry, so by itself this record means that the user has connected none.
    FakeResponse account = FakeResponse::Data(QJsonObject{{"id", "u"}});
};

} // namespace

TEST_F(AssetLibraryServiceTest, AccountStateTable)
{
    // Two entries of the same type show that the first one is taken: first@box and not second@box.
    const QJsonArray both{QJsonObject{{"type", "box"}, {"user", "first@box"}},
                          QJsonObject{{"type", "box"}, {"user", "second@box"}}};
    const QJsonArray frameOnly{QJsonObject{{"type", "frameio"}, {"user", "noor@frame"}}};
    struct Case {
        const char* name;
        // The name stored before the service is made, as if left by an earlier run.
        std::string stored;
        std::function<void(DAMIntegrationService&)> act;
        State state;
        std::string name_after;
        // The exact sequence of states signalled after construction; a state taken on in the
        // constructor is not in it.
        std::vector<State> announced;
    };
    const std::vector<Case> cases{
        {"a stored name signs in at once", "noor@box", [](DAMIntegrationService&) {}, State::LoggedIn, "noor@box", {}},
        {"nothing stored", "", [](DAMIntegrationService&) {}, State::Unavailable, "", {}},
        {"the record lacks the integration", "noor@box",
         [&](DAMIntegrationService& s) {
             account = FakeResponse::Data(QJsonObject{{"id", "u"}, {"integrations", frameOnly}});
             Describe(s.UpdateAccountInfo());
         },
         State::Unavailable, "", {State::FetchingInfo, State::Unavailable}},
        {"two entries of the type: the first", "",
         [&](DAMIntegrationService& s) {
             account = FakeResponse::Data(QJsonObject{{"id", "u"}, {"integrations", both}});
             Describe(s.UpdateAccountInfo());
         },
         State::LoggedIn, "first@box", {State::FetchingInfo, State::LoggedIn}},
        {"a backend error reading the account", "noor@box",
         [&](DAMIntegrationService& s) {
             // Failing to read the account is treated like a missing integration: the stored name
             // is cleared too, not only the state.
             account = Error(5004);
             Describe(s.UpdateAccountInfo());
         },
         State::Unavailable, "", {State::FetchingInfo, State::Unavailable}},
        {"sign-out", "noor@box",
         [&](DAMIntegrationService& s) {
             Answer(FakeResponse::Data(QJsonObject{}));
             Describe(s.SignOut());
         },
         State::Unavailable, "", {State::Unavailable}},
        {"a failed sign-out keeps the account", "noor@box",
         [&](DAMIntegrationService& s) {
             // A refused sign-out must change nothing, so there is no signal and the name stays.
             Answer(Error(5004));
             Describe(s.SignOut());
         },
         State::LoggedIn, "noor@box", {}},
        {"a browsing request refused as not authorised", "noor@box",
         [&](DAMIntegrationService& s) {
             Answer(Error(5001));
             Describe(s.GetProjects());
             // The state is changed by the service's watch on the request and not by the caller,
             // so it may follow the reply a little later.
             WaitFor([&] { return s.GetAccountState() == State::Unavailable; });
         },
         State::Unavailable, "", {State::Unavailable}},
        {"5004 is not a lost authorisation", "noor@box",
         [&](DAMIntegrationService& s) {
             Answer(Error(5004));
             Describe(s.GetFolder({1, 8, PageSort::Name, PageSortOrder::Ascending}, "42"));
             Describe(s.FilterFiles({1, 8, PageSort::Name, PageSortOrder::Ascending}, "x"));
             // Lets a wrongly queued change of state arrive, so that the empty list of signals
             // means something.
             QCoreApplication::processEvents();
         },
         State::LoggedIn, "noor@box", {}},
        {"5001 while already unavailable says nothing", "",
         [&](DAMIntegrationService& s) {
             // The state is Unavailable from the start, so the refusal brings no change and must
             // not be signalled a second time.
             Answer(Error(5001));
             Describe(s.GetFileData("f"));
             QCoreApplication::processEvents();
         },
         State::Unavailable, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the constructor because the service takes its first state from this name:
        // noor@box gives LoggedIn at once, an empty name gives Unavailable.
        DAMAuthenticationProvider::SetIntegrationConnected(kBox, c.stored);
        // Undoes the record or the error that an earlier case put in place.
        account = FakeResponse::Data(QJsonObject{{"id", "u"}});
        DAMIntegrationService service(kBox);
        std::vector<State> announced;
        QObject::connect(&service, &DAMIntegrationService::AccountStateChanged,
                         [&](State state) { announced.push_back(state); });
        c.act(service);
        QCoreApplication::processEvents();
        EXPECT_EQ(service.GetAccountState(), c.state);
        EXPECT_EQ(DAMAuthenticationProvider::GetIntegrationAccount(kBox), c.name_after);
        EXPECT_EQ(announced, c.announced);
        const auto info = service.GetAccountInfo();
        // Account information is there exactly when a name is stored, so the state, the name and
        // the information cannot drift apart.
        EXPECT_EQ(info.has_value(), !c.name_after.empty());
        // The provider belongs to whoever takes it; taking it here has it deleted at the end of
        // each round.
        std::unique_ptr<DAMImageProvider> provider(service.TakeImageProvider());
    }
}

TEST_F(AssetLibraryServiceTest, RefreshWhileFetchingSaysNothingAtTheStart)
{
    DAMIntegrationService service(kBox);
    std::unique_ptr<DAMImageProvider> provider(service.TakeImageProvider());
    // An empty optional leaves the request open, which keeps the service in the fetching state
    // while the second call is made.
    fake.On("GET", "/auth/accounts/me", [](const ReceivedRequest&) -> std::optional<FakeResponse> { return {}; });
    QSignalSpy changes(&service, &DAMIntegrationService::AccountStateChanged);
    auto first = service.UpdateAccountInfo();
    // Already signalled when the call returns, with no event loop run in between.
    ASSERT_EQ(changes.count(), 1);
    auto second = service.UpdateAccountInfo();
    EXPECT_EQ(changes.count(), 1) << "already fetching";
    EXPECT_EQ(service.GetAccountState(), State::FetchingInfo);
    fake.AnswerStalled(FakeResponse::Data(QJsonObject{{"id", "u"}}));
    // The second caller must also get its result and not be left waiting because a fetch was
    // already running.
    EXPECT_EQ(Describe(second), "ok");
}

TEST_F(AssetLibraryServiceTest, AuthorisationAddressIsTheReplysLocation)
{
    DAMIntegrationService service(kBox);
    std::unique_ptr<DAMImageProvider> provider(service.TakeImageProvider());
    // The address is in the header of a redirect with an empty body, so the client has to read the
    // header and not follow it.
    FakeResponse found{302, {}, {{"location", "https://provider.example/authorize?state=1"}}};
    Answer(found);
    EXPECT_EQ(Value(service.GetAuthorizationURL()), "https://provider.example/authorize?state=1");
}

TEST_F(AssetLibraryServiceTest, ThumbnailsAreFetchedOnceThenServedFromTheCache)
{
    const QByteArray png = Encoded("PNG");
    const QByteArray jpeg = Encoded("JPEG");
    struct Case {
        const char* name;
        QString id;
        QByteArray bytes;
        bool image;
        // Tells whether a file must exist after the first request, and so whether the second one
        // is a hit.
        bool cached;
    };
    const std::vector<Case> cases{
        {"PNG", "f1", png, true, true},
        {"JPEG, kept as PNG", "f2", jpeg, true, true},
        {"undecodable: no image, no file", "f3", "not an image", false, false},
        // Standard Base64 of "???" is "Pz8/": a name with a folder in it, never written.
        {"an id whose Base64 holds a slash", "???", png, true, true},
    };
    DAMIntegrationService service(kBox);
    std::unique_ptr<DAMImageProvider> provider(service.TakeImageProvider());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.On("GET", ThumbnailPath(c.id),
                [bytes = c.bytes](const ReceivedRequest&) -> std::optional<FakeResponse> {
                    return FakeResponse{200, bytes, {{"content-type", "application/octet-stream"}}};
                });
        // Makes the counts below belong to this case alone.
        fake.ClearRequests();
        std::unique_ptr<QQuickImageResponse> first(provider->requestImageResponse(c.id, {}));
        auto* response = static_cast<ImageResponse*>(first.get());
        ASSERT_TRUE(Finished(*response));
        EXPECT_EQ(fake.Requests().size(), 1u);
        EXPECT_EQ(!response->GetImage().isNull(), c.image);
        // The caller owns the factory it is given.
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        EXPECT_EQ(texture != nullptr, c.image);
        const QString path = GetCachedImagePath(kAccount, kProvider, c.id);
        EXPECT_FALSE(path.mid(path.lastIndexOf('/') + 1).contains('/'));
        EXPECT_EQ(QFile::exists(path), c.cached) << path.toStdString();
        if (c.cached) {
            QImage stored;
            // Naming the format makes the load fail for other data, so the f2 case proves that the
            // JPEG was written again as PNG.
            EXPECT_TRUE(stored.load(path, "PNG"));
        }

        std::unique_ptr<QQuickImageResponse> again(provider->requestImageResponse(c.id, {}));
        auto* second = static_cast<ImageResponse*>(again.get());
        if (c.cached) {
            // Checked before events are handled, since a hit has to be finished when
            // requestImageResponse returns.
            EXPECT_TRUE(second->IsFinished()) << "a hit is delivered at once";
            EXPECT_FALSE(second->GetImage().isNull());
        }
        ASSERT_TRUE(Finished(*second));
        QCoreApplication::processEvents();
        // For f3 the second attempt asks again, which makes 2 requests: a failed decoding is not
        // remembered.
        EXPECT_EQ(fake.Requests().size(), c.cached ? 1u : 2u) << "a hit asks nothing";
    }

    std::unique_ptr<QQuickImageResponse> empty(provider->requestImageResponse(QString(), {}));
    // An empty id is finished at once with a null image, so an Image without an id does not wait.
    EXPECT_TRUE(static_cast<ImageResponse*>(empty.get())->IsFinished());
    EXPECT_TRUE(static_cast<ImageResponse*>(empty.get())->GetImage().isNull());

    // A room's new service of the integration starts with an empty cache.
    ASSERT_TRUE(QFile::exists(GetCachedImagePath(kAccount, kProvider, "f1")));
    // Making a service empties the cache folder of the provider for the signed-in account, even
    // while the first service is still alive.
    DAMIntegrationService next(kBox);
    std::unique_ptr<DAMImageProvider> nextProvider(next.TakeImageProvider());
    EXPECT_FALSE(QFile::exists(GetCachedImagePath(kAccount, kProvider, "f1")));
    EXPECT_FALSE(QFile::exists(GetCachedImagePath(kAccount, kProvider, "???")));
    QCoreApplication::processEvents();
    // The one request counted is from the last case of the table, the id with the slash; the
    // requests were last cleared there.
    EXPECT_EQ(fake.Requests().size(), 1u) << "the empty id asked nothing";
}

// The cache used to be one folder for everyone, with the default modes: another account (or user of
// the machine) saw the thumbnails of this account's files.
TEST_F(AssetLibraryServiceTest, TheThumbnailCacheIsTheAccountsAlone)
{
    const QByteArray png = Encoded("PNG");
    fake.On("GET", ThumbnailPath("f1"), [png](const ReceivedRequest&) -> std::optional<FakeResponse> {
        return FakeResponse{200, png, {}};
    });
    auto mode = [](const QString& path) {
        struct stat info {};
        // The mask keeps the permission bits and drops the file type; -1 means that the path could
        // not be read, so it matches no expected mode.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // What an earlier version left, shared between the accounts.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString shared = cache + "/" + kProvider;
    ASSERT_TRUE(QDir().mkpath(shared));
    // ZjE is the Base64 of f1 without padding, the id fetched below, so a lookup in the shared
    // folder would find this file.
    QFile left(shared + "/ZjE");
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(png);
    left.close();

    auto fetchAs = [&](const QString& account) {
        // Done before the service is made, so that its clearing of the cache and the later lookup
        // both concern this account.
        SignInAs(account);
        DAMIntegrationService service(kBox);
        std::unique_ptr<DAMImageProvider> provider(service.TakeImageProvider());
        // Cleared after construction, so the number returned covers just the thumbnail: 1 is a
        // fetch, 0 would be a hit.
        fake.ClearRequests();
        std::unique_ptr<QQuickImageResponse> response(provider->requestImageResponse("f1", {}));
        EXPECT_TRUE(Finished(*static_cast<ImageResponse*>(response.get())));
        EXPECT_FALSE(static_cast<ImageResponse*>(response.get())->GetImage().isNull());
        QCoreApplication::processEvents();
        return fake.Requests().size();
    };
    EXPECT_EQ(fetchAs("u-noor"), 1u);
    EXPECT_FALSE(QFileInfo::exists(shared)) << "the shared folder goes";
    const QString noors = GetCachedImagePath("u-noor", kProvider, "f1");
    ASSERT_TRUE(QFile::exists(noors));
    EXPECT_EQ(mode(noors), 0600);
    // Walks up from the file: the provider's folder, the account's folder, then thumbnails in the
    // cache location.
    const QString providerFolder = QFileInfo(noors).path();
    const QString accountFolder = QFileInfo(providerFolder).path();
    EXPECT_EQ(QFileInfo(accountFolder).path(), cache + "/thumbnails");
    // Every level is checked because a parent folder open to others would still show them which
    // accounts have a cache.
    for (const QString& folder : {providerFolder, accountFolder, cache + "/thumbnails"})
        EXPECT_EQ(mode(folder), 0700) << folder.toStdString();

    // Another account of the service on this machine fetches its own.
    EXPECT_EQ(fetchAs("u-sam"), 1u);
    const QString sams = GetCachedImagePath("u-sam", kProvider, "f1");
    // Different folders, not just different files, so emptying one account's cache leaves the
    // other's alone.
    EXPECT_NE(QFileInfo(sams).dir(), QFileInfo(noors).dir());
    EXPECT_TRUE(QFile::exists(sams));
    EXPECT_EQ(mode(sams), 0600);

    // Without an account nothing is cached at all.
    EXPECT_EQ(fetchAs(""), 1u);
    // An empty path is the sign for no caching; the image above was still fetched and shown.
    EXPECT_TRUE(GetImageProviderDir("", kProvider).isEmpty());
}

TEST_F(AssetLibraryServiceTest, AProviderThatOutlivesItsServiceReachesNothing)
{
    // A name is stored so that a sign-out triggered by the late refusal would show as a cleared
    // name.
    DAMAuthenticationProvider::SetIntegrationConnected(kBox, "noor@box");
    auto service = std::make_unique<DAMIntegrationService>(kBox);
    std::unique_ptr<DAMImageProvider> provider(service->TakeImageProvider());
    // Held until the service has gone, then refused as not authorised.
    fake.On("GET", ThumbnailPath("late"), [](const ReceivedRequest&) -> std::optional<FakeResponse> { return {}; });
    std::unique_ptr<QQuickImageResponse> pending(provider->requestImageResponse("late", {}));
    // The request must be under way before the service goes, or the test would only repeat the
    // case at its end.
    ASSERT_TRUE(fake.WaitForRequests(1));
    service.reset();
    // For a living service this code means losing the account, so it is the reply most likely to
    // reach for the service.
    fake.AnswerStalled(Error(5001));
    auto* response = static_cast<ImageResponse*>(pending.get());
    // The response must finish even without a service, because a QML Image waits for that signal.
    ASSERT_TRUE(Finished(*response));
    EXPECT_TRUE(response->GetImage().isNull());
    QCoreApplication::processEvents();
    EXPECT_EQ(DAMAuthenticationProvider::GetIntegrationAccount(kBox), "noor@box") << "no service to sign out";

    fake.ClearRequests();
    std::unique_ptr<QQuickImageResponse> after(provider->requestImageResponse("f9", {}));
    ASSERT_TRUE(Finished(*static_cast<ImageResponse*>(after.get())));
    QCoreApplication::processEvents();
    // Without its service the provider sends nothing and finishes the response by itself.
    EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(AssetLibraryServiceTest, AnImageInARealEngineShowsTheThumbnail)
{
    const QByteArray png = Encoded("PNG");
    fake.On("GET", ThumbnailPath("shown"), [png](const ReceivedRequest&) -> std::optional<FakeResponse> {
        return FakeResponse{200, png, {}};
    });
    DAMIntegrationService service(kBox);
    QQmlEngine engine;
    // The engine takes ownership of the provider, so no unique pointer is used here. Being
    // declared after the service, the engine is destroyed first and the provider with it.
    engine.addImageProvider(kProvider, service.TakeImageProvider());
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nImage { source: \"image://boxImageProvider/shown\" }", QUrl());
    std::unique_ptr<QObject> image(component.create());
    ASSERT_TRUE(image) << component.errorString().toStdString();
    // The response arrives asynchronously, so the Image goes through loading first; 1 is the value
    // of Image.Ready.
    ASSERT_TRUE(WaitFor([&] { return image->property("status").toInt() == 1; })) << "Image.Ready";
    EXPECT_EQ(image->property("sourceSize").toSize(), QSize(4, 3));
    EXPECT_TRUE(QFile::exists(GetCachedImagePath(kAccount, kProvider, "shown")));
}

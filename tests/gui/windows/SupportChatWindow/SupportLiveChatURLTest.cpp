// The support chat's address: what the query carries for each account and room, that the log never
// shows the user's name or e-mail, and the browser fallback handing the address to the desktop.
#include <QDesktopServices>
#include <QSysInfo>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <optional>

#include "backend/AccountService.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "log/Logger.h"
#include "support/LogTail.h"
#include "windows/SupportChatWindow/SupportChatWindow.h"
#include "windows/SupportChatWindow/SupportLiveChatURL.h"

namespace {

using Halvoren::Backend::AccountInfoEntity;
using Halvoren::Backend::AccountService;

// Callers vary only the name and e-mail; the id is fixed and appears in no expected address. The
// optional return type lets a call stand in a case's account field, where std::nullopt means no
// account.
std::optional<AccountInfoEntity> Account(const char* name, const char* email)
{
    AccountInfoEntity account;
    account.id = "user-1";
    account.displayName = name;
    account.email = email;
    return account;
}

// One row: the inputs and the address they must give. The strings are literals, so the pointers
// stay valid for the whole run.
struct URLCase {
    const char* name;
    const char* base;
    std::optional<AccountInfoEntity> account;
    const char* roomName;
    const char* roomHash;
    // The encoded address, with CLIENT for the client item's value.
    const char* expected;
};

class SupportChatURL : public testing::TestWithParam<URLCase> {
protected:
    void SetUp() override
    {
        auto api = Halvoren::Backend::BackendAPIService::Instance();
        auto info = api->GetConnectionInfo();
        info.hostname = "api.test.invalid";
        api->SaveConnectionInfo(info, false);
    }
    // The account service is one instance shared by the whole process; without this, a case's
    // account would still be set in the next test.
    void TearDown() override { AccountService::Instance()->UpdateAccountInfo(std::nullopt); }
};

TEST_P(SupportChatURL, CarriesTheAccountTheRoomAndTheClient)
{
    const URLCase& c = GetParam();
    Halvoren::Configuration::SetPropertyString("ChatSupportURL", c.base);
    AccountService::Instance()->UpdateAccountInfo(c.account);
    // The client item as a query encodes it.
    QUrlQuery client;
    // The client item names the operating system the test runs on, so its text can't be written
    // into the table.
    client.addQueryItem(QStringLiteral("client"), QStringLiteral("Desktop client 4.2 | ") + QSysInfo::prettyProductName());
    QByteArray expected(c.expected);
    // The token includes the key because client.toString() yields the whole item, key and value.
    expected.replace("client=CLIENT", client.toString(QUrl::FullyEncoded).toUtf8());
    // Comparing encoded text also pins the order of the items and how each is escaped.
    EXPECT_EQ(GetSupportLiveChatURL(c.roomName, c.roomHash).toEncoded().toStdString(), expected.toStdString());
}

// An empty room name or hash drops its own item only, while an account always brings both of its
// items: an empty e-mail reads None and an empty name stays blank. In RoomNameEncodedOnce the
// bytes c3 a9 must come out as %C3%A9; encoding them twice would give %25C3%25A9.
// BaseQueryReplaced loses lang and x but keeps port, path and fragment.
INSTANTIATE_TEST_SUITE_P(
    Cases, SupportChatURL,
    testing::Values(
        URLCase{"NoAccountNoRoom", "https://chat.test.invalid/live", std::nullopt, "", "",
                "https://chat.test.invalid/live?noBrowserCheck=true&client=CLIENT"},
        URLCase{"NoAccountWithRoom", "https://chat.test.invalid/live", std::nullopt, "Grade", "h1",
                "https://chat.test.invalid/live?noBrowserCheck=true&room_name=Grade"
                "&room_url=https://api.test.invalid/rooms/h1&client=CLIENT"},
        URLCase{"EmptyEmailReadsNone", "https://chat.test.invalid/live", Account("Ada", ""), "", "",
                "https://chat.test.invalid/live?noBrowserCheck=true&display_name=Ada&email=None&client=CLIENT"},
        URLCase{"EmptyNameStaysAnItem", "https://chat.test.invalid/live", Account("", "a@b.test"), "", "",
                "https://chat.test.invalid/live?noBrowserCheck=true&display_name=&email=a@b.test&client=CLIENT"},
        URLCase{"RoomNameEncodedOnce", "https://chat.test.invalid/live", std::nullopt, "Colour grade \xc3\xa9t\xc3\xa9",
                "", "https://chat.test.invalid/live?noBrowserCheck=true&room_name=Colour%20grade%20%C3%A9t%C3%A9"
                    "&client=CLIENT"},
        URLCase{"BaseQueryReplaced", "https://chat.test.invalid:8443/live/chat?lang=fr&x=1#top", std::nullopt, "", "",
                "https://chat.test.invalid:8443/live/chat?noBrowserCheck=true&client=CLIENT#top"}),
    [](const testing::TestParamInfo<URLCase>& info) { return info.param.name; });

TEST(SupportChatURLs, AnEmptyChatPageGivesNoAddress)
{
    Halvoren::Configuration::SetPropertyString("ChatSupportURL", "");
    Halvoren::Test::LogTail log;
    EXPECT_TRUE(GetSupportLiveChatURL("Room", "hash").isEmpty());
    EXPECT_TRUE(log.Contains("No live chat URL"));
}

// The desktop's handler for https, standing in for the browser.
class RecordingHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Qt finds this slot by the name given to setUrlHandler, so renaming it breaks the link
    // without a compile error.
    void Open(const QUrl& url) { opened << url; }
};

TEST(SupportChatFallback, OpensTheAddressInTheBrowserAndLogsItWithoutThePersonalQuery)
{
    Halvoren::Configuration::SetPropertyString("ChatSupportURL", "https://chat.test.invalid/live");
    AccountService::Instance()->UpdateAccountInfo(Account("Ada Lovelace", "ada@example.test"));
    RecordingHandler handler;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &handler, "Open");
    // At Debug level the checks for personal data cover the debug lines too.
    Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Debug);
    Halvoren::Test::LogTail log;

    SupportChatWindow::ShowBrowserFallback("Room", "hash");
    Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Info);

    // Handler and account are reset before the first ASSERT, which leaves the test on failure; the
    // handler is a local object and must not stay registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    AccountService::Instance()->UpdateAccountInfo(std::nullopt);
    ASSERT_EQ(handler.opened.size(), 1);
    EXPECT_EQ(QUrlQuery(handler.opened[0]).queryItemValue(QStringLiteral("email")), QStringLiteral("ada@example.test"));
    // This would match even with the query behind it, so the two checks below are what prove the
    // query absent.
    EXPECT_TRUE(log.Contains("Live chat URL: https://chat.test.invalid/live")) << log.Text();
    // A fragment is enough to catch the e-mail whether its @ is logged plain or as %40.
    EXPECT_FALSE(log.Contains("ada")) << log.Text();
    EXPECT_FALSE(log.Contains("Lovelace")) << log.Text();
}

} // namespace

#include "SupportLiveChatURLTest.moc"

// Product links: which texts become which kind of link, and what they carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "Version.h"
#include "backend/Deployment.h"
#include "modules/LinkHandler/LinkUserActivity.h"

using Halvoren::LinkActivityType;
using Halvoren::LinkUserActivity;

namespace {

// Checks how pasted or opened texts turn into product links. A table runs LinkUserActivity::Create
// over valid and near-miss texts and compares the kind, the texts carried and sometimes the
// rewritten address. Two smaller tests cover the steps beneath it, the change from the custom
// scheme to https and the test for a valid UUID. The last one feeds Create random text, where the
// result is open but an exception is not.
const std::string kUuid = "5f0c6a8e-2b1d-4c3e-9f7a-1b2c3d4e5f60";
const std::string kWebHost = std::string("env") + GUI::kWebDomainSuffix;
// The sign-in callback's path contains the bundle identifier, so it is built from the constant
// instead of being written out.
const std::string kCallback = std::string("/ios/") + Halvoren::Backend::kBundleIdentifier + "/callback";

// Fields a row leaves out are still compared and must then be empty; webUrl alone is skipped when
// empty. With no type, nothing beyond the missing link is checked.
struct LinkCase {
    std::string text;
    std::optional<LinkActivityType> type = {}; // empty: no product link
    std::string roomHash = {};
    std::string roomId = {};
    std::string code = {};
    std::string token = {};
    std::string webUrl = {}; // empty: not checked
};

class LinkParsing : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkParsing, GivesTheKindAndItsTexts)
{
    const LinkCase& c = GetParam();
    const std::optional<LinkUserActivity> link = LinkUserActivity::Create(c.text);
    // Ends the test on a mismatch, so that below, link and c.type are either both set or both
    // empty and can be dereferenced after the early return.
    ASSERT_EQ(link.has_value(), c.type.has_value()) << c.text;
    if (!link)
        return;
    EXPECT_EQ(link->type, *c.type);
    EXPECT_EQ(link->roomHash, c.roomHash);
    EXPECT_EQ(link->roomId, c.roomId);
    EXPECT_EQ(link->code, c.code);
    EXPECT_EQ(link->token, c.token);
    if (!c.webUrl.empty()) {
        EXPECT_EQ(link->url.toString().toStdString(), c.webUrl);
    }
}

// A host unrelated to kWebHost, so the rows built on it show that path and query alone decide the
// kind.
const std::string W = "https://any.example";

INSTANTIATE_TEST_SUITE_P(
    Links, LinkParsing,
    testing::Values(
        // Room links: the custom scheme names the environment; a web link's host plays no part.
        LinkCase{"halvoren://env/rooms/" + kUuid, LinkActivityType::RoomHash, kUuid, "", "", "",
                 "https://" + kWebHost + "/rooms/" + kUuid},
        LinkCase{"HALVOREN://env/rooms/" + kUuid, LinkActivityType::RoomHash, kUuid, "", "", "",
                 "https://" + kWebHost + "/rooms/" + kUuid},
        LinkCase{"halvoren://rooms/" + kUuid, std::nullopt},
        LinkCase{W + "/rooms/" + kUuid, LinkActivityType::RoomHash, kUuid, "", "", "", W + "/rooms/" + kUuid},
        LinkCase{"/rooms/" + kUuid, LinkActivityType::RoomHash, kUuid},
        LinkCase{W + "/chatrooms/" + kUuid, LinkActivityType::RoomHash, kUuid},
        LinkCase{W + "/rooms/{" + kUuid + "}", LinkActivityType::RoomHash, "{" + kUuid + "}"},
        LinkCase{W + "/rooms/5F0C6A8E-2B1D-4C3E-9F7A-1B2C3D4E5F60", LinkActivityType::RoomHash,
                 "5F0C6A8E-2B1D-4C3E-9F7A-1B2C3D4E5F60"},
        LinkCase{W + "/rooms/abc", std::nullopt},
        LinkCase{W + "/rooms/", std::nullopt},
        LinkCase{W + "/rooms", std::nullopt},
        LinkCase{W + "/rooms/00000000-0000-0000-0000-000000000000", std::nullopt},
        // Special invites: exactly /accept_special_invite/<code> with a valid room id.
        LinkCase{"halvoren://env/accept_special_invite/INV42?roomId=" + kUuid, LinkActivityType::RoomSpecialInvite, "",
                 kUuid, "INV42", "", "https://" + kWebHost + "/accept_special_invite/INV42?roomId=" + kUuid},
        LinkCase{W + "/accept_special_invite/INV42?roomId=" + kUuid, LinkActivityType::RoomSpecialInvite, "", kUuid,
                 "INV42"},
        LinkCase{W + "/accept_special_invite/abc?roomId=" + kUuid + "&roomId=x", LinkActivityType::RoomSpecialInvite,
                 "", kUuid, "abc"},
        LinkCase{W + "/x/accept_special_invite/INV42?roomId=" + kUuid, std::nullopt},
        LinkCase{W + "/accept_special_invite/INV42/?roomId=" + kUuid, std::nullopt},
        LinkCase{W + "/accept_special_invite/INV42", std::nullopt},
        LinkCase{W + "/accept_special_invite/INV42?roomId=abc", std::nullopt},
        LinkCase{W + "/accept_special_invite/?roomId=" + kUuid, std::nullopt},
        // Account links: a present token decides the kind even when empty.
        LinkCase{W + "/reset-password?token=t1", LinkActivityType::ResetPassword, "", "", "", "t1"},
        LinkCase{W + "/reset-password?token=", LinkActivityType::ResetPassword},
        LinkCase{W + "/reset-password?token=a%20b", LinkActivityType::ResetPassword, "", "", "", "a b"},
        LinkCase{W + "/reset-password", std::nullopt},
        LinkCase{W + "/reset-password/verify?emailConfirmationToken=t", LinkActivityType::VerifyAccount, "", "", "",
                 "t"},
        LinkCase{W + "/reset-password/verify?emailConfirmationToken=t&token=r", LinkActivityType::ResetPassword, "", "",
                 "", "r"},
        LinkCase{W + "/verify?token=t", std::nullopt},
        LinkCase{W + "/accept_invite/tok9", LinkActivityType::RoomInvite, "", "", "", "tok9"},
        LinkCase{W + "/accept_invite/", LinkActivityType::RoomInvite},
        LinkCase{W + "/accept_invite", LinkActivityType::RoomInvite, "", "", "", "accept_invite"},
        // An invite path with a room hash after it is an invite: its test comes first.
        LinkCase{W + "/accept_invite/rooms/" + kUuid, LinkActivityType::RoomInvite, "", "", "", kUuid},
        // Single sign-on anywhere in the path, unless a sign-in code was found first.
        LinkCase{W + "/sso", LinkActivityType::SSO},
        LinkCase{"halvoren://env/login/sso/done", LinkActivityType::SSO},
        LinkCase{W + "/rooms/" + kUuid + "/sso", LinkActivityType::SSO},
        LinkCase{W + kCallback + "?code=c0de", LinkActivityType::AuthorizationCode, "", "", "c0de"},
        LinkCase{W + kCallback + "/sso?code=c0de", LinkActivityType::AuthorizationCode, "", "", "c0de"},
        LinkCase{W + kCallback + "/sso", LinkActivityType::SSO},
        // Asset-library authorisations.
        LinkCase{W + "/integrations/box", LinkActivityType::BoxAuthorized},
        LinkCase{"halvoren://env/integrations/box/done", LinkActivityType::BoxAuthorized},
        LinkCase{W + "/integrations/frameio", LinkActivityType::FrameIOAuthorized},
        LinkCase{W + "/integrations/dropbox", std::nullopt},
        // Nothing of the product.
        LinkCase{W + "/dashboard", std::nullopt}, LinkCase{"not a link at all", std::nullopt},
        LinkCase{"", std::nullopt}, LinkCase{"https://", std::nullopt}),
    // The case's text, readable in test names: its number and its letters and digits.
    [](const testing::TestParamInfo<LinkCase>& info) {
        // The index keeps names unique where texts are equal in their first 60 characters, and
        // gives the empty text a usable name.
        std::string name = std::to_string(info.index) + "_" + info.param.text.substr(0, 60);
        // GoogleTest accepts just letters, digits and underscores in parameter names. The unsigned
        // char matters because isalnum is undefined for negative values.
        std::replace_if(name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST(LinkConversion, OnlyTheCustomSchemeIsRewritten)
{
    const QUrl web(QStringLiteral("https://host.example:8443/rooms/x?a=1#f"));
    // A web address passes through whole, with its port and fragment, unlike the custom link
    // below.
    EXPECT_EQ(Halvoren::ConvertFromCustomScheme(web), web);
    // Of this link, the environment, path and query survive: "env" becomes kWebHost, port 99 is
    // dropped, which QUrl reports as -1, and "#frag" goes as well. The path and query are compared
    // decoded, so "%20" reads as a space.
    const QUrl custom = Halvoren::ConvertFromCustomScheme(QUrl(QStringLiteral("halvoren://env:99/p%20q?x=a%20b#frag")));
    EXPECT_EQ(custom.scheme(), QStringLiteral("https"));
    EXPECT_EQ(custom.host().toStdString(), kWebHost);
    EXPECT_EQ(custom.port(), -1);
    EXPECT_EQ(custom.path(), QStringLiteral("/p q"));
    EXPECT_EQ(custom.query(QUrl::FullyDecoded), QStringLiteral("x=a b"));
    EXPECT_FALSE(custom.hasFragment());
}

// Braces around the UUID are allowed, but a leading space, a missing first digit, a null string
// and the all-zero UUID are not.
TEST(LinkUuid, OnlyNonNilUuidsAreValid)
{
    EXPECT_TRUE(Halvoren::IsUuidValid(QString::fromStdString(kUuid)));
    EXPECT_TRUE(Halvoren::IsUuidValid(QString::fromStdString("{" + kUuid + "}")));
    EXPECT_FALSE(Halvoren::IsUuidValid(QString()));
    EXPECT_FALSE(Halvoren::IsUuidValid(QStringLiteral("00000000-0000-0000-0000-000000000000")));
    EXPECT_FALSE(Halvoren::IsUuidValid(QString::fromStdString(kUuid.substr(1))));
    EXPECT_FALSE(Halvoren::IsUuidValid(QString::fromStdString(" " + kUuid)));
}

// Whatever a person pastes: link-like pieces in random order, random bytes between them.
TEST(LinkParsingRobustness, RandomTextNeverThrows)
{
    // Includes broken escapes such as "%zz", bytes that are not UTF-8, and a zero byte, which is
    // built with a length because a plain literal would end at it.
    const std::vector<std::string> pieces = {"halvoren://", "https://", "env", "/", "rooms", "accept_special_invite",
                                             "?roomId=", kUuid, "&", "=", "%", "%zz", "reset-password", "token",
                                             "verify", "sso", "integrations/box", "#", "{", "}", ":", "@", "\xff\xfe",
                                             std::string(1, '\0'), kCallback, "?code=", " "};
    // A fixed seed, and the standard fixes the sequence of mt19937, so a failing text comes up
    // again on the next run.
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        // From 0 to 11 parts; 0 gives the empty text.
        const int count = static_cast<int>(random() % 12);
        for (int j = 0; j < count; ++j) {
            // About one part in four is a single byte of any value from 0 to 255, the rest are
            // pieces from the list.
            if (random() % 4 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += pieces[random() % pieces.size()];
        }
        EXPECT_NO_THROW({
            const auto link = LinkUserActivity::Create(text);
            if (link) {
                // "No link" is told by the empty optional, so a link that is returned must have a
                // real kind.
                EXPECT_NE(link->type, LinkActivityType::None);
            }
        }) << text;
    }
}

} // namespace

// Product links: which texts become room links and special invites, and what they carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "Version.h"
#include "modules/Login/LinkUserActivity.h"

using Halvoren::LinkActivityType;
using Halvoren::LinkUserActivity;

namespace {

// Feeds texts to LinkUserActivity::Create through a parameterised suite and compares the kind,
// hash, room ID, code and, where given, the web URL of the result. Each LinkCase row becomes one
// test; a row without a type expects no link at all, so its other fields are not looked at. A
// separate test calls ConvertFromCustomScheme directly and fixes which parts of a URL survive the
// rewrite to https.
const std::string kUuid = "5f0c6a8e-2b1d-4c3e-9f7a-1b2c3d4e5f60";
const std::string kWebHost = std::string("env") + GUI::kWebDomainSuffix;

// Rows are filled in field order and may stop early. A field left out is still compared as empty,
// so a room link row also proves that no room ID or code was set; webUrl alone is skipped when
// empty.
struct LinkCase {
    std::string text;
    std::optional<LinkActivityType> type = {}; // empty: no product link
    std::string roomHash = {};
    std::string roomId = {};
    std::string code = {};
    std::string webUrl = {}; // empty: not checked
};

class LinkParsing : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkParsing, GivesTheKindAndItsTexts)
{
    const LinkCase& c = GetParam();
    const std::optional<LinkUserActivity> link = LinkUserActivity::Create(c.text);
    // Stops the test when one side has a link and the other has none, so past this check a present
    // link means c.type may be dereferenced.
    ASSERT_EQ(link.has_value(), c.type.has_value()) << c.text;
    if (!link)
        return;
    EXPECT_EQ(link->type, *c.type);
    EXPECT_EQ(link->roomHash, c.roomHash);
    EXPECT_EQ(link->roomId, c.roomId);
    EXPECT_EQ(link->code, c.code);
    EXPECT_TRUE(link->token.empty());
    if (!c.webUrl.empty()) {
        EXPECT_EQ(link->url.toString().toStdString(), c.webUrl);
    }
}

// Braces around the UUID stay in the hash, while the all-zero UUID is refused although it is well
// formed.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkParsing,
    testing::Values(
        LinkCase{"halvoren://env/rooms/" + kUuid, LinkActivityType::RoomHash, kUuid, "", "",
                 "https://" + kWebHost + "/rooms/" + kUuid},
        LinkCase{"HALVOREN://env/rooms/" + kUuid, LinkActivityType::RoomHash, kUuid, "", "",
                 "https://" + kWebHost + "/rooms/" + kUuid},
        // The scheme's host is the environment: a room path must follow it.
        LinkCase{"halvoren://rooms/" + kUuid, std::nullopt},
        LinkCase{"https://any.example/rooms/" + kUuid, LinkActivityType::RoomHash, kUuid, "", "",
                 "https://any.example/rooms/" + kUuid},
        LinkCase{"https://any.example/chatrooms/" + kUuid, LinkActivityType::RoomHash, kUuid},
        LinkCase{"https://any.example/rooms/{" + kUuid + "}", LinkActivityType::RoomHash, "{" + kUuid + "}"},
        LinkCase{"https://any.example/rooms/abc", std::nullopt},
        LinkCase{"https://any.example/rooms/", std::nullopt},
        LinkCase{"https://any.example/rooms", std::nullopt},
        LinkCase{"https://any.example/rooms/00000000-0000-0000-0000-000000000000", std::nullopt},
        LinkCase{"halvoren://env/accept_special_invite/INV42?roomId=" + kUuid, LinkActivityType::RoomSpecialInvite, "",
                 kUuid, "INV42", "https://" + kWebHost + "/accept_special_invite/INV42?roomId=" + kUuid},
        LinkCase{"https://any.example/accept_special_invite/INV42?roomId=" + kUuid, LinkActivityType::RoomSpecialInvite,
                 "", kUuid, "INV42"},
        // Wrong shape, missing or invalid room id, empty code.
        LinkCase{"https://any.example/x/accept_special_invite/INV42?roomId=" + kUuid, std::nullopt},
        LinkCase{"https://any.example/accept_special_invite/INV42", std::nullopt},
        LinkCase{"https://any.example/accept_special_invite/INV42?roomId=abc", std::nullopt},
        LinkCase{"https://any.example/accept_special_invite/?roomId=" + kUuid, std::nullopt},
        LinkCase{"not a link at all", std::nullopt},
        LinkCase{"", std::nullopt}),
    // The case's text, readable in test names: its number and its letters and digits.
    [](const testing::TestParamInfo<LinkCase>& info) {
        // The index keeps names unique when two texts differ in punctuation alone. Row 8 becomes
        // "8_https___any_example_rooms" and the empty text becomes "17_".
        std::string name = std::to_string(info.index) + "_" + info.param.text;
        // GoogleTest takes only letters, digits and underscores in a name. The unsigned char
        // parameter matters because isalnum is undefined for negative values.
        std::replace_if(name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST(LinkConversion, OnlyTheCustomSchemeIsRewritten)
{
    const QUrl web(QStringLiteral("https://host.example:8443/rooms/x?a=1#f"));
    EXPECT_EQ(Halvoren::ConvertFromCustomScheme(web), web);
    const QUrl custom = Halvoren::ConvertFromCustomScheme(QUrl(QStringLiteral("halvoren://env:99/p%20q?x=a%20b#frag")));
    EXPECT_EQ(custom.scheme(), QStringLiteral("https"));
    EXPECT_EQ(custom.host().toStdString(), kWebHost);
    // QUrl gives -1 for an absent port, so the 99 of the custom link was dropped.
    EXPECT_EQ(custom.port(), -1);
    // The escape is decoded once; encoding it twice on the way would read back as "/p%20q".
    EXPECT_EQ(custom.path(), QStringLiteral("/p q"));
    EXPECT_EQ(custom.query(QUrl::FullyDecoded), QStringLiteral("x=a b"));
    EXPECT_FALSE(custom.hasFragment());
}

} // namespace

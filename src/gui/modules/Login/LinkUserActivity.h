#pragma once

#include <optional>
#include <string>

#include <QString>
#include <QUrl>

namespace Halvoren {

// The kinds of product links. This parser recognises room links (by hash) and special invites;
// the other kinds keep their values for the full parser.
enum class LinkActivityType : int {
    ResetPassword = 0,
    VerifyAccount = 1,
    RoomInvite = 2,
    RoomSpecialInvite = 3,
    RoomHash = 4,
    SSO = 5,
    AuthorizationCode = 6,
    BoxAuthorized = 7,
    FrameIOAuthorized = 8,
    None = 9,
};

bool IsUuidValid(const QString& text);
// halvoren://<environment>/<path>?<query> becomes https://<environment><web domain suffix>/<path>?<query>;
// any other URL is returned unchanged.
QUrl ConvertFromCustomScheme(const QUrl& url);

// One opened link: its web form, its kind and the texts the kind carries (others empty). A plain value.
struct LinkUserActivity {
    QUrl url;
    LinkActivityType type = LinkActivityType::None;
    std::string token;
    std::string roomHash;
    std::string roomId;
    std::string code;

    // Empty for anything that is not a link of the product. Never throws.
    static std::optional<LinkUserActivity> Create(const QUrl& url);
    static std::optional<LinkUserActivity> Create(const std::string& text);
};

} // namespace Halvoren

#pragma once

#include <optional>
#include <string>
#include <utility>

#include <QString>
#include <QUrl>

namespace Halvoren {

// The kinds of product links and the texts each carries.
enum class LinkActivityType : int {
    ResetPassword = 0,     // token
    VerifyAccount = 1,     // token
    RoomInvite = 2,        // token
    RoomSpecialInvite = 3, // roomId, code
    RoomHash = 4,          // roomHash
    SSO = 5,
    AuthorizationCode = 6, // code
    BoxAuthorized = 7,
    FrameIOAuthorized = 8,
    None = 9,
};

bool IsUuidValid(const QString& text);
// halvoren://<environment>/<path>?<query> becomes https://<environment><web domain suffix>/<path>?<query>;
// any other URL is returned unchanged.
QUrl ConvertFromCustomScheme(const QUrl& url);

// The parts of a link that its kind is read from: the decoded path (a path word may stand anywhere in
// it, as a substring) and the query.
struct URLComponents {
    QUrl url;

    bool SSO() const;
    std::optional<QString> ResetPasswordToken() const;
    std::optional<QString> VerifyAccountToken() const;
    std::optional<QString> RoomInviteToken() const;
    // (room id, invite code) of /accept_special_invite/<code>?roomId=<uuid>.
    std::optional<std::pair<QString, QString>> RoomSpecialInvite() const;
    std::optional<QString> RoomHash() const;
    bool BoxAuthorized() const;
    bool FrameIOAuthorized() const;

    // The query item's value (maybe empty) when the path holds the word.
    std::optional<QString> GetQueryToken(const QString& pathWord, const QString& queryKey) const;
    // The path's last segment (maybe empty) when the path holds the word.
    std::optional<QString> GetPathToken(const QString& pathWord) const;

private:
    bool PathContains(const QString& word) const;
};

// One opened link: its web form, its kind and the texts the kind carries (others empty). A plain value.
struct LinkUserActivity {
    QUrl url;
    LinkActivityType type = LinkActivityType::None;
    std::string token;
    std::string roomHash;
    std::string roomId;
    std::string code;

    // Empty for anything that is not a link of the product. Never throws; the first kind that matches
    // wins. The host plays no part: the link dialogs judge it.
    static std::optional<LinkUserActivity> Create(const QUrl& url);
    static std::optional<LinkUserActivity> Create(const std::string& text);
};

} // namespace Halvoren

/*
 * Sorts a URL into one of the product's link kinds. LinkUserActivity::Create puts the URL as given
 * through the URLComponents tests in a fixed order, fills in the texts of the first match and
 * keeps the https form from ConvertFromCustomScheme beside them. The tests look for words inside
 * the path, so their order is part of the result.
 */
#include "LinkUserActivity.h"

#include <QUrlQuery>
#include <QUuid>

#include "Version.h"
#include "backend/Auth0Service.h"

namespace Halvoren {

bool IsUuidValid(const QString& text)
{
    if (text.isEmpty())
        return false;
    // QUuid::fromString gives the null UUID for text it cannot parse, so the null UUID itself
    // counts as invalid too.
    return !QUuid::fromString(text).isNull();
}

QUrl ConvertFromCustomScheme(const QUrl& url)
{
    // QUrl keeps schemes in lower case, so no folding is needed.
    if (url.scheme() != QStringLiteral("halvoren"))
        return url;
    QUrl web;
    web.setScheme(QStringLiteral("https"));
    web.setHost(url.host(QUrl::FullyDecoded) + QString::fromUtf8(GUI::kWebDomainSuffix), QUrl::DecodedMode);
    // Read decoded and set as decoded, so a literal percent sign is escaped again and not taken
    // for the start of an escape.
    web.setPath(url.path(QUrl::FullyDecoded), QUrl::DecodedMode);
    // The query is not fully decoded: an escaped ampersand must stay escaped, or it would split
    // one item into two.
    if (url.hasQuery())
        web.setQuery(url.query(QUrl::PrettyDecoded), QUrl::TolerantMode);
    return web;
}

bool URLComponents::PathContains(const QString& word) const
{
    return url.path(QUrl::FullyDecoded).contains(word);
}

std::optional<QString> URLComponents::GetQueryToken(const QString& pathWord, const QString& queryKey) const
{
    if (!PathContains(pathWord))
        return std::nullopt;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(queryKey))
        return std::nullopt;
    // A plus sign in the value stays a plus, as QUrlQuery does not read it as a space.
    return query.queryItemValue(queryKey, QUrl::PrettyDecoded);
}

std::optional<QString> URLComponents::GetPathToken(const QString& pathWord) const
{
    if (!PathContains(pathWord))
        return std::nullopt;
    // "/accept_invite/abc" splits into "", "accept_invite" and "abc", giving "abc"; a trailing
    // slash gives an empty token. split() returns at least one part, so last() is valid even for
    // an empty path.
    return url.path(QUrl::FullyDecoded).split(u'/').last();
}

bool URLComponents::SSO() const
{
    return PathContains(QStringLiteral("sso"));
}

std::optional<QString> URLComponents::ResetPasswordToken() const
{
    return GetQueryToken(QStringLiteral("reset-password"), QStringLiteral("token"));
}

std::optional<QString> URLComponents::VerifyAccountToken() const
{
    return GetQueryToken(QStringLiteral("verify"), QStringLiteral("emailConfirmationToken"));
}

std::optional<QString> URLComponents::RoomInviteToken() const
{
    return GetPathToken(QStringLiteral("accept_invite"));
}

std::optional<std::pair<QString, QString>> URLComponents::RoomSpecialInvite() const
{
    if (!PathContains(QStringLiteral("accept_special_invite")))
        return std::nullopt;
    // The leading slash yields an empty first part, so "/accept_special_invite/abc" has exactly
    // three. A further segment or a trailing slash makes four and is no match.
    const QStringList parts = url.path(QUrl::FullyDecoded).split(u'/');
    if (parts.size() != 3)
        return std::nullopt;
    const QString code = parts.last();
    const QString roomId = QUrlQuery(url).queryItemValue(QStringLiteral("roomId"), QUrl::PrettyDecoded);
    if (code.isEmpty() || !IsUuidValid(roomId))
        return std::nullopt;
    return std::make_pair(roomId, code);
}

std::optional<QString> URLComponents::RoomHash() const
{
    std::optional<QString> token = GetPathToken(QStringLiteral("rooms"));
    // The UUID check keeps other pages below "rooms" from being taken for a room.
    if (!token || !IsUuidValid(*token))
        return std::nullopt;
    return token;
}

bool URLComponents::BoxAuthorized() const
{
    return PathContains(QStringLiteral("integrations/box"));
}

bool URLComponents::FrameIOAuthorized() const
{
    return PathContains(QStringLiteral("integrations/frameio"));
}

std::optional<LinkUserActivity> LinkUserActivity::Create(const QUrl& url)
{
    const URLComponents components{url};
    LinkUserActivity activity;
    activity.url = ConvertFromCustomScheme(url);
    // Returns a copy of the activity as filled so far, so each branch sets its texts before
    // calling this.
    auto with = [&activity](LinkActivityType type) {
        activity.type = type;
        return std::optional<LinkUserActivity>(activity);
    };
    // Tested first, so a URL with an authorization code is of this kind even if its path holds
    // another kind's word.
    if (std::string code = Backend::Auth0Service::ParseAuthorizationCode(url); !code.empty()) {
        activity.code = std::move(code);
        return with(LinkActivityType::AuthorizationCode);
    }
    if (components.SSO())
        return with(LinkActivityType::SSO);
    // A path with the word but without the query key falls through to the later tests; a key with
    // an empty value still matches.
    if (const auto token = components.ResetPasswordToken()) {
        activity.token = token->toStdString();
        return with(LinkActivityType::ResetPassword);
    }
    if (const auto token = components.VerifyAccountToken()) {
        activity.token = token->toStdString();
        return with(LinkActivityType::VerifyAccount);
    }
    // Special invites do not match here, since "accept_special_invite" does not contain
    // "accept_invite".
    if (const auto token = components.RoomInviteToken()) {
        activity.token = token->toStdString();
        return with(LinkActivityType::RoomInvite);
    }
    if (const auto invite = components.RoomSpecialInvite()) {
        activity.roomId = invite->first.toStdString();
        activity.code = invite->second.toStdString();
        return with(LinkActivityType::RoomSpecialInvite);
    }
    if (const auto hash = components.RoomHash()) {
        activity.roomHash = hash->toStdString();
        return with(LinkActivityType::RoomHash);
    }
    if (components.BoxAuthorized())
        return with(LinkActivityType::BoxAuthorized);
    if (components.FrameIOAuthorized())
        return with(LinkActivityType::FrameIOAuthorized);
    return std::nullopt;
}

std::optional<LinkUserActivity> LinkUserActivity::Create(const std::string& text)
{
    // TolerantMode lets QUrl mend slips such as a stray percent sign.
    return Create(QUrl(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::TolerantMode));
}

} // namespace Halvoren

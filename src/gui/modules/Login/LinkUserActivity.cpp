/*
 * Turns a link into an activity: a special invite with room ID and code, or a plain room link with
 * its hash. Create tries the two forms in that order on the link as given, while the stored url is
 * its web form; a link that fits neither gives nullopt.
 */
#include "LinkUserActivity.h"

#include <QUrlQuery>
#include <QUuid>

#include "Version.h"

namespace Halvoren {

namespace {

// Every path test is a substring test on the decoded path: a path word may stand in any segment.
QString DecodedPath(const QUrl& url)
{
    return url.path(QUrl::FullyDecoded);
}

std::optional<QString> PathToken(const QUrl& url, const QString& word)
{
    const QString path = DecodedPath(url);
    if (!path.contains(word))
        return std::nullopt;
    // A trailing slash makes this token empty, which RoomHash then rejects.
    return path.split(u'/').last();
}

std::optional<QString> RoomHash(const QUrl& url)
{
    const std::optional<QString> token = PathToken(url, QStringLiteral("rooms"));
    if (!token || !IsUuidValid(*token))
        return std::nullopt;
    return token;
}

// /accept_special_invite/<code>?roomId=<uuid>: (room id, code).
std::optional<std::pair<QString, QString>> RoomSpecialInvite(const QUrl& url)
{
    const QString path = DecodedPath(url);
    if (!path.contains(QStringLiteral("accept_special_invite")))
        return std::nullopt;
    const QStringList parts = path.split(u'/');
    // The leading slash counts: "/accept_special_invite/abc" splits into "",
    // "accept_special_invite" and "abc", so three parts. A further segment or a trailing slash
    // makes four and is refused.
    if (parts.size() != 3)
        return std::nullopt;
    const QString code = parts.last();
    const QString roomId = QUrlQuery(url).queryItemValue(QStringLiteral("roomId"), QUrl::PrettyDecoded);
    if (code.isEmpty() || !IsUuidValid(roomId))
        return std::nullopt;
    return std::make_pair(roomId, code);
}

} // namespace

bool IsUuidValid(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Malformed text comes back as the null UUID, so one test covers both.
    const QUuid uuid = QUuid::fromString(text);
    return !uuid.isNull();
}

QUrl ConvertFromCustomScheme(const QUrl& url)
{
    if (url.scheme() != QStringLiteral("halvoren"))
        return url;
    QUrl web;
    web.setScheme(QStringLiteral("https"));
    web.setHost(url.host(QUrl::FullyDecoded) + QString::fromUtf8(GUI::kWebDomainSuffix), QUrl::DecodedMode);
    web.setPath(url.path(QUrl::FullyDecoded), QUrl::DecodedMode);
    if (url.hasQuery())
        web.setQuery(url.query(QUrl::PrettyDecoded), QUrl::TolerantMode);
    return web;
}

std::optional<LinkUserActivity> LinkUserActivity::Create(const QUrl& url)
{
    LinkUserActivity activity;
    activity.url = ConvertFromCustomScheme(url);
    // An invite that fails its checks is not final; the link still gets the room test below.
    if (const auto invite = RoomSpecialInvite(url)) {
        activity.type = LinkActivityType::RoomSpecialInvite;
        activity.roomId = invite->first.toStdString();
        activity.code = invite->second.toStdString();
        return activity;
    }
    if (const auto hash = RoomHash(url)) {
        activity.type = LinkActivityType::RoomHash;
        activity.roomHash = hash->toStdString();
        return activity;
    }
    return std::nullopt;
}

std::optional<LinkUserActivity> LinkUserActivity::Create(const std::string& text)
{
    return Create(QUrl(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::TolerantMode));
}

} // namespace Halvoren

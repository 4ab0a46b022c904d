/*
 * Assembles the chat address from the configured page, the cached account, the room and a
 * description of the client. Without a configured page it logs an error and returns an empty URL,
 * which SupportChatWindow's browser fallback tests for before opening anything.
 */
#include "SupportLiveChatURL.h"

#include <QSysInfo>
#include <QUrlQuery>

#include "backend/AccountService.h"
#include "backend/BackendAPIService.h"
#include "config/ConnectionInfo.h"
#include "log/Logger.h"
#include "Version.h"

QUrl GetSupportLiveChatURL(const std::string& roomName, const std::string& roomHash)
{
    const QString base = QString::fromStdString(Halvoren::Configuration::GetChatSupportURL());
    if (base.isEmpty()) {
        LOG(Halvoren::Logger::Error, "Support", "No live chat URL");
        return {};
    }
    QUrl url(base, QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("noBrowserCheck"), QStringLiteral("true"));
    if (const auto account = Halvoren::Backend::AccountService::Instance()->GetAccountInfo()) {
        query.addQueryItem(QStringLiteral("display_name"), QString::fromStdString(account->displayName));
        // An account without an e-mail still sends the key, with the literal text None as its
        // value.
        query.addQueryItem(QStringLiteral("email"),
                           account->email.empty() ? QStringLiteral("None") : QString::fromStdString(account->email));
    }
    // Encoded here, so that a blank or a letter outside ASCII stands percent-encoded once in the result.
    if (!roomName.empty())
        query.addQueryItem(QStringLiteral("room_name"),
                           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(roomName))));
    // Name and hash are tested separately, so either can appear in the query without the other.
    if (!roomHash.empty()) {
        const std::string host = Halvoren::Backend::BackendAPIService::Instance()->GetConnectionInfo().hostname;
        // Both values go in through one arg call, so a %1 or %2 inside the host text is not itself
        // replaced.
        query.addQueryItem(QStringLiteral("room_url"), QStringLiteral("https://%1/rooms/%2")
                                                            .arg(QString::fromStdString(host),
                                                                 QString::fromStdString(roomHash)));
    }
    // Sent whether or not there is an account or a room.
    query.addQueryItem(QStringLiteral("client"), QStringLiteral("Desktop client %1 | %2")
                                                     .arg(QString::fromLatin1(GUI::kVersionNumber),
                                                          QSysInfo::prettyProductName()));
    url.setQuery(query);
    return url;
}

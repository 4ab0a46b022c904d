/*
 * Decides first whether the token may go to the sidecar's address, then builds an access manager,
 * a cookie jar and a client, and ties them together with a request adapter that holds the token,
 * the service's connection details and the accepted address, if there is one.
 */
#include "backend/SeparateClient.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QUrl>

#include "backend/AuthRequestAdapter.h"
#include "backend/BackendAPIService.h"
#include "backend/TokenDestination.h"
#include "backend/transport/Client.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

std::shared_ptr<HTTP::Client> MakeSeparateClient(const std::optional<AuthToken>& token, const std::string& sidecarBase,
                                                 const std::string& category)
{
    const Configuration::ConnectionInfo service = BackendAPIService::Instance()->GetConnectionInfo();
    std::optional<QUrl> sidecarOrigin;
    // Without a token there is nothing to withhold, so the address is not checked and no refusal
    // is logged.
    if (token && !sidecarBase.empty()) {
        const QUrl base(QString::fromStdString(sidecarBase), QUrl::TolerantMode);
        if (const std::string refusal = TokenDestinationRefusal(base, QStringLiteral("https"), service); refusal.empty())
            sidecarOrigin = base;
        else
            LOG(Logger::Error, category, "The sidecar's requests go without the token: %s", refusal.c_str());
    }
    auto manager = std::make_shared<QNetworkAccessManager>();
    // The manager owns the jar; the adapter refers to it through a QPointer, which turns null once
    // the jar is destroyed.
    auto* jar = new QNetworkCookieJar(manager.get());
    manager->setCookieJar(jar);
    auto client = std::make_shared<HTTP::Client>(manager);
    client->SetRequestAdapter(
        std::make_shared<AuthRequestAdapter>(token, QPointer<QNetworkCookieJar>(jar), service, std::move(sidecarOrigin)));
    return client;
}

} // namespace Halvoren::Backend

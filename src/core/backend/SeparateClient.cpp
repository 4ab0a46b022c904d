#include "backend/SeparateClient.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QPointer>

#include "backend/AuthRequestAdapter.h"
#include "backend/BackendAPIService.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

std::shared_ptr<HTTP::Client> MakeSeparateClient(const std::optional<AuthToken>& token)
{
    auto manager = std::make_shared<QNetworkAccessManager>();
    auto* jar = new QNetworkCookieJar(manager.get());
    manager->setCookieJar(jar);
    auto client = std::make_shared<HTTP::Client>(manager);
    client->SetRequestAdapter(std::make_shared<AuthRequestAdapter>(
        token, QPointer<QNetworkCookieJar>(jar), BackendAPIService::Instance()->GetConnectionInfo()));
    return client;
}

} // namespace Halvoren::Backend

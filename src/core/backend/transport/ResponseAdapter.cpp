#include "backend/transport/ResponseAdapter.h"

#include <QNetworkReply>

namespace Halvoren::HTTP {

void ResponseAdapter::HandleCanceledReply(QNetworkReply* reply)
{
    if (!reply)
        return;
    reply->abort();
    reply->deleteLater();
}

} // namespace Halvoren::HTTP

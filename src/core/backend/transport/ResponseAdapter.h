#pragma once

#include <QFuture>

class QNetworkReply;

namespace Halvoren::HTTP {

// Sees every finished reply of a client once, in the thread where it finished. The future yields
// the reply that becomes the response (this one or a re-sent one, which the adapter then owns), or
// fails, or is canceled.
class ResponseAdapter {
public:
    virtual ~ResponseAdapter() = default;
    virtual QFuture<QNetworkReply*> Adapt(QNetworkReply* reply) = 0;

    static void HandleCanceledReply(QNetworkReply* reply);
};

} // namespace Halvoren::HTTP

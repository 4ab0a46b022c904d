#pragma once

class QNetworkRequest;

namespace Halvoren::HTTP {

// Changes every outgoing request of a client in place, in the thread that makes the call.
class RequestAdapter {
public:
    virtual ~RequestAdapter() = default;
    virtual void Adapt(QNetworkRequest& request) = 0;
};

} // namespace Halvoren::HTTP

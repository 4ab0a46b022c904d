#pragma once

#include <string>

#include <QException>
#include <QNetworkReply>

#include "backend/transport/HttpHelpers.h"
#include "backend/transport/Response.h"

namespace Halvoren::HTTP {

// A failed request carried through a QFuture. The text meant for people is the description;
// what() keeps the generic text. Every derived class overrides raise() and clone() so that a
// failure keeps its class and fields across threads and continuation steps.
class Exception : public QException {
public:
    Exception(int status, QNetworkReply::NetworkError error, const std::string& code,
              const std::string& description);
    Exception(const Exception&) = default;
    ~Exception() override = default;

    // The reply vanished before it could be read.
    static Exception CancelledRequestError();

    int GetHttpStatusCode() const { return status_; }
    HttpStatusCode GetParsedHttpStatusCode() const;
    QNetworkReply::NetworkError GetError() const { return error_; }
    // The server never answered; the service's outage log tells of it (OutageLog.h).
    bool Unanswered() const { return IsUnanswered(status_, error_); }
    std::string GetCode() const { return code_; }
    std::string GetDescription() const { return description_; }

    void raise() const override { throw *this; }
    Exception* clone() const override { return new Exception(*this); }

private:
    int status_;
    QNetworkReply::NetworkError error_;
    std::string code_;
    std::string description_;
};

} // namespace Halvoren::HTTP

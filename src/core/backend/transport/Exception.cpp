/*
 * Builds the failure that a request's future carries and sorts its raw status into the coarse
 * classes of ParseHttpStatusCode.
 */
#include "backend/transport/Exception.h"

#include "backend/transport/HttpHelpers.h"

namespace Halvoren::HTTP {

Exception::Exception(int status, QNetworkReply::NetworkError error, const std::string& code,
                     const std::string& description)
    : status_(status), error_(error), code_(code), description_(description)
{
}

Exception Exception::CancelledRequestError()
{
    // Status 0 parses to Unknown, and NoError means GetError() does not reveal this failure.
    return Exception(0, QNetworkReply::NoError, {}, {});
}

HttpStatusCode Exception::GetParsedHttpStatusCode() const
{
    return ParseHttpStatusCode(status_);
}

} // namespace Halvoren::HTTP

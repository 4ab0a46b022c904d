#include "backend/transport/Exception.h"

#include "backend/transport/HttpHelpers.h"

namespace Halvoren::HTTP {

Exception::Exception(int status, QNetworkReply::NetworkError error, const std::string& code,
                     const std::string& description)
    : status(status), error(error), code(code), description(description)
{
}

Exception Exception::CancelledRequestError()
{
    return Exception(0, QNetworkReply::NoError, {}, {});
}

HttpStatusCode Exception::GetParsedHttpStatusCode() const
{
    return ParseHttpStatusCode(status);
}

} // namespace Halvoren::HTTP

/*
 * Turns failed replies into exceptions that carry status, network error, code and text in the
 * HTTP::Exception base. UnauthorizedError() and UnknownContentError() fill an ErrorEntity
 * themselves, log the body size and pass the entity to the reply constructor, which logs once more
 * with the text. Exceptions built without a reply carry status 0 and NoError and log nothing here.
 */
#include "backend/Exception.h"

#include "backend/ErrorEntity.h"
#include "backend/transport/HttpHelpers.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

namespace {
constexpr const char* kCategory = "BackendAPI";

// A reply the server never gave is told of by the service's outage log, once for all requests.
Logger::Level LevelFor(const HTTP::Response& response)
{
    return HTTP::IsUnanswered(response.status, response.error) ? Logger::Debug : Logger::Error;
}
} // namespace

// Reply bodies are never logged: they may carry tokens. Status, code and the service's own
// description say what went wrong.
Exception::Exception(const HTTP::Response& response, const ErrorEntity& error)
    : HTTP::Exception(response.status, response.error, error.code, error.message),
      internalError_(error.internalCode)
{
    // Code "E1" with message "Denied" logs as "E1: Denied"; without a code the message stands
    // alone.
    LOG(LevelFor(response), kCategory, "Error handling response: code=%i, status=%i, %s",
        static_cast<int>(response.error), response.status,
        (error.code.empty() ? error.message : error.code + ": " + error.message).c_str());
}

// internalError_ keeps its default 0, so this form cannot pass for an unauthorized one.
Exception::Exception(const std::string& description, const std::string& code)
    : HTTP::Exception(0, QNetworkReply::NoError, code, description)
{
}

Exception Exception::UnauthorizedError(const HTTP::Response& response)
{
    ErrorEntity error;
    error.message = "Unauthorized";
    // Fixed here whatever the reply held, so GetInternalError() gives 5001 for it.
    error.internalCode = kUnauthorizedInternalError;
    LOG(LevelFor(response), kCategory, "Unauthorized: %i (%lld bytes)", response.status,
        static_cast<long long>(response.body.size()));
    return Exception(response, error);
}

Exception Exception::UnknownContentError(const HTTP::Response& response)
{
    // internalCode stays 0: an unreadable reply is not taken for a refusal.
    ErrorEntity error;
    error.message = "Unknown content";
    LOG(LevelFor(response), kCategory, "Failed to parse response: %i (%lld bytes)", response.status,
        static_cast<long long>(response.body.size()));
    return Exception(response, error);
}

MFARequiredException::MFARequiredException(const std::string& mfaToken)
    : HTTP::Exception(0, QNetworkReply::NoError, kErrorCode, "MFA required"), mfaToken(mfaToken)
{
}

// Keeps the reply's status and network error, where the form above reports 0 and NoError.
MFARequiredException::MFARequiredException(const HTTP::Response& response, const std::string& mfaToken)
    : HTTP::Exception(response.status, response.error, kErrorCode, "MFA required"), mfaToken(mfaToken)
{
}

MFAInvalidOTPException::MFAInvalidOTPException()
    : HTTP::Exception(0, QNetworkReply::NoError, kErrorCode, "Invalid OTP code.")
{
}

MFAInvalidOTPException::MFAInvalidOTPException(const HTTP::Response& response)
    : HTTP::Exception(response.status, response.error, kErrorCode, "Invalid OTP code.")
{
}

} // namespace Halvoren::Backend

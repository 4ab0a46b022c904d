#pragma once

#include <string>

#include "backend/transport/Exception.h"

namespace Halvoren::Backend {

struct ErrorEntity;

// A failure the service reported in its error object, a reply that cannot be read, or any other
// component's failure in the same shape. Logs itself when built from a reply.
class Exception : public HTTP::Exception {
public:
    Exception(const HTTP::Response& response, const ErrorEntity& error);
    Exception(const std::string& description, const std::string& code);
    Exception(const Exception&) = default;

    static Exception UnauthorizedError(const HTTP::Response& response);
    static Exception UnknownContentError(const HTTP::Response& response);

    int GetInternalError() const { return internalError_; }

    void raise() const override { throw *this; }
    Exception* clone() const override { return new Exception(*this); }

    static constexpr int kUnauthorizedInternalError = 5001;

private:
    int internalError_ = 0;
};

// The identity service demands a second factor; the token goes with the one-time password.
class MFARequiredException : public HTTP::Exception {
public:
    explicit MFARequiredException(const std::string& mfaToken);
    MFARequiredException(const HTTP::Response& response, const std::string& mfaToken);
    MFARequiredException(const MFARequiredException&) = default;

    void raise() const override { throw *this; }
    MFARequiredException* clone() const override { return new MFARequiredException(*this); }

    static inline const std::string kErrorCode = "mfa_required";

    std::string mfaToken;
};

// The identity service rejected the one-time password.
class MFAInvalidOTPException : public HTTP::Exception {
public:
    MFAInvalidOTPException();
    explicit MFAInvalidOTPException(const HTTP::Response& response);
    MFAInvalidOTPException(const MFAInvalidOTPException&) = default;

    void raise() const override { throw *this; }
    MFAInvalidOTPException* clone() const override { return new MFAInvalidOTPException(*this); }

    static inline const std::string kErrorCode = "invalid_grant";
};

} // namespace Halvoren::Backend

/*
 * Checks how failures of account requests become messages for the user, and how the proof values
 * for a sign-in are made. Backend exceptions are built in memory and passed through
 * OnAccountError, and the exception that comes out is sorted by its type and compared with a table
 * row. The account exception is then tested alone for its fixed texts and for keeping its kind
 * when copied or raised. The last test ties a random verifier to the challenge derived from it.
 */
#include <QCryptographicHash>
#include <gtest/gtest.h>

#include "backend/AccountService.h"
#include "backend/ErrorEntity.h"
#include "backend/Exception.h"
#include "backend/transport/Response.h"
#include "support/FutureOutcome.h"

namespace Halvoren::Backend {
namespace {

using Test::Failure;

// The error code is the same for every case, so only the status and the message can steer the
// mapping.
Exception BackendError(int status, const std::string& message)
{
    HTTP::Response response;
    response.status = status;
    ErrorEntity error;
    error.code = "E_CODE";
    error.message = message;
    return Exception(response, error);
}

TEST(AccountErrorsTest, MapsBackendFailuresOntoUserMessages)
{
    struct Case {
        const char* name;
        int status;
        std::string description;
        std::optional<int> kind; // else a backend exception
        std::string mappedDescription;
        int mappedStatus;
    };
    // The rows also fix the precedence: a message holding both "CheckViolationError" and 07141
    // counts as an MFA failure, and so does 07141 under 401. The constraint name is matched by
    // case and in full, so 18 of its 19 characters are not enough. An unmatched 500 loses its own
    // text and reports status 0, while the other unmatched rows keep both.
    const Case cases[] = {
        {"MFA code under 401", 401, "Error 07141: invalid token", AccountServiceException::kInvalidMFAToken, "", 0},
        {"MFA code under 500", 500, "CheckViolationError 07141", AccountServiceException::kInvalidMFAToken, "", 0},
        {"wrong credentials", 401, "Unauthorized", AccountServiceException::kWrongCredentials, "", 0},
        {"name too long", 500, "CheckViolationError", AccountServiceException::kNameTooLong, "", 0},
        {"name too long, detail", 500, "CheckViolationError: display_name_length", AccountServiceException::kNameTooLong,
         "", 0},
        {"18 characters", 500, "CheckViolationErro", std::nullopt, "Request failed with status code 500", 0},
        {"other case", 500, "checkviolationerror", std::nullopt, "Request failed with status code 500", 0},
        {"bad request", 400, "Email invalid", std::nullopt, "Email invalid", 400},
        {"forbidden", 403, "Nope", std::nullopt, "Nope", 403},
        {"short", 404, "0714", std::nullopt, "0714", 404},
        {"unknown content", 200, "Unknown content", std::nullopt, "Unknown content", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Failure hands back the stored exception, and rethrowing it lets the catch clauses tell
        // the two types apart.
        const std::exception_ptr failure = Failure(OnAccountError(BackendError(c.status, c.description)));
        try {
            std::rethrow_exception(failure);
        } catch (const AccountServiceException& error) {
            // The fatal assertion leaves the test before an empty optional could be dereferenced
            // below.
            ASSERT_TRUE(c.kind.has_value());
            EXPECT_EQ(error.GetKind(), *c.kind);
        } catch (const Exception& error) {
            ASSERT_FALSE(c.kind.has_value());
            EXPECT_EQ(error.GetDescription(), c.mappedDescription);
            EXPECT_EQ(error.GetHttpStatusCode(), c.mappedStatus);
        } catch (...) {
            ADD_FAILURE() << "another exception type";
        }
    }
}

TEST(AccountErrorsTest, FixedMessages)
{
    EXPECT_STREQ(AccountServiceException(0).what(), "Invalid MFA token.");
    EXPECT_STREQ(AccountServiceException(1).what(), "Wrong email or password. Please try again.");
    EXPECT_STREQ(AccountServiceException(2).what(), "Please use a shorter name (80 characters max)");
    // 3 is the first value above the known kinds and -1 lies below them. Both share one fallback
    // text, yet the number itself must survive clone and raise.
    for (int kind : {3, -1}) {
        const AccountServiceException error(kind);
        EXPECT_STREQ(error.what(), "Unkown error.");
        // The caller owns what clone returns, hence the unique_ptr.
        std::unique_ptr<AccountServiceException> copy(error.clone());
        EXPECT_EQ(copy->GetKind(), kind);
        try {
            error.raise();
        } catch (const AccountServiceException& raised) {
            EXPECT_EQ(raised.GetKind(), kind);
        }
    }
}

TEST(AccountErrorsTest, CodeVerifierAndChallenge)
{
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-._~";
    const std::string first = AccountService::MakeCodeVerifier();
    EXPECT_EQ(first.size(), 43u);
    // npos means that no character of the verifier lies outside the 66 allowed ones.
    EXPECT_EQ(first.find_first_not_of(alphabet), std::string::npos);
    EXPECT_NE(AccountService::MakeCodeVerifier(), first);

    const std::string challenge = AccountService::MakeCodeChallenge(first);
    // A SHA-256 digest has 32 bytes, which padded Base64 turns into 43 characters and one "=".
    EXPECT_EQ(challenge.size(), 44u);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(challenge), QByteArray::AbortOnBase64DecodingErrors),
              QCryptographicHash::hash(QByteArray::fromStdString(first), QCryptographicHash::Sha256));
    // Digests whose Base64 needs "+" and "/": the standard alphabet with its padding, not base64url.
    EXPECT_EQ(AccountService::MakeCodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw+cM=");
    EXPECT_EQ(AccountService::MakeCodeChallenge("a"), "ypeBEsobvcr6wjGzmiPcTaeG7/gUfE5yuYB3ha/uSLs=");
}

} // namespace
} // namespace Halvoren::Backend

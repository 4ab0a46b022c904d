/*
 * Checks how JSON objects and whole HTTP replies turn into account, credential and sign-on
 * entities. The Create functions take an object and return an empty optional when it is unusable.
 * The Parse functions take a reply with its status, headers and body, and mostly throw a backend
 * exception instead. Sample objects come from a fixture file and replies are built in memory, so
 * no request is sent.
 */
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "backend/Auth0CredentialsEntity.h"
#include "backend/Exception.h"
#include "backend/ResponseParser.h"
#include "backend/model/AccountEntities.h"
#include "backend/model/GraphQLErrorEntity.h"
#include "backend/transport/Response.h"

namespace Halvoren::Backend {
namespace {

QJsonObject AccountFixture(const char* name)
{
    return Fixtures::Load("account.json", name);
}

HTTP::Response Reply(int status, const QByteArray& body, HTTP::StringMap headers = {})
{
    HTTP::Response response;
    response.status = status;
    response.headers = std::move(headers);
    response.body = body;
    return response;
}

// Serialises the object and passes it to the overload above. An empty body has to be given as a
// QByteArray, because an empty object would be sent as {}.
HTTP::Response Reply(int status, const QJsonObject& body)
{
    return Reply(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Runs the reader and returns the description and internal error of the backend exception it throws.
template <typename Reader>
std::pair<std::string, int> BackendFailure(Reader&& read)
{
    try {
        read();
    } catch (const Exception& error) {
        return {error.GetDescription(), error.GetInternalError()};
    }
    // Reached only when the reader returned normally. The failure must be recorded here, because
    // the empty pair returned next equals the ("", 0) that some sign-on cases expect, and they
    // would otherwise pass without an exception.
    ADD_FAILURE() << "no backend exception";
    return {};
}

TEST(AccountEntitiesTest, Accounts)
{
    const auto account = AccountInfoEntity::Create(AccountFixture("account"));
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(*account, (AccountInfoEntity{"u-17", "noor@example.test", "Noor", "dev-3", true, false, false,
                                           {{"noor@box.example.test", DAMIntegrationType::Box},
                                            {"noor@frame.example.test", DAMIntegrationType::FrameIO}}}));

    // The id alone is enough for an account; absent texts become empty and absent flags false.
    // Integrations of the wrong shape give an empty list and do not reject the account.
    EXPECT_EQ(AccountInfoEntity::Create(AccountFixture("account_only_id")), (AccountInfoEntity{"u-17", "", "", "", false, false, false, {}}));
    EXPECT_TRUE(AccountInfoEntity::Create(AccountFixture("account_integrations_object"))->integrations.empty());
    EXPECT_FALSE(AccountInfoEntity::Create(AccountFixture("empty")));

    // The entity lower-cases the type; the name lookup of the integration addresses does not.
    EXPECT_EQ(GetIntegrationsApiType("frameio"), DAMIntegrationType::FrameIO);
    EXPECT_EQ(GetIntegrationsApiType("box"), DAMIntegrationType::Box);
    EXPECT_FALSE(GetIntegrationsApiType("FrameIO"));
    EXPECT_EQ(GetIntegrationsApiName(static_cast<DAMIntegrationType>(5)), "box");
}

TEST(AccountEntitiesTest, AlertsAndCredits)
{
    EXPECT_EQ(AlertEntity::Create(AccountFixture("alert")),
              (AlertEntity{"al-1", "Maintenance tonight", "2024-06-11T22:00:00Z", "2024-06-12T02:00:00Z"}));
    // Fields of the wrong type read as empty strings and the alert is still created; only the
    // empty object is refused.
    EXPECT_EQ(AlertEntity::Create(AccountFixture("alert_wrong_types")), (AlertEntity{"", "", "", ""}));
    EXPECT_FALSE(AlertEntity::Create(AccountFixture("empty")));
    EXPECT_EQ(CreditEntity::Create(AccountFixture("credit")), (CreditEntity{"cr-1", "cu-1", "Halvoren Post"}));
    EXPECT_EQ(CreditEntity::Create(AccountFixture("credit_customer_string")), (CreditEntity{"cr-2", "cu-1", ""}));
    EXPECT_FALSE(CreditEntity::Create(AccountFixture("empty")));
}

TEST(AccountEntitiesTest, CredentialsObjects)
{
    // The entity turns a lifetime in seconds into a point in time by adding it to the current
    // clock. The exact moment of that reading is unknown, so it is bracketed: with 86400 seconds
    // the expiry must lie between before plus one day and after plus one day.
    const QDateTime before = QDateTime::currentDateTime();
    const auto full = Auth0CredentialsEntity::Create(AccountFixture("credentials"));
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->idToken, "id.jwt");
    EXPECT_EQ(full->accessToken, "access.jwt");
    EXPECT_GE(full->expiresIn, before.addSecs(86400));
    EXPECT_LE(full->expiresIn, after.addSecs(86400));
    EXPECT_EQ(full->refreshToken, "refresh");

    const auto minimal = Auth0CredentialsEntity::Create(AccountFixture("credentials_minimal"));
    ASSERT_TRUE(minimal.has_value());
    // With no lifetime added, the expiry is the moment of parsing, so the credentials count as
    // expired right away.
    EXPECT_GE(minimal->expiresIn, before);
    EXPECT_LE(minimal->expiresIn, QDateTime::currentDateTime());
    EXPECT_FALSE(minimal->refreshToken.has_value());

    const auto emptyRefresh = Auth0CredentialsEntity::Create(AccountFixture("credentials_empty_refresh"));
    ASSERT_TRUE(emptyRefresh.has_value());
    // An empty refresh token is kept as an empty string and stays distinct from a missing one,
    // which leaves the optional unset.
    EXPECT_EQ(emptyRefresh->refreshToken, "");
    EXPECT_LE(emptyRefresh->expiresIn, QDateTime::currentDateTime());

    EXPECT_FALSE(Auth0CredentialsEntity::Create(AccountFixture("credentials_empty_access")));
    EXPECT_FALSE(Auth0CredentialsEntity::Create(AccountFixture("credentials_no_id")));
    EXPECT_FALSE(Auth0CredentialsEntity::Create(AccountFixture("empty")));
}

TEST(AccountEntitiesTest, CredentialsReplies)
{
    const QJsonObject credentials = AccountFixture("credentials");
    // Complete credentials are accepted even under status 500: the body is what decides, not the
    // status.
    EXPECT_EQ(Auth0CredentialsEntity::Parse(Reply(500, credentials)).accessToken, "access.jwt");
    // An MFA demand is recognised under status 200 as well as 403, and it needs both the error
    // name and a token. The table below shows that without the token it is just unknown content.
    EXPECT_THROW(Auth0CredentialsEntity::Parse(Reply(200, QJsonObject{{"error", "mfa_required"}, {"mfa_token", "mfa-1"}})),
                 MFARequiredException);
    try {
        Auth0CredentialsEntity::Parse(Reply(403, QJsonObject{{"error", "mfa_required"}, {"mfa_token", "mfa-1"}}));
    } catch (const MFARequiredException& error) {
        EXPECT_EQ(error.mfaToken, "mfa-1");
    }
    EXPECT_THROW(Auth0CredentialsEntity::Parse(Reply(403, QJsonObject{{"error", "invalid_grant"}})), MFAInvalidOTPException);

    struct Case {
        const char* name;
        HTTP::Response reply;
        std::string description;
        int internalError;
    };
    // A 403 with no recognised error and an access_denied under any of the tried statuses both end
    // as "Unauthorized" with 5001. Other errors, an empty body and a token object lacking its
    // required fields fall through to "Unknown content" with 0.
    const Case cases[] = {
        {"403 without error", Reply(403, QJsonObject{{"message", "no"}}), "Unauthorized", 5001},
        {"access denied under 200", Reply(200, QJsonObject{{"error", "access_denied"}}), "Unauthorized", 5001},
        {"mfa without token", Reply(200, QJsonObject{{"error", "mfa_required"}}), "Unknown content", 0},
        {"other error", Reply(400, QJsonObject{{"error", "server_error"}}), "Unknown content", 0},
        {"empty body", Reply(200, QByteArray()), "Unknown content", 0},
        {"incomplete token", Reply(200, QJsonObject{{"access_token", "a"}}), "Unknown content", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackendFailure([&] { Auth0CredentialsEntity::Parse(c.reply); }),
                  std::make_pair(c.description, c.internalError));
    }
}

TEST(AccountEntitiesTest, LoginCookie)
{
    struct Case {
        const char* name;
        HTTP::StringMap headers;
        std::string token;
    };
    // Header names match in any case, and several cookies may share one header, separated by line
    // breaks. The token is the text after the equals sign up to the first semicolon:
    // "__Host-jwt=tok.en; Path=/" gives "tok.en". With neither sign the whole text is returned. An
    // empty value does not end the search, so the last case goes on to "later".
    const Case cases[] = {
        {"cookie with attributes", {{"Set-Cookie", "__Host-jwt=tok.en; Path=/; Secure; HttpOnly"}}, "tok.en"},
        {"lower-case name", {{"set-cookie", "__Host-jwt=tok"}}, "tok"},
        {"no = and no ;", {{"SET-COOKIE", "__Host-jwt"}}, "__Host-jwt"},
        {"cookie among others", {{"Set-Cookie", "theme=dark; Path=/\n__Host-jwt=tok2; Secure"}}, "tok2"},
        {"empty value skipped", {{"Set-Cookie", "__Host-jwt=; Path=/"}, {"set-cookie", "__Host-jwt=later"}}, "later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoginEntity::Parse(Reply(200, QByteArray(), c.headers)), c.token);
    }
    EXPECT_EQ(BackendFailure([] { LoginEntity::Parse(Reply(200, QByteArray(), {{"Set-Cookie", "theme=dark"}})); }),
              std::make_pair(std::string("Unknown content"), 0));

    // A GraphQL-style error wins over any cookie, whatever the status.
    const QByteArray errors = R"({"errors":[3,{"message":"Email taken","errcode":"E_TAKEN"},{"message":"x"}]})";
    try {
        LoginEntity::Parse(Reply(200, errors, {{"Set-Cookie", "__Host-jwt=tok"}}));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetDescription(), "Email taken");
        EXPECT_EQ(error.GetInternalError(), 0);
    }
}

TEST(AccountEntitiesTest, GraphQLErrors)
{
    const auto read = [](const char* json) {
        return GraphQLErrorEntity::Create(QJsonDocument::fromJson(json).object());
    };
    // The errors member may be an array or a single object. In an array, elements that are not
    // objects are passed over and the first object wins, so "n" is never used. Without any object
    // there is no error entity.
    EXPECT_EQ(read(R"({"errors":[3,{"message":"m","errcode":"e"},{"message":"n"}]})"), (GraphQLErrorEntity{"m", "e"}));
    EXPECT_EQ(read(R"({"errors":{"message":"m"}})"), (GraphQLErrorEntity{"m", ""}));
    EXPECT_FALSE(read(R"({"errors":[]})"));
    EXPECT_FALSE(read(R"({"errors":[1,"x"]})"));
    EXPECT_FALSE(read(R"({"errors":"m"})"));
    EXPECT_FALSE(read(R"({})"));
}

TEST(AccountEntitiesTest, LegacySignOnReplies)
{
    const auto location = [](const std::string& state) {
        return "https://id.example.test/authorize?client_id=c&state=" + state + "&redirect_uri=x";
    };
    // Percent-encoded JSON with transactionId set to tx-9. The parser has to undo the encoding of
    // the query value before it reads the JSON.
    const std::string state = "%7B%22transactionId%22%3A%22tx-9%22%7D";
    struct Case {
        const char* name;
        int status;
        HTTP::StringMap headers;
        std::optional<std::string> transactionId;
    };
    // Only status 302 is taken as the redirect; 301 and 303 with the same location give nothing.
    // The transaction id must be a JSON string, so the number 9 is refused. Failures here give an
    // empty optional, not an exception.
    const Case cases[] = {
        {"redirect", 302, {{"location", location(state)}}, "tx-9"},
        {"capitalised header", 302, {{"Location", location(state)}}, "tx-9"},
        {"301", 301, {{"location", location(state)}}, std::nullopt},
        {"303", 303, {{"location", location(state)}}, std::nullopt},
        {"numeric transaction", 302, {{"location", location("%7B%22transactionId%22%3A9%7D")}}, std::nullopt},
        {"state not JSON", 302, {{"location", location("abc")}}, std::nullopt},
        {"no state", 302, {{"location", "https://id.example.test/authorize"}}, std::nullopt},
        {"empty location", 302, {{"location", ""}}, std::nullopt},
        {"no location", 302, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entity = SSOAuthEntity::Parse(Reply(c.status, QByteArray(), c.headers));
        // Must stop the test on a mismatch, since the expected id is dereferenced below whenever
        // an entity exists.
        ASSERT_EQ(entity.has_value(), c.transactionId.has_value());
        if (entity) {
            EXPECT_EQ(entity->transactionId, *c.transactionId);
            // The address is returned unchanged, still encoded. This compares with the shared
            // state, so a new successful case with another state would need its own expected
            // address.
            EXPECT_EQ(entity->authUrl, location(state));
        }
    }

    EXPECT_EQ(SSOLoginEntity::Parse(Reply(200, QJsonObject{{"data", "session"}})).token, "session");
    // An empty or non-string session throws with an empty description, while an empty body gives
    // "Unknown content". When the service sends its own message and internalCode, both are passed
    // on unchanged.
    EXPECT_EQ(BackendFailure([] { SSOLoginEntity::Parse(Reply(200, QJsonObject{{"data", ""}})); }),
              std::make_pair(std::string(), 0));
    EXPECT_EQ(BackendFailure([] { SSOLoginEntity::Parse(Reply(200, QJsonObject{{"data", 5}})); }),
              std::make_pair(std::string(), 0));
    EXPECT_EQ(BackendFailure([] {
                  SSOLoginEntity::Parse(
                      Reply(401, QJsonObject{{"code", "E_DEV"}, {"message", "Device refused"}, {"internalCode", 5005}}));
              }),
              std::make_pair(std::string("Device refused"), 5005));
    EXPECT_EQ(BackendFailure([] { SSOLoginEntity::Parse(Reply(200, QByteArray())); }),
              std::make_pair(std::string("Unknown content"), 0));

    using Check = SSOLegacyCheckEntity;
    // Of these three replies only the first sets the flag; the other two parse without an
    // exception and leave it false.
    EXPECT_TRUE(ParseValue<Check>(Reply(200, AccountFixture("legacy_true"))).isLegacySSOAccount);
    EXPECT_FALSE(ParseValue<Check>(Reply(200, AccountFixture("legacy_string"))).isLegacySSOAccount);
    EXPECT_FALSE(ParseValue<Check>(Reply(200, AccountFixture("legacy_null"))).isLegacySSOAccount);
}

} // namespace
} // namespace Halvoren::Backend

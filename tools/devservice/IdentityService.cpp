/*
 * Answers the three routes of a sign-in, and gives nothing for other requests so that the caller
 * can go on with them. The page writes the client's parameters into its own form, so the server
 * keeps nothing until the user accepts. The posted form is checked afresh, the account is signed
 * in through the store, and a random code is put in `codes` with the challenge, redirect and
 * client it belongs to. The token route takes that entry out again and compares it with what the
 * client now sends before the store issues tokens.
 */
#include "IdentityService.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

namespace Halvoren::DevService {

using Test::FakeResponse;
using Test::ReceivedRequest;

namespace {

// Measured on the steady clock, so setting the system time neither shortens nor extends it.
constexpr auto kCodeLifetime = std::chrono::minutes(10);

// What the sign-in was asked for, from the page's query or its form.
struct Authorization {
    // Read fills these by position, so a change of order here must be made there too.
    QString responseType;
    QString clientId;
    QString redirectUri;
    QString state;
    QString challenge;
    QString challengeMethod;
    QString loginHint;
};

Authorization Read(const QUrlQuery& fields)
{
    // Full decoding turns http%3A%2F%2Flocalhost%3A5000 back into a plain URL for the checks
    // below; an absent field becomes an empty string.
    auto value = [&](const char* name) { return fields.queryItemValue(name, QUrl::FullyDecoded); };
    return {value("response_type"), value("client_id"),      value("redirect_uri"), value("state"),
            value("code_challenge"), value("code_challenge_method"), value("login_hint")};
}

// Only a client on this machine may receive a code: http on a loopback address with a port.
bool IsLoopbackRedirect(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    const QString host = url.host();
    return url.isValid() && url.scheme() == "http" && url.port() > 0 && url.userInfo().isEmpty()
           && (host == "127.0.0.1" || host == "localhost" || host == "::1");
}

// Why the request cannot go on, or empty.
QString Problem(const Authorization& request)
{
    if (request.responseType != "code")
        return "Only the authorisation code flow is offered.";
    if (request.clientId.isEmpty())
        return "The client is not named.";
    if (!IsLoopbackRedirect(request.redirectUri))
        return "The answer may go to this machine's loopback address only.";
    // A SHA-256 digest has 32 bytes, which Base64 writes as 44 characters with one "=" at the end;
    // without that padding 43 remain.
    if (request.challengeMethod != "S256" || request.challenge.size() != 43)
        return "A PKCE challenge (S256) is required.";
    return {};
}

// The body goes in as it stands, so callers must escape whatever came from the request.
FakeResponse Html(int status, const QString& body)
{
    const QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Halvoren development "
                            "sign-in</title></head><body>"
                            + body.toUtf8() + "</body></html>";
    return {status, page, {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}}};
}

FakeResponse Redirect(const Authorization& request, const QUrlQuery& answer)
{
    QUrl target(request.redirectUri);
    QUrlQuery query(answer);
    // The client's state goes back with a refusal as well as with a code, so it can match either
    // answer to its request.
    query.addQueryItem("state", request.state);
    target.setQuery(query);
    return {302, {}, {{"Location", target.toEncoded()}, {"Cache-Control", "no-store"}}};
}

FakeResponse TokenError(const QString& error, const QString& description)
{
    return FakeResponse::Json(400, {{"error", error}, {"error_description", description}});
}

// The access and refresh tokens come from the store; the id_token is a fresh random string with no
// claims to read, and the lifetime is a fixed 3600 seconds.
FakeResponse TokenAnswer(const Tokens& tokens)
{
    return FakeResponse::Json(200, {{"access_token", QString::fromStdString(tokens.access)},
                                    {"id_token", QString::fromStdString(RandomToken())},
                                    {"refresh_token", QString::fromStdString(tokens.refresh)},
                                    {"token_type", "Bearer"},
                                    {"expires_in", 3600}});
}

} // namespace

std::optional<FakeResponse> IdentityService::Answer(const ReceivedRequest& request)
{
    const QString path = request.url.path();
    if (path == "/authorize" && request.method == "GET")
        return Page(request);
    if (path == "/authorize" && request.method == "POST")
        return Decide(request);
    if (path == "/oauth/token" && request.method == "POST")
        return Token(request);
    return std::nullopt;
}

FakeResponse IdentityService::Page(const ReceivedRequest& request)
{
    const Authorization asked = Read(QUrlQuery(request.url));
    if (const QString problem = Problem(asked); !problem.isEmpty())
        return Html(400, "<p>" + problem.toHtmlEscaped() + "</p>");
    QString hidden;
    // The first pair is spelled out because it sets the element type for the braced ones after it.
    // Both arguments go into one arg() call, which replaces them in a single pass, so a state
    // containing "%2" is left as it is.
    for (const auto& [name, value] : {std::pair{"response_type", asked.responseType},
                                      {"client_id", asked.clientId},
                                      {"redirect_uri", asked.redirectUri},
                                      {"state", asked.state},
                                      {"code_challenge", asked.challenge},
                                      {"code_challenge_method", asked.challengeMethod}})
        hidden += QString("<input type=\"hidden\" name=\"%1\" value=\"%2\">").arg(name, value.toHtmlEscaped());
    // The e-mail field is required, so Cancel needs formnovalidate to be sent with the field
    // empty.
    return Html(200, "<h1>Sign in to the local development service</h1>"
                     "<p>No password: the account is made on this machine at its first sign-in.</p>"
                     "<form method=\"post\" action=\"/authorize\">"
                     + hidden
                     + "<label>E-mail <input name=\"email\" type=\"email\" required value=\""
                     + asked.loginHint.toHtmlEscaped()
                     + "\"></label> <label>Name <input name=\"name\"></label> "
                       "<button name=\"decision\" value=\"allow\">Sign in</button> "
                       "<button name=\"decision\" value=\"deny\" formnovalidate>Cancel</button></form>");
}

FakeResponse IdentityService::Decide(const ReceivedRequest& request)
{
    // A form writes a space as "+" and a real plus as "%2B". Replacing before the percent-decoding
    // keeps them apart: "a%2Bb+c" becomes "a+b c".
    const QUrlQuery form(QString::fromUtf8(request.body).replace('+', ' '));
    const Authorization asked = Read(form);
    // The hidden fields return from the browser and may differ from what Page checked. This comes
    // before the decision because cancelling redirects too.
    if (const QString problem = Problem(asked); !problem.isEmpty())
        return Html(400, "<p>" + problem.toHtmlEscaped() + "</p>");
    if (form.queryItemValue("decision") != "allow")
        return Redirect(asked, QUrlQuery{{"error", "access_denied"}, {"error_description", "Cancelled"}});
    const QString email = form.queryItemValue("email", QUrl::FullyDecoded).trimmed();
    if (!email.contains('@'))
        return Html(400, "<p>An e-mail address is required.</p>");
    QString name = form.queryItemValue("name", QUrl::FullyDecoded).trimmed();
    // Without a name the part before the "@" serves: ann@host becomes "ann".
    if (name.isEmpty())
        name = email.section('@', 0, 0);

    const Account account = store.SignIn(name.toStdString(), email.toStdString());
    const auto now = std::chrono::steady_clock::now();
    // Codes that were never redeemed are cleared out here, at the next accepted sign-in.
    std::erase_if(codes, [now](const auto& entry) { return entry.second.expires < now; });
    const std::string code = RandomToken();
    codes[code] = {account.id, asked.challenge.toStdString(), asked.redirectUri.toStdString(),
                   asked.clientId.toStdString(), now + kCodeLifetime};
    return Redirect(asked, QUrlQuery{{"code", QString::fromStdString(code)}});
}

FakeResponse IdentityService::Token(const ReceivedRequest& request)
{
    const QUrlQuery form(QString::fromUtf8(request.body).replace('+', ' '));
    auto field = [&](const char* name) { return form.queryItemValue(name, QUrl::FullyDecoded).toStdString(); };
    const std::string grant = field("grant_type");
    if (grant == "refresh_token") {
        // A renewal needs neither code nor verifier; the store alone decides whether the token is
        // known.
        const std::optional<Tokens> renewed = store.Renew(field("refresh_token"));
        return renewed ? TokenAnswer(*renewed) : TokenError("invalid_grant", "Unknown refresh token");
    }
    if (grant != "authorization_code")
        return TokenError("unsupported_grant_type", "Only authorization_code and refresh_token are offered");

    // A code is used once, whatever the outcome.
    const auto found = codes.find(field("code"));
    if (found == codes.end())
        return TokenError("invalid_grant", "Unknown or used code");
    // Copied, because erasing the entry invalidates the iterator and the checks below still need
    // its values.
    const PendingCode pending = found->second;
    codes.erase(found);
    // An expired code can still be in the map, since the clearing in Decide runs at sign-ins
    // alone.
    if (pending.expires < std::chrono::steady_clock::now())
        return TokenError("invalid_grant", "The code has expired");
    if (field("redirect_uri") != pending.redirectUri || field("client_id") != pending.clientId)
        return TokenError("invalid_grant", "The code was issued to another client");
    // Repeats the client's S256 step on the verifier. The URL alphabet and the dropped padding
    // must match the 43-character form Problem insists on, or no verifier would fit.
    const QByteArray challenge =
        QCryptographicHash::hash(QByteArray::fromStdString(field("code_verifier")), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (challenge.toStdString() != pending.challenge)
        return TokenError("invalid_grant", "The code verifier does not match the challenge");
    return TokenAnswer(store.IssueTokens(pending.accountId));
}

} // namespace Halvoren::DevService

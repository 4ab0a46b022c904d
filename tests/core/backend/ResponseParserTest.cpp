/*
 * Feeds HTTP replies to the response parser and checks what comes out, using one text form for
 * both results and failures. RunForm builds a reply, calls the parser variant chosen by Form and
 * turns the entity or the caught exception into a string, so a table row needs just a status, a
 * body and the expected text. The small entities here stand in as readers for the parser
 * templates, which use their Create functions to accept or refuse JSON. The remaining tests call
 * ErrorEntity, PageEntity and the exception factories directly, and compare captured log text with
 * what a failure may write.
 */
#include <QJsonArray>
#include <gtest/gtest.h>

#include "backend/ErrorEntity.h"
#include "backend/Exception.h"
#include "backend/PageEntity.h"
#include "backend/ResponseParser.h"
#include "support/LogTail.h"

using namespace Halvoren;
using namespace Halvoren::Backend;

namespace {

struct NamedEntity {
    std::string name;
    static std::optional<NamedEntity> Create(const QJsonObject& object)
    {
        // An empty optional is how a reader refuses an object. Only the empty object is refused,
        // which is why {"data":{}} ends as "unknown" in Parse and an empty element is left out of
        // an array.
        if (object.isEmpty())
            return std::nullopt;
        // A missing or non-text "name" becomes an empty string, so such an object is still
        // accepted.
        return NamedEntity{object.value("name").toString().toStdString()};
    }
};

// A value entity reads "data" of the whole envelope itself.
struct FlagEntity {
    bool value = false;
    static std::optional<FlagEntity> Create(const QJsonObject& root)
    {
        if (root.isEmpty())
            return std::nullopt;
        // Anything but a JSON boolean reads as false, hence "ok:false" for {"data":null}. This
        // reader would also take {"other":true}; the table expects "unknown" there, so the parser
        // has to notice the absent "data" itself.
        return FlagEntity{root.value("data").toBool(false)};
    }
};

// The two paged forms select the overloads that also take a page type and an error type and return
// a pair. A new form needs its own case in RunForm, or its rows end as "unreachable".
enum class Form { Parse, ParseArray, ParseValue, ParseOptional, PagedParse, PagedArray, Validate };

std::string Names(const std::vector<NamedEntity>& entities)
{
    std::string text = "[";
    // The opening bracket makes the length 1, so a comma is added once a name has been written: a
    // and b give "[a,b]", no entities give "[]".
    for (const auto& entity : entities)
        text += (text.size() > 1 ? "," : "") + entity.name;
    return text + "]";
}

// The outcome as text: "ok:<result>", "unknown" or "error:<code>:<description>:<internal>".
std::string RunForm(Form form, int status, const char* body)
{
    // The network error stays NoError in every row, so status and body alone decide the outcome.
    const HTTP::Response response{status, QNetworkReply::NoError, {}, body};
    try {
        switch (form) {
        case Form::Parse:
            return "ok:" + Parse<NamedEntity>(response).name;
        case Form::ParseArray:
            return "ok:" + Names(ParseArray<NamedEntity>(response));
        case Form::ParseValue:
            return ParseValue<FlagEntity>(response).value ? "ok:true" : "ok:false";
        case Form::ParseOptional: {
            auto entity = ParseOptional<NamedEntity>(response);
            return "ok:" + (entity ? entity->name : std::string("none"));
        }
        case Form::PagedParse: {
            auto [entity, page] = Parse<NamedEntity, PageEntity, ErrorEntity>(response);
            return "ok:" + entity.name + "/" + std::to_string(page.total);
        }
        case Form::PagedArray: {
            auto [entities, page] = ParseArray<NamedEntity, PageEntity, ErrorEntity>(response);
            return "ok:" + Names(entities) + "/" + std::to_string(page.total);
        }
        case Form::Validate:
            // Validate has no result to print, so success is "ok" without a colon.
            Validate(response);
            return "ok";
        }
    } catch (const Backend::Exception& e) {
        // The status is checked here for each failing row and is therefore left out of the outcome
        // text.
        EXPECT_EQ(e.GetHttpStatusCode(), status);
        // All three conditions are needed: a failure with this description but with a code or an
        // internal number is still printed in full.
        if (e.GetDescription() == "Unknown content" && e.GetCode().empty() && e.GetInternalError() == 0)
            return "unknown";
        // Empty parts keep their colons, so a failure with nothing but internal number 5001 reads
        // "error:::5001".
        return "error:" + e.GetCode() + ":" + e.GetDescription() + ":" + std::to_string(e.GetInternalError());
    }
    return "unreachable";
}

} // namespace

TEST(ResponseParser, EnvelopeTable)
{
    const char* entity = R"({"data":{"name":"a"}})";
    const char* list = R"({"data":[{"name":"a"}]})";
    const char* serviceError = R"({"errors":{"code":"E1","message":"Room not found","internalCode":5004}})";
    const char* paged = R"({"data":{"name":"a"},"meta":{"pageInfo":{"total":3,"page":1,"pageSize":2}}})";
    struct Case {
        Form form;
        int status;
        const char* body;
        std::string expected;
    };
    // Only status 200 counts as success: 201, 204, 302 and 0 end as "unknown" even with a good
    // body. At 200 the data readers ignore "errors" beside good data, whereas Validate reports
    // them. ParseOptional turns unusable content at 200 into "none". At 500 the paged object form
    // gives 5001, while the paged array form still reads the service's error.
    const std::vector<Case> cases = {
        {Form::Parse, 200, entity, "ok:a"},
        {Form::Parse, 200, list, "unknown"},
        {Form::Parse, 200, R"({"data":{}})", "unknown"},
        {Form::Parse, 200, R"({"data":null})", "unknown"},
        {Form::Parse, 200, R"({"data":{"name":"a"},"errors":{"code":"E"}})", "ok:a"},
        {Form::Parse, 200, "not json", "unknown"},
        {Form::Parse, 200, "[1,2]", "unknown"},
        {Form::Parse, 201, entity, "unknown"},
        {Form::Parse, 302, entity, "unknown"},
        {Form::Parse, 0, entity, "unknown"},
        {Form::Parse, 400, serviceError, "error:E1:Room not found:5004"},
        {Form::Parse, 401, R"({"errors":[{"code":"E1"}]})", "unknown"},
        {Form::Parse, 400, R"({"errors":"bad"})", "unknown"},
        {Form::Parse, 400, R"({"errors":{}})", "unknown"},
        {Form::Parse, 500, serviceError, "error:E1:Room not found:5004"},
        {Form::ParseArray, 200, list, "ok:[a]"},
        {Form::ParseArray, 200, R"({"data":[]})", "ok:[]"},
        {Form::ParseArray, 200, R"({"data":[{"name":"a"},"x",{},5,{"name":"b"}]})", "ok:[a,b]"},
        {Form::ParseArray, 200, R"({"data":[{"name":"a"}],"errors":{"code":"E"}})", "ok:[a]"},
        {Form::ParseArray, 200, entity, "unknown"},
        {Form::ParseArray, 200, R"({"data":null})", "unknown"},
        {Form::ParseArray, 404, serviceError, "error:E1:Room not found:5004"},
        {Form::ParseValue, 200, R"({"data":true})", "ok:true"},
        {Form::ParseValue, 200, R"({"data":false})", "ok:false"},
        {Form::ParseValue, 200, R"({"data":null})", "ok:false"},
        {Form::ParseValue, 200, R"({"other":true})", "unknown"},
        {Form::ParseValue, 200, "not json", "unknown"},
        {Form::ParseValue, 403, serviceError, "error:E1:Room not found:5004"},
        {Form::ParseOptional, 200, entity, "ok:a"},
        {Form::ParseOptional, 200, R"({"data":null})", "ok:none"},
        {Form::ParseOptional, 200, R"({"data":{}})", "ok:none"},
        {Form::ParseOptional, 200, "not json", "ok:none"},
        {Form::ParseOptional, 204, "", "unknown"},
        {Form::ParseOptional, 400, serviceError, "error:E1:Room not found:5004"},
        {Form::PagedParse, 200, paged, "ok:a/3"},
        {Form::PagedParse, 200, entity, "unknown"},
        {Form::PagedParse, 200, R"({"data":{"name":"a"},"meta":{}})", "unknown"},
        // Status 500 is the lost authorisation, whatever the body holds.
        {Form::PagedParse, 500, serviceError, "error:::5001"},
        {Form::PagedParse, 500, "", "error:::5001"},
        {Form::PagedParse, 400, serviceError, "error:E1:Room not found:5004"},
        {Form::PagedArray, 200, R"({"data":[{"name":"a"}],"meta":{"pageInfo":{"total":7}}})", "ok:[a]/7"},
        {Form::PagedArray, 200, R"({"data":[],"meta":{"pageInfo":{}}})", "ok:[]/0"},
        {Form::PagedArray, 200, list, "unknown"},
        {Form::PagedArray, 500, serviceError, "error:E1:Room not found:5004"},
        {Form::Validate, 200, "", "ok"},
        {Form::Validate, 200, "not json", "ok"},
        {Form::Validate, 200, R"({"data":[1]})", "ok"},
        {Form::Validate, 200, R"({"errors":{"code":"E","message":"m"}})", "error:E:m:0"},
        {Form::Validate, 204, "", "unknown"},
        {Form::Validate, 201, R"({"data":{"name":"a"}})", "unknown"},
        {Form::Validate, 401, serviceError, "error:E1:Room not found:5004"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // The rows have no names, so the index and body identify the one that failed.
        EXPECT_EQ(RunForm(c.form, c.status, c.body), c.expected) << "case " << i << ": " << c.body;
    }
}

TEST(ResponseParser, ErrorEntityInternalCodes)
{
    const char* axios = "AxiosError: Request failed with status code 401";
    struct Case {
        QJsonObject object;
        int internalCode;
        std::string code;
    };
    // A numeric internalCode decides alone: 5001 and 5005 are kept, 5002 and 401 become 0, and the
    // message is not consulted. Without a numeric one, as with the text "5001", the message is
    // compared, case included, and a match gives 5001. A code that is not text, such as 12, reads
    // as empty.
    const std::vector<Case> cases = {
        {{{"code", "E"}, {"internalCode", 5001}}, 5001, "E"},
        {{{"internalCode", 5005}}, 5005, ""},
        {{{"internalCode", 5002}}, 0, ""},
        {{{"internalCode", 401}, {"message", axios}}, 0, ""},
        {{{"message", axios}}, 5001, ""},
        {{{"message", QString(axios).toLower()}}, 0, ""},
        {{{"internalCode", "5001"}}, 0, ""},
        {{{"internalCode", "5001"}, {"message", axios}}, 5001, ""},
        {{{"code", 12}, {"message", "m"}}, 0, ""},
    };
    for (const auto& c : cases) {
        auto error = ErrorEntity::Create(c.object);
        // The optional is dereferenced below, so a refused object has to end the test here.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->internalCode, c.internalCode) << QJsonDocument(c.object).toJson().constData();
        EXPECT_EQ(error->code, c.code);
    }
    EXPECT_FALSE(ErrorEntity::Create({}));
    // Paged replies hold the counters under meta.pageInfo; a "total" at the top level is not
    // accepted.
    EXPECT_FALSE(PageEntity::Create({{"total", 1}}));
    // Empty text is a value of its own, whereas null and a number count as absent.
    EXPECT_EQ(ParseOptionalString({{"k", ""}}, "k"), std::string());
    EXPECT_FALSE(ParseOptionalString({{"k", QJsonValue()}}, "k"));
    EXPECT_FALSE(ParseOptionalString({{"k", 1}}, "k"));
}

// The service's replies can carry tokens (sign-in answers, cookies echoed in errors): a failure
// is logged by status, code and description only.
TEST(BackendExceptions, LogWithoutReplyBodies)
{
    // Has to exist before the first exception is made, so that its text covers all three failures
    // below.
    Halvoren::Test::LogTail log;
    const QByteArray secret = "eyJhbGciOi.secret-token-text";
    const HTTP::Response refused{401, QNetworkReply::ContentAccessDenied, {}, "denied " + secret};
    // Nothing is thrown here, yet the log is expected to hold this failure: making the exception
    // through the factory is enough to write it.
    const Backend::Exception unauthorized = Backend::Exception::UnauthorizedError(refused);
    EXPECT_EQ(unauthorized.GetHttpStatusCode(), 401);
    EXPECT_EQ(unauthorized.GetError(), QNetworkReply::ContentAccessDenied);
    EXPECT_EQ(unauthorized.GetDescription(), "Unauthorized");
    EXPECT_EQ(unauthorized.GetInternalError(), 5001);

    const HTTP::Response unreadable{200, QNetworkReply::NoError, {}, "{\"token\":\"" + secret + "\"}"};
    EXPECT_EQ(Backend::Exception::UnknownContentError(unreadable).GetDescription(), "Unknown content");

    // The errors object is readable, so its code and message do reach the log, but the member
    // beside it must not.
    const HTTP::Response failed{400, QNetworkReply::NoError, {}, "{\"errors\":{\"code\":\"E1\",\"message\":\"Room not found\"},\"jwt\":\"" + secret + "\"}"};
    EXPECT_THROW(Validate(failed), Backend::Exception);

    const std::string text = log.Text();
    EXPECT_EQ(text.find(secret.toStdString()), std::string::npos) << text;
    const auto unauthorizedLine = text.find("Unauthorized: 401");
    const auto handlingLine = text.find("Error handling response: code=204, status=401");
    EXPECT_NE(unauthorizedLine, std::string::npos) << text;
    EXPECT_LT(unauthorizedLine, handlingLine) << text;
    EXPECT_NE(text.find("Failed to parse response: 200"), std::string::npos) << text;
    EXPECT_NE(text.find("status=400, E1: Room not found"), std::string::npos) << text;

    // A failure raised by a component itself writes nothing.
    Halvoren::Test::LogTail quiet;
    const Backend::Exception own("No MFA token.", "");
    // No reply is involved, so the status is 0.
    EXPECT_EQ(own.GetHttpStatusCode(), 0);
    EXPECT_TRUE(quiet.Text().empty());
}

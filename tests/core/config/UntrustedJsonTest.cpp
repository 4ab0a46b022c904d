// The gate for JSON from outside on a table of texts: at the limits, one over, and real messages.
#include <gtest/gtest.h>

#include "config/UntrustedJson.h"
#include "support/LogTail.h"

namespace Halvoren::Test {
namespace {

using UntrustedJson::Verdict;
using json = nlohmann::json;

// `depth` containers inside each other, a number innermost: arrays, or objects and arrays by turns.
std::string Nested(int depth, bool objects = false)
{
    std::string open;
    std::string close;
    for (int level = 0; level < depth; ++level) {
        const bool object = objects && level % 2 == 0;
        open += object ? "{\"k\":" : "[";
        close.insert(0, object ? "}" : "]");
    }
    return open + "1" + close;
}

// What Janus and the participants really send, from the deepest to the largest.
const std::string kPublishersEvent =
    R"({"janus":"event","plugindata":{"data":{"publishers":[{"display":"Ana","id":4,"streams":)"
    R"([{"codec":"opus","mid":"0","mindex":0,"type":"audio"}]}],"room":1234,"videoroom":"event"},)"
    R"("plugin":"janus.plugin.videoroom"},"sender":77,"session_id":88})";
const std::string kDrawing =
    R"({"message":{"clearAllCanvas":false,"clearCanvas":false,"shapes":[{"color":"#ff0000",)"
    R"("data":{"points":[[1.5,2.5],[3,4]]},"id":"s1","type":"path"}]},"streamId":"u|cam",)"
    R"("streamType":"basic","type":"draw-canvas-broadcast"})";
const std::string kPlayback =
    R"({"action":"seek","params":{"millis":1500,"relative":false},"streamId":"u|file",)"
    R"("type":"shared-file-playback"})";

struct Case {
    const char* name;
    std::string text;
    UntrustedJson::Limits limits;
    Verdict verdict;
};

std::vector<Case> Cases()
{
    const UntrustedJson::Limits small {64, 4};
    const std::string sized(62, 'x');
    return {
        {"publishers event", kPublishersEvent, UntrustedJson::kSignaling, Verdict::Accepted},
        {"drawing", kDrawing, UntrustedJson::kDataChannel, Verdict::Accepted},
        {"shared playback", kPlayback, UntrustedJson::kDataChannel, Verdict::Accepted},
        {"arrays at the depth limit", Nested(UntrustedJson::kMaxDepth), UntrustedJson::kDataChannel, Verdict::Accepted},
        {"arrays one level over", Nested(UntrustedJson::kMaxDepth + 1), UntrustedJson::kDataChannel, Verdict::TooDeep},
        {"objects at the depth limit", Nested(4, true), small, Verdict::Accepted},
        {"objects one level over", Nested(5, true), small, Verdict::TooDeep},
        {"a string's brackets do not nest", "[\"[[[[[[[[\"]", small, Verdict::Accepted},
        {"nor do they after an escaped quote", "[\"\\\"[[[[[[[[\\\\\",[[1]]]", small, Verdict::Accepted},
        {"a close without its open", "]][[[[[[[[", small, Verdict::Malformed},
        {"at the size limit", "\"" + sized + "\"", small, Verdict::Accepted},
        {"one byte over", "\"" + sized + "x\"", small, Verdict::TooLarge},
        {"not JSON", "{\"a\":", small, Verdict::Malformed},
        {"trailing text", "{} x", small, Verdict::Malformed},
        {"empty", "", small, Verdict::Malformed},
        {"too deep before it is malformed", Nested(5, true).substr(0, 13), small, Verdict::TooDeep},
        // 150000 levels in 300 kilobytes: the message that ended the process.
        {"a stack-breaking nesting", Nested(150000), UntrustedJson::kSignaling, Verdict::TooDeep},
        {"a stack-breaking nesting over the size", Nested(150000), {1000}, Verdict::TooLarge},
    };
}

TEST(UntrustedJsonTest, LimitsOnTheTable)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // The check alone does not parse: malformed text is within the limits to it.
        EXPECT_EQ(UntrustedJson::Check(c.text, c.limits), c.verdict == Verdict::Malformed ? Verdict::Accepted : c.verdict);
        LogTail log;
        const auto parsed = UntrustedJson::Parse(c.text, c.limits, "UntrustedJsonTest", "Test message");
        EXPECT_EQ(parsed.verdict, c.verdict);
        EXPECT_EQ(static_cast<bool>(parsed), c.verdict == Verdict::Accepted);
        if (c.verdict == Verdict::Accepted)
            EXPECT_EQ(parsed.value, json::parse(c.text)); // unchanged
        else
            EXPECT_TRUE(parsed.value.is_discarded());
        // A refusal for size or depth is one line; malformed text is the caller's to report.
        const bool overLimits = c.verdict == Verdict::TooLarge || c.verdict == Verdict::TooDeep;
        EXPECT_EQ(log.Contains("Test message dropped: "), overLimits) << log.Text();
    }
}

TEST(UntrustedJsonTest, QtDocumentsAreCappedInSizeAndDepth)
{
    const UntrustedJson::Limits limits {400000};
    // Qt's parser stops deep texts by itself; the refusal is logged as ours are.
    {
        LogTail log;
        EXPECT_FALSE(UntrustedJson::ParseDocument(QByteArray::fromStdString(Nested(150000)), limits, "UntrustedJsonTest",
                                                  "Deep reply"));
        EXPECT_TRUE(log.Contains("Deep reply dropped: nested deeper")) << log.Text();
    }
    {
        LogTail log;
        EXPECT_FALSE(UntrustedJson::ParseDocument(QByteArray(400001, ' '), limits, "UntrustedJsonTest", "Big reply"));
        EXPECT_TRUE(log.Contains("Big reply dropped: 400001 bytes, over the limit of 400000")) << log.Text();
    }
    QJsonParseError error {};
    const auto malformed = UntrustedJson::ParseDocument("{\"a\":", limits, "UntrustedJsonTest", "Reply", &error);
    ASSERT_TRUE(malformed);
    EXPECT_TRUE(malformed->isNull());
    EXPECT_NE(error.error, QJsonParseError::NoError);
    const auto ordinary = UntrustedJson::ParseDocument(QByteArray::fromStdString(kPublishersEvent), limits,
                                                       "UntrustedJsonTest", "Reply", &error);
    ASSERT_TRUE(ordinary);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(ordinary->object().value("sender").toInt(), 77);
}

TEST(UntrustedJsonTest, ExcerptsAreShortAndOneLine)
{
    const struct {
        std::string text;
        size_t maxBytes;
        std::string shown;
    } cases[] = {
        {"{\"a\":1}", 256, "{\"a\":1} (7 bytes)"},
        {"abcdef", 4, "abcd... (6 bytes)"},
        // "é" is two bytes: it is not cut in half.
        {"abc\xC3\xA9z", 4, "abc... (6 bytes)"},
        {"a\nb\r\x7F", 256, "a?b?? (5 bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UntrustedJson::Excerpt(c.text, c.maxBytes), c.shown);
}

} // namespace
} // namespace Halvoren::Test

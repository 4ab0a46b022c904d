#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

#include "base/Collections.h"

using namespace HalvorenBase;

namespace CollectionsTest {

TEST(CollectionsTest, SafeAccessAcrossIntegerTypes)
{
    const std::vector<int> empty;
    const std::vector<int> three{10, 20, 30};
    EXPECT_EQ(safe(empty, 0), std::nullopt);
    EXPECT_EQ(safe(three, 2), 30);
    EXPECT_EQ(safe(three, 3), std::nullopt);
    EXPECT_EQ(safe(three, -1), std::nullopt);
    EXPECT_EQ(safe(three, std::int8_t(1)), 20);
    EXPECT_EQ(safe(three, std::uint64_t(2)), 30);
    // Wider than the size type's range or negative in a narrow type: never a wrapped index.
    EXPECT_EQ(safe(three, std::numeric_limits<std::int64_t>::min()), std::nullopt);
    EXPECT_EQ(safe(three, std::int8_t(-128)), std::nullopt);
    EXPECT_EQ(safe(three, std::numeric_limits<std::uint64_t>::max()), std::nullopt);
}

TEST(CollectionsTest, Clamp)
{
    struct Case {
        double value, lower, upper, expected;
    };
    for (const Case& c : {Case{5, 0, 10, 5}, Case{-1, 0, 10, 0}, Case{11, 0, 10, 10}, Case{0, 0, 0, 0}})
        EXPECT_EQ(clamp(c.value, c.lower, c.upper), c.expected);
}

TEST(CollectionsTest, OptionalHelpers)
{
    const std::optional<int> none;
    const std::optional<int> some(3);
    EXPECT_THROW(get(none), OptionalTypeError);
    EXPECT_EQ(get(some), 3);
    EXPECT_EQ(update(some, [](int& v) { v *= 2; }), 6);
    EXPECT_EQ(some, 3);
    bool called = false;
    EXPECT_EQ(update(none, [&](int&) { called = true; }), std::nullopt);
    apply(none, [&](int) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_THROW(apply(some, [](int) { throw std::runtime_error("block"); }), std::runtime_error);
}

struct Point {
    int x = 0;
    int y = 0;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Point, x, y)
};

TEST(CollectionsTest, JsonCodingTurnsFailuresIntoNothing)
{
    EXPECT_EQ(encode(Point{1, 2}), std::optional<std::string>(R"({"x":1,"y":2})"));
    EXPECT_EQ(decode<Point>(R"({"x":3,"y":4})")->y, 4);
    EXPECT_EQ(decode<Point>(R"({"x":"three"})"), std::nullopt);
    EXPECT_EQ(decode<Point>("not json"), std::nullopt);
    // Invalid UTF-8 cannot be written as JSON.
    EXPECT_EQ(encode(std::string("\xff\xfe")), std::nullopt);
}

} // namespace CollectionsTest

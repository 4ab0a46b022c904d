/*
 * Follows the closes that AutoClosing and WeakAutoClosing make when their value is replaced,
 * emptied or goes out of scope. Fake windows append their names to a log shared by the test, so
 * its order and repeats show which object was closed and when.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "base/AutoClosing.h"

using namespace HalvorenBase;

namespace AutoClosingTest {

// A window stand-in that records its closes; closing a "broken" one throws.
struct FakeWindow : QObject, ClosableProtocol {
    explicit FakeWindow(std::vector<QString>& log, QString name, bool broken = false)
        : log_(log), name_(std::move(name)), broken_(broken)
    {
    }
    void closeHandle() override
    {
        // Logged before the throw, so a close that fails still leaves its name.
        log_.push_back(name_);
        if (broken_)
            throw std::runtime_error("cannot close");
    }
    // A reference: the log has to be declared before the windows and outlive them.
    std::vector<QString>& log_;
    QString name_;
    bool broken_;
};

TEST(AutoClosingTest, ANewValueClosesTheOldOneAndReleaseClosesTheLast)
{
    std::vector<QString> closed;
    auto a = std::make_shared<FakeWindow>(closed, "a");
    {
        AutoClosing<std::shared_ptr<FakeWindow>> holder(a);
        holder = std::make_shared<FakeWindow>(closed, "b", true);
        EXPECT_EQ(closed, std::vector<QString>{"a"});
        // The broken close of b does not keep c out.
        auto c = std::make_shared<FakeWindow>(closed, "c");
        holder = c;
        EXPECT_EQ(holder.get(), c);
        // The same object again: closed, and still held.
        holder = c;
        EXPECT_EQ(holder.get(), c);
        holder = nullptr;
    }
    // One "c" comes from assigning the same object again, the other from nullptr; the holder is
    // then empty, so the end of the scope adds nothing.
    EXPECT_EQ(closed, (std::vector<QString>{"a", "b", "c", "c"}));
}

TEST(AutoClosingTest, AnOptionalHolderClosesWhatItHeldWhenEmptied)
{
    std::vector<QString> closed;
    auto a = std::make_shared<FakeWindow>(closed, "a");
    AutoClosing<std::optional<std::shared_ptr<FakeWindow>>> holder(a);
    holder = std::nullopt;
    EXPECT_EQ(closed, std::vector<QString>{"a"});
    EXPECT_FALSE(holder.get().has_value());
}

TEST(AutoClosingTest, AWeakHolderClosesFirstForgetsDestroyedObjectsAndClosesOnRelease)
{
    std::vector<QString> closed;
    FakeWindow a(closed, "a");
    {
        WeakAutoClosing<FakeWindow> holder(&a);
        auto b = std::make_unique<FakeWindow>(closed, "b");
        holder = b.get();
        EXPECT_EQ(closed, std::vector<QString>{"a"});
        // Destroyed without a close: the log gains no "b", and the next assignment finds nothing
        // to close.
        b.reset();
        EXPECT_EQ(holder.get(), nullptr);
        holder = &a;
        EXPECT_EQ(closed, std::vector<QString>{"a"});
        holder = nullptr;
        EXPECT_EQ(closed, (std::vector<QString>{"a", "a"}));
        // Filled again so that the end of the scope has something to close, the third "a".
        holder = &a;
    }
    EXPECT_EQ(closed, (std::vector<QString>{"a", "a", "a"}));
}

} // namespace AutoClosingTest

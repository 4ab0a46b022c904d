#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include "base/AnyProxy.h"
#include "base/ObservableProperty.h"

using namespace HalvorenBase;

namespace ObservablePropertyTest {

void RunPosted()
{
    QCoreApplication::sendPostedEvents();
}

TEST(ObservablePropertyTest, ASubscriberGetsTheCurrentValueThenEveryWriteEvenEqualOnes)
{
    ObservableProperty<QString> state(QStringLiteral("offline"));
    QStringList received;
    auto token = state.subscribe(Executor::main(), [&](const QString& value) { received << value; });
    RunPosted();
    EXPECT_EQ(received, QStringList{"offline"});
    state = QStringLiteral("online");
    state = QStringLiteral("online");
    RunPosted();
    EXPECT_EQ(received, (QStringList{"offline", "online", "online"}));
}

TEST(ObservablePropertyTest, WritesThroughACopyReachTheOriginalsSubscribers)
{
    ObservableProperty<int> original(1);
    std::vector<int> received;
    auto token = original.subscribe(Executor::main(), [&](int value) { received.push_back(value); });
    ObservableProperty<int> copy = original;
    copy = 2;
    RunPosted();
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
    EXPECT_EQ(original.get(), 1);
}

TEST(ObservablePropertyTest, AFailedModificationKeepsItsChangesAndSendsNothing)
{
    ObservableProperty<std::vector<int>> list;
    std::vector<std::vector<int>> received;
    auto token = list.subscribe(Executor::main(), [&](const std::vector<int>& value) { received.push_back(value); });
    RunPosted();
    list.modify([](std::vector<int>& v) { v.push_back(1); });
    EXPECT_THROW(list.modify([](std::vector<int>& v) {
        v.push_back(2);
        throw std::runtime_error("abandoned");
    }),
                 std::runtime_error);
    RunPosted();
    EXPECT_EQ(list.get(), (std::vector<int>{1, 2}));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1], (std::vector<int>{1}));
}

// A class exposing a sub-object's name as its own title.
struct Tooltip {
    QObject label;
    AnyProxy<Tooltip, QString> title{KeyPath<Tooltip, QString>(
        "label.objectName", [](const Tooltip& t) { return t.label.objectName(); },
        [](Tooltip& t, QString text) { t.label.setObjectName(text); })};
};

TEST(ObservablePropertyTest, AForwardingPropertyStoresNothingOfItsOwn)
{
    Tooltip tooltip;
    tooltip.title.set(tooltip, "Copied");
    EXPECT_EQ(tooltip.label.objectName(), "Copied");
    tooltip.label.setObjectName("Changed directly");
    EXPECT_EQ(tooltip.title.get(tooltip), "Changed directly");
    tooltip.title.modify(tooltip, [](QString& text) { text += "!"; });
    EXPECT_EQ(tooltip.label.objectName(), "Changed directly!");
}

TEST(ObservablePropertyDeathTest, AForwardingPropertyWithoutAnOwnerStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AnyProxy<Tooltip, QString> proxy{KeyPath<Tooltip, QString>(
        "label.objectName", [](const Tooltip& t) { return t.label.objectName(); }, [](Tooltip&, QString) {})};
    EXPECT_DEATH(proxy.wrappedValue(), "");
}

} // namespace ObservablePropertyTest

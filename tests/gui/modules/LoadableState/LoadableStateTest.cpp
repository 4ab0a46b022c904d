// The call holder: the signals each outcome emits, in order, and the text a person reads for each
// kind of failure.
#include <QPromise>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/AccountService.h"
#include "backend/Exception.h"
#include "modules/LoadableState/LoadableState.h"
#include "support/WaitFor.h"

using Halvoren::Test::WaitFor;

namespace {

using Holder = LoadableState<int>;

// Every signal of a holder as one line of text, in the order emitted.
struct SignalLog {
    // The slots made by Watch append here through a pointer to this log, so the log must stay at
    // its address, and alive, for as long as the watched holder can emit.
    std::vector<std::string> lines;
    void Watch(Holder& holder)
    {
        // The state is logged as its number: 0 is Idle, 1 Loading, 2 Error and 3 Loaded, as the
        // outcome cases below pair them.
        QObject::connect(&holder, &LoadableStateBase::StateChanged, &holder,
                         [this](LoadableStateBase::State s) { lines.push_back("state " + std::to_string(s)); });
        // Asks the holder at the moment of the signal, so the line records what a slot would see
        // then.
        QObject::connect(&holder, &LoadableStateBase::IsLoadingChanged, &holder, [this, &holder] {
            lines.push_back(holder.IsLoading() ? "loading" : "not loading");
        });
        QObject::connect(&holder, &LoadableStateBase::ErrorMessageChanged, &holder,
                         [this](const QString& text) { lines.push_back("error '" + text.toStdString() + "'"); });
        QObject::connect(&holder, &LoadableStateBase::ValueLoaded, &holder, [this] { lines.push_back("value"); });
    }
};

// What a call emits when it starts on an idle holder. A call started while another is loading
// emits only the last of the three.
const std::vector<std::string> kStart = {"state 1", "loading", "error ''"};

// Builds the whole expected log of one call. For the success case that is state 1, loading, error
// '', state 3, not loading, value.
std::vector<std::string> AfterStart(std::vector<std::string> rest)
{
    std::vector<std::string> all = kStart;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// How a call ends.
struct OutcomeCase {
    // Also becomes the test's name in the suite, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Receives a promise that is already started and must finish it, or the test waits until its
    // timeout.
    std::function<void(QPromise<int>&)> end;
    std::vector<std::string> emitted; // after the three of the start
    LoadableStateBase::State state;
};

// The error is kept by value in its own static type, so the holder meets exactly that type when
// the future rethrows it; Fail(42) gives an exception that is a plain int. finish() is still
// needed, because setException alone does not finish the future.
template <typename E> std::function<void(QPromise<int>&)> Fail(E error)
{
    return [error](QPromise<int>& p) {
        p.setException(std::make_exception_ptr(error));
        p.finish();
    };
}

// The state changes before the text is announced, so a slot on the state signal runs ahead of the
// one on the message.
std::vector<std::string> Failed(const std::string& text) { return {"state 2", "not loading", "error '" + text + "'"}; }

class LoadableStateOutcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(LoadableStateOutcome, EmitsItsSignalsInOrderAndEndsInItsState)
{
    const OutcomeCase& c = GetParam();
    QObject owner;
    auto* holder = new Holder(&owner);
    SignalLog log;
    // Watching begins before PerformAction, since the start itself emits the first three lines.
    log.Watch(*holder);
    QPromise<int> promise;
    promise.start();
    holder->PerformAction(promise.future());
    c.end(promise);
    // The outcome reaches the holder through the event loop, which WaitFor keeps running; right
    // after the promise ends the holder may still be loading.
    ASSERT_TRUE(WaitFor([&] { return holder->GetState() != LoadableStateBase::Loading; }, 2000)) << c.name;
    // Nothing more arrives later (the completion handler ran too).
    WaitFor([] { return false; }, 50);
    // Compares the full list, so a missing, repeated or reordered signal fails as well as a wrong
    // one.
    EXPECT_EQ(log.lines, AfterStart(c.emitted)) << c.name;
    EXPECT_EQ(holder->GetState(), c.state) << c.name;
    EXPECT_FALSE(holder->IsLoading());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, LoadableStateOutcome,
    testing::Values(
        OutcomeCase{"success",
                    [](QPromise<int>& p) {
                        p.addResult(7);
                        p.finish();
                    },
                    {"state 3", "not loading", "value"}, LoadableStateBase::Loaded},
        OutcomeCase{"backendError", Fail(Halvoren::Backend::Exception("Room is full", "E1")), Failed("Room is full"),
                    LoadableStateBase::Error},
        // Transport and two-factor failures carry their text in the description, not in what().
        OutcomeCase{"transportError",
                    Fail(Halvoren::HTTP::Exception(0, QNetworkReply::HostNotFoundError, "", "Host not found")),
                    Failed("Host not found"), LoadableStateBase::Error},
        OutcomeCase{"invalidCode", Fail(Halvoren::Backend::MFAInvalidOTPException()), Failed("Invalid OTP code."),
                    LoadableStateBase::Error},
        OutcomeCase{"accountError", Fail(Halvoren::Backend::AccountServiceException(1)),
                    Failed("Wrong email or password. Please try again."), LoadableStateBase::Error},
        // Without a text of its own a failure never leaves the holder loading.
        OutcomeCase{"emptyDescription", Fail(Halvoren::Backend::Exception("", "E2")),
                    Failed("Unknown error occurred."), LoadableStateBase::Error},
        OutcomeCase{"plainQException", Fail(QException()), Failed("Unknown error occurred."), LoadableStateBase::Error},
        OutcomeCase{"standardException", Fail(std::runtime_error("disk on fire")), Failed("Unknown error occurred."),
                    LoadableStateBase::Error},
        OutcomeCase{"notAnException", Fail(42), Failed("Unknown error occurred."), LoadableStateBase::Error},
        OutcomeCase{"noResult", [](QPromise<int>& p) { p.finish(); }, Failed("Unknown error occurred."),
                    LoadableStateBase::Error},
        OutcomeCase{"cancelled",
                    [](QPromise<int>& p) {
                        // Cancelling through a temporary future works because it shares its state
                        // with the promise. The holder treats this as no error: it clears the text
                        // and returns to Idle.
                        p.future().cancel();
                        p.finish();
                    },
                    {"error ''", "state 0", "not loading"}, LoadableStateBase::Idle},
        // The account vanished under a rename: not an error.
        OutcomeCase{"badOptionalAccess", Fail(std::bad_optional_access()), {"error ''", "state 0", "not loading"},
                    LoadableStateBase::Idle}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// Starts a call on the holder and keeps its promise.
std::unique_ptr<QPromise<int>> Start(Holder& holder)
{
    // The caller has to keep the promise alive. Destroying an unfinished QPromise cancels its
    // future, which would end the call as cancelled instead of leaving it pending.
    auto promise = std::make_unique<QPromise<int>>();
    promise->start();
    holder.PerformAction(promise->future());
    return promise;
}

// The result must be added before finish(), since a finished promise accepts no more results.
void Finish(QPromise<int>& promise, int value)
{
    promise.addResult(value);
    promise.finish();
}

TEST(LoadableState, ACallWithoutResultAfterAnEarlierValueEndsInError)
{
    QObject owner;
    auto* holder = new Holder(&owner);
    auto first = Start(*holder);
    Finish(*first, 1);
    ASSERT_TRUE(WaitFor([&] { return holder->GetState() == LoadableStateBase::Loaded; }));
    auto second = Start(*holder);
    // Finishes without a result while the holder still has the value 1, so an old value must not
    // make the new call look successful.
    second->finish();
    ASSERT_TRUE(WaitFor([&] { return holder->GetState() != LoadableStateBase::Loading; }, 2000));
    EXPECT_EQ(holder->GetState(), LoadableStateBase::Error);
    EXPECT_EQ(holder->GetErrorMessage(), QStringLiteral("Unknown error occurred."));
    // The earlier value stays until a reset.
    EXPECT_EQ(holder->GetValue(), 1);
}

TEST(LoadableState, ASupersededCallsLateOutcomeChangesNothing)
{
    QObject owner;
    auto* holder = new Holder(&owner);
    auto first = Start(*holder);
    SignalLog log;
    log.Watch(*holder);
    auto second = Start(*holder);
    EXPECT_EQ(log.lines, std::vector<std::string>{"error ''"}); // still loading: no state signal
    Finish(*first, 1);
    // The condition is never true, so this simply runs the event loop for 50 ms and gives a
    // wrongly delivered outcome the time to show up.
    WaitFor([] { return false; }, 50);
    EXPECT_TRUE(holder->IsLoading());
    EXPECT_FALSE(holder->GetValue());
    Finish(*second, 2);
    ASSERT_TRUE(WaitFor([&] { return holder->GetState() == LoadableStateBase::Loaded; }));
    EXPECT_EQ(holder->GetValue(), 2);

    // The same for a late failure.
    auto third = Start(*holder);
    auto fourth = Start(*holder);
    third->setException(std::make_exception_ptr(Halvoren::Backend::Exception("late", "E")));
    third->finish();
    // The failed third call and the successful fourth have both ended before the event loop runs
    // again. Only the fourth may decide the state, the text and the value.
    Finish(*fourth, 4);
    ASSERT_TRUE(WaitFor([&] { return holder->GetState() == LoadableStateBase::Loaded; }));
    WaitFor([] { return false; }, 50);
    EXPECT_TRUE(holder->GetErrorMessage().isEmpty());
    EXPECT_EQ(holder->GetValue(), 4);
}

// Reset changes the state synchronously but does not detach the running call, unlike a newer call,
// which shuts the older one out.
TEST(LoadableState, AResetDuringACallIdlesAtOnceAndTheResultStillArrives)
{
    QObject owner;
    auto* holder = new Holder(&owner);
    auto call = Start(*holder);
    SignalLog log;
    log.Watch(*holder);
    holder->Reset();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"error ''", "state 0", "not loading"}));
    Finish(*call, 5);
    ASSERT_TRUE(WaitFor([&] { return holder->GetState() == LoadableStateBase::Loaded; }));
    EXPECT_EQ(log.lines.back(), "value");
    EXPECT_EQ(holder->GetValue(), 5);

    // In Idle a reset only clears the text.
    Holder idle(nullptr);
    SignalLog idleLog;
    idleLog.Watch(idle);
    idle.Reset();
    EXPECT_EQ(idleLog.lines, std::vector<std::string>{"error ''"});
}

TEST(LoadableState, TheSameErrorTextIsAnnouncedAgain)
{
    Holder holder(nullptr);
    SignalLog log;
    log.Watch(holder);
    holder.SetError("x");
    holder.SetError("x");
    // The holder was not loading, so no loading line appears. The second SetError leaves the state
    // at Error and emits only the text.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"state 2", "error 'x'", "error 'x'"}));
}

TEST(LoadableState, AnOwnerDestroyedMidCallHearsNothingMore)
{
    auto owner = std::make_unique<QObject>();
    auto* holder = new Holder(owner.get());
    auto call = Start(*holder);
    int signalsAfter = 0;
    // A listener outside the owner keeps the slots' side alive after the holder is gone, so the
    // silence is not due to a dead receiver. The connections are made after Start, which keeps the
    // start's own signals out of the count.
    QObject listener;
    QObject::connect(holder, &LoadableStateBase::StateChanged, &listener, [&] { ++signalsAfter; });
    QObject::connect(holder, &LoadableStateBase::ValueLoaded, &listener, [&] { ++signalsAfter; });
    // Deletes the holder as a child, so the pointer must not be used from here on. The promise is
    // independent of it and can still be finished.
    owner.reset();
    Finish(*call, 3);
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(signalsAfter, 0);
}

// A ValueLoaded slot that starts the next call runs inside the finished watcher's own signal: the
// watcher must outlive it (the sanitizer build catches a use after free).
TEST(LoadableState, ANewCallFromAValueLoadedSlotIsSafeAndWins)
{
    QObject owner;
    auto* holder = new Holder(&owner);
    std::unique_ptr<QPromise<int>> next;
    int loads = 0;
    QObject::connect(holder, &LoadableStateBase::ValueLoaded, holder, [&] {
        // Only the first load starts another call; without the counter the result 2 would start a
        // third one.
        if (++loads == 1)
            next = Start(*holder);
    });
    auto first = Start(*holder);
    Finish(*first, 1);
    // Waits for the nested promise and not for Loaded, because the slot has put the holder back to
    // loading before the condition is checked again.
    ASSERT_TRUE(WaitFor([&] { return next != nullptr; }));
    WaitFor([] { return false; }, 50);
    EXPECT_TRUE(holder->IsLoading()); // the first call's end did not touch the second
    Finish(*next, 2);
    ASSERT_TRUE(WaitFor([&] { return holder->GetState() == LoadableStateBase::Loaded; }));
    EXPECT_EQ(holder->GetValue(), 2);
}

TEST(LoadableState, ACancelledCallsWatcherGoesWithTheNextCall)
{
    QObject owner;
    auto* holder = new Holder(&owner);
    auto call = Start(*holder);
    call->future().cancel();
    call->finish();
    ASSERT_TRUE(WaitFor([&] { return holder->GetState() == LoadableStateBase::Idle; }));
    // The cancelled call's watcher is still a child of the holder here. The next call brings its
    // own, so a count of 1 after the short wait means the old one is gone and watchers do not pile
    // up.
    EXPECT_EQ(holder->findChildren<QFutureWatcherBase*>().size(), 1);
    auto next = Start(*holder);
    WaitFor([] { return false; }, 20);
    EXPECT_EQ(holder->findChildren<QFutureWatcherBase*>().size(), 1);
    Finish(*next, 9);
    ASSERT_TRUE(WaitFor([&] { return holder->GetState() == LoadableStateBase::Loaded; }));
}

} // namespace

// The service alerts against the local fake service: merging, dismissal, the order of the signals
// and the refresh timer, fired by hand.
#include <QJsonArray>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

#include "backend/AlertsService.h"
#include "FakeServiceFixture.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;

namespace {

// Each test drives a real AlertsService through its fetch cycle while the fake service answers
// with whatever the test last stored in `actives`. The signals go as text into one list, in the
// order they come, so a test can compare a whole sequence such as loading, updated, loaded. No
// test waits out the thirty seconds: a cycle starts with StartAlertsFetching or with the timer's
// signal sent by hand, and WaitForCycle then runs the event loop until the newest entry is
// "loaded".
const QString kActives = QStringLiteral("/admin-api/api/alerts/actives");

QJsonObject Alert(const char* id, const char* message)
{
    return QJsonObject{{"id", id}, {"message", message}, {"begins_at", "2026-12-15T00:00:00Z"}};
}

// "id:message" or "id:message:dismissed", sorted: the service keeps no order of its own.
std::vector<std::string> Listed(const AvailableAlerts& alerts)
{
    std::vector<std::string> listed;
    for (const auto& [alert, dismissed] : alerts)
        listed.push_back(alert.id + ":" + alert.message + (dismissed ? ":dismissed" : ""));
    std::sort(listed.begin(), listed.end());
    return listed;
}

// The recording lambdas write into this object's members, so the signals of a cycle can still be
// read after the service itself has been destroyed.
class AlertsServiceTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        // The answer is looked up when the request arrives, not when the handler is set, so a test
        // can change `actives` or `holdFetches` between two cycles. An empty optional leaves the
        // request stalled until AnswerStalled is called.
        fake.On("GET", kActives, [this](const ReceivedRequest&) -> std::optional<FakeResponse> {
            if (holdFetches)
                return std::nullopt;
            return actives;
        });
        QObject::connect(alerts.get(), &AlertsService::AlertsUpdated, [this](const AvailableAlerts& list) {
            signals.push_back("updated:" + std::to_string(list.size()));
            lastUpdate = list;
        });
        QObject::connect(alerts.get(), &AlertsService::LoadingChanged, [this](bool loading) {
            signals.push_back(loading ? "loading" : "loaded");
            // The timer is armed before the end of loading is told.
            if (!loading) {
                EXPECT_TRUE(RefreshTimer()->isActive());
            }
        });
    }

    // Finds the timer among the service's children by its object name; `alerts` must not be null
    // here.
    QTimer* RefreshTimer() { return alerts->findChild<QTimer*>("alertsRefresh"); }

    // One fetch cycle to its end.
    void WaitForCycle()
    {
        // A second cycle may be awaited without clearing `signals`, because starting it adds
        // "loading" at once and the old "loaded" is then no longer the last entry.
        ASSERT_TRUE(WaitFor([&] { return !signals.empty() && signals.back() == "loaded"; }));
        QTimer* timer = RefreshTimer();
        EXPECT_TRUE(timer->isActive());
        EXPECT_TRUE(timer->isSingleShot());
        // Single-shot with 30000 ms: the timer runs once per cycle, and the end of each cycle has
        // to arm it again.
        EXPECT_EQ(timer->interval(), 30000);
    }

    void FireRefreshTimer()
    {
        // Stopped first, so that the running timer cannot go off as well and start a second fetch
        // beside the one made by hand.
        RefreshTimer()->stop();
        QMetaObject::invokeMethod(RefreshTimer(), "timeout");
    }

    void Serve(QJsonArray list) { actives = FakeResponse::Data(list); }

    std::shared_ptr<AlertsService> alerts = std::make_shared<AlertsService>();
    FakeResponse actives = FakeResponse::Data(QJsonArray{});
    std::vector<std::string> signals;
    // The list carried by the last AlertsUpdated, to be compared with what the getter returns.
    AvailableAlerts lastUpdate;
    bool holdFetches = false;
};

} // namespace

TEST_F(AlertsServiceTest, FetchesMergeEveryAlertEverReceived)
{
    EXPECT_EQ(alerts->GetActiveAlertsCount(), 0);
    // Three entries but two IDs: the second "a2" is dropped, which gives "updated:2" and keeps the
    // text "New release".
    Serve({Alert("a1", "Maintenance at 22:00"), Alert("a2", "New release"), Alert("a2", "duplicate")});
    alerts->StartAlertsFetching();
    // Loading is told inside StartAlertsFetching itself, before the event loop has had a chance to
    // deliver any reply.
    EXPECT_EQ(signals, std::vector<std::string>{"loading"});
    WaitForCycle();
    EXPECT_EQ(signals, (std::vector<std::string>{"loading", "updated:2", "loaded"}));
    EXPECT_EQ(Listed(alerts->GetAvailableAlerts()),
              (std::vector<std::string>{"a1:Maintenance at 22:00", "a2:New release"}));
    EXPECT_EQ(alerts->GetActiveAlertsCount(), 2);

    // An alert keeps its first form; one no longer sent stays.
    const struct {
        QJsonArray served;
        std::vector<std::string> listed;
    } cycles[] = {
        {{Alert("a1", "Maintenance moved"), Alert("a3", "Outage")},
         {"a1:Maintenance at 22:00", "a2:New release", "a3:Outage"}},
        {{}, {"a1:Maintenance at 22:00", "a2:New release", "a3:Outage"}},
    };
    // The first round brings one new ID, so 2 + 1 = 3; the second serves nothing and still gives
    // "updated:3", as a successful fetch tells its list even when nothing was added.
    for (const auto& cycle : cycles) {
        signals.clear();
        Serve(cycle.served);
        FireRefreshTimer();
        WaitForCycle();
        EXPECT_EQ(signals, (std::vector<std::string>{"loading", "updated:3", "loaded"}));
        EXPECT_EQ(Listed(lastUpdate), cycle.listed);
        EXPECT_EQ(Listed(alerts->GetAvailableAlerts()), cycle.listed);
    }

    // A failed fetch keeps the list, tells only the end of loading and tries again later.
    signals.clear();
    actives = FakeResponse{500, "<html/>", {}};
    FireRefreshTimer();
    WaitForCycle();
    EXPECT_EQ(signals, (std::vector<std::string>{"loading", "loaded"}));
    EXPECT_EQ(alerts->GetAvailableAlerts().size(), 3u);
}

TEST_F(AlertsServiceTest, StartingAgainKeepsOneTimerAndStoppingEndsTheRefreshes)
{
    alerts->StartAlertsFetching();
    WaitForCycle();
    alerts->StartAlertsFetching();
    WaitForCycle();
    fake.ClearRequests();
    FireRefreshTimer();
    WaitForCycle();
    // Two starts, one firing, one request: a second timer or a doubled connection would show here
    // as two.
    EXPECT_EQ(fake.RequestsTo(kActives).size(), 1u);

    alerts->StopAlertsFetching();
    EXPECT_FALSE(RefreshTimer()->isActive());
    fake.ClearRequests();
    signals.clear();
    // Even a timeout that still gets through after the stop must start nothing, so not even
    // "loading" is told.
    QMetaObject::invokeMethod(RefreshTimer(), "timeout");
    EXPECT_TRUE(signals.empty());

    // A fetch under way when stopped still completes and arms the timer, which then does nothing.
    holdFetches = true;
    alerts->StartAlertsFetching();
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
    alerts->StopAlertsFetching();
    fake.AnswerStalled(FakeResponse::Data(QJsonArray{Alert("a9", "late")}));
    WaitForCycle();
    // The cycles before served empty lists, so the one alert is the late "a9".
    EXPECT_EQ(alerts->GetAvailableAlerts().size(), 1u);
    fake.ClearRequests();
    FireRefreshTimer();
    EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(AlertsServiceTest, Dismissals)
{
    Serve({Alert("a1", "one"), Alert("a2", "two")});
    alerts->StartAlertsFetching();
    WaitForCycle();
    fake.ClearRequests();
    signals.clear();

    // Refused before any request.
    EXPECT_EQ(Describe(alerts->DismissAlert("a7")), "|Failed to dismiss an alert.|0");
    EXPECT_TRUE(fake.Requests().empty());

    // The handler answers 400 to a request with a body, so a success below also proves that the
    // dismissal is sent without one.
    fake.On("POST", "/admin-api/api/alerts/a1/dismiss", [](const ReceivedRequest& request) -> std::optional<FakeResponse> {
        if (!request.body.isEmpty())
            return FakeResponse{400, {}, {}};
        return FakeResponse{200, "{}", {}};
    });
    const AvailableAlerts dismissed = Value(alerts->DismissAlert("a1"));
    EXPECT_EQ(Listed(dismissed), (std::vector<std::string>{"a1:one:dismissed", "a2:two"}));
    EXPECT_EQ(Listed(lastUpdate), Listed(dismissed));
    EXPECT_EQ(signals, std::vector<std::string>{"updated:2"});
    // The count leaves out dismissed alerts, while the list keeps them: two listed, one active.
    EXPECT_EQ(alerts->GetActiveAlertsCount(), 1);

    // Dismissed again: sent again, list and count unchanged.
    EXPECT_EQ(Listed(Value(alerts->DismissAlert("a1"))), Listed(dismissed));
    EXPECT_EQ(alerts->GetActiveAlertsCount(), 1);

    fake.On("POST", "/admin-api/api/alerts/a2/dismiss", [](const ReceivedRequest&) -> std::optional<FakeResponse> {
        return FakeResponse::Errors(QJsonObject{{"code", "gone"}, {"message", "Alert expired"}}, 409);
    });
    signals.clear();
    // The service's own code, text and status reach the caller, and the local alert stays
    // undismissed.
    EXPECT_EQ(Describe(alerts->DismissAlert("a2")), "gone|Alert expired|409");
    EXPECT_EQ(alerts->GetActiveAlertsCount(), 1);
    EXPECT_EQ(Listed(alerts->GetAvailableAlerts()), Listed(dismissed));
    EXPECT_TRUE(signals.empty());
}

TEST_F(AlertsServiceTest, AnswerAfterTheServiceIsGoneChangesNothing)
{
    holdFetches = true;
    alerts->StartAlertsFetching();
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
    // The service is destroyed while its request is still held, so the answer that follows finds
    // no receiver; "loading" from the start stays the only signal.
    alerts.reset();
    fake.AnswerStalled(FakeResponse::Data(QJsonArray{Alert("a1", "late")}));
    WaitFor([&] { return fake.StalledCount() == 0; });
    EXPECT_EQ(signals, std::vector<std::string>{"loading"});
}

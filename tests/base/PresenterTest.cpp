#include <gtest/gtest.h>

#include <QCoreApplication>

#include "base/Presenter.h"

using namespace HalvorenBase;

namespace PresenterTest {

enum class Action { refresh, rename };
struct ViewState {
    QString name;
    int count = 0;
};
const KeyPath<ViewState, QString> kName(&ViewState::name);
const KeyPath<ViewState, int> kCount(&ViewState::count);

void RunPosted()
{
    QCoreApplication::sendPostedEvents();
}

struct Delivery {
    ViewState value;
    StateChange kind;
    std::set<AnyKeyPath> changed;
};

struct Recorder {
    std::vector<Delivery> deliveries;
    auto callback()
    {
        return [this](const ViewState& value, const Change<ViewState>& change) {
            deliveries.push_back({value, change.state(), change.changedKeyPaths()});
        };
    }
};

TEST(PresenterTest, ObservingDeliversTheCurrentStateAsynchronouslyAsAnAllChange)
{
    Rodazuvur<Action, ViewState> presenter(ViewState{QStringLiteral("start"), 0});
    Recorder recorder;
    auto token = presenter.observe(recorder.callback());
    EXPECT_TRUE(recorder.deliveries.empty());
    RunPosted();
    ASSERT_EQ(recorder.deliveries.size(), 1u);
    EXPECT_EQ(recorder.deliveries[0].value.name, "start");
    EXPECT_EQ(recorder.deliveries[0].kind, StateChange::all);
}

TEST(PresenterTest, UpdatesPublishTheCommittedChangeOrAWholeNewState)
{
    Rodazuvur<Action, ViewState> presenter(ViewState{});
    Recorder recorder;
    auto token = presenter.observe(recorder.callback());
    presenter.update([](Changeable<ViewState>& state) {
        state.set(kName, QStringLiteral("renamed"));
        state.set(kName, QStringLiteral("renamed twice"));
    });
    presenter.state().set(kCount, 3);
    presenter.update(ViewState{QStringLiteral("replaced"), 0});
    RunPosted();
    ASSERT_EQ(recorder.deliveries.size(), 3u);
    EXPECT_EQ(recorder.deliveries[1].value.name, "renamed twice");
    EXPECT_EQ(recorder.deliveries[1].kind, StateChange::custom);
    EXPECT_EQ(recorder.deliveries[1].changed, std::set<AnyKeyPath>{kName});
    // The write staged on the old state is dropped with it.
    EXPECT_EQ(recorder.deliveries[2].kind, StateChange::all);
    EXPECT_EQ(recorder.deliveries[2].value.count, 0);
    presenter.update();
    RunPosted();
    EXPECT_TRUE(recorder.deliveries[3].changed.empty());
    EXPECT_EQ(presenter.currentState().name, "replaced");
}

TEST(PresenterTest, StubPresenterAnswersActionsWithPreparedStates)
{
    using Stub = StubPresenter<Action, ViewState>;
    std::vector<Action> received;
    {
        Stub withoutProvider(ViewState{}, nullptr);
        withoutProvider.onActionReceived = [&](Action action) { received.push_back(action); };
        Recorder recorder;
        auto token = withoutProvider.observe(true, recorder.callback());
        withoutProvider.perform(Action::refresh);
        RunPosted();
        EXPECT_TRUE(recorder.deliveries.empty());
    }
    EXPECT_EQ(received, std::vector<Action>{Action::refresh});

    Stub stub(ViewState{}, [](Action) {
        ViewState next{QStringLiteral("stubbed"), 9};
        return Stub::Published{next, Change<ViewState>(next, std::vector<AnyKeyPath>{kCount})};
    });
    Recorder recorder;
    int notified = 0;
    stub.onObserverNotified = [&](const ViewState&, const Change<ViewState>&) { ++notified; };
    auto token = stub.observe(recorder.callback());
    stub.perform(Action::rename);
    RunPosted();
    RunPosted();
    ASSERT_EQ(recorder.deliveries.size(), 2u);
    EXPECT_EQ(recorder.deliveries[1].value.name, "stubbed");
    EXPECT_EQ(recorder.deliveries[1].changed, std::set<AnyKeyPath>{kCount});
    EXPECT_EQ(stub.currentState().count, 9);
    EXPECT_EQ(notified, 2);
}

TEST(PresenterTest, ADestroyedPresenterDropsQueuedDeliveries)
{
    Recorder recorder;
    std::shared_ptr<Token> token;
    {
        Rodazuvur<Action, ViewState> presenter(ViewState{});
        token = presenter.observe(recorder.callback());
        presenter.update(ViewState{QStringLiteral("queued"), 1});
    }
    RunPosted();
    // Only the initial delivery, which is not tied to the subscription, arrives.
    ASSERT_EQ(recorder.deliveries.size(), 1u);
    EXPECT_EQ(recorder.deliveries[0].value.name, "");
}

struct BoundView : QObject, View<Action, ViewState> {
    explicit BoundView(Rodazuvur<Action, ViewState>& p) : p_(p) {}
    PresenterProtocol<Action, ViewState>& presenter() override { return p_; }
    void render(const ViewState& state, const Change<ViewState>&) override { rendered.push_back(state.name); }
    std::vector<QString> rendered;
    Rodazuvur<Action, ViewState>& p_;
};

TEST(PresenterTest, AViewKeepsOneObservationAndEndsItWhenDestroyed)
{
    Rodazuvur<Action, ViewState> presenter(ViewState{QStringLiteral("a")});
    auto view = std::make_unique<BoundView>(presenter);
    view->subscribe();
    view->subscribe();
    RunPosted();
    // Two initial deliveries (one per subscribe), then one render per update: exactly one observation.
    presenter.update(ViewState{QStringLiteral("b")});
    RunPosted();
    EXPECT_EQ(view->rendered, (std::vector<QString>{"a", "a", "b"}));
    view->unsubscribe();
    presenter.update(ViewState{QStringLiteral("c")});
    RunPosted();
    EXPECT_EQ(view->rendered.size(), 3u);
    view->subscribe();
    presenter.update(ViewState{QStringLiteral("d")});
    view.reset();
    RunPosted();
    EXPECT_EQ(presenter.currentState().name, "d");
}

} // namespace PresenterTest

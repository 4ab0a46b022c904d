#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "base/Changeable.h"
#include "base/Channel.h"
#include "base/Executor.h"

namespace HalvorenBase {

// What a view asks of its presenter: the state, an observation of it, and the user's actions.
template <typename Action, typename ViewState> class PresenterProtocol {
public:
    using Observer = std::function<void(const ViewState&, const Change<ViewState>&)>;
    virtual ~PresenterProtocol() = default;
    virtual ViewState currentState() const = 0;
    virtual std::shared_ptr<Token> observe(Observer callback) = 0;
    virtual void perform(const Action& action) = 0;
};

// A presenter that keeps its view state in a Changeable and publishes (state, change) pairs, delivered
// on the main thread: first the state current at observation (an "all" change), then every update.
// Main thread only, except that observing is safe from any thread (through the channel).
template <typename Action, typename ViewState> class Rodazuvur : public PresenterProtocol<Action, ViewState> {
public:
    using Observer = typename PresenterProtocol<Action, ViewState>::Observer;
    struct Published {
        ViewState value;
        Change<ViewState> change;
    };

    explicit Rodazuvur(ViewState state) : state_(std::make_unique<Changeable<ViewState>>(std::move(state))) {}

    ViewState currentState() const override { return state_->value(); }

    std::shared_ptr<Token> observe(Observer callback) override
    {
        return channel_.subscribe(Executor::main(), initial(),
                                  [callback = std::move(callback)](const Published& published) {
                                      callback(published.value, published.change);
                                  });
    }

    void perform(const Action&) override {}

    template <typename Block> void update(Block&& block)
    {
        std::forward<Block>(block)(*state_);
        update();
    }
    // A whole new state: writes staged on the old one are dropped.
    void update(ViewState state)
    {
        state_ = std::make_unique<Changeable<ViewState>>(std::move(state));
        channel_.send(initial());
    }
    virtual void update()
    {
        Change<ViewState> change = state_->commit();
        channel_.send(Published{currentState(), std::move(change)});
    }

    Changeable<ViewState>& state() { return *state_; }

protected:
    Published initial() const { return Published{currentState(), Change<ViewState>(currentState())}; }
    void replaceState(ViewState state) { state_ = std::make_unique<Changeable<ViewState>>(std::move(state)); }
    Channel<Published>& channel() { return channel_; }

private:
    Channel<Published> channel_;
    std::unique_ptr<Changeable<ViewState>> state_;
};

// A presenter for tests and previews that answers actions with prepared (state, change) pairs.
// Main thread only.
template <typename Action, typename ViewState> class StubPresenter : public Rodazuvur<Action, ViewState> {
    using Base = Rodazuvur<Action, ViewState>;

public:
    using Observer = typename Base::Observer;
    using Published = typename Base::Published;
    using StubProvider = std::function<Published(const Action&)>;

    StubPresenter(ViewState state, StubProvider stubProvider)
        : Base(std::move(state)), stubProvider_(std::move(stubProvider))
    {
    }

    std::function<void(const Action&)> onActionReceived;
    std::function<void(const ViewState&, const Change<ViewState>&)> onObserverNotified;

    std::shared_ptr<Token> observe(Observer callback) override { return observe(false, std::move(callback)); }

    std::shared_ptr<Token> observe(bool skipInitialState, Observer callback)
    {
        auto deliver = [alive = std::weak_ptr<bool>(alive_), self = this,
                        callback = std::move(callback)](const Published& published) {
            if (alive.lock())
                self->notify(callback, published.value, published.change);
        };
        if (skipInitialState)
            return this->channel().subscribe(Executor::main(), std::move(deliver));
        return this->channel().subscribe(Executor::main(), this->initial(), std::move(deliver));
    }

    void perform(const Action& action) override
    {
        if (onActionReceived)
            onActionReceived(action);
        if (!stubProvider_)
            return;
        Published published = stubProvider_(action);
        this->replaceState(published.value);
        this->channel().send(published);
    }

private:
    void notify(const Observer& callback, const ViewState& state, const Change<ViewState>& change)
    {
        callback(state, change);
        Executor::main()->post([alive = std::weak_ptr<bool>(alive_), self = this, state, change] {
            if (alive.lock() && self->onObserverNotified)
                self->onObserverNotified(state, change);
        });
    }

    const StubProvider stubProvider_;
    // Queued work checks it before touching the presenter (main thread only, as the presenter).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A view bound to a presenter: subscribe() renders every published state while the view object
// (a QObject, normally a ViewController) lives; the observation ends with unsubscribe(), a new
// subscribe() or the view's destruction. Main thread only.
template <typename Action, typename ViewState> class View {
public:
    using Presenter = PresenterProtocol<Action, ViewState>;
    virtual ~View() = default;
    virtual Presenter& presenter() = 0;
    virtual void render(const ViewState& state, const Change<ViewState>& change) = 0;

    void subscribe()
    {
        QPointer<QObject> guard(dynamic_cast<QObject*>(this));
        // The new observation is made before the old one is let go.
        auto token = presenter().observe([this, guard, tracked = !guard.isNull()](const ViewState& state,
                                                                                 const Change<ViewState>& change) {
            if (tracked && guard.isNull())
                return;
            render(state, change);
        });
        token_ = std::move(token);
    }
    void unsubscribe() { token_.reset(); }
    ViewState currentState() { return presenter().currentState(); }
    void perform(const Action& action) { presenter().perform(action); }

private:
    std::shared_ptr<Token> token_;
};

} // namespace HalvorenBase

#pragma once

#include <memory>

#include "base/Channel.h"

namespace HalvorenBase {

// A value that publishes every write (equal or not) on its channel. Copies share the channel.
template <typename T> class ObservableProperty {
public:
    explicit ObservableProperty(T value = {}) : value_(std::move(value)), channel_(std::make_shared<Channel<T>>()) {}

    const T& get() const { return value_; }
    void set(T value)
    {
        value_ = std::move(value);
        channel_->send(value_);
    }
    ObservableProperty& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }
    // Changes the value in place and sends it once; when change throws, what it changed stays and
    // nothing is sent.
    template <typename Change> void modify(Change&& change)
    {
        std::forward<Change>(change)(value_);
        channel_->send(value_);
    }
    // The current value first, then every later write, on the queue.
    std::shared_ptr<Token> subscribe(std::shared_ptr<Executor> queue, typename Channel<T>::Callback callback) const
    {
        return channel_->subscribe(std::move(queue), value_, std::move(callback));
    }

private:
    T value_;
    std::shared_ptr<Channel<T>> channel_;
};

} // namespace HalvorenBase

#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace Halvoren {

// A bounded FIFO hand-off from a producing to a consuming thread: when full, the oldest item
// makes room for the newest. mutex guards items; an owner may lock it to call dequeue_ or clear_.
// Items that own something (a buffer, a frame lent by a driver) name a drop handler: it is given
// every item the queue discards to make room or on a clear, under mutex, so nothing it owns is lost.
template<typename T>
class ThreadSafeQueue {
public:
    using DropHandler = std::function<void(T&)>;

    explicit ThreadSafeQueue(size_t capacity, DropHandler onDrop = {})
        : capacity(capacity < 1 ? 1 : capacity)
        , onDrop(std::move(onDrop))
    {
    }

    bool enqueue(const T& item)
    {
        {
            std::lock_guard lock(mutex);
            while (items.size() >= capacity) {
                if (onDrop)
                    onDrop(items.front());
                items.pop_front();
            }
            items.push_back(item);
        }
        condition.notify_one();
        return true;
    }

    // Waits once, at most timeoutMs, when the queue is empty; 0 or less never waits.
    std::optional<T> dequeue(long long timeoutMs)
    {
        std::unique_lock lock(mutex);
        if (items.empty() && timeoutMs > 0)
            condition.wait_for(lock, std::chrono::milliseconds(timeoutMs));
        return dequeue_();
    }

    // The caller holds mutex.
    std::optional<T> dequeue_()
    {
        if (items.empty())
            return std::nullopt;
        std::optional<T> item(std::move(items.front()));
        items.pop_front();
        return item;
    }

    // The caller holds mutex.
    // The caller holds mutex: the newest item, left in the queue, or null. Valid while mutex is held.
    T* back_() { return items.empty() ? nullptr : &items.back(); }

    // The caller holds mutex. Cleared items go to the drop handler too.
    void clear_()
    {
        if (onDrop)
            for (auto& item : items)
                onDrop(item);
        items.clear();
    }

    void clear()
    {
        std::lock_guard lock(mutex);
        clear_();
    }

    size_t size()
    {
        std::lock_guard lock(mutex);
        return items.size();
    }

    std::mutex mutex;

private:
    std::deque<T> items;
    std::condition_variable condition;
    const size_t capacity;
    const DropHandler onDrop;
};

} // namespace Halvoren

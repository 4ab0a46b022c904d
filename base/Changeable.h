#pragma once

#include <any>
#include <functional>
#include <optional>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/KeyPath.h"

namespace HalvorenBase {

enum class StateChange { all = 0, custom = 1 };

// A published state and what changed: the members written (custom), or possibly everything (all).
template <typename T> class Change {
public:
    explicit Change(T value) : value_(std::move(value)), state_(StateChange::all) {}
    Change(T value, std::set<AnyKeyPath> changed)
        : value_(std::move(value)), changed_(std::move(changed)), state_(StateChange::custom)
    {
    }
    Change(T value, const std::vector<AnyKeyPath>& changed)
        : Change(std::move(value), std::set<AnyKeyPath>(changed.begin(), changed.end()))
    {
    }

    const T& value() const { return value_; }
    const std::set<AnyKeyPath>& changedKeyPaths() const { return changed_; }
    StateChange state() const { return state_; }

    // The member's value when it may have changed, otherwise nothing.
    template <typename V> std::optional<V> contains(const KeyPath<T, V>& path) const;
    // Whether every one (contains) or any one (containsAny) of the members changed.
    bool contains(const std::set<AnyKeyPath>& paths) const
    {
        if (state_ != StateChange::custom)
            return true;
        for (const auto& path : paths)
            if (!changed_.count(path))
                return false;
        return true;
    }
    bool containsAny(const std::set<AnyKeyPath>& paths) const
    {
        if (state_ != StateChange::custom)
            return true;
        for (const auto& path : paths)
            if (changed_.count(path))
                return true;
        return false;
    }

private:
    T value_;
    std::set<AnyKeyPath> changed_;
    StateChange state_;
};

// The member's value read from root through the first element equal to path, when root is of the
// accessor's root type; nothing otherwise.
template <typename Collection, typename Root, typename V>
std::optional<V> matching(const Collection& paths, const KeyPath<Root, V>& path, const std::any& root)
{
    for (const AnyKeyPath& element : paths) {
        if (!(element == path))
            continue;
        std::any value = element.apply(root);
        if (const V* typed = std::any_cast<V>(&value))
            return *typed;
        return std::nullopt;
    }
    return std::nullopt;
}

template <typename Root, typename V>
std::optional<V> matching(const AnyKeyPath& element, const KeyPath<Root, V>& path, const std::any& root)
{
    return matching(std::vector<AnyKeyPath>{element}, path, root);
}

template <typename T>
template <typename V>
std::optional<V> Change<T>::contains(const KeyPath<T, V>& path) const
{
    if (state_ != StateChange::custom)
        return path.get(value_);
    return matching(changed_, path, std::any(value_));
}

// A state value whose member writes are staged and committed together as one Change. Staged writes
// are keyed by the accessor's identity: two members never share an entry, whatever their hashes.
// Main thread only (no locks).
template <typename T, typename KeyHash = AnyKeyPath::Hash> class Changeable {
public:
    explicit Changeable(T value) : value_(std::move(value)) {}
    // Deferred writes refer to this object.
    Changeable(const Changeable&) = delete;
    Changeable& operator=(const Changeable&) = delete;

    const T& value() const { return value_; }

    template <typename V> void set(const KeyPath<T, V>& path, std::type_identity_t<V> value)
    {
        pendingKeyPaths_.insert(path);
        pendingModifiers_.insert_or_assign(path, [this, path, value = std::move(value)] { path.set(value_, value); });
    }

    // Applies the member's staged write, if any (it stays listed as changed), and reads it.
    template <typename V> V get(const KeyPath<T, V>& path)
    {
        auto found = pendingModifiers_.find(path);
        if (found != pendingModifiers_.end()) {
            auto write = std::move(found->second);
            pendingModifiers_.erase(found);
            write();
        }
        return path.get(value_);
    }

    template <typename V, typename Modify> void modify(const KeyPath<T, V>& path, Modify&& modify)
    {
        V value = get(path);
        std::forward<Modify>(modify)(value);
        set(path, std::move(value));
    }

    Change<T> commit()
    {
        auto writes = std::move(pendingModifiers_);
        pendingModifiers_.clear();
        for (auto& [path, write] : writes)
            write();
        Change<T> change(value_, pendingKeyPaths_);
        reset();
        return change;
    }

    template <typename Block> Change<T> commit(Block&& block)
    {
        std::forward<Block>(block)(*this);
        return commit();
    }

    void reset()
    {
        pendingModifiers_.clear();
        pendingKeyPaths_.clear();
    }

    const std::set<AnyKeyPath>& pendingKeyPaths() const { return pendingKeyPaths_; }
    std::size_t pendingWriteCount() const { return pendingModifiers_.size(); }

private:
    T value_;
    std::unordered_map<AnyKeyPath, std::function<void()>, KeyHash> pendingModifiers_;
    std::set<AnyKeyPath> pendingKeyPaths_;
};

} // namespace HalvorenBase

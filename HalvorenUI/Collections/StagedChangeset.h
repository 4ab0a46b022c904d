#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <any>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace HalvorenUI {

// Identity and content of a value, as the list diff sees them: a value implements
// differenceIdentifier() (the same for the same thing in an old and a new list) and
// isContentEqual(other); shared pointers answer for what they point to.
template <typename T> struct Differentiable {
    static QString identifier(const T& value) { return value.differenceIdentifier(); }
    static bool contentEqual(const T& a, const T& b) { return a.isContentEqual(b); }
};

template <typename T> struct Differentiable<std::shared_ptr<T>> {
    static QString identifier(const std::shared_ptr<T>& value) { return Differentiable<T>::identifier(*value); }
    static bool contentEqual(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b)
    {
        return Differentiable<T>::contentEqual(*a, *b);
    }
};

// Any differentiable value behind one type, so that values of different kinds can stand in one list.
// Values of two types never match: the identifier carries the type.
class AnyDifferentiable {
public:
    template <typename T>
    explicit AnyDifferentiable(T value)
        : base_(value), identifier_(QString::fromLatin1(typeid(T).name()) + u'/' + Differentiable<T>::identifier(value)),
          equal_([](const std::any& a, const std::any& b) {
              const T* x = std::any_cast<T>(&a);
              const T* y = std::any_cast<T>(&b);
              return x && y && Differentiable<T>::contentEqual(*x, *y);
          })
    {
    }
    const std::any& base() const { return base_; }
    QString differenceIdentifier() const { return identifier_; }
    bool isContentEqual(const AnyDifferentiable& other) const { return equal_(base_, other.base_); }

private:
    std::any base_;
    QString identifier_;
    bool (*equal_)(const std::any&, const std::any&);
};

// An element's place: its index in its section, and the section.
struct ElementPath {
    int element = 0;
    int section = 0;
    auto operator<=>(const ElementPath&) const = default;
};

// One step of a change: the whole list after it, and the edits that lead to it from the list before.
// Deleted, updated and moved-from positions count in the list before; inserted and moved-to positions
// in the list after (the usual batch-update rule). Section edits are carried but never produced here:
// the diff works on one section.
template <typename T> struct Changeset {
    std::vector<T> data;
    std::vector<int> sectionDeleted, sectionInserted, sectionUpdated;
    std::vector<std::pair<int, int>> sectionMoved;
    std::vector<ElementPath> elementDeleted, elementInserted, elementUpdated;
    std::vector<std::pair<ElementPath, ElementPath>> elementMoved;

    bool hasElementChanges() const
    {
        return !elementDeleted.empty() || !elementInserted.empty() || !elementUpdated.empty() || !elementMoved.empty();
    }
};

// The stages from one list to another, in the order they are to be applied; the last stage's data is
// the target. Equal lists give no stages.
template <typename T> using StagedChangeset = std::vector<Changeset<T>>;

// Where each element of the list after a batch comes from: the index before, or -1 for an inserted
// one. Elements neither deleted nor moved keep their order and fill the places that inserts and moves
// leave free. Nothing when the edits do not fit a list of oldCount elements (a position out of range,
// one used twice, or counts that do not add up).
inline std::optional<std::vector<int>> batchSources(int oldCount, const std::vector<int>& deleted,
                                                    const std::vector<int>& inserted,
                                                    const std::vector<std::pair<int, int>>& moved)
{
    std::vector<char> gone(std::size_t(std::max(oldCount, 0)), 0);
    auto take = [&](int index) {
        if (index < 0 || index >= oldCount || gone[std::size_t(index)])
            return false;
        gone[std::size_t(index)] = 1;
        return true;
    };
    for (int index : deleted)
        if (!take(index))
            return std::nullopt;
    for (const auto& move : moved)
        if (!take(move.first))
            return std::nullopt;
    const int newCount = oldCount - int(deleted.size()) + int(inserted.size());
    if (newCount < 0)
        return std::nullopt;
    std::vector<int> sources(std::size_t(newCount), -2);
    auto place = [&](int index, int source) {
        if (index < 0 || index >= newCount || sources[std::size_t(index)] != -2)
            return false;
        sources[std::size_t(index)] = source;
        return true;
    };
    for (int index : inserted)
        if (!place(index, -1))
            return std::nullopt;
    for (const auto& move : moved)
        if (!place(move.second, move.first))
            return std::nullopt;
    int next = 0;
    for (int& source : sources) {
        if (source != -2)
            continue;
        while (next < oldCount && gone[std::size_t(next)])
            ++next;
        source = next++;
    }
    return sources;
}

namespace Detail {

// Positions (in order) of the longest run of values that is increasing: the elements that may stay
// where they are while the others move.
inline std::vector<char> longestIncreasing(const std::vector<int>& values)
{
    std::vector<int> tails, tailIndex, previous(values.size(), -1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i]);
        const std::size_t length = std::size_t(at - tails.begin());
        if (length > 0)
            previous[i] = tailIndex[length - 1];
        if (at == tails.end()) {
            tails.push_back(values[i]);
            tailIndex.push_back(int(i));
        } else {
            *at = values[i];
            tailIndex[length] = int(i);
        }
    }
    std::vector<char> keep(values.size(), 0);
    for (int i = tailIndex.empty() ? -1 : tailIndex.back(); i >= 0; i = previous[std::size_t(i)])
        keep[std::size_t(i)] = 1;
    return keep;
}

} // namespace Detail

// The staged change from source to target, in at most four stages, each of one kind: updates (content
// changed in place), deletes, moves (the fewest: everything off the longest run kept in order), then
// inserts. Elements are matched by identifier; of several equal identifiers in one list, the first
// occurrence in each list pair up and the rest count as deleted or inserted.
template <typename T> StagedChangeset<T> stagedChangeset(const std::vector<T>& source, const std::vector<T>& target)
{
    using D = Differentiable<T>;
    StagedChangeset<T> stages;
    // Pair each source element with its target element (once each).
    std::vector<int> sourceToTarget(source.size(), -1);
    std::vector<char> targetMatched(target.size(), 0);
    {
        QHash<QString, int> firstTarget;
        for (int i = int(target.size()) - 1; i >= 0; --i)
            firstTarget.insert(D::identifier(target[std::size_t(i)]), i);
        QHash<QString, char> used;
        for (int i = 0; i < int(source.size()); ++i) {
            const QString id = D::identifier(source[std::size_t(i)]);
            const auto found = firstTarget.constFind(id);
            if (found == firstTarget.cend() || used.contains(id))
                continue;
            used.insert(id, 1);
            sourceToTarget[std::size_t(i)] = *found;
            targetMatched[std::size_t(*found)] = 1;
        }
    }

    // 1. Updates, at the source positions.
    std::vector<T> current = source;
    Changeset<T> updates;
    for (int i = 0; i < int(source.size()); ++i) {
        const int t = sourceToTarget[std::size_t(i)];
        if (t < 0)
            continue;
        if (!D::contentEqual(source[std::size_t(i)], target[std::size_t(t)]))
            updates.elementUpdated.push_back({i, 0});
        // From here on the target's own values stand in the lists, so that the last stage's data is
        // the target itself (equal content, and the target's handlers).
        current[std::size_t(i)] = target[std::size_t(t)];
    }
    if (updates.hasElementChanges()) {
        updates.data = current;
        stages.push_back(std::move(updates));
    }

    // 2. Deletes.
    Changeset<T> deletes;
    std::vector<T> kept;
    std::vector<int> keptTarget;
    for (int i = 0; i < int(current.size()); ++i) {
        if (sourceToTarget[std::size_t(i)] < 0) {
            deletes.elementDeleted.push_back({i, 0});
        } else {
            kept.push_back(current[std::size_t(i)]);
            keptTarget.push_back(sourceToTarget[std::size_t(i)]);
        }
    }
    if (deletes.hasElementChanges()) {
        deletes.data = kept;
        stages.push_back(std::move(deletes));
    }

    // 3. Moves: the survivors into their target order.
    std::vector<int> order(kept.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keptTarget[std::size_t(a)] < keptTarget[std::size_t(b)]; });
    // order[newPosition] = position among the survivors before the move.
    const std::vector<char> stays = Detail::longestIncreasing(order);
    Changeset<T> moves;
    std::vector<T> arranged;
    for (std::size_t to = 0; to < order.size(); ++to) {
        arranged.push_back(kept[std::size_t(order[to])]);
        if (!stays[to])
            moves.elementMoved.push_back({{order[to], 0}, {int(to), 0}});
    }
    if (moves.hasElementChanges()) {
        moves.data = arranged;
        stages.push_back(std::move(moves));
    }

    // 4. Inserts, at the target positions.
    Changeset<T> inserts;
    for (int t = 0; t < int(target.size()); ++t)
        if (!targetMatched[std::size_t(t)])
            inserts.elementInserted.push_back({t, 0});
    if (inserts.hasElementChanges()) {
        inserts.data = target;
        stages.push_back(std::move(inserts));
    }
    return stages;
}

} // namespace HalvorenUI

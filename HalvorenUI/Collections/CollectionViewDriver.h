#pragma once

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "HalvorenUI/Collections/CollectionView.h"
#include "HalvorenUI/Collections/StagedChangeset.h"
#include "HalvorenUI/Style/AccessibilityIdentifier.h"
#include "base/Collections.h"
#include "base/Token.h"

namespace HalvorenUI {

// One item of a collection view as its screen describes it: what it shows (for the diff), how its cell
// is registered, configured, sized and chosen. Identity and content are those of the item.
template <typename ItemT, typename CellT> class CollectionCellViewModel {
public:
    using Item = ItemT;
    using Cell = CellT;
    virtual ~CollectionCellViewModel() = default;

    virtual const Item& item() const = 0;
    virtual const ViewRegistrationInfo& registrationInfo() const = 0;
    virtual void applyViewModel(Cell* cell) = 0;
    virtual QSizeF sizeForItem(CollectionView* collectionView, IndexPath indexPath) = 0;
    virtual void willDisplay(CollectionView*, IndexPath) {}
    virtual void didEndDisplaying(CollectionView*, IndexPath) {}

    std::function<void(const Item&)> didSelect;
    std::optional<AccessibilityIdentifier> accessibilityIdentifier;

    QString differenceIdentifier() const { return Differentiable<Item>::identifier(item()); }
    bool isContentEqual(const CollectionCellViewModel& other) const
    {
        return Differentiable<Item>::contentEqual(item(), other.item());
    }
};

// The staged reload of a collection view: out of view, or when interrupt says so for a stage, the last
// stage's data at once by a full reload (completion true, once); otherwise each stage as one animated
// batch (its data first, then deletes, inserts, reloads and moves), the completion once per batch when
// its animations end. No stages: nothing at all. Section edits are not applied.
template <typename Data>
void reload(CollectionView* view, const StagedChangeset<Data>& stages,
            const std::function<bool(const Changeset<Data>&)>& interrupt,
            const std::function<void(const std::vector<Data>&)>& setData,
            const std::function<void(bool)>& completionHandler)
{
    if (stages.empty())
        return;
    auto jump = [&] {
        setData(stages.back().data);
        view->reloadData();
        if (completionHandler)
            completionHandler(true);
    };
    if (!view->isVisible()) {
        jump();
        return;
    }
    for (const Changeset<Data>& stage : stages) {
        if (interrupt && interrupt(stage)) {
            jump();
            return;
        }
        auto paths = [](const std::vector<ElementPath>& positions) {
            std::set<IndexPath> set;
            for (const ElementPath& position : positions)
                set.insert({position.element, position.section});
            return set;
        };
        view->performBatchUpdates(
            [&] {
                setData(stage.data);
                if (!stage.elementDeleted.empty())
                    view->deleteItems(paths(stage.elementDeleted));
                if (!stage.elementInserted.empty())
                    view->insertItems(paths(stage.elementInserted));
                if (!stage.elementUpdated.empty())
                    view->reloadItems(paths(stage.elementUpdated));
                for (const auto& [from, to] : stage.elementMoved)
                    view->moveItem({from.element, from.section}, {to.element, to.section});
            },
            completionHandler);
    }
}

// Binds a collection view to a list of view models (shared pointers to T, a CollectionCellViewModel):
// registers the item classes, answers as the view's data source in one section, and applies new lists as
// staged, animated batches (a plain reload while it shows nothing). Main thread only.
template <typename T> class CollectionViewDriver : public CollectionViewDataSource {
public:
    using ViewModel = std::shared_ptr<T>;
    using Cell = typename T::Cell;

    CollectionViewDriver(CollectionView* collectionView, const std::vector<ViewRegistrationInfo>& registrations)
        : collectionView_(collectionView)
    {
        collectionView->setDataSource(this);
        for (const ViewRegistrationInfo& info : registrations)
            collectionView->registerItem(info);
    }
    ~CollectionViewDriver() override
    {
        *alive_ = false;
        if (collectionView_ && collectionView_->dataSource() == this)
            collectionView_->setDataSource(nullptr);
    }
    CollectionViewDriver(const CollectionViewDriver&) = delete;
    CollectionViewDriver& operator=(const CollectionViewDriver&) = delete;

    const std::vector<ViewModel>& viewModels() const { return viewModels_; }
    CollectionView* collectionView() const { return collectionView_; }

    // When this returns, viewModels is the new list; animations and completions come later.
    void update(std::vector<ViewModel> viewModels, std::function<void(bool)> completionHandler = {})
    {
        const auto stages = stagedChangeset(viewModels_, viewModels);
        std::weak_ptr<bool> alive = alive_;
        reload<ViewModel>(
            collectionView_, stages,
            [this, alive](const Changeset<ViewModel>&) { return alive.lock() && *alive.lock() && viewModels_.empty(); },
            [this, alive](const std::vector<ViewModel>& data) {
                if (auto flag = alive.lock(); flag && *flag)
                    viewModels_ = data;
            },
            [this, alive, completionHandler](bool finished) {
                if (auto flag = alive.lock(); flag && *flag)
                    refreshViews();
                if (completionHandler)
                    completionHandler(finished);
            });
    }

    // Applies the current view models to every item shown again.
    void refreshViews()
    {
        if (!collectionView_)
            return;
        for (CollectionViewItem* item : collectionView_->visibleItems()) {
            const auto path = collectionView_->indexPathForItem(item);
            if (!path)
                continue;
            const auto model = HalvorenBase::safe(viewModels_, path->item);
            if (auto* cell = dynamic_cast<Cell*>(item); cell && model)
                (*model)->applyViewModel(cell);
        }
    }

    int numberOfItems(CollectionView*, int) override { return int(viewModels_.size()); }

    CollectionViewItem* itemForIndexPath(CollectionView* view, IndexPath indexPath) override
    {
        const auto model = HalvorenBase::safe(viewModels_, indexPath.item);
        CollectionViewItem* item = view->makeItem(model ? (*model)->registrationInfo().reuseIdentifier : QString(),
                                                  indexPath);
        if (auto* cell = dynamic_cast<Cell*>(item); cell && model) {
            (*model)->applyViewModel(cell);
            if ((*model)->accessibilityIdentifier)
                (*model)->accessibilityIdentifier->apply(cell->view(), QAccessible::Cell);
        }
        return item;
    }

    QSizeF sizeForItem(CollectionView* view, IndexPath indexPath) override
    {
        const auto model = HalvorenBase::safe(viewModels_, indexPath.item);
        return model ? (*model)->sizeForItem(view, indexPath) : QSizeF(0, 0);
    }

    void didSelectItems(CollectionView*, const std::set<IndexPath>& indexPaths) override
    {
        std::weak_ptr<bool> alive = alive_;
        for (const IndexPath& path : indexPaths) {
            if (auto flag = alive.lock(); !flag || !*flag)
                return;
            const auto model = HalvorenBase::safe(viewModels_, path.item);
            if (model && (*model)->didSelect)
                (*model)->didSelect((*model)->item());
        }
    }

private:
    std::vector<ViewModel> viewModels_;
    QPointer<CollectionView> collectionView_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Tells a driver's view models which of their items came into view and which left it, 0.5 seconds after
// each scroll or resize of the scroll area around the collection view (every notice gets its own timer:
// a burst gives one recomputation after each). Main thread only.
template <typename T> class CollectionViewVisibleItemsDriver {
public:
    explicit CollectionViewVisibleItemsDriver(std::shared_ptr<CollectionViewDriver<T>> driver)
        : collectionViewDriver_(std::move(driver))
    {
    }
    ~CollectionViewVisibleItemsDriver() { *alive_ = false; }

    const std::shared_ptr<CollectionViewDriver<T>>& collectionViewDriver() const { return collectionViewDriver_; }
    const std::set<IndexPath>& lastIndexPathsForVisibleItems() const { return last_; }
    QTimer* throttler() const { return throttler_; }
    const std::shared_ptr<HalvorenBase::Token>& notificationToken() const { return token_; }

    // Follows the scroll position and the viewport's size of the area; replaces earlier observations.
    void apply(QAbstractScrollArea* scrollArea)
    {
        auto token = std::make_shared<HalvorenBase::CompositeToken>();
        std::weak_ptr<bool> alive = alive_;
        auto notice = [this, alive] {
            if (auto flag = alive.lock(); flag && *flag)
                update();
        };
        for (QScrollBar* bar : {scrollArea->verticalScrollBar(), scrollArea->horizontalScrollBar()})
            token->add(HalvorenBase::observe(bar, &QScrollBar::valueChanged, scrollArea, [notice](int) { notice(); }));
        auto* resizes = new ResizeWatcher(scrollArea->viewport(), notice);
        token->add(std::make_shared<HalvorenBase::NotificationToken>(
            [watcher = QPointer<QObject>(resizes)] { delete watcher.data(); }));
        token_ = token;
    }

    void update() { schedule(false); }
    // The next recomputation first forgets what was visible, so everything in view is told again.
    void reload() { schedule(true); }

    void updateVisibleItems()
    {
        CollectionView* view = collectionViewDriver_->collectionView();
        if (!view)
            return;
        const QRect visible = view->visibleRect();
        std::set<IndexPath> now;
        for (const IndexPath& path : view->indexPathsForVisibleItems())
            if (CollectionViewItem* item = view->itemAtIndexPath(path);
                item && !item->view()->isHidden() && item->view()->geometry().intersects(visible))
                now.insert(path);
        const auto& models = collectionViewDriver_->viewModels();
        for (const IndexPath& path : last_)
            if (!now.count(path))
                if (const auto model = HalvorenBase::safe(models, path.item))
                    (*model)->didEndDisplaying(view, path);
        for (const IndexPath& path : now)
            if (!last_.count(path))
                if (const auto model = HalvorenBase::safe(models, path.item))
                    (*model)->willDisplay(view, path);
        last_ = now;
    }

private:
    class ResizeWatcher : public QObject {
    public:
        ResizeWatcher(QWidget* watched, std::function<void()> notice) : QObject(watched), notice_(std::move(notice))
        {
            watched->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Resize)
                notice_();
            return false;
        }

    private:
        std::function<void()> notice_;
    };

    void schedule(bool forget)
    {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        std::weak_ptr<bool> alive = alive_;
        QObject::connect(timer, &QTimer::timeout, [this, alive, forget, timer] {
            timer->deleteLater();
            if (auto flag = alive.lock(); !flag || !*flag)
                return;
            if (forget)
                last_.clear();
            updateVisibleItems();
        });
        timer->start(500);
        throttler_ = timer;
    }

    std::shared_ptr<CollectionViewDriver<T>> collectionViewDriver_;
    std::set<IndexPath> last_;
    QPointer<QTimer> throttler_;
    std::shared_ptr<HalvorenBase::Token> token_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace HalvorenUI

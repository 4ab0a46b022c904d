/*
 * Keeps a slot in items_ for each element of the data source and lays the items out as child
 * widgets. Data changes enter through reloadData or performBatchUpdates, which pool the items that
 * fall away, load the missing ones and hand over to place. Resizes and new layouts reach place
 * through invalidateLayout. It asks the layout for frames, then sets, moves, hides or fades the
 * views and emits layoutDone. Only section 0 exists, and a slot is null where the data source gave
 * no item. The hover state at the end animates a shadow on an item's Layer.
 */
#include "HalvorenUI/Collections/CollectionView.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QVariantAnimation>

#include <algorithm>

#include "HalvorenUI/Collections/StagedChangeset.h"
#include "HalvorenUI/Style/Layer.h"

Q_LOGGING_CATEGORY(lcCollections, "halvoren.ui.collections")

namespace HalvorenUI {

namespace {

// Shared by the moves, the fades and the batch's pause, so that they run equally long.
constexpr int kAnimationMs = 250;
// The property that makeItem writes and discard reads to find the pool an item goes back to.
const char* const kReuseIdentifier = "halvoren.reuseIdentifier";

std::vector<int> itemsOf(const std::set<IndexPath>& paths)
{
    std::vector<int> items;
    for (const IndexPath& path : paths)
        items.push_back(path.item);
    return items;
}

} // namespace

CollectionViewItem::CollectionViewItem(QObject* parent) : ViewController(parent) {}

QWidget* CollectionViewItem::loadView()
{
    auto* view = new QWidget;
    // Attached up front, because the hover state looks only for an existing Layer and does nothing
    // without one.
    Layer::of(view);
    return view;
}

// Fills rows from left to right and opens a new one when the next item would cross the right
// inset. Without a view, or with placeable_ off, the result is empty and place hides the items.
std::vector<QRectF> CollectionViewFlowLayout::itemFrames()
{
    std::vector<QRectF> frames;
    CollectionView* view = collectionView();
    if (!view || !placeable_)
        return frames;
    const double right = view->width() - sectionInset.right;
    double x = sectionInset.left, y = sectionInset.top, rowHeight = 0;
    for (int i = 0; i < view->numberOfItems(); ++i) {
        // An invalid size leaves the choice to the layout. A size of 0 × 0 is valid and is kept,
        // which makes place hide the item.
        QSizeF size = view->dataSource() ? view->dataSource()->sizeForItem(view, {i, 0}) : QSizeF(-1, -1);
        if (!size.isValid())
            size = itemSize.isValid() && !itemSize.isEmpty() ? itemSize : estimatedItemSize;
        // The first item of a row is not wrapped, so one wider than the view still gets a row. The
        // half pixel absorbs fractions: with right at 310, an item ending at 310.4 stays.
        if (x > sectionInset.left && x + size.width() > right + 0.5) {
            x = sectionInset.left;
            y += rowHeight + minimumLineSpacing;
            rowHeight = 0;
        }
        frames.emplace_back(QPointF(x, y), size);
        x += size.width() + minimumInteritemSpacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return frames;
}

QSizeF CollectionViewFlowLayout::collectionViewContentSize()
{
    CollectionView* view = collectionView();
    if (!view)
        return {};
    double bottom = 0, right = 0;
    for (const QRectF& frame : itemFrames()) {
        bottom = std::max(bottom, frame.bottom());
        right = std::max(right, frame.right());
    }
    // Without items the insets are left out too, so an empty view asks for no room.
    if (bottom == 0)
        return {0, 0};
    // The frames already start after the left and top insets, so just the opposite two are added.
    return {right + sectionInset.right, bottom + sectionInset.bottom};
}

ColumnFlowLayout::ColumnFlowLayout(int numColumns, QSizeF estimatedItemSize) : numColumns(numColumns)
{
    this->estimatedItemSize = estimatedItemSize;
}

void ColumnFlowLayout::prepareLayout()
{
    CollectionViewFlowLayout::prepareLayout();
    CollectionView* view = collectionView();
    if (!view)
        return;
    // Callers must not ask for fewer than one column; such a layout places nothing.
    placeable_ = numColumns >= 1;
    if (!placeable_)
        return;
    const double available = view->width() - sectionInset.left - sectionInset.right;
    // One spacing is taken off per column: with 300 available, a spacing of 10 and 3 columns, each
    // item is 90 wide and the row takes 290.
    const double width = (available - minimumInteritemSpacing * numColumns) / numColumns;
    view->updateGeometry();
    itemSize = QSizeF(width, estimatedItemSize.height());
    // The height carries over from call to call through the estimate, while the width is worked
    // out anew from the view each time.
    estimatedItemSize = itemSize;
}

CollectionView::CollectionView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setCollectionViewLayout(std::make_unique<CollectionViewFlowLayout>());
}

CollectionView::~CollectionView()
{
    // Cuts the group's finished signal, so that its completion does not run while the view is
    // being torn down.
    if (animations_)
        animations_->disconnect();
}

void CollectionView::setCollectionViewLayout(std::unique_ptr<CollectionViewLayout> layout)
{
    layout_ = std::move(layout);
    // Set before the layout is invalidated, as a flow layout without its view yields no frames.
    if (layout_)
        layout_->collectionView_ = this;
    invalidateLayout();
}

void CollectionView::registerItem(const ViewRegistrationInfo& info)
{
    registrations_.insert(info.reuseIdentifier, info.registrationMethod);
    // Items made by the earlier registration are not handed out again.
    for (CollectionViewItem* item : reusable_.take(info.reuseIdentifier))
        item->deleteLater();
}

// Prefers the item discarded last and builds one only when the pool is empty. A pooled item comes
// back with its old content, so the data source has to configure it every time. An unregistered
// identifier ends the process.
CollectionViewItem* CollectionView::makeItem(const QString& identifier, IndexPath)
{
    auto& pool = reusable_[identifier];
    if (!pool.empty()) {
        CollectionViewItem* item = pool.back();
        pool.pop_back();
        return item;
    }
    const auto found = registrations_.constFind(identifier);
    if (found == registrations_.cend() || !found->fromClass)
        qFatal("No collection view item is registered under \"%s\"", qPrintable(identifier));
    CollectionViewItem* item = found->fromClass();
    item->setParent(this);
    item->setProperty(kReuseIdentifier, identifier);
    return item;
}

CollectionViewItem* CollectionView::load(int index)
{
    CollectionViewItem* item = dataSource_ ? dataSource_->itemForIndexPath(this, {index, 0}) : nullptr;
    if (item) {
        QWidget* view = item->view();
        view->setParent(this);
        // Hidden until place gives it a frame; being hidden is also how place recognises an item
        // to fade in.
        view->hide();
    }
    return item;
}

// Pools the item instead of deleting it, after undoing its selection, hiding it and ending its
// fade. An item whose view was never loaded does not get one here.
void CollectionView::discard(CollectionViewItem* item)
{
    if (!item)
        return;
    item->setSelected(false);
    if (item->isViewLoaded()) {
        item->view()->hide();
        if (Layer* layer = Layer::existing(item->view()))
            layer->removeAnimation(QStringLiteral("collection.appear"));
    }
    reusable_[item->property(kReuseIdentifier).toString()].push_back(item);
}

void CollectionView::stopAnimations()
{
    // Moves of a running batch jump to their end; the batch itself runs its time out, so that its
    // completion comes when it would have.
    if (!animations_)
        return;
    // Runs backwards, since taking an animation out shifts those behind it. The pause is left in
    // and keeps the group running.
    for (int i = animations_->animationCount() - 1; i >= 0; --i) {
        QAbstractAnimation* animation = animations_->animationAt(i);
        if (qobject_cast<QPauseAnimation*>(animation))
            continue;
        animation->setCurrentTime(animation->totalDuration());
        delete animations_->takeAnimation(i);
    }
}

void CollectionView::reloadData()
{
    stopAnimations();
    // The old items go to the pool before any loading, so that load can hand them out again.
    for (CollectionViewItem* item : items_)
        discard(item);
    items_.clear();
    selection_.clear();
    const int count = dataSource_ ? std::max(0, dataSource_->numberOfItems(this, 0)) : 0;
    for (int i = 0; i < count; ++i)
        items_.push_back(load(i));
    place(false, nullptr);
}

// Only notes the indices. Like the three edit calls below, it takes effect only inside the updates
// callback of performBatchUpdates and is ignored elsewhere.
void CollectionView::deleteItems(const std::set<IndexPath>& indexPaths)
{
    if (edits_)
        for (int item : itemsOf(indexPaths))
            edits_->deleted.push_back(item);
}

void CollectionView::insertItems(const std::set<IndexPath>& indexPaths)
{
    if (edits_)
        for (int item : itemsOf(indexPaths))
            edits_->inserted.push_back(item);
}

void CollectionView::reloadItems(const std::set<IndexPath>& indexPaths)
{
    if (edits_)
        for (int item : itemsOf(indexPaths))
            edits_->updated.push_back(item);
}

void CollectionView::moveItem(IndexPath from, IndexPath to)
{
    if (edits_)
        edits_->moved.push_back({from.item, to.item});
}

// Collects the edits made by updates, then matches old items to new positions. The data source
// must report the new count by the time updates returns. The completion gets false after a
// fallback reload and true otherwise; without animation it runs before this call returns.
void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion,
                                         bool animated)
{
    stopAnimations();
    const int oldCount = int(items_.size());
    edits_ = Edits{};
    if (updates)
        updates();
    const Edits edits = *edits_;
    edits_.reset();
    const int newCount = dataSource_ ? std::max(0, dataSource_->numberOfItems(this, 0)) : 0;
    // Holds, for each new position, the index of the old item that moves there, or a negative
    // number where one has to be loaded.
    const auto sources = batchSources(oldCount, edits.deleted, edits.inserted, edits.moved);
    // Reload indices count in the old list and must not name an item deleted in the same batch.
    const bool updatesFit = std::all_of(edits.updated.begin(), edits.updated.end(), [&](int index) {
        return index >= 0 && index < oldCount &&
               std::find(edits.deleted.begin(), edits.deleted.end(), index) == edits.deleted.end();
    });
    if (!sources || int(sources->size()) != newCount || !updatesFit) {
        qCWarning(lcCollections) << "Batch update does not fit the data (" << oldCount << "items before," << newCount
                                 << "after); reloading";
        reloadData();
        if (completion)
            completion(false);
        return;
    }

    std::vector<CollectionViewItem*> next(std::size_t(newCount), nullptr);
    std::vector<char> reused(std::size_t(oldCount), 0);
    std::set<IndexPath> selection;
    for (int j = 0; j < newCount; ++j) {
        const int source = (*sources)[std::size_t(j)];
        const bool updated = source >= 0 && std::find(edits.updated.begin(), edits.updated.end(), source) !=
                                                edits.updated.end();
        // With sources {1, 2, -1} and no reloads, slots 0 and 1 take old items 1 and 2, old item 0
        // is discarded and slot 2 is loaded; a selection on old item 2 moves to slot 1. A reloaded
        // item is skipped here, so it is replaced and loses its selection.
        if (source >= 0 && !updated) {
            next[std::size_t(j)] = items_[std::size_t(source)];
            reused[std::size_t(source)] = 1;
            if (selection_.count({source, 0}))
                selection.insert({j, 0});
        }
    }
    for (int i = 0; i < oldCount; ++i)
        if (!reused[std::size_t(i)])
            discard(items_[std::size_t(i)]);
    items_ = next;
    for (int j = 0; j < newCount; ++j)
        if (!items_[std::size_t(j)])
            items_[std::size_t(j)] = load(j);
    selection_ = selection;
    for (const IndexPath& path : selection_)
        if (CollectionViewItem* item = itemAtIndexPath(path))
            item->setSelected(true);

    if (!animated || !isVisible()) {
        place(false, nullptr);
        if (completion)
            completion(true);
        return;
    }
    auto* group = new QParallelAnimationGroup(this);
    // The batch lasts its full time even when nothing moves, so that completions come alike.
    group->addAnimation(new QPauseAnimation(kAnimationMs));
    place(true, group);
    animations_ = group;
    connect(group, &QAbstractAnimation::finished, this, [group, completion = std::move(completion)] {
        // Deleted later, because the group is still emitting its signal at this point.
        group->deleteLater();
        if (completion)
            completion(true);
    });
    group->start();
}

void CollectionView::place(bool animated, QParallelAnimationGroup* group)
{
    if (!layout_)
        return;
    // Comes first, since a column layout works out its item size here and the frames depend on it.
    layout_->prepareLayout();
    const std::vector<QRectF> frames = layout_->itemFrames();
    const QSizeF content = layout_->collectionViewContentSize();
    // Compared first because updateGeometry can resize the view and lead back here through
    // resizeEvent; an unchanged size ends that round.
    if (content != contentSize_) {
        contentSize_ = content;
        updateGeometry();
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        CollectionViewItem* item = items_[i];
        if (!item)
            continue;
        QWidget* view = item->view();
        if (i >= frames.size() || frames[i].isEmpty()) {
            view->hide();
            continue;
        }
        // Rounds outwards: an x of 10.5 with a width of 89.3 becomes 10 with a width of 90.
        const QRect target = frames[i].toAlignedRect();
        // isHidden concerns this view alone, while isVisible would also be false under a hidden
        // ancestor.
        const bool wasShown = !view->isHidden();
        if (animated && group && wasShown && view->geometry() != target) {
            auto* move = new QPropertyAnimation(view, "geometry");
            move->setDuration(kAnimationMs);
            move->setStartValue(view->geometry());
            move->setEndValue(target);
            move->setEasingCurve(QEasingCurve::InOutQuad);
            group->addAnimation(move);
        } else {
            view->setGeometry(target);
        }
        if (!wasShown) {
            view->show();
            if (animated && group) {
                // New items fade in where they belong.
                Layer* layer = Layer::of(view);
                auto* fade = new QVariantAnimation;
                fade->setDuration(kAnimationMs);
                fade->setStartValue(0.0);
                fade->setEndValue(1.0);
                connect(fade, &QVariantAnimation::valueChanged, layer,
                        [layer](const QVariant& value) { layer->setOpacity(value.toDouble()); });
                // Set before the first tick, so that the view does not flash at full opacity. The
                // fade belongs to the Layer and not to the group, so stopAnimations leaves it
                // running and discard ends it by its key.
                layer->setOpacity(0);
                layer->addAnimation(QStringLiteral("collection.appear"), fade);
            }
        }
    }
    Q_EMIT layoutDone();
}

void CollectionView::invalidateLayout()
{
    stopAnimations();
    place(false, nullptr);
}

// Returns every loaded item, including those that place hid or that are scrolled out of sight.
std::vector<CollectionViewItem*> CollectionView::visibleItems() const
{
    std::vector<CollectionViewItem*> items;
    for (CollectionViewItem* item : items_)
        if (item)
            items.push_back(item);
    return items;
}

std::set<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    std::set<IndexPath> paths;
    for (int i = 0; i < int(items_.size()); ++i)
        if (items_[std::size_t(i)])
            paths.insert({i, 0});
    return paths;
}

// Null for another section, an index out of range or an empty slot, so callers have to test the
// result.
CollectionViewItem* CollectionView::itemAtIndexPath(IndexPath indexPath) const
{
    if (indexPath.section != 0 || indexPath.item < 0 || indexPath.item >= int(items_.size()))
        return nullptr;
    return items_[std::size_t(indexPath.item)];
}

std::optional<IndexPath> CollectionView::indexPathForItem(const CollectionViewItem* item) const
{
    const auto found = std::find(items_.begin(), items_.end(), item);
    // A null item is ruled out here because it would match an empty slot.
    if (!item || found == items_.end())
        return std::nullopt;
    return IndexPath{int(found - items_.begin()), 0};
}

// Clips the view by each ancestor up to its window, in the view's own coordinates. A view 400 high
// at y -100 in a parent 200 high shows y 100 to 300.
QRect CollectionView::visibleRect() const
{
    QRect visible = rect();
    const QWidget* widget = this;
    QPoint offset;
    while (!widget->isWindow() && widget->parentWidget()) {
        offset += widget->pos();
        widget = widget->parentWidget();
        visible &= widget->rect().translated(-offset);
    }
    return visible;
}

// Without multiple selection the earlier choice is dropped first, but all the given paths are
// still selected. Paths without an item are skipped. The data source is told nothing here; only a
// click does that.
void CollectionView::selectItems(const std::set<IndexPath>& indexPaths)
{
    if (!allowsMultipleSelection)
        deselectAll();
    for (const IndexPath& path : indexPaths)
        if (CollectionViewItem* item = itemAtIndexPath(path)) {
            selection_.insert(path);
            item->setSelected(true);
        }
}

void CollectionView::deselectAll()
{
    for (const IndexPath& path : selection_)
        if (CollectionViewItem* item = itemAtIndexPath(path))
            item->setSelected(false);
    selection_.clear();
}

QSize CollectionView::sizeHint() const
{
    return QSize(qCeil(contentSize_.width()), qCeil(contentSize_.height()));
}

QSize CollectionView::minimumSizeHint() const
{
    // A width of 0 lets a parent make the view narrower and the rows break anew, while the height
    // stays at the full content.
    return QSize(0, qCeil(contentSize_.height()));
}

void CollectionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Row breaks and column widths depend on the view's width. A move still under way jumps to its
    // end.
    invalidateLayout();
}

void CollectionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isSelectable) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Where frames overlap, the item with the lowest index takes the click. Without a hit the
    // event goes on to QWidget.
    for (int i = 0; i < int(items_.size()); ++i) {
        CollectionViewItem* item = items_[std::size_t(i)];
        if (!item || item->view()->isHidden() || !item->view()->geometry().contains(event->position().toPoint()))
            continue;
        event->accept();
        const IndexPath path{i, 0};
        // A chosen item is not chosen again.
        if (selection_.count(path))
            return;
        selectItems({path});
        // Last: the owner may take the view away.
        if (dataSource_)
            dataSource_->didSelectItems(this, {path});
        return;
    }
    QWidget::mousePressEvent(event);
}

void CollectionView::paintEvent(QPaintEvent*)
{
    if (backgroundColors.empty())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColors.front());
}

ContentSizedCollectionView::ContentSizedCollectionView(QWidget* parent) : CollectionView(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ContentSizedCollectionView::intrinsicContentSize() const
{
    // A set contentHeight wins and is paired with the view's current width; otherwise the layout
    // adds up its frames afresh.
    if (!contentHeight) {
        CollectionViewLayout* layout = collectionViewLayout();
        return layout ? layout->collectionViewContentSize().toSize() : QSize(0, 0);
    }
    return QSize(width(), qRound(*contentHeight));
}

// The width between the side insets of a flow layout; with another layout, or none, the full
// width.
double sectionWidth(const CollectionView* view)
{
    if (auto* flow = dynamic_cast<CollectionViewFlowLayout*>(view->collectionViewLayout()))
        return view->width() - flow->sectionInset.left - flow->sectionInset.right;
    return view->width();
}

} // namespace HalvorenUI

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Collections/AnyViewModel.h"

namespace HalvorenUI {

CollectionViewItemTrackingViewState::CollectionViewItemTrackingViewState(QWidget* view, QColor shadow)
    : color(std::move(shadow)), view_(view)
{
}

std::unique_ptr<CollectionViewItemTrackingViewState> CollectionViewItemTrackingViewState::defaultFor(QWidget* view)
{
    return std::make_unique<CollectionViewItemTrackingViewState>(view, Colors::hoverWhite());
}

// Runs the shadow radius evenly between the two values, so from 0 to 8 it is 4 after 100 ms. The
// layer is the connection's context, so no value arrives after it is gone.
void CollectionViewItemTrackingViewState::animate(double from, double to)
{
    Layer* layer = view_ ? Layer::existing(view_) : nullptr;
    if (!layer)
        return;
    auto* animation = new QVariantAnimation;
    animation->setDuration(200);
    animation->setStartValue(from);
    animation->setEndValue(to);
    const QColor shadow = color;
    QObject::connect(animation, &QVariantAnimation::valueChanged, layer,
            [layer, shadow](const QVariant& value) { layer->setShadow(shadow, value.toDouble()); });
    // Clears the opposite run first, so that a quick enter and exit do not both drive the shadow.
    layer->removeAllAnimations();
    layer->addAnimation(kKey, animation);
}

void CollectionViewItemTrackingViewState::onMouseEntered()
{
    animate(0, 8);
}

void CollectionViewItemTrackingViewState::onMouseExited()
{
    animate(8, 0);
}

// Puts the shadow in place with a radius of 0, ready for the pointer to arrive.
void CollectionViewItemTrackingViewState::viewDidLayout()
{
    if (!view_ || view_->width() < 4 || view_->height() < 4)
        return;
    if (Layer* layer = Layer::existing(view_))
        layer->setShadow(color, 0);
}

} // namespace HalvorenUI

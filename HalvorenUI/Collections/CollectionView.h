#pragma once

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <typeinfo>
#include <vector>

#include "HalvorenUI/Layout/ViewHelpers.h"
#include "base/ViewController.h"

class QParallelAnimationGroup;

namespace HalvorenUI {

class CollectionView;

// An item's place in a collection view: its index in its section, and the section.
struct IndexPath {
    int item = 0;
    int section = 0;
    auto operator<=>(const IndexPath&) const = default;
};

// One shown item: a controller whose view the collection view places. Made by the factory registered
// under its reuse identifier, configured by the data source, put back for reuse when it leaves.
class CollectionViewItem : public HalvorenBase::ViewController {
    Q_OBJECT
public:
    explicit CollectionViewItem(QObject* parent = nullptr);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }

protected:
    // A plain layer-backed view.
    QWidget* loadView() override;

private:
    bool selected_ = false;
};

// The unqualified name of a type (no namespaces or enclosing types): "MenuItemCell".
template <typename T> QString unqualifiedTypeName()
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(T).name());
    std::free(demangled);
    const int last = name.lastIndexOf(QLatin1String("::"));
    return last < 0 ? name : name.mid(last + 2);
}

// How an item class is made: from the class (its factory). Items from interface files have no form here.
struct ViewRegistrationMethod {
    std::function<CollectionViewItem*()> fromClass;
};

// The registration of an item class under its reuse identifier, the class's unqualified name. Two
// classes of one name collide: the later registration wins.
struct ViewRegistrationInfo {
    QString reuseIdentifier;
    ViewRegistrationMethod registrationMethod;

    template <typename Cell> static ViewRegistrationInfo of()
    {
        return {unqualifiedTypeName<Cell>(), {[] { return static_cast<CollectionViewItem*>(new Cell); }}};
    }
};

// What a collection view asks of its owner. A plain interface: the view refers to it without owning it.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfItems(CollectionView* view, int section) = 0;
    virtual CollectionViewItem* itemForIndexPath(CollectionView* view, IndexPath indexPath) = 0;
    // The flow layout's size of an item; an invalid size leaves the layout's own.
    virtual QSizeF sizeForItem(CollectionView*, IndexPath) { return QSizeF(-1, -1); }
    virtual void didSelectItems(CollectionView*, const std::set<IndexPath>&) {}
};

// Places the items of a collection view.
class CollectionViewLayout {
public:
    virtual ~CollectionViewLayout() = default;
    // Runs before every placement pass.
    virtual void prepareLayout() {}
    // The frames of the view's items, in item order, and the size they need.
    virtual std::vector<QRectF> itemFrames() = 0;
    virtual QSizeF collectionViewContentSize() = 0;
    CollectionView* collectionView() const { return collectionView_; }

private:
    friend class CollectionView;
    QPointer<CollectionView> collectionView_;
};

// Rows of items left to right, wrapping at the view's width inside the section insets. An item's size is
// the data source's when it gives one, else itemSize, else estimatedItemSize.
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    QSizeF itemSize{50, 50};
    QSizeF estimatedItemSize{0, 0};
    double minimumInteritemSpacing = 10;
    double minimumLineSpacing = 10;
    EdgeInsets sectionInset;

    std::vector<QRectF> itemFrames() override;
    QSizeF collectionViewContentSize() override;

protected:
    // Whether prepareLayout found the items placeable.
    bool placeable_ = true;
};

// A flow layout of numColumns equal columns: an item is one column wide and as high as the estimate
// given here. The inter-item spacing is taken numColumns times (one spacing of slack at a row's end).
// A column count below 1 lays nothing out.
class ColumnFlowLayout : public CollectionViewFlowLayout {
public:
    ColumnFlowLayout(int numColumns, QSizeF estimatedItemSize);
    const int numColumns;
    void prepareLayout() override;
};

// A list of item views placed by its layout in one section; sized by its content (a scroll area around it
// gives it room). Batch updates move, fade in and fade out the items over 0.25 seconds; a full reload
// rebuilds them at once. Every item is made when the data is loaded (no lazy making: the library's lists
// are short). Main thread only.
class CollectionView : public QWidget {
    Q_OBJECT
public:
    explicit CollectionView(QWidget* parent = nullptr);
    ~CollectionView() override;

    void setDataSource(CollectionViewDataSource* source) { dataSource_ = source; }
    CollectionViewDataSource* dataSource() const { return dataSource_; }
    CollectionViewLayout* collectionViewLayout() const { return layout_.get(); }
    void setCollectionViewLayout(std::unique_ptr<CollectionViewLayout> layout);

    // Later registrations under one identifier replace earlier ones.
    void registerItem(const ViewRegistrationInfo& info);
    // A reusable item registered under the identifier, or a new one; an identifier nothing is registered
    // under stops the process (a programming error, as a missing image).
    CollectionViewItem* makeItem(const QString& identifier, IndexPath indexPath);

    virtual void reloadData();
    // Runs the block, which edits the data source and tells the view through the calls below, then shows
    // the change: animated when asked, at once otherwise. The completion gets whether the animations ran
    // to their end. Edits that do not fit the data are logged and the view reloads instead (the
    // completion then gets false).
    virtual void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion,
                                     bool animated = true);
    virtual void deleteItems(const std::set<IndexPath>& indexPaths);
    virtual void insertItems(const std::set<IndexPath>& indexPaths);
    virtual void reloadItems(const std::set<IndexPath>& indexPaths);
    virtual void moveItem(IndexPath from, IndexPath to);

    int numberOfItems() const { return int(items_.size()); }
    // The items made for the data, in order (all of them: see the class comment).
    std::vector<CollectionViewItem*> visibleItems() const;
    std::set<IndexPath> indexPathsForVisibleItems() const;
    CollectionViewItem* itemAtIndexPath(IndexPath indexPath) const;
    std::optional<IndexPath> indexPathForItem(const CollectionViewItem* item) const;
    // The part of the view not clipped by its ancestors (a scroll area's viewport), in its coordinates.
    QRect visibleRect() const;

    bool isSelectable = true;
    bool allowsMultipleSelection = false;
    std::set<IndexPath> selectionIndexPaths() const { return selection_; }
    // Code selections tell no one.
    void selectItems(const std::set<IndexPath>& indexPaths);
    void deselectAll();

    std::vector<QColor> backgroundColors;
    // Runs the layout again and places the items where it says.
    void invalidateLayout();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void layoutDone();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Edits {
        std::vector<int> deleted, inserted, updated;
        std::vector<std::pair<int, int>> moved;
    };
    void place(bool animated, QParallelAnimationGroup* group);
    void discard(CollectionViewItem* item);
    CollectionViewItem* load(int index);
    void stopAnimations();

    CollectionViewDataSource* dataSource_ = nullptr;
    std::unique_ptr<CollectionViewLayout> layout_;
    QHash<QString, ViewRegistrationMethod> registrations_;
    QHash<QString, std::vector<CollectionViewItem*>> reusable_;
    std::vector<CollectionViewItem*> items_;
    std::set<IndexPath> selection_;
    std::optional<Edits> edits_;
    QPointer<QParallelAnimationGroup> animations_;
    QSizeF contentSize_;
};

// A collection view whose preferred size follows its content: its layout's content size, or the view's
// width by contentHeight when that is set (setting it does not ask for a new size by itself).
class ContentSizedCollectionView : public CollectionView {
    Q_OBJECT
public:
    explicit ContentSizedCollectionView(QWidget* parent = nullptr);
    std::optional<double> contentHeight;
    QSize intrinsicContentSize() const;
    void invalidateIntrinsicContentSize() { updateGeometry(); }
    QSize sizeHint() const override { return intrinsicContentSize(); }
    QSize minimumSizeHint() const override { return QSize(0, intrinsicContentSize().height()); }
};

// The width a flow layout leaves for a section: the bounds less the section insets (the bounds for any
// other layout).
double sectionWidth(const CollectionView* view);

} // namespace HalvorenUI

#pragma once

#include <memory>

#include "HalvorenUI/Collections/CollectionViewDriver.h"
#include "HalvorenUI/Hover/Trackable.h"

namespace HalvorenUI {

// A view model of any kind behind one type, so that different kinds stand in one list: its item wrapped
// for the diff, its identifier and registration copied when wrapped, and configuring, sizing and choosing
// passed on to the live view model (a cell or a chosen value of another type is ignored).
class AnyViewModel : public CollectionCellViewModel<AnyDifferentiable, CollectionViewItem> {
public:
    template <typename VM>
    explicit AnyViewModel(std::shared_ptr<VM> model)
        : base_(model), item_(model->item()), registration_(model->registrationInfo())
    {
        accessibilityIdentifier = model->accessibilityIdentifier;
        VM* live = model.get();
        applyCell_ = [live](CollectionViewItem* cell) {
            if (auto* own = dynamic_cast<typename VM::Cell*>(cell))
                live->applyViewModel(own);
        };
        calculateSize_ = [live](CollectionView* view, IndexPath path) { return live->sizeForItem(view, path); };
        didSelect = [live](const AnyDifferentiable& value) {
            const auto* item = std::any_cast<typename VM::Item>(&value.base());
            if (item && live->didSelect)
                live->didSelect(*item);
        };
    }
    AnyViewModel(const AnyViewModel&) = delete;
    AnyViewModel& operator=(const AnyViewModel&) = delete;

    const AnyDifferentiable& item() const override { return item_; }
    const ViewRegistrationInfo& registrationInfo() const override { return registration_; }
    void applyViewModel(CollectionViewItem* cell) override
    {
        if (applyCell_)
            applyCell_(cell);
    }
    QSizeF sizeForItem(CollectionView* view, IndexPath path) override
    {
        return calculateSize_ ? calculateSize_(view, path) : QSizeF(0, 0);
    }

private:
    std::shared_ptr<void> base_;
    AnyDifferentiable item_;
    ViewRegistrationInfo registration_;
    std::function<void(CollectionViewItem*)> applyCell_;
    std::function<QSizeF(CollectionView*, IndexPath)> calculateSize_;
};

// An item's hover look: a shadow that grows to a radius of 8 in 0.2 seconds while the pointer is over
// it. viewDidLayout (its owner calls it after laying the item out) sets the shadow up on items of at
// least 4 × 4. Does nothing once the view is gone.
class CollectionViewItemTrackingViewState : public TrackableViewStateProtocol {
public:
    static inline const QString kKey = QStringLiteral("cell.hover");
    CollectionViewItemTrackingViewState(QWidget* view, QColor color);
    // "hoverWhite".
    static std::unique_ptr<CollectionViewItemTrackingViewState> defaultFor(QWidget* view);
    void onMouseEntered() override;
    void onMouseExited() override;
    void viewDidLayout() override;
    QColor color;

private:
    void animate(double from, double to);
    QPointer<QWidget> view_;
};

} // namespace HalvorenUI

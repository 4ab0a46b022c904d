#pragma once

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "HalvorenUI/Collections/CollectionView.h"
#include "HalvorenUI/Collections/CollectionViewDriver.h"
#include "HalvorenUI/Hover/Trackable.h"

namespace HalvorenUI {

class StackView;

// An entry of the pop-up menu. Implementers also give the diff's differenceIdentifier() and
// isContentEqual(const Self&).
class MenuItemProtocol {
public:
    virtual ~MenuItemProtocol() = default;
    virtual QIcon image() const { return {}; }
    virtual std::optional<QFont> font() const { return std::nullopt; }
    virtual QString title() const = 0;
    virtual bool isDefault() const { return false; }
    virtual QString defaultLabel() const { return QStringLiteral("DEFAULT"); }
    virtual bool isSelected() const { return false; }
};

// One 56-high row of the menu: an optional 18 × 18 icon, the title and, for the default entry, a rounded
// tag; the hover look comes from the tracking state its view model gives it. Main thread only.
class MenuItemCell : public CollectionViewItem, public Trackable {
    Q_OBJECT
public:
    static constexpr double preferredHeight = 56;

    explicit MenuItemCell(QObject* parent = nullptr);
    ~MenuItemCell() override;

    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    QLabel* itemImageView() const { return itemImageView_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* defaultTagLabel() const { return defaultTagLabel_; }
    QWidget* defaultTagView() const { return defaultTagView_; }
    void setImage(const QIcon& image);
    // Sets the tag's text and keeps the tag 8 wider than it.
    void setDefaultLabel(const QString& text);

    QWidget* trackedView() override { return view(); }

protected:
    void viewDidLoad() override;

private:
    QColor backgroundColor_ = Qt::transparent;
    QLabel* itemImageView_;
    QLabel* titleLabel_;
    QLabel* defaultTagLabel_;
    QWidget* defaultTagView_;
    StackView* stackView_ = nullptr;
};

// A row's background: its pair of colours (by whether the entry is the selected one) animated on the
// row's layer while the pointer is over it. Making it sets the row's background at once.
class MenuItemCellTrackingViewState : public TrackableViewStateProtocol {
public:
    MenuItemCellTrackingViewState(MenuItemCell* cell, bool isSelected, TrackableColorState defaultColor,
                                  TrackableColorState selectedColor);
    // Unselected: clear → "hoverWhite"; selected: "hoverWhiteSelected" in both.
    static std::unique_ptr<MenuItemCellTrackingViewState> defaultFor(MenuItemCell* cell, bool isSelected);
    void onMouseEntered() override;
    void onMouseExited() override;

    const bool isSelected;
    const TrackableColorState defaultColor;
    const TrackableColorState selectedColor;

private:
    QPointer<MenuItemCell> cell_;
};

// The view model of a menu row: the entry, whether a default entry shows its tag, and what choosing it
// does.
template <typename T> class MenuItemCellViewModel : public CollectionCellViewModel<T, MenuItemCell> {
public:
    MenuItemCellViewModel(T item, bool showsTag, std::function<void(const T&)> onSelect = {})
        : showsDefaultTag(showsTag), item_(std::move(item))
    {
        this->didSelect = std::move(onSelect);
    }
    const T& item() const override { return item_; }
    const ViewRegistrationInfo& registrationInfo() const override
    {
        static const ViewRegistrationInfo info = ViewRegistrationInfo::of<MenuItemCell>();
        return info;
    }
    void applyViewModel(MenuItemCell* cell) override
    {
        cell->setTrackingViewState(MenuItemCellTrackingViewState::defaultFor(cell, item_.isSelected()));
        const QIcon image = item_.image();
        cell->itemImageView()->setHidden(image.isNull());
        cell->setImage(image);
        cell->titleLabel()->setText(item_.title());
        if (const auto font = item_.font())
            cell->titleLabel()->setFont(*font);
        cell->defaultTagView()->setVisible(item_.isDefault() && showsDefaultTag);
        cell->setDefaultLabel(item_.defaultLabel());
    }
    QSizeF sizeForItem(CollectionView* collectionView, IndexPath) override
    {
        return {sectionWidth(collectionView), MenuItemCell::preferredHeight};
    }

    bool showsDefaultTag;

private:
    T item_;
};

} // namespace HalvorenUI

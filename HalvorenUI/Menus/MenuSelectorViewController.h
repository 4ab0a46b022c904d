#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "HalvorenUI/Collections/CollectionView.h"
#include "HalvorenUI/Collections/CollectionViewDriver.h"
#include "HalvorenUI/Menus/MenuItemCell.h"
#include "HalvorenUI/Menus/MenuSelectorWindow.h"
#include "HalvorenUI/Modal/ModalView.h"

namespace HalvorenUI {

// What the pop-up menu does whatever its entry type: its list, its root view that reports presses outside
// the list, showing it inside a view or in a floating panel under another, and the fades.
class MenuSelectorViewControllerBase : public HalvorenBase::ViewController {
public:
    static constexpr double rowHeight = MenuItemCell::preferredHeight;

    // Called when a press outside the list dismisses the menu, before it fades out.
    std::function<void()> onHide;

    ContentSizedCollectionView* collectionView() const { return collectionView_; }
    bool enableScrolling() const { return enableScrolling_; }
    bool showsDefaultTags() const { return showsDefaultTags_; }
    MenuSelectorWindow* panel() const { return panel_; }

    // Into the container (the parent's view by default) by the constraints the block gives; the parent
    // controller owns the menu while it is shown there. It fades in once on screen.
    void show(HalvorenBase::ViewController* parent, QWidget* container,
              const std::function<Constraints(QWidget*, QWidget*)>& makeConstraints);
    void show(HalvorenBase::ViewController* parent, const std::function<Constraints(QWidget*, QWidget*)>& makeConstraints);
    // In a floating panel w wide whose top left is the bottom left of the view moved by the offset (screen
    // direction: y grows downwards), as high as the list, cut at the bottom of the screen's available
    // area. Nothing when the view is not on screen.
    void show(QWidget* from, double width, QPoint offset);
    // Fades out, then leaves the parent and the container, and closes the panel.
    void hide();
    bool isShown() const { return shown_; }

    // The panel's frame for a view, width, offset and list height in an available area, or nothing when
    // the view is not on screen.
    static std::optional<QRect> panelFrame(QWidget* from, double width, QPoint offset, double listHeight,
                                           QRect availableArea);

protected:
    MenuSelectorViewControllerBase(bool enableScrolling, bool showsDefaultTags, QObject* parent);
    ~MenuSelectorViewControllerBase() override;
    QWidget* loadView() override;
    void viewDidAppear() override;
    double listHeight() const;
    void setRowCount(int rows);

private:
    void showAnimation();

    ContentSizedCollectionView* collectionView_;
    const bool enableScrolling_;
    const bool showsDefaultTags_;
    QPointer<MenuSelectorWindow> panel_;
    bool shown_ = false;
};

// A pop-up menu of entries of type T (a MenuItemProtocol with the diff's identity): one 56-high row an
// entry. Choosing a row hides the menu and reports the entry through onAction (onHide is not called); a
// press outside calls onHide and hides it. Main thread only.
template <typename T> class MenuSelectorViewController : public MenuSelectorViewControllerBase {
public:
    using ViewModel = MenuItemCellViewModel<T>;

    MenuSelectorViewController(std::vector<T> items, bool enableScrolling, bool showsDefaultTags,
                               std::function<void(const T&)> onAction, QObject* parent = nullptr)
        : MenuSelectorViewControllerBase(enableScrolling, showsDefaultTags, parent),
          registrationInfo(ViewRegistrationInfo::of<MenuItemCell>()),
          collectionViewDriver_(std::make_shared<CollectionViewDriver<ViewModel>>(collectionView(),
                                                                                 std::vector{registrationInfo}))
    {
        setItems(std::move(items), std::move(onAction));
    }

    // Replaces the entries and what choosing one does; a shown menu animates the change.
    void setItems(std::vector<T> items, std::function<void(const T&)> onAction)
    {
        std::vector<std::shared_ptr<ViewModel>> models;
        QPointer<MenuSelectorViewControllerBase> self(this);
        for (T& item : items)
            models.push_back(std::make_shared<ViewModel>(std::move(item), showsDefaultTags(),
                                                         [self, onAction](const T& chosen) {
                                                             if (self)
                                                                 self->hide();
                                                             if (onAction)
                                                                 onAction(chosen);
                                                         }));
        setRowCount(int(models.size()));
        collectionViewDriver_->update(std::move(models));
    }

    const std::shared_ptr<CollectionViewDriver<ViewModel>>& collectionViewDriver() const { return collectionViewDriver_; }
    const ViewRegistrationInfo registrationInfo;

private:
    std::shared_ptr<CollectionViewDriver<ViewModel>> collectionViewDriver_;
};

} // namespace HalvorenUI

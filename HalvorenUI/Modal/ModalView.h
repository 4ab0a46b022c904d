#pragma once

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "HalvorenUI/Layout/ViewHelpers.h"
#include "base/ViewController.h"

namespace HalvorenUI {

// Reports left presses anywhere in the application that land neither on this view nor on one of its
// ignored views, compared by global position (so a press in another window counts by where it is on
// screen). Presses are never consumed: the target still gets its click. One application event filter
// per view, replaced when the ignored views change and removed when the view goes. Main thread only.
class ModalView : public QWidget {
public:
    explicit ModalView(std::vector<QWidget*> ignoring = {}, QWidget* parent = nullptr);
    ~ModalView() override;

    std::function<void()> onClickOutside;

    // Installs a new filter for these views in place of the one before.
    void setIgnoringViews(std::vector<QWidget*> ignoring);

    // How many filters of modal views are installed in the application (one per live view).
    static int installedMonitorCount();

private:
    class Monitor;
    std::unique_ptr<Monitor> monitor_;
};

// A controller whose root view is a ModalView; the content added to it is its only ignored view.
class ModalViewController : public HalvorenBase::ViewController {
public:
    using HalvorenBase::ViewController::ViewController;

    ModalView* modalView() { return static_cast<ModalView*>(view()); }
    // Puts the content's view into the root view by the block's constraints, adds the controller as a
    // child, and reports presses outside the content through onClickOutside (when given).
    void addContent(HalvorenBase::ViewController* content, const std::function<Constraints(QWidget*, QWidget*)>& block,
                    std::function<void()> onClickOutside = {});

protected:
    QWidget* loadView() override;
};

// An empty-state screen: an optional 86 × 86 image above a centred title, 24 from the top.
class EmptyViewController : public HalvorenBase::ViewController {
public:
    explicit EmptyViewController(const QString& title, const QIcon& image = {}, QObject* parent = nullptr);

    QLabel* imageView() const { return imageView_; }
    QLabel* titleLabel() const { return titleLabel_; }

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    QLabel* imageView_;
    QLabel* titleLabel_;
};

} // namespace HalvorenUI

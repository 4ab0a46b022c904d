#pragma once

#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Tabs/TabControlView.h"
#include "base/ViewController.h"

namespace HalvorenUI {

// A tab strip 76 high over a content area that shows one child controller: the one the handler gives
// for the selected item, asked when the view loads and on every click of a tab. A handler that gives
// none leaves the page on screen, and it stays recorded, so the next page given replaces it. Children
// are shared: an owner may keep its pages and give the same one again (then nothing changes).
// Main thread only.
template <TabControlItem T> class TabViewController : public HalvorenBase::ViewController {
public:
    using Handler = std::function<std::shared_ptr<HalvorenBase::ViewController>(const T&)>;
    static constexpr int stripHeight = 76;

    TabViewController(std::vector<T> items, Handler onSelection, QObject* parent = nullptr)
        : TabViewController(new TabControlView<T>(std::move(items)), std::move(onSelection), parent)
    {
    }
    // Takes the strip; its selection handler is replaced.
    TabViewController(AnyTabControlView<T>* tabControlView, Handler onSelection, QObject* parent = nullptr)
        : ViewController(parent), onSelection(std::move(onSelection)), tabControlView_(tabControlView),
          contentView_(new QWidget)
    {
        QPointer<QObject> self(this);
        tabControlView_->setOnSelection([self, this](const T& item) {
            if (self)
                setContentViewController(this->onSelection(item));
        });
    }
    ~TabViewController() override
    {
        content_.reset();
        if (!isViewLoaded()) {
            delete tabControlView_;
            delete contentView_;
        }
    }

    Handler onSelection;

    // The strip's selection: writing it moves the strip's bar and leaves the page as it is.
    const std::optional<T>& selectedItem() const { return tabControlView_->selectedItem(); }
    void setSelectedItem(std::optional<T> item) { tabControlView_->setSelectedItem(std::move(item)); }
    AnyTabControlView<T>* tabControlView() const { return tabControlView_; }
    QWidget* contentView() const { return contentView_; }
    HalvorenBase::ViewController* contentViewController() const { return content_.get(); }

protected:
    QWidget* loadView() override
    {
        auto* view = new QWidget;
        Layer::of(view);
        return view;
    }
    void viewDidLoad() override
    {
        if (const auto& selected = tabControlView_->selectedItem())
            setContentViewController(onSelection(*selected));
        auto* layout = new QVBoxLayout(view());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        tabControlView_->setFixedHeight(stripHeight);
        layout->addWidget(tabControlView_);
        layout->addWidget(contentView_, 1);
    }

private:
    void setContentViewController(std::shared_ptr<HalvorenBase::ViewController> next)
    {
        if (!next || next == content_)
            return;
        if (content_)
            content_->removeFromParentViewController();
        content_ = std::move(next);
        addChild(this, content_.get(), contentView_);
        // Shared ownership: this controller must not delete it as its object child.
        content_->setParent(nullptr);
    }

    AnyTabControlView<T>* tabControlView_;
    QWidget* contentView_;
    std::shared_ptr<HalvorenBase::ViewController> content_;
};

} // namespace HalvorenUI

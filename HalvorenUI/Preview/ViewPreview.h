#pragma once

#include <QSizePolicy>
#include <QWidget>

#include <functional>
#include <memory>

#include "base/ViewController.h"

namespace HalvorenUI {

// Wraps a view for the component gallery: the builder runs once, and every ask gives the same view,
// which keeps its own size (it hugs its content).
template <typename View> class ViewPreview {
public:
    explicit ViewPreview(const std::function<View*()>& builder) : view_(builder()) {}
    View* makeView() const
    {
        view_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return view_;
    }
    View* view() const { return view_; }

private:
    View* view_;
};

template <typename Controller> class ViewControllerPreview {
public:
    explicit ViewControllerPreview(const std::function<Controller*()>& builder) : controller_(builder()) {}
    Controller* makeViewController() const { return controller_; }

private:
    Controller* controller_;
};

} // namespace HalvorenUI

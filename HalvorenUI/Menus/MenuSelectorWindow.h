#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

#include "base/ViewController.h"

namespace HalvorenUI {

// The floating panel of the pop-up menu: frameless, above other windows, shown without taking the
// focus from the window it opened over, on every desktop (sticky) where a window manager runs, and
// transparent around its content where a compositing manager runs. Closing it deletes it; the
// controller it showed is its owner's and leaves it before. Main thread only.
class MenuSelectorWindow : public QWidget {
public:
    // Shows the controller's view in a new panel whose top left is origin (screen coordinates) and
    // whose content is at least minSize.
    static MenuSelectorWindow* show(QPoint origin, QSize minSize, HalvorenBase::ViewController* contentViewController);

    HalvorenBase::ViewController* contentViewController() const { return content_; }

private:
    MenuSelectorWindow();
    void makeSticky();
    QPointer<HalvorenBase::ViewController> content_;
};

// The menu's fade, on its view's layer (or, for a panel's content, the panel's opacity: with no
// compositing manager the panel shows at once). Each call replaces animations running on the view.
namespace MenuAnimation {
inline const QString kKey = QStringLiteral("animation.menu");
// Fades the view in from transparent and shows it.
void show(QWidget* view);
// Fades it out, then hides it and calls the handler (also when the fade was cut short).
void hide(QWidget* view, std::function<void()> handler = {});
} // namespace MenuAnimation

} // namespace HalvorenUI

/*
 * Both view callbacks lead to present(), which acts once; they check the renderer view first,
 * because present() dereferences it unchecked.
 */
#include "QtContainerViewController.h"

#include "HalvorenUI/Layout/ViewHelpers.h"

#include <utility>

QtContainerViewController::QtContainerViewController(HVQtBridgeProtocol& dependency, QtRendererView* rendererView,
                                                     QObject* parent)
    : ViewController(parent)
    , qtBridge(dependency)
    , rendererView_(rendererView)
{
}

void QtContainerViewController::viewDidLoad()
{
    // The renderer view may have gone with a window closed before this one loaded.
    if (!rendererView_)
        return;
    HalvorenUI::add<QWidget, QWidget>(view(), rendererView_, [](QWidget* parent, QWidget* renderer) {
        return HalvorenUI::edgesEqualTo(renderer, parent);
    });
    if (!rendererView_->hostsContentInTopLevelWindow())
        present();
}

void QtContainerViewController::viewDidAppear()
{
    if (!rendererView_)
        return;
    // Comes before focusing, which does nothing until the GUI has handed its window over.
    present();
    rendererView_->focusContentView();
}

void QtContainerViewController::present()
{
    // The flag is set before the bridge is called, so a failed presentation is not retried on the
    // next appearance.
    if (std::exchange(presented, true))
        return;
    qtBridge.presentQtApp(*rendererView_);
}

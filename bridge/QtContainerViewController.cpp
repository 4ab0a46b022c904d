#include "QtContainerViewController.h"

#include "HalvorenUI/Layout/ViewHelpers.h"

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
    qtBridge.presentQtApp(*rendererView_);
}

void QtContainerViewController::viewDidAppear()
{
    if (rendererView_)
        rendererView_->focusContentView();
}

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
    HalvorenUI::add<QWidget, QWidget>(view(), rendererView_, [](QWidget* parent, QWidget* renderer) {
        return HalvorenUI::edgesEqualTo(renderer, parent);
    });
    qtBridge.presentQtApp(*rendererView_);
}

void QtContainerViewController::viewDidAppear()
{
    rendererView_->focusContentView();
}

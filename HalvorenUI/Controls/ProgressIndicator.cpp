/*
 * Ties a busy indicator to its controller's life on screen: loading the view centres the indicator
 * in a clear widget, and each appearance or disappearance starts or stops it.
 */
#include "HalvorenUI/Controls/ProgressIndicator.h"

#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

ProgressIndicatorViewController::ProgressIndicatorViewController(ProgressIndicatorView* progressIndicator,
                                                                 QObject* parent)
    : ViewController(parent), progressIndicator_(progressIndicator)
{
}

ProgressIndicatorViewController::~ProgressIndicatorViewController()
{
    // Not yet placed in the view: still the controller's.
    if (progressIndicator_ && !progressIndicator_->parent())
        delete progressIndicator_;
}

QWidget* ProgressIndicatorViewController::loadView()
{
    auto* view = new QWidget;
    Layer::of(view)->setBackgroundColor(Qt::transparent);
    return view;
}

void ProgressIndicatorViewController::viewDidLoad()
{
    // From here the view is the indicator's parent and deletes it, which is why the destructor
    // only deletes one without a parent.
    add<QWidget, QWidget>(view(), progressIndicator_, [](QWidget* parent, QWidget* indicator) {
        return centerEqualTo(indicator, parent);
    });
}

void ProgressIndicatorViewController::viewDidAppear()
{
    // The guarded pointer turns null if the indicator was deleted elsewhere, so both hooks check
    // it first.
    if (progressIndicator_)
        progressIndicator_->startAnimating();
}

void ProgressIndicatorViewController::viewDidDisappear()
{
    if (progressIndicator_)
        progressIndicator_->stopAnimating();
}

} // namespace HalvorenUI

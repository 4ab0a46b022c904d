#pragma once

#include <QWidget>

#include "base/ViewController.h"

namespace HalvorenUI {

// A busy indicator: a view that can start and stop its animation.
class ProgressIndicatorView : public QWidget {
public:
    using QWidget::QWidget;
    virtual void startAnimating() = 0;
    virtual void stopAnimating() = 0;
};

// A ready-made busy screen: the indicator centred on a clear background, animating exactly while the
// controller's view is on screen. It owns the indicator once its view is loaded. Main thread only.
class ProgressIndicatorViewController : public HalvorenBase::ViewController {
public:
    explicit ProgressIndicatorViewController(ProgressIndicatorView* progressIndicator, QObject* parent = nullptr);
    ~ProgressIndicatorViewController() override;
    ProgressIndicatorView* progressIndicator() const { return progressIndicator_; }

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

private:
    QPointer<ProgressIndicatorView> progressIndicator_;
};

} // namespace HalvorenUI

#pragma once

#include <QPointer>

#include "HVQtBridge.h"
#include "QtRendererView.h"
#include "base/ViewController.h"

// Places the renderer view across its whole view and presents the GUI into it, once, when its view is
// loaded (where the GUI's window is a child of the top-level window, when it first appears: only then is
// that window known); every time it has appeared the keyboard goes to the GUI.
class QtContainerViewController : public HalvorenBase::ViewController {
    Q_OBJECT
public:
    // The controller's view takes ownership of the renderer view.
    QtContainerViewController(HVQtBridgeProtocol& dependency, QtRendererView* rendererView, QObject* parent = nullptr);

    // Null once the view holding it has gone.
    QtRendererView* rendererView() const { return rendererView_; }

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;

private:
    void present();

    HVQtBridgeProtocol& qtBridge;
    bool presented = false;
    QPointer<QtRendererView> rendererView_;
};

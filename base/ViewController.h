#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace HalvorenBase {

// Owns one root view, made on first use (loadView, then viewDidLoad), and reports its appearance
// from the view's show and hide events. Child controllers are owned by their parent controller;
// their views go into the parent's views. Main thread only.
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    QWidget* view();
    bool isViewLoaded() const { return !view_.isNull(); }

    ViewController* parentViewController() const { return parent_; }
    const QList<ViewController*>& childViewControllers() const { return children_; }
    // Registers a child whose view the caller has placed (see the layout helpers).
    void addChildViewController(ViewController* child);
    // Leaves the parent controller, then takes the view out of its parent view.
    void removeFromParentViewController();

protected:
    virtual QWidget* loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> view_;
    QPointer<ViewController> parent_;
    QList<ViewController*> children_;
};

} // namespace HalvorenBase

/*
 * Builds the view lazily, watches it through an event filter and keeps the controller tree in two
 * forms at once: parent_ with children_, and QObject parentage for ownership. Both must change
 * together.
 */
#include "base/ViewController.h"

#include <QEvent>

namespace HalvorenBase {

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController()
{
    if (parent_)
        parent_->children_.removeAll(this);
    // QObject's destructor deletes the children after children_ is gone, so they must not reach
    // back through parent_.
    for (ViewController* child : children_)
        child->parent_ = nullptr;
    // Null when a parent widget has already deleted the view.
    delete view_.data();
}

QWidget* ViewController::view()
{
    if (!view_) {
        view_ = loadView();
        // view_ is set before viewDidLoad(), so the hook can call view() without loading again.
        view_->installEventFilter(this);
        viewDidLoad();
    }
    return view_;
}

QWidget* ViewController::loadView()
{
    return new QWidget;
}

void ViewController::addChildViewController(ViewController* child)
{
    if (!child || child == this)
        return;
    // Also keeps a child added twice from being listed twice.
    if (child->parent_)
        child->parent_->children_.removeAll(child);
    child->parent_ = this;
    child->setParent(this);
    children_.append(child);
}

void ViewController::removeFromParentViewController()
{
    if (parent_) {
        parent_->children_.removeAll(this);
        parent_ = nullptr;
        setParent(nullptr);
    }
    if (view_ && view_->parentWidget()) {
        view_->hide();
        view_->setParent(nullptr);
    }
}

bool ViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_) {
        // Show and hide arrive after the change: the "will" and "did" hooks run back to back.
        if (event->type() == QEvent::Show) {
            viewWillAppear();
            viewDidAppear();
        } else if (event->type() == QEvent::Hide) {
            viewWillDisappear();
            viewDidDisappear();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace HalvorenBase

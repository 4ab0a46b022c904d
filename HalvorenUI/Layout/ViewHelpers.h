#pragma once

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <functional>

#include "HalvorenUI/Layout/LayoutConstraint.h"
#include "base/ViewController.h"

namespace HalvorenUI {

// Insets in the order top, left, bottom, right; positive values place a view inside another.
struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
};

// Activates the block's constraints on the view (first items of each) and returns the view.
template <typename View> View* makeConstraints(View* view, std::initializer_list<ConstraintGroup> block)
{
    activate(buildConstraints(block));
    return view;
}

// Adds subview as parent's last child, then activates the constraints block(parent, subview) gives.
template <typename Parent, typename Sub>
Parent* add(Parent* parent, Sub* subview, const std::function<Constraints(Parent*, Sub*)>& block)
{
    subview->setParent(parent);
    subview->show();
    activate(block ? block(parent, subview) : Constraints{});
    return parent;
}

// Factories: new constraints, not active; the receiver is every constraint's first item.
Constraints edgesEqualTo(QWidget* view, QWidget* other, EdgeInsets insets = {});
Constraints centerEqualTo(QWidget* view, QWidget* other);
Constraints sizeEqualTo(QWidget* view, QSizeF size);
// The label's vertical centre at 0.9 times the view's (the library's titles sit a little high).
ConstraintRef verticalAnchor(QWidget* label, QWidget* view);

// Setters: build the constraints and activate them; they return the receiver.
QWidget* setEdgesEqualTo(QWidget* view, QWidget* other, EdgeInsets insets = {});
QWidget* setCenterEqualTo(QWidget* view, QWidget* other);
QWidget* setSizeEqualTo(QWidget* view, QSizeF size);
QWidget* setHeightEqualTo(QWidget* view, double height);
QWidget* setWidthEqualTo(QWidget* view, double width);
void centerVertically(QWidget* label, QWidget* view);

// The midpoint of the view's frame; setting it moves the view, keeping its size.
QPointF center(const QWidget* view);
void setCenter(QWidget* view, QPointF center);

// A label that is not editable: the given text, no frame, a clear background.
QLabel* label(const QString& text, QWidget* parent = nullptr);
// An image view: the image scaled down proportionally, hugging and resisting compression weakly.
QLabel* imageView(const QIcon& image, QSize size = {}, QWidget* parent = nullptr);

// Child controllers: the child's view fills the container (the parent's view by default) before the
// child is registered.
void addChild(HalvorenBase::ViewController* parent, HalvorenBase::ViewController* child, QWidget* container = nullptr);
void addChild(HalvorenBase::ViewController* parent, HalvorenBase::ViewController* child, QWidget* container,
              const std::function<Constraints(QWidget*, QWidget*)>& block);
void removeChild(HalvorenBase::ViewController* child);

// The available geometry of the active window's screen, else of the primary screen, else null.
QRect mainWindowScreenFrame();

// The standard editing shortcuts (Ctrl+X, C, V, A, Z and Ctrl+Shift+Z) for views in windows without
// an Edit menu: the matching edit action is sent to the focus widget. Answers whether one took it.
bool handleKeyEquivalent(QWidget* view, const QKeyEvent* event);

} // namespace HalvorenUI

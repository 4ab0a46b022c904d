#include "HalvorenUI/Layout/ViewHelpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>

namespace HalvorenUI {

Constraints edgesEqualTo(QWidget* view, QWidget* other, EdgeInsets insets)
{
    return {makeConstraint(view, Attribute::top, Relation::equal, other, Attribute::top, 1, insets.top),
            makeConstraint(view, Attribute::leading, Relation::equal, other, Attribute::leading, 1, insets.left),
            makeConstraint(view, Attribute::bottom, Relation::equal, other, Attribute::bottom, 1, -insets.bottom),
            makeConstraint(view, Attribute::trailing, Relation::equal, other, Attribute::trailing, 1, -insets.right)};
}

Constraints centerEqualTo(QWidget* view, QWidget* other)
{
    return {makeConstraint(view, Attribute::centerX, Relation::equal, other, Attribute::centerX),
            makeConstraint(view, Attribute::centerY, Relation::equal, other, Attribute::centerY)};
}

Constraints sizeEqualTo(QWidget* view, QSizeF size)
{
    return {makeConstraint(view, Attribute::width, Relation::equal, size.width()),
            makeConstraint(view, Attribute::height, Relation::equal, size.height())};
}

ConstraintRef verticalAnchor(QWidget* label, QWidget* view)
{
    return makeConstraint(label, Attribute::centerY, Relation::equal, view, Attribute::centerY, 0.9, 0);
}

QWidget* setEdgesEqualTo(QWidget* view, QWidget* other, EdgeInsets insets)
{
    activate(edgesEqualTo(view, other, insets));
    return view;
}

QWidget* setCenterEqualTo(QWidget* view, QWidget* other)
{
    activate(centerEqualTo(view, other));
    return view;
}

QWidget* setSizeEqualTo(QWidget* view, QSizeF size)
{
    activate(sizeEqualTo(view, size));
    return view;
}

QWidget* setHeightEqualTo(QWidget* view, double height)
{
    activate({makeConstraint(view, Attribute::height, Relation::equal, height)});
    return view;
}

QWidget* setWidthEqualTo(QWidget* view, double width)
{
    activate({makeConstraint(view, Attribute::width, Relation::equal, width)});
    return view;
}

void centerVertically(QWidget* label, QWidget* view)
{
    activate({verticalAnchor(label, view)});
}

QPointF center(const QWidget* view)
{
    return QRectF(view->geometry()).center();
}

void setCenter(QWidget* view, QPointF center)
{
    view->move(qRound(center.x() - view->width() / 2.0), qRound(center.y() - view->height() / 2.0));
}

QLabel* label(const QString& text, QWidget* parent)
{
    auto* field = new QLabel(text, parent);
    field->setAutoFillBackground(false);
    field->setAttribute(Qt::WA_TranslucentBackground);
    field->setFrameShape(QFrame::NoFrame);
    field->setTextInteractionFlags(Qt::NoTextInteraction);
    return field;
}

QLabel* imageView(const QIcon& image, QSize size, QWidget* parent)
{
    auto* view = new QLabel(parent);
    const QSize shown = size.isValid() ? size : image.actualSize(QSize(256, 256));
    view->setPixmap(image.pixmap(shown));
    view->setAlignment(Qt::AlignCenter);
    view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return view;
}

void addChild(HalvorenBase::ViewController* parent, HalvorenBase::ViewController* child, QWidget* container)
{
    QWidget* into = container ? container : parent->view();
    QWidget* view = child->view();
    view->setParent(into);
    view->show();
    activate(edgesEqualTo(view, into));
    parent->addChildViewController(child);
}

void addChild(HalvorenBase::ViewController* parent, HalvorenBase::ViewController* child, QWidget* container,
              const std::function<Constraints(QWidget*, QWidget*)>& block)
{
    QWidget* into = container ? container : parent->view();
    add<QWidget, QWidget>(into, child->view(), block);
    parent->addChildViewController(child);
}

void removeChild(HalvorenBase::ViewController* child)
{
    child->removeFromParentViewController();
}

QRect mainWindowScreenFrame()
{
    if (QWidget* window = QApplication::activeWindow())
        if (QScreen* screen = window->screen())
            return screen->availableGeometry();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {};
}

bool handleKeyEquivalent(QWidget* view, const QKeyEvent* event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const char* action = nullptr;
    if (modifiers == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_X:
            action = "cut";
            break;
        case Qt::Key_C:
            action = "copy";
            break;
        case Qt::Key_V:
            action = "paste";
            break;
        case Qt::Key_A:
            action = "selectAll";
            break;
        case Qt::Key_Z:
            action = "undo";
            break;
        default:
            break;
        }
    } else if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_Z) {
        action = "redo";
    }
    if (!action)
        return false;
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = view;
    return target && QMetaObject::invokeMethod(target, action);
}

} // namespace HalvorenUI

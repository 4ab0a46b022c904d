/*
 * Assembles an alert from a title, a row of action buttons and a click monitor laid over its root
 * view. The title and the row are made in the constructor, so actions can be added before the view
 * is loaded; viewDidLoad then places both in the root. Buttons recognise a click themselves from a
 * press and its release and call their own handler. Presses beyond the root are reported by the
 * ModalView and passed on to onHide.
 */
#include "HalvorenUI/Modal/AlertViewController.h"

#include <QMouseEvent>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Modal/ModalWindow.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

AlertActionButton::AlertActionButton(const AlertAction& action, QWidget* parent)
    : QWidget(parent), handler(action.handler), titleLabel_(label(QString())), title_(action.title), style_(action.style)
{
    titleLabel_->setFont(Fonts::accountFont());
    titleLabel_->setAlignment(Qt::AlignCenter);
    addTrackingArea();
    // The title is tied to both side edges, so its centred text stays in the middle however wide
    // the row makes the button.
    add<QWidget, QLabel>(this, titleLabel_, [](QWidget* button, QLabel* title) {
        return Constraints{makeConstraint(title, Attribute::leading, Relation::equal, button, Attribute::leading),
                           makeConstraint(title, Attribute::trailing, Relation::equal, button, Attribute::trailing),
                           verticalAnchor(title, button)};
    });
    Layer::of(this)->setBackgroundColor(Qt::transparent);
    setTextColor(titleLabel_, style_ == AlertAction::Style::destructive ? Colors::confirmActionButton()
                                                                       : Colors::smallTextColor());
    titleLabel_->setText(title_);
}

QSize AlertActionButton::sizeHint() const
{
    return titleLabel_->sizeHint();
}

void AlertActionButton::controlTapped()
{
    if (handler)
        handler();
}

// Any other button pressed while the left one is held clears the flag, so the release that follows
// is no click. Accepting the event keeps it from going on to the parent widget.
void AlertActionButton::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

// Qt sends the release to the widget that took the press, even when the pointer has left it.
// Dragging off the button before letting go therefore fails the rect() test and cancels the click.
void AlertActionButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    // Comes last, with the flag already reset: the handler may destroy the button, and no member
    // is read after it.
    if (click)
        controlTapped();
}

// The title and the row start without a parent and belong to this controller until the view is
// loaded.
AlertViewController::AlertViewController(const QString& title, QObject* parent)
    : ViewController(parent), titleLabel_(label(QString())), actionsStackView_(new HStack)
{
    titleLabel_->setFont(Fonts::titleFont());
    setTextColor(titleLabel_, Colors::titleText());
    titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel_->setWordWrap(true);
    // The buttons fill the row's height, so that their hover light is the row's.
    actionsStackView_->setDistribution(Distribution::fillEqually)->setAlignment(std::nullopt);
    titleLabel_->setText(title);
}

// Deletes the two parts only if no root view has taken them over. A part that is already gone
// reads as null through its QPointer, and deleting null does nothing.
AlertViewController::~AlertViewController()
{
    if (!isViewLoaded()) {
        delete titleLabel_.data();
        delete actionsStackView_.data();
    }
}

AlertActionButton* AlertViewController::addAction(const AlertAction& action)
{
    auto* button = new AlertActionButton(action);
    // The button set up its tracking area in its constructor; this state decides how it looks
    // while the pointer is over it.
    button->setTrackingViewState(HoverViewState::defaultFor(button));
    if (action.accessibilityIdentifier)
        action.accessibilityIdentifier->apply(button, QAccessible::Button);
    actionsStackView_->addArrangedSubview(button);
    return button;
}

void AlertViewController::addAction(QWidget* button)
{
    // A null button is ignored and leaves no gap in the row.
    if (button)
        actionsStackView_->addArrangedSubview(button);
}

QWidget* AlertViewController::loadView()
{
    QWidget* root = VisualEffectView::blurredView();
    Layer::of(root)->setCornerRadius(ContainerViewController::cornerRadius);
    // The root is on the ignore list, so presses on the title or the buttons do not count as
    // outside.
    modalView_ = new ModalView({root});
    modalView_->onClickOutside = [weak = QPointer<AlertViewController>(this)] {
        if (weak && weak->onHide)
            weak->onHide();
    };
    // The monitor view goes in while the root is still empty, and the title and the row are added
    // after it in viewDidLoad.
    add<QWidget, QWidget>(root, modalView_, [](QWidget* root, QWidget* modal) { return edgesEqualTo(modal, root); });
    return root;
}

// From top to bottom the heights are 24, the title, 24, the 32 high row and 24. A title 20 high
// thus makes an alert of 124, and in an alert 400 wide the title gets 400 - 48 = 352.
void AlertViewController::viewDidLoad()
{
    QWidget* root = view();
    add<QWidget, QLabel>(root, titleLabel_, [](QWidget* root, QLabel* title) {
        return Constraints{makeConstraint(title, Attribute::top, Relation::equal, root, Attribute::top, 1, inset),
                           makeConstraint(title, Attribute::leading, Relation::equal, root, Attribute::leading, 1, inset),
                           makeConstraint(title, Attribute::trailing, Relation::equal, root, Attribute::trailing, 1, -inset)};
    });
    // The row takes its side edges from the title rather than from the root, so the inset is
    // applied in one place and both stay aligned.
    QLabel* title = titleLabel_;
    add<QWidget, QWidget>(root, actionsStackView_, [title](QWidget* root, QWidget* row) {
        return Constraints{makeConstraint(row, Attribute::height, Relation::equal, rowHeight),
                           makeConstraint(row, Attribute::leading, Relation::equal, title, Attribute::leading),
                           makeConstraint(row, Attribute::trailing, Relation::equal, title, Attribute::trailing),
                           makeConstraint(row, Attribute::top, Relation::equal, title, Attribute::bottom, 1, inset),
                           // Gives way to the row's own height when the owner makes the alert taller.
                           makeConstraint(row, Attribute::bottom, Relation::equal, root, Attribute::bottom, 1, -inset,
                                          Priority::defaultHigh)};
    });
}

} // namespace HalvorenUI

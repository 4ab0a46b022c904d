#include "HalvorenUI/Modal/NotificationViewController.h"

#include <QPointer>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"

namespace HalvorenUI {

NotificationViewController::NotificationViewController(std::optional<QString> header, NotificationType type,
                                                       QString message, std::function<void()> onAction,
                                                       QObject* parent)
    : ViewController(parent), onAction(std::move(onAction)), type_(type), header_(std::move(header)),
      message_(std::move(message)), contentView_(new VStack)
{
}

NotificationViewController::~NotificationViewController()
{
    // Its members live in the content view, which the controller's view owns once loaded.
    if (!isViewLoaded())
        delete contentView_.data();
}

QLabel* NotificationViewController::headerLabel() const
{
    if (!headerLabel_) {
        headerLabel_ = label(header_.value_or(QString()), contentView_);
        setTextColor(headerLabel_, Colors::titleText());
        headerLabel_->setFont(Fonts::mainRegularFont());
        headerLabel_->setAlignment(Qt::AlignCenter);
        headerLabel_->setWordWrap(true);
        // An empty header is a visible empty line; none takes no room.
        headerLabel_->setVisible(header_.has_value());
    }
    return headerLabel_;
}

QLabel* NotificationViewController::messageLabel() const
{
    if (!messageLabel_) {
        messageLabel_ = label(message_, contentView_);
        setTextColor(messageLabel_, Colors::titleText());
        messageLabel_->setFont(Fonts::subtitleFont());
        messageLabel_->setWordWrap(true);
    }
    return messageLabel_;
}

ProgressButton* NotificationViewController::actionButton() const
{
    if (!actionButton_) {
        auto* self = const_cast<NotificationViewController*>(this);
        actionButton_ = new ProgressButton(QStringLiteral("Close"), [weak = QPointer<NotificationViewController>(self)] {
            if (weak && weak->onAction)
                weak->onAction();
        });
        actionButton_->setParent(contentView_);
        actionButton_->titleLabel()->setFont(Fonts::actionFont());
        if (type_.isInfo()) {
            setTextColor(actionButton_->titleLabel(), Qt::black);
            actionButton_->setTrackingViewState(ProgressButtonTrackingViewState::contrast(actionButton_));
        } else {
            setTextColor(actionButton_->titleLabel(), Colors::actionButtonText());
            actionButton_->setTrackingViewState(ProgressButtonTrackingViewState::action(actionButton_));
        }
    }
    return actionButton_;
}

void NotificationViewController::viewDidLoad()
{
    QLabel* header = headerLabel();
    const bool headerShown = !header->isHidden();
    contentView_->addArrangedSubviews({header, messageLabel(), actionButton()});
    // Arranging shows every view: a notice without a header starts with its message.
    header->setVisible(headerShown);
    contentView_->setDistribution(Distribution::fill)->setAlignment(std::nullopt)->setSpacing(24);
    if (const auto size = type_.buttonSize()) {
        messageLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        actionButton()->setFixedSize(size->toSize());
    } else {
        messageLabel()->setAlignment(Qt::AlignCenter);
        actionButton()->setFixedHeight(56);
        actionButton()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

std::unique_ptr<ModalWindow> NotificationViewController::show(const QString& title, NotificationType type,
                                                             std::optional<QString> header, QString message,
                                                             std::optional<QSizeF> size,
                                                             std::optional<QString> actionTitle,
                                                             std::function<void()> onAction)
{
    auto* notification = new NotificationViewController(std::move(header), type, std::move(message), onAction);
    if (actionTitle)
        notification->setActionTitle(*actionTitle);
    auto window = ModalWindow::show(notification, size.value_or(preferredSize),
                                    ModalWindow::Style::header(title, std::move(onAction)));
    window->centerOnScreen();
    return window;
}

} // namespace HalvorenUI

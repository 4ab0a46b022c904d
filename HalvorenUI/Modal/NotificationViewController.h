#pragma once

#include <QLabel>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

#include "HalvorenUI/Controls/ProgressButton.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Modal/ModalWindow.h"
#include "base/ViewController.h"

namespace HalvorenUI {

// The look of a notice: default, a centred message over a full-width accent button 56 high; info, a
// left-aligned message over a light button of the given size.
class NotificationType {
public:
    static NotificationType defaultType() { return NotificationType(std::nullopt); }
    static NotificationType info(QSizeF buttonSize) { return NotificationType(buttonSize); }
    bool isInfo() const { return buttonSize_.has_value(); }
    const std::optional<QSizeF>& buttonSize() const { return buttonSize_; }

private:
    explicit NotificationType(std::optional<QSizeF> size) : buttonSize_(size) {}
    std::optional<QSizeF> buttonSize_;
};

// A short notice: an optional header line, a message and one action button, shown on its own or in
// a modal window with a titled header. Neither the button nor the header's close button closes the
// window: both call onAction, and closing is the caller's part of it. Main thread only.
class NotificationViewController : public HalvorenBase::ViewController {
public:
    static constexpr QSizeF preferredSize{400, 0};

    NotificationViewController(std::optional<QString> header, NotificationType type, QString message,
                               std::function<void()> onAction = {}, QObject* parent = nullptr);
    ~NotificationViewController() override;

    // In a centred modal window of the given size (preferredSize when none), whose header is titled
    // and closes through onAction (no close button without one).
    static std::unique_ptr<ModalWindow> show(const QString& title, NotificationType type, std::optional<QString> header,
                                             QString message, std::optional<QSizeF> size = std::nullopt,
                                             std::optional<QString> actionTitle = std::nullopt,
                                             std::function<void()> onAction = {});

    std::function<void()> onAction;

    QString actionTitle() const { return actionButton()->title(); }
    void setActionTitle(const QString& title) { actionButton()->setTitle(title); }

    const NotificationType& type() const { return type_; }
    const std::optional<QString>& header() const { return header_; }
    const QString& message() const { return message_; }

    QLabel* headerLabel() const;
    QLabel* messageLabel() const;
    ProgressButton* actionButton() const;
    VStack* contentView() const { return contentView_; }

protected:
    QWidget* loadView() override { return contentView_; }
    void viewDidLoad() override;

private:
    NotificationType type_;
    std::optional<QString> header_;
    QString message_;
    // Guarded: a parent controller may delete the loaded view before this controller.
    QPointer<VStack> contentView_;
    mutable QLabel* headerLabel_ = nullptr;
    mutable QLabel* messageLabel_ = nullptr;
    mutable ProgressButton* actionButton_ = nullptr;
};

} // namespace HalvorenUI

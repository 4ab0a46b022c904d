#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "HalvorenUI/Hover/Trackable.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Modal/ModalView.h"
#include "HalvorenUI/Style/AccessibilityIdentifier.h"
#include "base/ViewController.h"

namespace HalvorenUI {

struct AlertAction {
    enum class Style { defaultStyle, destructive };

    QString title;
    Style style = Style::defaultStyle;
    std::optional<AccessibilityIdentifier> accessibilityIdentifier;
    std::function<void()> handler;
};

// One action of an alert's row: its title in the account font, dimmed white or, destructive, the
// accent colour; a click (press and release on it) calls the handler. Main thread only.
class AlertActionButton : public QWidget, public Trackable {
public:
    explicit AlertActionButton(const AlertAction& action, QWidget* parent = nullptr);

    std::function<void()> handler;
    QLabel* titleLabel() const { return titleLabel_; }
    const QString& title() const { return title_; }
    AlertAction::Style style() const { return style_; }

    QWidget* trackedView() override { return this; }
    // Its title's size.
    QSize sizeHint() const override;
    // The click's action: the handler, when there is one.
    void controlTapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* titleLabel_;
    QString title_;
    AlertAction::Style style_;
    bool pressed_ = false;
};

// The library's alert: a title line over a row of equally wide actions, in a dark panel. A press
// anywhere outside the alert's view calls onHide; neither it nor the actions hide anything themselves.
// Main thread only.
class AlertViewController : public HalvorenBase::ViewController {
public:
    static constexpr int inset = 24;
    static constexpr int rowHeight = 32;

    explicit AlertViewController(const QString& title, QObject* parent = nullptr);
    ~AlertViewController() override;

    std::function<void()> onHide;

    // A button for the action, lit on hover, named when the action carries an identifier.
    AlertActionButton* addAction(const AlertAction& action);
    // A ready-made button (a progress button, say) appended as it is.
    void addAction(QWidget* button);

    QLabel* titleLabel() const { return titleLabel_; }
    StackView* actionsStackView() const { return actionsStackView_; }
    ModalView* modalView() const { return modalView_; }

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    // The root view owns them once loaded (and may go first).
    QPointer<QLabel> titleLabel_;
    QPointer<StackView> actionsStackView_;
    ModalView* modalView_ = nullptr;
};

} // namespace HalvorenUI

#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "HalvorenUI/Hover/Trackable.h"

namespace HalvorenUI {

// User-perceived characters (extended grapheme clusters): a flag or an accented letter of two code
// points counts one.
int graphemeCount(const QString& text);
// The first count user-perceived characters of the text (none for a count of 0 or less).
QString graphemePrefix(const QString& text, int count);

// The library's single-line form field: a text field on a 60-high box with a one-point status line
// under the text, a placeholder that rises and shrinks once editing begins or while the field holds
// text, and an error message below the box. Text others wrote shows as plain text.
// Main thread only.
class FormTextInputView : public QWidget, public Trackable {
public:
    // default, or error with an optional message; equal when both are default, or both error with
    // equal (or both absent) messages.
    struct State {
        static State defaultState() { return State{false, std::nullopt}; }
        static State error(std::optional<QString> message = std::nullopt) { return State{true, std::move(message)}; }
        bool isError = false;
        std::optional<QString> message;
        bool operator==(const State&) const = default;
    };
    static constexpr int height = 60;
    // The layer key of the placeholder's rise and fall.
    static inline const QString kPlaceholderAnimationKey = QStringLiteral("form.text.input");

    explicit FormTextInputView(const QString& placeholder, bool isSecure = false, QWidget* parent = nullptr);

    // Every edit of the user's, with the new text (before the placeholder moves).
    std::function<void(const QString&)> textDidChange;
    // Asked as editing begins and ends; false keeps the field from editing (or from ending it).
    std::function<bool(const QString&)> textShouldBeginEditing;
    std::function<bool(const QString&)> textShouldEndEditing;

    const State& state() const { return state_; }
    void setState(State state);

    QString placeholder() const { return placeholderLabel_->text(); }
    void setPlaceholder(const QString& placeholder);
    QString stringValue() const { return textfield_->text(); }
    void setStringValue(const QString& text);

    // Whether the field takes focus from the keyboard (Tab) as well as from clicks; off at first.
    void setAcceptsFirstResponder(bool accepts);
    // Names the text field, not this view, for assistive tools and automation.
    void setAccessibilityIdentifier(const QString& identifier);

    QLineEdit* textfield() const { return textfield_; }
    QWidget* contentView() const { return contentView_; }
    QLabel* placeholderLabel() const { return placeholderLabel_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QWidget* statusView() const { return statusView_; }
    bool isMinimizedPlaceholder() const { return isMinimizedPlaceholder_; }
    // 0 lowered over the text, 1 raised above it (shrunk to three quarters).
    double placeholderPose() const { return pose_; }

    // Queues the placeholder's pose taken again from the text (as a layout pass does).
    void layout();

    QSize sizeHint() const override;
    QWidget* trackedView() override { return this; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void animatePlaceholder(bool raise);
    void setPose(double pose);
    void placePlaceholder();
    void rederivePlaceholder();

    State state_;
    QWidget* contentView_;
    QWidget* statusView_;
    QLineEdit* textfield_;
    QLabel* placeholderLabel_;
    QLabel* errorLabel_;
    bool isMinimizedPlaceholder_ = false;
    double pose_ = 0;
    bool layoutQueued_ = false;
};

// The hover look of a form field's status line: the normal pair in the default state, the error pair
// in the error state, animated on the status line. Making one paints the line in the normal pair's
// normal colour.
class FormTextInputViewTrackingViewState : public TrackableViewStateProtocol {
public:
    FormTextInputViewTrackingViewState(FormTextInputView* textInput, TrackableColorState normalColor,
                                       TrackableColorState errorColor);
    // "textStatus" to "textStatusHover"; "confirmActionButton" to "confirmActionButtonHover".
    static std::unique_ptr<FormTextInputViewTrackingViewState> defaultFor(FormTextInputView* textInput);
    void onMouseEntered() override { animate(false); }
    void onMouseExited() override { animate(true); }
    const TrackableColorState normalColor;
    const TrackableColorState errorColor;

private:
    void animate(bool isReverse);
    QPointer<FormTextInputView> textInput_;
};

// The boxed variant: no status line, a one-point rounded border on the box whose colour is animated.
class NativeStreamFormTextInputViewTrackingViewState : public TrackableViewStateProtocol {
public:
    NativeStreamFormTextInputViewTrackingViewState(FormTextInputView* textInput, TrackableColorState color);
    static std::unique_ptr<NativeStreamFormTextInputViewTrackingViewState> defaultFor(FormTextInputView* textInput);
    void onMouseEntered() override;
    void onMouseExited() override;
    const TrackableColorState color;

private:
    QPointer<FormTextInputView> textInput_;
};

} // namespace HalvorenUI

/*
 * Runs a single-line field whose placeholder moves on one number, pose_, from 0 (over the text) to
 * 1 (raised). Focus and typing animate that number, while layout() queues a jump to the pose the
 * text calls for; both go through setPose() to placePlaceholder(), which turns it into a font size
 * and a rectangle. The event filter brings in focus changes and keeps the label in step with the
 * field's geometry. The two hover classes colour the status line or the box's border.
 */
#include "HalvorenUI/Forms/FormTextInputView.h"

#include <QEvent>
#include <QFocusEvent>
#include <QTextBoundaryFinder>
#include <QTimer>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

// The finder starts at 0 and gives the end of each cluster, then -1. For "e", a combining accent
// and "x" it gives 2, 3 and -1, so the count is 2; empty text gives -1 at once and counts 0.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Moves end to the close of each cluster in turn, so a cut never splits one: for "e", a combining
// accent and "x" with a count of 1, end is 2 and the accent stays on its letter. Text with fewer
// clusters than count comes back whole.
QString graphemePrefix(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

namespace {

QLabel* fieldLabel(const QColor& color, QWidget* parent)
{
    QLabel* field = label(QString(), parent);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setFont(Fonts::titleFont());
    field->setTextFormat(Qt::PlainText);
    setTextColor(field, color);
    return field;
}

} // namespace

FormTextInputView::FormTextInputView(const QString& placeholder, bool isSecure, QWidget* parent)
    : QWidget(parent), contentView_(new QWidget), statusView_(new QWidget), textfield_(new QLineEdit),
      placeholderLabel_(fieldLabel(Colors::subtitleText(), nullptr)), errorLabel_(fieldLabel(Colors::confirmActionButton(), nullptr))
{
    Layer::of(contentView_)->setBackgroundColor(Colors::childSectionBackground());
    Layer::of(statusView_)->setBackgroundColor(Colors::textStatus());
    errorLabel_->hide();
    errorLabel_->setWordWrap(true);

    textfield_->setEchoMode(isSecure ? QLineEdit::Password : QLineEdit::Normal);
    textfield_->setFrame(false);
    textfield_->setAttribute(Qt::WA_MacShowFocusRect, false);
    textfield_->setFont(Fonts::titleFont());
    QPalette palette = textfield_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Colors::titleText());
    textfield_->setPalette(palette);
    textfield_->setAutoFillBackground(false);
    setAcceptsFirstResponder(false);
    placeholderLabel_->setText(placeholder);

    addTrackingArea();
    add<QWidget, QWidget>(contentView_, statusView_, [](QWidget* box, QWidget* line) {
        return Constraints{makeConstraint(line, Attribute::height, Relation::equal, 1),
                           makeConstraint(line, Attribute::leading, Relation::equal, box, Attribute::leading),
                           makeConstraint(line, Attribute::trailing, Relation::equal, box, Attribute::trailing),
                           makeConstraint(line, Attribute::bottom, Relation::equal, box, Attribute::bottom)};
    });
    QWidget* line = statusView_;
    add<QWidget, QLineEdit>(contentView_, textfield_, [line](QWidget* box, QLineEdit* field) {
        return Constraints{makeConstraint(field, Attribute::leading, Relation::equal, box, Attribute::leading, 1, 16),
                           makeConstraint(field, Attribute::trailing, Relation::equal, box, Attribute::trailing, 1, -16),
                           makeConstraint(field, Attribute::bottom, Relation::equal, line, Attribute::top, 1, -8)};
    });
    // The placeholder lies over the field in the box (not in the field, which would clip its rise).
    placeholderLabel_->setParent(contentView_);
    // Clicks on the label must reach the field beneath, or they would not give it focus.
    placeholderLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholderLabel_->show();
    auto* stack = new VStack({contentView_, errorLabel_});
    stack->setAlignment(std::nullopt)->setDistribution(Distribution::gravityAreas);
    // Arranging shows a stack's views, so the message line is hidden again until setState() has a
    // message for it.
    errorLabel_->hide();
    add<QWidget, QWidget>(this, stack, [](QWidget* form, QWidget* stack) { return edgesEqualTo(stack, form); });
    contentView_->setFixedHeight(height);
    contentView_->installEventFilter(this);
    textfield_->installEventFilter(this);

    // setText() doesn't emit textEdited, so textDidChange may write text back through
    // setStringValue() without being called again. Focus normally raises the placeholder first;
    // the rise here serves a field that layout() lowered while it was empty and still focused.
    QObject::connect(textfield_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (textDidChange)
            textDidChange(text);
        if (!text.isEmpty() && !isMinimizedPlaceholder_)
            animatePlaceholder(true);
    });
}

// An equal state returns early and touches neither the message nor the line's colour. A first
// error without a message colours the line and leaves the label hidden.
void FormTextInputView::setState(State state)
{
    if (state == state_)
        return;
    if (!state.isError) {
        errorLabel_->clear();
        errorLabel_->hide();
        Layer::of(statusView_)->setBackgroundColor(Colors::textStatus());
    } else {
        // No message leaves the one shown before.
        if (state.message) {
            errorLabel_->setText(*state.message);
            errorLabel_->show();
        }
        Layer::of(statusView_)->setBackgroundColor(Colors::confirmActionButton());
    }
    state_ = std::move(state);
}

void FormTextInputView::setPlaceholder(const QString& placeholder)
{
    placeholderLabel_->setText(placeholder);
    layout();
}

void FormTextInputView::setStringValue(const QString& text)
{
    textfield_->setText(text);
    layout();
}

void FormTextInputView::setAcceptsFirstResponder(bool accepts)
{
    textfield_->setFocusPolicy(accepts ? Qt::StrongFocus : Qt::ClickFocus);
}

void FormTextInputView::setAccessibilityIdentifier(const QString& identifier)
{
    textfield_->setObjectName(identifier);
    textfield_->setAccessibleName(identifier);
}

QSize FormTextInputView::sizeHint() const
{
    return QSize(textfield_->sizeHint().width(), height);
}

// Hides QWidget::layout(), which returns the QLayout. Calls made before the timer fires share one
// pass. The flag is cleared before the work, so a call made during it queues another; with this as
// context, the timer is dropped if the view is destroyed.
void FormTextInputView::layout()
{
    if (layoutQueued_)
        return;
    layoutQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        layoutQueued_ = false;
        rederivePlaceholder();
    });
}

void FormTextInputView::rederivePlaceholder()
{
    // The text decides the pose at once: a rise still running gives way to it.
    Layer::of(placeholderLabel_)->removeAnimation(kPlaceholderAnimationKey);
    isMinimizedPlaceholder_ = !textfield_->text().isEmpty();
    setPose(isMinimizedPlaceholder_ ? 1 : 0);
}

// isMinimizedPlaceholder_ takes the target at once, while pose_ follows over 250 ms. Starting from
// pose_ lets a change of direction go on without a jump: lowering at 0.6 runs from 0.6 to 0. The
// animation is handed to the label's layer under the key by which rederivePlaceholder() removes
// it.
void FormTextInputView::animatePlaceholder(bool raise)
{
    isMinimizedPlaceholder_ = raise;
    auto* animation = new QVariantAnimation;
    animation->setDuration(250);
    animation->setStartValue(pose_);
    animation->setEndValue(raise ? 1.0 : 0.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& value) { setPose(value.toDouble()); });
    Layer::of(placeholderLabel_)->addAnimation(kPlaceholderAnimationKey, animation);
}

void FormTextInputView::setPose(double pose)
{
    pose_ = pose;
    placePlaceholder();
}

void FormTextInputView::placePlaceholder()
{
    // Lowered: over the field. Raised: three quarters of the size, from the same left edge, centred
    // its own height higher, but kept inside the box (which clips it).
    const QRect field = textfield_->geometry();
    const double scale = 1 - 0.25 * pose_;
    // A fresh font each time, so the scale applies to the full size and doesn't build up from step
    // to step.
    QFont font = Fonts::titleFont();
    font.setPointSizeF(font.pointSizeF() * scale);
    placeholderLabel_->setFont(font);
    const int height = qRound(field.height() * scale);
    // The raised centre is one field height up and the label is 0.75 as tall, so its top rises by
    // 0.875 of the height. A field 24 high at y 27 gives 27 - 21 = 6; one 32 high at y 19 gives
    // -9, which is held at 2.
    const double raisedTop = std::max(2.0, field.y() - 0.875 * field.height());
    const int top = qRound(field.y() + (raisedTop - field.y()) * pose_);
    placeholderLabel_->setGeometry(field.x(), top, field.width(), height);
}

void FormTextInputView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layout();
}

bool FormTextInputView::eventFilter(QObject* watched, QEvent* event)
{
    // The box's children may still move after these events, so placing waits for the next turn of
    // the event loop. It keeps the current pose and so doesn't end a running rise, as layout()
    // would.
    if (watched == contentView_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        QTimer::singleShot(0, this, [this] { placePlaceholder(); });
    } else if (watched == textfield_ && event->type() == QEvent::Move) {
        placePlaceholder();
    } else if (watched == textfield_ && event->type() == QEvent::Resize) {
        placePlaceholder();
    } else if (watched == textfield_ && event->type() == QEvent::FocusIn) {
        if (textShouldBeginEditing && !textShouldBeginEditing(textfield_->text())) {
            // Vetoed: the field lets the focus go before it takes any key.
            QTimer::singleShot(0, textfield_, [field = textfield_] { field->clearFocus(); });
            textfield_->clearFocus();
            // Taking the event keeps the field from handling the focus at all, and skips the rise
            // below.
            return true;
        }
        if (!isMinimizedPlaceholder_)
            animatePlaceholder(true);
    } else if (watched == textfield_ && event->type() == QEvent::FocusOut) {
        if (textShouldEndEditing && !textShouldEndEditing(textfield_->text())) {
            // The focus change is still under way, so the field asks for focus back on the next
            // turn. The FocusOut itself still reaches it, and the placeholder stays as it is.
            QTimer::singleShot(0, textfield_, [field = textfield_] { field->setFocus(); });
            return false;
        }
        if (textfield_->text().isEmpty() && isMinimizedPlaceholder_)
            animatePlaceholder(false);
    }
    return QWidget::eventFilter(watched, event);
}

FormTextInputViewTrackingViewState::FormTextInputViewTrackingViewState(FormTextInputView* textInput,
                                                                       TrackableColorState normalColor,
                                                                       TrackableColorState errorColor)
    : normalColor(std::move(normalColor)), errorColor(std::move(errorColor)), textInput_(textInput)
{
    if (textInput)
        Layer::of(textInput->statusView())->setBackgroundColor(this->normalColor.normal);
}

std::unique_ptr<FormTextInputViewTrackingViewState> FormTextInputViewTrackingViewState::defaultFor(FormTextInputView* textInput)
{
    return std::make_unique<FormTextInputViewTrackingViewState>(
        textInput, TrackableColorState{Colors::textStatus(), Colors::textStatusHover()},
        TrackableColorState{Colors::confirmActionButton(), Colors::confirmActionButtonHover()});
}

void FormTextInputViewTrackingViewState::animate(bool isReverse)
{
    if (!textInput_)
        return;
    // Chosen at each enter or exit, so an error set while the pointer is inside makes the exit run
    // in the error pair.
    const TrackableColorState& pair = textInput_->state().isError ? errorColor : normalColor;
    pair.animate(Layer::of(textInput_->statusView()), isReverse);
}

NativeStreamFormTextInputViewTrackingViewState::NativeStreamFormTextInputViewTrackingViewState(
    FormTextInputView* textInput, TrackableColorState color)
    : color(std::move(color)), textInput_(textInput)
{
    if (!textInput)
        return;
    // The box's border takes over from the status line and uses one colour pair in both states.
    textInput->statusView()->hide();
    Layer::of(textInput)->setBackgroundColor(Qt::transparent);
    Layer* box = Layer::of(textInput->contentView());
    box->setBackgroundColor(Qt::transparent);
    box->setBorderWidth(1);
    box->setCornerRadius(4);
    box->setBorderColor(this->color.normal);
}

std::unique_ptr<NativeStreamFormTextInputViewTrackingViewState>
NativeStreamFormTextInputViewTrackingViewState::defaultFor(FormTextInputView* textInput)
{
    return std::make_unique<NativeStreamFormTextInputViewTrackingViewState>(
        textInput, TrackableColorState{Colors::textStatus(), Colors::textStatusHover()});
}

void NativeStreamFormTextInputViewTrackingViewState::onMouseEntered()
{
    if (textInput_)
        color.animate(Layer::of(textInput_->contentView()), false, PropertyKey::borderColor);
}

void NativeStreamFormTextInputViewTrackingViewState::onMouseExited()
{
    if (textInput_)
        color.animate(Layer::of(textInput_->contentView()), true, PropertyKey::borderColor);
}

} // namespace HalvorenUI

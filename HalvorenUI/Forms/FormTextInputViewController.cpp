/*
 * Keeps a text field and its state in step through one loop. An edit goes from the field through
 * textDidChange to the presenter's perform(), which limits the text and sets both text and input
 * state; render() copies the fields named in a change back to the view and the counter. Both ends
 * take a negative maxLength as 0, so the limit and the counter agree.
 */
#include "HalvorenUI/Forms/FormTextInputViewController.h"

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

using HalvorenBase::KeyPath;

// One object, made on first use and returned to each caller, so perform() and render() name the
// field by the same key.
const KeyPath<FormTextInputViewState, QString>& FormTextInputViewState::textPath()
{
    static const KeyPath<FormTextInputViewState, QString> path(&FormTextInputViewState::text);
    return path;
}

const KeyPath<FormTextInputViewState, FormTextInputView::State>& FormTextInputViewState::inputStatePath()
{
    static const KeyPath<FormTextInputViewState, FormTextInputView::State> path(&FormTextInputViewState::inputState);
    return path;
}

void FormTextInputPresenter::perform(const FormTextInputAction& action)
{
    auto& state = this->state();
    // An error action's value is the message; the text is left alone.
    if (action.kind == FormTextInputAction::Kind::error) {
        state.set(FormTextInputViewState::inputStatePath(), FormTextInputView::State::error(action.value));
        update();
        return;
    }
    const int maxLength = std::max(0, state.value().maxLength);
    // With maxLength 5, "hello" is stored as it is and clears an earlier error; "hello!" counts 6,
    // so the state becomes an error with no message and "hello" is stored. With a limit of 0, only
    // empty text passes.
    if (graphemeCount(action.value) <= maxLength) {
        state.set(FormTextInputViewState::inputStatePath(), FormTextInputView::State::defaultState());
        state.set(FormTextInputViewState::textPath(), action.value);
    } else {
        state.set(FormTextInputViewState::inputStatePath(), FormTextInputView::State::error());
        state.set(FormTextInputViewState::textPath(), graphemePrefix(action.value, maxLength));
    }
    update();
}

std::unique_ptr<FormTextInputViewController> FormTextInputViewController::create(const QString& placeholder,
                                                                                  FormTextInputViewState state)
{
    return std::make_unique<FormTextInputViewController>(std::make_shared<FormTextInputPresenter>(std::move(state)),
                                                         placeholder);
}

FormTextInputViewController::FormTextInputViewController(std::shared_ptr<FormTextInputPresenter> presenter,
                                                         const QString& placeholder, QObject* parent)
    : ViewController(parent), presenter_(std::move(presenter)), textInputView_(new FormTextInputView(QString()))
{
    textInputView_->setTrackingViewState(FormTextInputViewTrackingViewState::defaultFor(textInputView_));
    Layer::of(textInputView_->statusView())->setBackgroundColor(Colors::textStatus());
    // The destructor leaves the field alone once the view is loaded, so the field can outlive the
    // controller; the weak pointer then makes an edit do nothing.
    textInputView_->textDidChange = [weak = QPointer<FormTextInputViewController>(this)](const QString& text) {
        if (weak)
            weak->presenter_->perform(FormTextInputAction::text(text));
    };
    textInputView_->placeholderLabel()->setText(placeholder);
    textInputView_->layout();
}

FormTextInputViewController::~FormTextInputViewController()
{
    // Unsubscribing comes first, so that no render reaches a field being deleted. The field is
    // freed here only if the view was never loaded.
    unsubscribe();
    if (!isViewLoaded())
        delete textInputView_.data();
}

void FormTextInputViewController::viewDidLoad()
{
    counterLabel_ = label(QString());
    counterLabel_->setFont(Fonts::titleFont());
    counterLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColor(counterLabel_, Colors::titleText());
    add<QWidget, QLabel>(textInputView_->contentView(), counterLabel_, [](QWidget* box, QLabel* counter) {
        return Constraints{makeConstraint(counter, Attribute::trailing, Relation::equal, box, Attribute::trailing, 1, -6),
                           makeConstraint(counter, Attribute::centerY, Relation::equal, box, Attribute::centerY)};
    });
}

void FormTextInputViewController::render(const FormTextInputViewState& state,
                                         const HalvorenBase::Change<FormTextInputViewState>& change)
{
    if (const auto text = change.contains(FormTextInputViewState::textPath())) {
        // setText() moves the cursor to the end and clears the undo history, so text that already
        // matches, as after an edit within the limit, isn't written again.
        if (textInputView_->stringValue() != *text)
            textInputView_->setStringValue(*text);
        // The counter exists only from viewDidLoad() on. It counts clusters as perform() does:
        // "3/10" for three of ten.
        if (counterLabel_)
            counterLabel_->setText(QStringLiteral("%1/%2").arg(graphemeCount(*text)).arg(std::max(0, state.maxLength)));
    }
    if (const auto inputState = change.contains(FormTextInputViewState::inputStatePath())) {
        textInputView_->setState(*inputState);
        if (counterLabel_)
            setTextColor(counterLabel_, inputState->isError ? Colors::error() : Colors::titleText());
    }
}

} // namespace HalvorenUI

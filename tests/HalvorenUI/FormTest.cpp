// The form text input, its presenter-driven controller with the counter, and the hover looks of its
// status line and border, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Forms/FormSelectorView.h"
#include "HalvorenUI/Forms/FormTextInputView.h"
#include "HalvorenUI/Forms/FormTextInputViewController.h"
#include "HalvorenUI/Forms/JoinLinkViewController.h"
#include "HalvorenUI/Style/Layer.h"
#include "support/WaitFor.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;
using State = FormTextInputView::State;

namespace FormTest {

// Takes the colour from the status line's layer, where a state change and the hover tracking both
// show up, so the state table, the presenter tests and the hover test can share one reading.
QColor StatusColour(FormTextInputView& input)
{
    return Layer::of(input.statusView())->backgroundColor();
}

// Animated colours pass through 8-bit steps.
bool Near(const QColor& a, const QColor& b)
{
    // Alpha is compared as well, so the right hue at the wrong opacity still fails. A channel off
    // by 1 passes and one off by 2 does not.
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1
           && std::abs(a.alpha() - b.alpha()) <= 1;
}

// True when nothing is registered under kTrackableColorKey, or when what is there is stopped or
// paused; animations under other keys are not seen. Waits combine it with Near: a settled layer
// may have ended on the wrong colour, and a running one may just be passing through the right one.
bool Settled(Layer* layer)
{
    QVariantAnimation* animation = layer->animation(kTrackableColorKey);
    return !animation || animation->state() != QAbstractAnimation::Running;
}

// Puts a view into an active window for the length of a scope. The window becomes the view's Qt
// parent and deletes it, so a test creates the view with new and never deletes it. A controller
// declared before its Shown outlives the view, because locals are destroyed in reverse order.
struct Shown {
    explicit Shown(QWidget* view)
    {
        // Away from the pointer, which would light the field.
        window.setGeometry(600, 600, 360, 120);
        // Parented before the window is shown, so the view appears along with it; a child added to
        // a visible window would need a show() of its own.
        view->setParent(&window);
        view->setGeometry(0, 0, 360, 100);
        window.show();
        // Keyboard focus takes effect in an active window, and the editing tests depend on
        // hasFocus(). The event pass after this lets the activation and the first layout arrive.
        window.activateWindow();
        QApplication::processEvents();
    }
    QWidget window;
};

// Each row checks a transition rather than a state: what the view shows after an error without a
// message depends on what it showed before.
TEST(FormTextInputViewTest, StateTable)
{
    const struct {
        const char* name;
        State before;
        State after;
        bool labelShown;
        // Compared even where the label is hidden, so going back to default has to empty the text
        // as well as hide it.
        QString label;
        // Follows the error flag alone: the last row expects the error colour although there is no
        // message to show.
        QColor line;
    } cases[] = {
        {"error with a message", State::defaultState(), State::error(QStringLiteral("Too short")), true, "Too short",
         Colors::confirmActionButton()},
        {"error without a message keeps the one shown", State::error(QStringLiteral("Too short")), State::error(), true,
         "Too short", Colors::confirmActionButton()},
        {"back to default", State::error(QStringLiteral("Too short")), State::defaultState(), false, "", Colors::textStatus()},
        {"error without a message at first", State::defaultState(), State::error(), false, "", Colors::confirmActionButton()},
    };
    for (const auto& c : cases) {
        // A new view for each row, so a message can come from the row's own before state but not
        // from an earlier row.
        FormTextInputView input(QStringLiteral("Name"));
        input.setState(c.before);
        input.setState(c.after);
        EXPECT_EQ(input.state(), c.after) << c.name;
        // This view is never shown, so isVisible() would be false in each row; isHidden() reads
        // the label's own flag.
        EXPECT_EQ(!input.errorLabel()->isHidden(), c.labelShown) << c.name;
        EXPECT_EQ(input.errorLabel()->text(), c.label) << c.name;
        EXPECT_EQ(StatusColour(input), c.line) << c.name;
    }
    // The same error twice changes nothing, even a line recoloured in between.
    FormTextInputView input(QStringLiteral("Name"));
    input.setState(State::error(QStringLiteral("m")));
    Layer::of(input.statusView())->setBackgroundColor(Qt::blue);
    input.setState(State::error(QStringLiteral("m")));
    EXPECT_EQ(StatusColour(input), QColor(Qt::blue));
    // The message takes part in the comparison, not the error flag alone.
    EXPECT_NE(State::error(QStringLiteral("m")), State::error());
}

// Follows two readings: isMinimizedPlaceholder() tells at once where the placeholder is heading,
// while placeholderPose() runs from 0, lowered, to 1, raised, and shows how far it has come.
TEST(FormTextInputViewTest, ThePlaceholderRisesWithTextAndEditingAndFallsWhenEmptied)
{
    auto* input = new FormTextInputView(QStringLiteral("Room name"));
    Shown shown(input);
    EXPECT_EQ(input->placeholder(), "Room name");
    EXPECT_FALSE(input->isMinimizedPlaceholder());
    // A copy taken while the field is empty, used below to check that emptying the field brings
    // back exactly this geometry.
    const QRect lowered = input->placeholderLabel()->geometry();
    EXPECT_EQ(lowered, input->textfield()->geometry());

    // Set from code: raised without animation once the queued pass runs.
    input->setStringValue(QStringLiteral("Weekly review"));
    QApplication::processEvents();
    EXPECT_TRUE(input->isMinimizedPlaceholder());
    // An exact 1 after a single event pass means that no animation was running; the focus case
    // below starts under 1 instead.
    EXPECT_EQ(input->placeholderPose(), 1);
    EXPECT_LT(input->placeholderLabel()->y(), lowered.y());
    EXPECT_GE(input->placeholderLabel()->y(), 2);
    // The raised label is three quarters as high, rounded to a whole pixel: a lowered height of 30
    // gives 22.5, so 23.
    EXPECT_EQ(input->placeholderLabel()->height(), qRound(lowered.height() * 0.75));
    EXPECT_NEAR(input->placeholderLabel()->font().pointSizeF(), 12, 0.01);
    input->setStringValue(QString());
    QApplication::processEvents();
    EXPECT_FALSE(input->isMinimizedPlaceholder());
    EXPECT_EQ(input->placeholderLabel()->geometry(), lowered);

    // Editing an empty field raises it in a quarter second; ending with it empty lowers it again.
    input->textfield()->setFocus();
    // Stops the test if the window never became active; the checks after it would otherwise fail
    // for a reason unrelated to the placeholder.
    ASSERT_TRUE(input->textfield()->hasFocus());
    EXPECT_TRUE(input->isMinimizedPlaceholder());
    // Read without an event pass since setFocus(), so the animation has had no chance to finish
    // even though the flag above is already true.
    EXPECT_LT(input->placeholderPose(), 1);
    EXPECT_TRUE(WaitFor([&] { return input->placeholderPose() == 1; }, 1000));
    input->textfield()->clearFocus();
    EXPECT_FALSE(input->isMinimizedPlaceholder());
    EXPECT_TRUE(WaitFor([&] { return input->placeholderPose() == 0; }, 1000));
    // Ending with text keeps it raised.
    input->textfield()->setFocus();
    input->textfield()->setText(QStringLiteral("x"));
    input->textfield()->clearFocus();
    EXPECT_TRUE(input->isMinimizedPlaceholder());
}

// Pins the order inside one edit: the callback gets the new text while the placeholder still
// stands where the previous edit left it.
TEST(FormTextInputViewTest, EveryEditIsToldBeforeThePlaceholderRises)
{
    auto* input = new FormTextInputView(QStringLiteral("Name"));
    Shown shown(input);
    std::vector<std::pair<QString, bool>> edits;
    // The flag is sampled inside the callback, because after the call the placeholder has already
    // risen. Typing "ab" therefore gives ("a", false) and then ("ab", true).
    input->textDidChange = [&](const QString& text) { edits.emplace_back(text, input->isMinimizedPlaceholder()); };
    // The keys go straight to the field without setFocus(). Beginning to edit would raise the
    // placeholder by itself, and the first pair would read true.
    QTest::keyClicks(input->textfield(), QStringLiteral("ab"));
    // An assertion rather than an expectation, since the next lines index both elements.
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0], std::make_pair(QStringLiteral("a"), false));
    EXPECT_EQ(edits[1], std::make_pair(QStringLiteral("ab"), true));
    EXPECT_TRUE(input->isMinimizedPlaceholder());
    // Text set from code is no edit.
    input->setStringValue(QStringLiteral("code"));
    EXPECT_EQ(edits.size(), 2u);
}

// Runs the same steps with the veto and without it, so the unvetoed pass proves that focus could
// have been gained and that the refusal is what prevented it.
TEST(FormTextInputViewTest, AVetoKeepsTheFieldFromEditingAndASecureFieldHidesItsText)
{
    for (bool veto : {true, false}) {
        auto* input = new FormTextInputView(QStringLiteral("Password"), true);
        Shown shown(input);
        int asked = 0;
        input->textShouldBeginEditing = [&](const QString&) {
            // Counts the questions: one attempt to focus must ask exactly once, whether the answer
            // is yes or no.
            ++asked;
            return !veto;
        };
        input->textfield()->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(asked, 1) << veto;
        EXPECT_EQ(input->textfield()->hasFocus(), !veto) << veto;
        // A refused field must not keep a raised placeholder, which would look like editing had
        // begun.
        EXPECT_EQ(input->isMinimizedPlaceholder(), !veto) << veto;
        EXPECT_EQ(input->textfield()->echoMode(), QLineEdit::Password);
    }
    FormTextInputView plain(QStringLiteral("Name"));
    EXPECT_EQ(plain.textfield()->echoMode(), QLineEdit::Normal);
    // With ClickFocus the field is reached by a click or by setFocus(), not by the Tab key.
    EXPECT_EQ(plain.textfield()->focusPolicy(), Qt::ClickFocus);
}

// The limit counts what a reader sees as one character, not UTF-16 units, and text beyond it is
// cut between such characters. With a limit of 5, "hello!" is cut to "hello", the error is set and
// the counter reads 5/5.
TEST(FormTextInputPresenterTest, GraphemeTable)
{
    // Two code points and four UTF-16 units that form one visible character; cutting by units
    // could split it.
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    // A letter followed by a combining mark: two UTF-16 units, one visible character.
    const QString accented = QStringLiteral("e\u0301");
    const struct {
        const char* name;
        int maxLength;
        QString typed;
        QString text;
        // Set when something was cut, not when the limit is reached: "hello" at 5 and an empty
        // text at 0 are both without error.
        bool error;
        // Counts the text after the cut, so an overlong entry reads 5/5 and not 6/5.
        QString counter;
    } cases[] = {
        {"exactly the limit", 5, QStringLiteral("hello"), QStringLiteral("hello"), false, "5/5"},
        {"one more is cut", 5, QStringLiteral("hello!"), QStringLiteral("hello"), true, "5/5"},
        {"a flag counts one", 1, flag, flag, false, "1/1"},
        {"a combining accent counts one", 1, accented, accented, false, "1/1"},
        {"a flag and one more", 1, flag + QStringLiteral("x"), flag, true, "1/1"},
        {"a limit of 0", 0, QStringLiteral("a"), QString(), true, "0/0"},
        {"a negative limit counts as 0", -3, QStringLiteral("a"), QString(), true, "0/0"},
        {"empty under a limit of 0", 0, QString(), QString(), false, "0/0"},
    };
    for (const auto& c : cases) {
        auto controller = FormTextInputViewController::create(QStringLiteral("Title"),
                                                              {QString(), State::defaultState(), c.maxLength});
        Shown shown(controller->view());
        QApplication::processEvents();
        controller->perform(FormTextInputAction::text(c.typed));
        // The view and the counter are compared after an event pass, so that a queued rendering
        // has been carried out.
        QApplication::processEvents();
        const FormTextInputViewState state = controller->currentState();
        EXPECT_EQ(state.text, c.text) << c.name;
        EXPECT_EQ(state.inputState.isError, c.error) << c.name;
        // The state and the view are checked separately: the cut text has to be written back into
        // the field, not just kept by the presenter.
        EXPECT_EQ(controller->textInputView()->stringValue(), c.text) << c.name;
        EXPECT_EQ(controller->textInputView()->state().isError, c.error) << c.name;
        EXPECT_EQ(controller->counterLabel()->text(), c.counter) << c.name;
        EXPECT_EQ(controller->counterLabel()->palette().color(QPalette::WindowText),
                  c.error ? Colors::error() : Colors::titleText()) << c.name;
        EXPECT_EQ(StatusColour(*controller->textInputView()),
                  c.error ? Colors::confirmActionButton() : Colors::textStatus()) << c.name;
    }
}

// The limit acts on text that arrives as an edit. An initial text beyond it stays whole, and so
// does the text under an error action.
TEST(FormTextInputPresenterTest, TypingReachesThePresenterAndAnErrorLeavesTheText)
{
    auto controller = FormTextInputViewController::create(QStringLiteral("Title"),
                                                          {QStringLiteral("too long already"), State::defaultState(), 4});
    Shown shown(controller->view());
    QApplication::processEvents();
    // The first rendering shows the initial state as it is.
    EXPECT_EQ(controller->textInputView()->stringValue(), "too long already");
    // "too long already" has 16 characters, so the counter may exceed its limit until the next
    // edit.
    EXPECT_EQ(controller->counterLabel()->text(), "16/4");
    // Carries a message only; the three checks below make sure that it neither cuts nor recounts
    // the text.
    controller->perform(FormTextInputAction::error(QStringLiteral("Taken")));
    QApplication::processEvents();
    EXPECT_EQ(controller->textInputView()->errorLabel()->text(), "Taken");
    EXPECT_EQ(controller->counterLabel()->text(), "16/4");
    EXPECT_EQ(controller->textInputView()->stringValue(), "too long already");

    QLineEdit* field = controller->textInputView()->textfield();
    field->clear();
    // Five keys against a limit of 4: "abcd" still fits, and "e" causes the cut and the error.
    QTest::keyClicks(field, QStringLiteral("abcde"));
    QApplication::processEvents();
    // The fifth character is cut away and written back; the error clears once the text fits again.
    EXPECT_EQ(field->text(), "abcd");
    EXPECT_TRUE(controller->currentState().inputState.isError);
    // Leaves "abc", 3 of 4, which fits without a cut, so the error goes and its label is hidden
    // again.
    QTest::keyClick(field, Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_EQ(controller->currentState().text, "abc");
    EXPECT_FALSE(controller->textInputView()->state().isError);
    EXPECT_TRUE(controller->textInputView()->errorLabel()->isHidden());
    EXPECT_EQ(controller->counterLabel()->text(), "3/4");
}

// Calls the tracking states directly instead of moving a pointer. The first block uses the status
// line; the second uses the border variant, whose state the test holds itself so that it can
// outlive the field.
TEST(FormTrackingStateTest, TheStatusLineAndTheBorderFollowTheirPairsAndIgnoreAGoneField)
{
    {
        FormTextInputView input(QStringLiteral("Name"));
        input.setTrackingViewState(FormTextInputViewTrackingViewState::defaultFor(&input));
        input.trackingViewState()->onMouseEntered();
        EXPECT_EQ(StatusColour(input), Colors::textStatusHover());
        input.trackingViewState()->onMouseExited();
        Layer* line = Layer::of(input.statusView());
        // Both conditions are needed: the colour may come near the target before the animation
        // ends, and a finished animation alone does not say which colour it reached.
        EXPECT_TRUE(WaitFor([&] { return Settled(line) && Near(StatusColour(input), Colors::textStatus()); }, 1000));
        // An error swaps the normal and hover colours for the error pair, so the same enter and
        // leave must now end on other colours.
        input.setState(State::error());
        input.trackingViewState()->onMouseEntered();
        EXPECT_TRUE(WaitFor([&] { return Settled(line) && Near(StatusColour(input), Colors::confirmActionButtonHover()); }, 1000));
        input.trackingViewState()->onMouseExited();
        EXPECT_TRUE(WaitFor([&] { return Settled(line) && Near(StatusColour(input), Colors::confirmActionButton()); }, 1000));
    }
    // On the heap, so the field can be deleted below while its tracking state stays alive.
    auto* input = new FormTextInputView(QStringLiteral("Name"));
    auto state = NativeStreamFormTextInputViewTrackingViewState::defaultFor(input);
    Layer* box = Layer::of(input->contentView());
    // Creating this state is enough to change the field: the status line gives way to a border of
    // width 1 on the content view.
    EXPECT_TRUE(input->statusView()->isHidden());
    EXPECT_EQ(box->borderColor(), Colors::textStatus());
    EXPECT_EQ(box->borderWidth(), 1);
    // A leave in the middle of the rise ends on the normal border.
    state->onMouseEntered();
    // The condition is never true, so this is simply a 100 ms pause that lets the rise get under
    // way.
    WaitFor([] { return false; }, 100);
    state->onMouseExited();
    EXPECT_TRUE(WaitFor([&] { return Settled(box) && Near(box->borderColor(), Colors::textStatus()); }, 1000));
    delete input;
    // Nothing is compared here; the calls just have to return with the field gone. The layer
    // pointer must not be read after the deletion.
    state->onMouseEntered();
    state->onMouseExited();
}

// WindowText is the palette role in which a QLabel draws its plain text.
QColor TextColour(QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

// Covers how value, enabled and valid combine: the value decides which line holds the title, while
// the two flags decide the colour and whether a click counts.
TEST(FormSelectorViewTest, RenderingTableAndClicks)
{
    const struct {
        const char* name;
        // No value and an empty value differ: without one the title fills the main line, while an
        // empty string leaves the main line blank and moves the title to the small line.
        std::optional<QString> value;
        // Either flag being false greys the main line, but only a disabled field ignores the
        // click; an invalid one still calls its handler.
        bool enabled, valid;
        QString mainLine;
        QColor mainColour;
        bool smallLine;
        int selects;
    } cases[] = {
        {"nothing chosen", std::nullopt, true, true, "Camera", Colors::subtitleText(), false, 1},
        {"a value", QStringLiteral("FaceTime HD"), true, true, "FaceTime HD", Colors::titleText(), true, 1},
        {"an empty value", QString(), true, true, "", Colors::titleText(), true, 1},
        {"disabled", QStringLiteral("FaceTime HD"), false, true, "FaceTime HD", Colors::disabledTitleText(), true, 0},
        {"disabled, nothing chosen", std::nullopt, false, true, "Camera", Colors::disabledTitleText(), false, 0},
        {"invalid still clicks", QStringLiteral("FaceTime HD"), true, false, "FaceTime HD", Colors::disabledTitleText(),
         true, 1},
    };
    for (const auto& c : cases) {
        auto* field = new FormSelectorView(QStringLiteral("Camera"));
        Shown shown(field);
        int selects = 0;
        field->onFormSelect = [&] { ++selects; };
        field->setDescriptionValue(c.value);
        field->setFieldEnabled(c.enabled);
        field->setValid(c.valid);
        QApplication::processEvents();
        EXPECT_EQ(field->valueLabel()->text(), c.mainLine) << c.name;
        EXPECT_EQ(TextColour(field->valueLabel()), c.mainColour) << c.name;
        EXPECT_EQ(!field->descriptionLabel()->isHidden(), c.smallLine) << c.name;
        if (c.smallLine) {
            EXPECT_EQ(field->descriptionLabel()->text(), "Camera") << c.name;
        }
        QTest::mouseClick(field, Qt::LeftButton);
        EXPECT_EQ(selects, c.selects) << c.name;
        // Back to nothing chosen: the title returns to the main line.
        field->setDescriptionValue(std::nullopt);
        // Checked for disabled and invalid rows as well, since the title's return must not depend
        // on the flags.
        EXPECT_EQ(field->valueLabel()->text(), "Camera") << c.name;
        EXPECT_TRUE(field->descriptionLabel()->isHidden()) << c.name;
    }
    FormSelectorView field(QStringLiteral("Camera"));
    EXPECT_EQ(field.sizeHint().height(), 60);
    QTest::mouseClick(&field, Qt::LeftButton); // no handler: nothing
}

// Drives one field through hover changes while enabled, while disabled, and when it is disabled in
// the middle of a rise; it ends with a state whose field has been deleted.
TEST(FormSelectorViewTest, TheBorderIsLitOnlyOnAnEnabledFieldAndNotAfterTheFieldIsGone)
{
    auto* field = new FormSelectorView(QStringLiteral("Camera"));
    // The style supplies the border checked below; the tracking state is fetched after it has been
    // applied.
    apply(field, FormSelectorView::defaultStyle());
    Layer* layer = Layer::of(field);
    EXPECT_EQ(layer->borderColor(), Colors::textStatus());
    EXPECT_EQ(layer->borderWidth(), 1);
    EXPECT_EQ(layer->cornerRadius(), 4);
    TrackableViewStateProtocol* state = field->trackingViewState();
    ASSERT_NE(state, nullptr);

    field->setFieldEnabled(false);
    state->onMouseEntered();
    EXPECT_EQ(layer->borderColor(), Colors::textStatus());
    // The colour alone could still be at the start of a rise; a settled layer shows that no
    // animation was begun.
    EXPECT_TRUE(Settled(layer));
    state->onMouseExited();
    EXPECT_EQ(layer->borderColor(), Colors::textStatus());

    // A leave in the middle of the rise ends on the normal border.
    field->setFieldEnabled(true);
    state->onMouseEntered();
    EXPECT_EQ(layer->borderColor(), Colors::textStatusHover());
    WaitFor([] { return false; }, 100);
    state->onMouseExited();
    EXPECT_TRUE(WaitFor([&] { return Settled(layer) && Near(layer->borderColor(), Colors::textStatus()); }, 1000));

    // Disabled while the hover rises: the pointer's leave ends the rise on the normal border.
    state->onMouseEntered();
    WaitFor([] { return false; }, 50);
    field->setFieldEnabled(false);
    state->onMouseExited();
    // Checked directly after the leave: on a disabled field the rise is ended at once, with no
    // fade back.
    EXPECT_TRUE(Settled(layer));
    // Gives a leftover animation 300 ms to recolour the border before the final check.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(layer->borderColor(), Colors::textStatus());

    // A state outliving its field does nothing.
    auto orphan = FormSelectorViewTrackingViewState::defaultFor(field);
    // From here on the test calls orphan, which it holds itself, and no longer uses the state
    // pointer obtained through the field.
    delete field;
    orphan->onMouseEntered();
    orphan->onMouseExited();
}

// Presses the ripple view, as that is where the button takes its clicks. The cast is not checked
// at run time, so the widget passed in must really be a HoverButton.
void Click(QWidget* button)
{
    QTest::mouseClick(static_cast<HoverButton*>(button)->rippleEffectView(), Qt::LeftButton);
}

// Walks one controller through its cycle: open the row, submit three texts, clear an error by
// typing, close, and open again. The steps build on each other, so their order matters.
TEST(JoinLinkViewControllerTest, OpenSubmitAndCloseTable)
{
    // Declared before the controller, whose callback refers to it, so it is destroyed after the
    // controller.
    std::vector<QUrl> links;
    JoinLinkViewController join([&](const QUrl& url) { links.push_back(url); });
    Shown shown(join.view());
    QApplication::processEvents();
    auto visible = [&] {
        // In the order initial button, link row, close button: closed is (true, false, false) and
        // open is (false, true, true).
        return std::tuple(!join.joinWithLinkButton()->isHidden(), !join.roomLinkStackView()->isHidden(),
                          !join.joinWithLinkCancelButton()->isHidden());
    };
    EXPECT_EQ(visible(), std::tuple(true, false, false));
    EXPECT_EQ(join.view()->sizeHint().height(), 60);
    EXPECT_GE(join.joinWithLinkButton()->width(), 150);

    Click(join.joinWithLinkButton());
    QApplication::processEvents();
    EXPECT_EQ(visible(), std::tuple(false, true, true));
    // The close button lies over the input's right end, 4 before the arrow.
    QWidget* submit = join.joinWithLinkSubmitButton();
    const QRect cancel = join.joinWithLinkCancelButton()->geometry();
    EXPECT_EQ(submit->size(), QSize(52, 60));
    // QRect::right() is the last column inside the rectangle, hence the + 1. A button at x 100 and
    // 24 wide has right() 123, so the arrow has to start at 128.
    EXPECT_EQ(cancel.right() + 1 + 4, submit->mapTo(join.view(), QPoint(0, 0)).x());
    EXPECT_EQ(cancel.size(), QSize(24, 24));

    FormTextInputView* input = join.roomLinkTextInputView();
    const struct {
        const char* name;
        QString text;
        int links;
    } submits[] = {
        {"empty", QString(), 0},
        {"not a link", QStringLiteral("room 3f9c"), 0},
        {"a link", QStringLiteral("https://halvoren.example/room/3f9c"), 1},
    };
    for (const auto& c : submits) {
        input->setStringValue(c.text);
        // Emptied before each press, so the count belongs to this row alone.
        links.clear();
        Click(submit);
        EXPECT_EQ(int(links.size()), c.links) << c.name;
        // front() on an empty vector is undefined, so the address is compared only where a link is
        // expected.
        if (c.links) {
            EXPECT_EQ(links.front(), QUrl(c.text)) << c.name;
        }
        // The row stays open and the text in place.
        EXPECT_EQ(visible(), std::tuple(false, true, true)) << c.name;
        EXPECT_EQ(input->stringValue(), c.text) << c.name;
    }

    // Typing clears an error others set.
    input->setState(FormTextInputView::State::error(QStringLiteral("Unknown room")));
    // The field still holds the last submitted link, so the key makes an edit and also leaves text
    // for the close button to clear.
    QTest::keyClick(input->textfield(), Qt::Key_X);
    EXPECT_FALSE(input->state().isError);

    Click(join.joinWithLinkCancelButton());
    QApplication::processEvents();
    EXPECT_EQ(visible(), std::tuple(true, false, false));
    EXPECT_EQ(input->stringValue(), "");
    Click(join.joinWithLinkButton());
    QApplication::processEvents();
    // Checked again after reopening: neither the old text nor a raised placeholder may come back
    // with the row.
    EXPECT_EQ(input->stringValue(), "");
    EXPECT_FALSE(input->isMinimizedPlaceholder());
}

// The resting look changes after the first hover: the background starts fully transparent, but a
// leave sets it to opaque black. The colours are compared right after each call, so they must be
// in place without waiting.
TEST(JoinLinkViewControllerTest, TheInitialButtonTurnsWhiteUnderThePointer)
{
    JoinLinkViewController join;
    HoverButton* button = join.joinWithLinkButton();
    EXPECT_EQ(Layer::of(button)->backgroundColor().alpha(), 0);
    button->trackingView()->onMouseEntered();
    EXPECT_EQ(Layer::of(button)->backgroundColor(), QColor(Qt::white));
    EXPECT_EQ(button->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
    button->trackingView()->onMouseExited();
    EXPECT_EQ(Layer::of(button)->backgroundColor(), QColor(Qt::black));
    EXPECT_EQ(button->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
}

} // namespace FormTest

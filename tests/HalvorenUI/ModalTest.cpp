// The modal panel's geometry, its header, the notice and the tooltip, laid out offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Controls/TooltipView.h"
#include "HalvorenUI/Modal/AlertViewController.h"
#include "HalvorenUI/Modal/ModalView.h"
#include "HalvorenUI/Modal/ModalWindow.h"
#include "HalvorenUI/Modal/NotificationViewController.h"
#include "HalvorenUI/Style/Layer.h"
#include "support/WaitFor.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace ModalTest {

// Content that asks for a fixed size.
class FixedContent : public HalvorenBase::ViewController {
public:
    explicit FixedContent(QSize size) : size_(size) {}

protected:
    // The minimum size sets the height, which the Fixed policy keeps from growing, while the width
    // expands to what the panel offers: content of 100 by 120 in a panel of 400 becomes 352 wide
    // and stays 120 high.
    QWidget* loadView() override
    {
        auto* view = new QWidget;
        view->setMinimumSize(size_);
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return view;
    }

private:
    QSize size_;
};

// Sends a press and a release straight to the widget at its centre, without the window system. On
// release the held buttons are empty, because Qt reports the state after the event. The receiver
// must be the widget that handles the mouse, which for several controls here is their ripple view.
void Click(QWidget* view)
{
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
}

// The content's frame in the panel.
QRect FrameIn(QWidget* view, QWidget* panel)
{
    // mapTo() needs the panel to be an ancestor of the view.
    return QRect(view->mapTo(panel, QPoint(0, 0)), view->size());
}

// The frame is a square of half the larger side, with each side then cut to the visible area: 1000
// by 1600 gives 800 by 800, while 1000 by 400 gives 500 wide but only 400 high. The origin of the
// visible area does not carry over, and an empty area gives an empty frame.
TEST(ModalWindowTest, ModalFrameIsHalfTheLargerSideCutToTheScreen)
{
    const struct {
        QRect visible;
        QRect frame;
    } cases[] = {
        {{0, 0, 1440, 900}, {0, 0, 720, 720}},
        {{0, 0, 1000, 1600}, {0, 0, 800, 800}},
        {{0, 0, 1000, 400}, {0, 0, 500, 400}},
        {{200, 30, 600, 600}, {0, 0, 300, 300}},
        {{}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModalWindow::modalFrame(c.visible), c.frame) << c.visible.width() << "x" << c.visible.height();
}

TEST(ModalWindowTest, TheContentLiesInsideThePanelBelowTheHeader)
{
    // A height of 0 lets the content decide: 24 + 120 + 24 = 168, or 232 with the header's 64 on
    // top. A given height is kept as it is, even when the content needs less.
    const struct {
        const char* name;
        bool header;
        QSizeF size;
        QSize content;
        int contentTop;
        QSize panel;
    } cases[] = {
        {"content", false, {400, 0}, {100, 120}, 24, {400, 24 + 120 + 24}},
        {"header", true, {400, 0}, {100, 120}, 64 + 24, {400, 64 + 24 + 120 + 24}},
        {"taller than the content", false, {500, 300}, {100, 120}, 24, {500, 300}},
    };
    for (const auto& c : cases) {
        auto* content = new FixedContent(c.content);
        auto window = ModalWindow::show(content, c.size,
                                        c.header ? ModalWindow::Style::header(QStringLiteral("Title"), [] {})
                                                 : ModalWindow::Style::content());
        // Lets the posted layout work finish before any geometry is read.
        QApplication::processEvents();
        QWidget* panel = window->container()->view();
        EXPECT_EQ(window->size(), c.panel) << c.name;
        EXPECT_EQ(panel->size(), c.panel) << c.name;
        const QRect frame = FrameIn(content->view(), panel);
        EXPECT_EQ(frame.left(), 24) << c.name;
        EXPECT_EQ(frame.top(), c.contentTop) << c.name;
        // QRect::right() is the last column inside, hence the extra 1: the frame runs from 24 to
        // 375, and 400 - 375 - 1 = 24.
        EXPECT_EQ(panel->width() - frame.right() - 1, 24) << c.name;
        // With a given height the content may end higher up, so the lower margin is only fixed
        // when the height follows the content.
        if (c.size.height() == 0) {
            EXPECT_EQ(panel->height() - frame.bottom() - 1, 24) << c.name;
        }
        WindowHeaderView* header = window->container()->headerView();
        EXPECT_EQ(header != nullptr, c.header) << c.name;
        if (header) {
            // The header ignores the margin of 24 and runs the full width from the panel's top
            // corner.
            EXPECT_EQ(FrameIn(header, panel), QRect(0, 0, c.panel.width(), 64)) << c.name;
        }
        EXPECT_TRUE(window->isVisible()) << c.name;
        EXPECT_EQ(content->parentViewController(), window->container()) << c.name;
    }
}

// The modal panel and the alert stand on one backdrop, which the two factories make anew on each call;
// the panel's gradient border is drawn over it along the outline.
TEST(ModalWindowTest, ThePanelAndTheAlertStandOnTheBlurredBackdrop)
{
    // The factories return views without a parent, so the test has to own them.
    std::unique_ptr<QWidget> blurred(VisualEffectView::blurredView());
    std::unique_ptr<QWidget> again(VisualEffectView::blurredView());
    std::unique_ptr<QWidget> login(VisualEffectView::loginBlurredView());
    EXPECT_NE(blurred.get(), again.get());
    // existing() can give null, so it is asserted before the colours are read through it.
    ASSERT_NE(Layer::existing(blurred.get()), nullptr);
    ASSERT_NE(Layer::existing(login.get()), nullptr);
    const QColor backdrop = Layer::existing(blurred.get())->backgroundColor();
    EXPECT_EQ(Layer::existing(login.get())->backgroundColor(), backdrop);
    EXPECT_LT(backdrop.lightness(), Colors::modalWindowBackground().lightness());
    // Both sides are booleans: the backdrop must be translucent with a compositor and fully opaque
    // without one, when nothing could be blended behind it.
    EXPECT_EQ(backdrop.alphaF() < 1, ModalWindow::isCompositing());

    auto window = ModalWindow::show(new FixedContent({100, 120}), {400, 0}, ModalWindow::Style::content());
    QApplication::processEvents();
    QWidget* panel = window->container()->view();
    ASSERT_NE(Layer::existing(panel), nullptr);
    EXPECT_EQ(Layer::existing(panel)->backgroundColor(), backdrop);
    EXPECT_EQ(Layer::existing(panel)->cornerRadius(), ContainerViewController::cornerRadius);
    const QImage picture = panel->grab().toImage();
    // x 12 is halfway into the margin of 24, so it shows bare backdrop, and x 0 is the outline.
    // Half the height keeps both samples away from the rounded corners.
    const QColor inside = picture.pixelColor(12, picture.height() / 2);
    const QColor border = picture.pixelColor(0, picture.height() / 2);
    EXPECT_NE(border.rgb(), inside.rgb()) << "the border along the left edge";

    AlertViewController alert(QStringLiteral("Leave the room?"));
    ASSERT_NE(Layer::existing(alert.view()), nullptr);
    EXPECT_EQ(Layer::existing(alert.view())->backgroundColor(), backdrop);
}

TEST(ModalWindowTest, AClosedWindowStaysWhileHeldAndShowsAgain)
{
    // Watches the content from outside, since its lifetime is tied to the window that takes it.
    QPointer<HalvorenBase::ViewController> content = new FixedContent({50, 50});
    auto window = ModalWindow::show(content, {300, 0}, ModalWindow::Style::content());
    QPointer<QWidget> alive = window.get();
    window->close();
    QApplication::processEvents();
    // Forces through deletions queued by deleteLater(), which processEvents() may leave waiting. A
    // window that survives this was not scheduled to be deleted by close().
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(content);
    window->show();
    EXPECT_TRUE(window->isVisible());
    // Giving up the held pointer must destroy the window and its content at once; no events are
    // processed before the check.
    window.reset();
    EXPECT_FALSE(content);
}

TEST(WindowHeaderViewTest, TheCloseButtonIsShownExactlyWhileThereIsAHandler)
{
    int closes = 0;
    WindowHeaderView header(QStringLiteral("Settings"));
    header.resize(400, 64);
    header.show();
    QApplication::processEvents();
    // isHidden() tells whether the button itself was hidden, whatever the state of the widgets
    // around it.
    EXPECT_TRUE(header.closeButton()->isHidden());
    EXPECT_EQ(header.titleLabel()->text(), "Settings");
    // The handler may be set after the header is shown, so the button has to appear then, and
    // events are processed to let the layout give it a place.
    header.setOnClose([&] { ++closes; });
    QApplication::processEvents();
    EXPECT_FALSE(header.closeButton()->isHidden());
    EXPECT_EQ(header.closeButton()->size(), QSize(44, 44));
    // 24 from the right edge, centred on the bar's height.
    EXPECT_EQ(FrameIn(header.closeButton(), &header), QRect(400 - 24 - 44, 10, 44, 44));
    EXPECT_EQ(FrameIn(header.titleLabel(), &header).left(), 24);
    // The separator takes the last row inside the header, y 63 of 64, and adds nothing to its
    // height.
    EXPECT_EQ(header.headerSeparatorView()->geometry(), QRect(0, 63, 400, 1));
    EXPECT_EQ(Layer::of(header.headerSeparatorView())->backgroundColor(), Colors::textStatus());
    Click(header.closeButton()->rippleEffectView());
    EXPECT_EQ(closes, 1);
    // An empty function counts as no handler, and the button must go at once, without a layout
    // pass.
    header.setOnClose({});
    EXPECT_TRUE(header.closeButton()->isHidden());
}

TEST(NotificationViewControllerTest, Looks)
{
    // The table varies the notice type, the header, the button's title and the action. A missing
    // action title falls back to "Close". A header that is present but empty still counts as a
    // header, unlike one that is absent.
    const struct {
        const char* name;
        NotificationType type;
        std::optional<QString> header;
        std::optional<QString> actionTitle;
        bool withAction;
        QString buttonTitle;
        QSize buttonSize; // an empty width: as wide as the notice
        Qt::Alignment messageAlignment;
        bool headerShown;
    } cases[] = {
        {"default", NotificationType::defaultType(), QStringLiteral("Header"), std::nullopt, true, "Close", {0, 56},
         Qt::AlignCenter, true},
        {"info", NotificationType::info({150, 40}), QStringLiteral("Header"), QStringLiteral("Got it"), true, "Got it",
         {150, 40}, Qt::AlignLeft | Qt::AlignVCenter, true},
        {"no header", NotificationType::defaultType(), std::nullopt, std::nullopt, false, "Close", {0, 56},
         Qt::AlignCenter, false},
        {"empty header", NotificationType::defaultType(), QString(), std::nullopt, true, "Close", {0, 56},
         Qt::AlignCenter, true},
    };
    for (const auto& c : cases) {
        int actions = 0;
        // Left empty when the case has no action, which is also what hides the header's close
        // button.
        std::function<void()> onAction;
        if (c.withAction)
            onAction = [&] { ++actions; };
        // Declared after the counter that its handlers write to, so it is destroyed before it.
        auto window = NotificationViewController::show(QStringLiteral("Notice"), c.type, c.header,
                                                       QStringLiteral("Message text"), std::nullopt, c.actionTitle, onAction);
        QApplication::processEvents();
        // The cast is unchecked and relies on show() having made a NotificationViewController the
        // content.
        auto* notice = static_cast<NotificationViewController*>(window->container()->contentViewController());
        QWidget* panel = window->container()->view();
        EXPECT_EQ(panel->width(), 400) << c.name;
        EXPECT_EQ(window->size(), panel->size()) << c.name;
        ProgressButton* button = notice->actionButton();
        EXPECT_EQ(button->title(), c.buttonTitle) << c.name;
        // A width of 0 in the table stands for the full width between the margins, 400 - 48 = 352.
        const QSize expected(c.buttonSize.width() ? c.buttonSize.width() : 400 - 48, c.buttonSize.height());
        EXPECT_EQ(button->size(), expected) << c.name;
        EXPECT_EQ(notice->messageLabel()->alignment(), c.messageAlignment) << c.name;
        EXPECT_EQ(!notice->headerLabel()->isHidden(), c.headerShown) << c.name;
        // Without a header the message is the first line.
        const int messageTop = FrameIn(notice->messageLabel(), panel).top();
        // Holds in both directions: without a header the message starts right below the bar and
        // its margin, 64 + 24 = 88, and with one it must start elsewhere. Even the empty header
        // takes up its place.
        EXPECT_EQ(messageTop == 64 + 24, !c.headerShown) << c.name << " " << messageTop;
        EXPECT_EQ(Layer::of(button)->backgroundColor(),
                  c.type.isInfo() ? QColor(Qt::white) : Colors::confirmActionButton()) << c.name;
        WindowHeaderView* header = window->container()->headerView();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->titleLabel()->text(), "Notice") << c.name;
        EXPECT_EQ(header->closeButton()->isHidden(), !c.withAction) << c.name;
        // Clicked in every case, so the button must also put up with having no action.
        Click(button->rippleEffectView());
        if (c.withAction)
            Click(header->closeButton()->rippleEffectView());
        // The notice's button and the header's close button run the same action, one count each.
        EXPECT_EQ(actions, c.withAction ? 2 : 0) << c.name;
        // Neither closes the window.
        EXPECT_TRUE(window->isVisible()) << c.name;
    }
}

TEST(NotificationViewControllerTest, AButtonPressAfterTheControllerIsGoneDoesNothing)
{
    int actions = 0;
    auto* notice = new NotificationViewController(std::nullopt, NotificationType::defaultType(), QStringLiteral("m"),
                                                  [&] { ++actions; });
    QWidget* view = notice->view();
    view->resize(300, 200);
    ProgressButton* button = notice->actionButton();
    // The ripple view is the widget that receives the presses, so its lifetime decides whether one
    // can still reach the handler.
    QPointer<RippleEffectView> ripple = button->rippleEffectView();
    Click(ripple);
    EXPECT_EQ(actions, 1);
    // Deleting the controller has to take its view along immediately, leaving no widget that could
    // call into it.
    delete notice;
    EXPECT_FALSE(ripple);
}

TEST(TooltipViewTest, TheBoxLiesEightInsideAndTheTitleIsTheLabelsText)
{
    TooltipView tooltip;
    EXPECT_EQ(tooltip.title(), "");
    tooltip.resize(100, 40);
    tooltip.show();
    QApplication::processEvents();
    // Eight on each side leaves 100 - 16 = 84 by 40 - 16 = 24.
    EXPECT_EQ(tooltip.contentView()->geometry(), QRect(8, 8, 84, 24));
    EXPECT_EQ(tooltip.titleLabel()->width(), 84);
    EXPECT_EQ(tooltip.titleLabel()->alignment(), Qt::AlignCenter);
    tooltip.setTitle(QStringLiteral("Copied"));
    EXPECT_EQ(tooltip.titleLabel()->text(), "Copied");
    // The text is changed behind the tooltip's back: title() must read the label and not a copy of
    // its own.
    tooltip.titleLabel()->setText(QStringLiteral("Changed below"));
    EXPECT_EQ(tooltip.title(), "Changed below");
    Layer* box = Layer::of(tooltip.contentView());
    EXPECT_EQ(box->backgroundColor(), Colors::tooltipBackground());
    EXPECT_EQ(box->cornerRadius(), 4);
}

TEST(EmptyViewControllerTest, WithoutAnImageOnlyTheTitleShowsAtTheTop)
{
    for (bool withImage : {false, true}) {
        EmptyViewController empty(QStringLiteral("Nothing here"), withImage ? Images::copy() : QIcon());
        QWidget* view = empty.view();
        view->resize(300, 300);
        view->show();
        QApplication::processEvents();
        EXPECT_EQ(empty.titleLabel()->text(), "Nothing here");
        EXPECT_EQ(empty.imageView()->isHidden(), !withImage);
        const int titleTop = empty.titleLabel()->mapTo(view, QPoint(0, 0)).y();
        // Without an image the title moves up to the margin, so the hidden image and the gap below
        // it may not keep their space. With one it starts at 24 + 86 + 24 = 134.
        EXPECT_EQ(titleTop, withImage ? 24 + 86 + 24 : 24) << withImage;
    }
}

// A press as the window system delivers it: to the window, at a global position.
void PressWindowAt(QWidget* window, QPoint global)
{
    // The event goes to the QWindow and not to the widget, so Qt chooses the receiver as it does
    // for real input. The window must have been shown already, because windowHandle() is null
    // until the native window exists.
    const QPointF local = window->mapFromGlobal(QPointF(global));
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->windowHandle(), &press);
    // Completes the press, so that the next one starts with no button held.
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window->windowHandle(), &release);
}

TEST(ModalViewControllerTest, ItsContentIsTheOnlyIgnoredViewAndPressesElsewhereAreReported)
{
    ModalViewController modal;
    auto* content = new FixedContent({120, 80});
    int outside = 0;
    // The first callback receives the root and the content's view and returns the constraints
    // between them; the second hears of presses outside.
    modal.addContent(content, [](QWidget* root, QWidget* view) { return centerEqualTo(view, root); }, [&] { ++outside; });
    QWidget* root = modal.view();
    root->setGeometry(100, 100, 400, 300);
    root->show();
    QApplication::processEvents();
    EXPECT_EQ(content->parentViewController(), &modal);
    EXPECT_EQ(content->view()->parentWidget(), root);
    // The view is a direct child of the root, so its geometry and the root's rect share one
    // coordinate system.
    EXPECT_EQ(content->view()->geometry().center(), root->rect().center());
    // Inside the root counts as inside the modal view; outside the root window's area is outside.
    PressWindowAt(root, content->view()->mapToGlobal(QPoint(5, 5)));
    PressWindowAt(root, root->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(outside, 0);
    // With the root at (100, 100) this is the point (80, 80) on screen, outside the root although
    // the event is still delivered to its window.
    PressWindowAt(root, root->mapToGlobal(QPoint(-20, -20)));
    EXPECT_EQ(outside, 1);
}

TEST(AlertViewControllerTest, ActionsShareTheRowInOrderWithTheirColoursAndNames)
{
    AlertViewController alert(QStringLiteral("Leave the room?"));
    QWidget* view = alert.view();
    view->resize(480, 200);
    view->show();
    QApplication::processEvents();
    // No actions: the title and an empty row.
    EXPECT_EQ(FrameIn(alert.titleLabel(), view).topLeft(), QPoint(24, 24));
    EXPECT_EQ(alert.titleLabel()->text(), "Leave the room?");
    // The row keeps its height of 32 without any buttons, so the alert's height does not depend on
    // whether there are actions.
    EXPECT_EQ(alert.actionsStackView()->height(), 32);
    EXPECT_EQ(FrameIn(alert.actionsStackView(), view).top(), 24 + alert.titleLabel()->height() + 24);
    // The hint adds up three margins of 24, the title's own hint and the row.
    EXPECT_EQ(view->sizeHint().height(), 24 + alert.titleLabel()->sizeHint().height() + 24 + 32 + 24);

    std::vector<std::string> handled;
    const AccessibilityIdentifier leave(QStringLiteral("HalvorenUI"), {QStringLiteral("Alert")}, QStringLiteral("leave"));
    const struct {
        const char* title;
        AlertAction::Style style;
        std::optional<AccessibilityIdentifier> identifier;
        QColor colour;
    } actions[] = {
        {"Stay", AlertAction::Style::defaultStyle, std::nullopt, Colors::smallTextColor()},
        {"Leave", AlertAction::Style::destructive, leave, Colors::confirmActionButton()},
        {"Later", AlertAction::Style::defaultStyle, std::nullopt, Colors::smallTextColor()},
    };
    std::vector<AlertActionButton*> buttons;
    // The handler copies the table row, so it does not depend on the loop variable, and refers to
    // the list, which has to outlive any click.
    for (const auto& a : actions)
        buttons.push_back(alert.addAction(
            AlertAction{QString::fromLatin1(a.title), a.style, a.identifier, [&handled, a] { handled.push_back(a.title); }}));
    QApplication::processEvents();
    const int width = buttons[0]->width();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto& a = actions[i];
        AlertActionButton* button = buttons[i];
        // The space may not divide evenly by three, so widths may differ by a pixel.
        EXPECT_NEAR(button->width(), width, 1) << a.title;
        EXPECT_EQ(button->height(), 32) << a.title;
        if (i > 0) {
            EXPECT_GT(button->x(), buttons[i - 1]->x()) << a.title;
        }
        EXPECT_EQ(button->titleLabel()->text(), a.title);
        EXPECT_EQ(button->titleLabel()->palette().color(QPalette::WindowText), a.colour) << a.title;
        // Without an identifier the object name stays empty and no accessibility role is set; with
        // one, both come from it.
        EXPECT_EQ(button->objectName(), a.identifier ? a.identifier->identifier() : QString()) << a.title;
        EXPECT_EQ(AccessibilityIdentifier::roleOf(button),
                  a.identifier ? std::optional(QAccessible::Button) : std::nullopt) << a.title;
        EXPECT_NE(button->trackingViewState(), nullptr) << a.title;
    }
    // Three buttons and two gaps fill the row of 480 - 48 = 432. Three times one rounded width can
    // miss the sum by up to 2.
    EXPECT_NEAR(3 * width, 480 - 48 - 2 * alert.actionsStackView()->spacing(), 2);
    // Clicked in the opposite order to the one they were added in, so the list shows that each
    // button runs its own handler.
    Click(buttons[1]);
    Click(buttons[0]);
    EXPECT_EQ(handled, (std::vector<std::string>{"Leave", "Stay"}));

    // A ready-made button keeps its own look.
    auto* own = new ProgressButton(QStringLiteral("OK"));
    // This overload takes a finished button and appends it as the last of the row. It gets no
    // hover state, whereas the buttons built from an AlertAction do.
    alert.addAction(own);
    EXPECT_EQ(alert.actionsStackView()->arrangedSubviews().back(), own);
    EXPECT_EQ(own->trackingViewState(), nullptr);
}

} // namespace ModalTest

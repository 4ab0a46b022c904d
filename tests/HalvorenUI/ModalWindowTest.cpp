// Modal views and windows under a real pointer on an X server: presses outside a modal view, in its
// ignored views and in another window of the application, and a window dragged by its header.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Modal/AlertViewController.h"
#include "HalvorenUI/Modal/ModalView.h"
#include "HalvorenUI/Modal/ModalWindow.h"
#include "HalvorenUI/Modal/NotificationViewController.h"
#include "support/gui/WindowImage.h"

#include <QDir>
#include <QScreen>
#include "HalvorenUI/Style/Layer.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace ModalWindowTest {

// Counts the presses it receives itself.
struct Target : QWidget {
    using QWidget::QWidget;
    int presses = 0;
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

// A window holding a modal view and, outside it, an ignored view and a plain target; a second window
// of the application beside it.
struct ClickFixture : ::testing::Test {
    Halvoren::Test::XWindowClient x;
    QWidget window;
    QWidget other;
    ModalView* modal = nullptr;
    Target* ignored = new Target(&window);
    Target* target = new Target(&window);
    Target* otherTarget = new Target(&other);
    int outside = 0;

    void SetUp() override
    {
        window.setGeometry(100, 100, 500, 300);
        modal = new ModalView({ignored}, &window);
        modal->setGeometry(20, 20, 200, 150);
        Layer::of(modal)->setBackgroundColor(Colors::modalWindowBackground());
        ignored->setGeometry(300, 20, 100, 60);
        target->setGeometry(300, 200, 100, 60);
        modal->onClickOutside = [this] { ++outside; };
        other.setGeometry(700, 100, 400, 300);
        otherTarget->setGeometry(0, 0, 400, 300);
        for (QWidget* w : {&other, &window}) {
            w->show();
            ASSERT_TRUE(WaitFor([&] { return w->isVisible(); }));
        }
        window.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return window.isActiveWindow(); }));
    }
    void ClickAt(QPoint global)
    {
        x.MovePointerTo(global.x(), global.y());
        WaitFor([&] { return QCursor::pos() == global; }, 2000);
        x.PressLeftButton();
        x.ReleaseLeftButton();
    }
    // Lets the presses of a click arrive.
    void Settle() { WaitFor([] { return false; }, 150); }
};

TEST_F(ClickFixture, PressesOutsideTheViewAndItsIgnoredViewsAreReportedAndStillDelivered)
{
    ClickAt(modal->mapToGlobal(QPoint(100, 75)));
    ClickAt(ignored->mapToGlobal(QPoint(50, 30)));
    Settle();
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(ignored->presses, 1);

    ClickAt(target->mapToGlobal(QPoint(50, 30)));
    ASSERT_TRUE(WaitFor([&] { return target->presses == 1; }));
    Settle();
    EXPECT_EQ(outside, 1);

    // In the other window at a point whose own coordinates fall inside the modal view's: compared by
    // where it is on screen, it lies outside.
    ClickAt(otherTarget->mapToGlobal(QPoint(100, 75)));
    ASSERT_TRUE(WaitFor([&] { return otherTarget->presses == 1; }));
    Settle();
    EXPECT_EQ(outside, 2);
}

TEST_F(ClickFixture, OneFilterPerViewAndNothingOnceTheViewIsGone)
{
    const int before = ModalView::installedMonitorCount();
    modal->setIgnoringViews({ignored, target});
    modal->setIgnoringViews({ignored});
    EXPECT_EQ(ModalView::installedMonitorCount(), before);

    // The handler destroys the view it belongs to.
    modal->onClickOutside = [this] {
        ++outside;
        delete modal;
        modal = nullptr;
    };
    ClickAt(target->mapToGlobal(QPoint(50, 30)));
    ASSERT_TRUE(WaitFor([&] { return target->presses == 1; }));
    EXPECT_EQ(outside, 1);
    EXPECT_EQ(ModalView::installedMonitorCount(), before - 1);
    ClickAt(target->mapToGlobal(QPoint(50, 30)));
    ASSERT_TRUE(WaitFor([&] { return target->presses == 2; }));
    Settle();
    EXPECT_EQ(outside, 1);
}

TEST_F(ClickFixture, AnAlertHidesOnceOnAPressOutsideIt)
{
    AlertViewController alert(QStringLiteral("Leave the room?"));
    int hides = 0, stays = 0;
    alert.onHide = [&] { ++hides; };
    AlertActionButton* stay = alert.addAction(AlertAction{QStringLiteral("Stay"), AlertAction::Style::defaultStyle,
                                                          std::nullopt, [&] { ++stays; }});
    QWidget* view = alert.view();
    view->setParent(&window);
    view->setGeometry(20, 180, 260, 110);
    view->show();
    QApplication::processEvents();
    // Inside the alert: on its title line, then on its button.
    ClickAt(alert.titleLabel()->mapToGlobal(QPoint(4, 4)));
    ClickAt(stay->mapToGlobal(stay->rect().center()));
    ASSERT_TRUE(WaitFor([&] { return stays == 1; }));
    Settle();
    EXPECT_EQ(hides, 0);
    ClickAt(target->mapToGlobal(QPoint(50, 30)));
    ASSERT_TRUE(WaitFor([&] { return target->presses == 1; }));
    Settle();
    EXPECT_EQ(hides, 1);
}

// Counts the presses that reach a widget (and lets them through).
struct PressCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::MouseButtonPress;
        return false;
    }
};

class Content : public HalvorenBase::ViewController {
protected:
    QWidget* loadView() override
    {
        auto* view = new QWidget;
        view->setMinimumSize(200, 100);
        return view;
    }
};

TEST(ModalHeaderTest, DraggingTheHeaderMovesTheWindow)
{
    Halvoren::Test::XWindowClient x;
    auto window = ModalWindow::show(new Content, {400, 0}, ModalWindow::Style::header(QStringLiteral("Drag me")));
    window->move(200, 200);
    // Qt takes the new place as soon as it asks for it; the drag starts from where the server has it.
    ASSERT_TRUE(WaitFor([&] {
        const auto place = x.PlaceOnScreen(xcb_window_t(window->winId()));
        return window->isActiveWindow() && window->pos() == QPoint(200, 200) && place.x == 200 && place.y == 200;
    }));
    WindowHeaderView* header = window->container()->headerView();
    ASSERT_NE(header, nullptr);
    // The grab point from where the server has the window: Qt's own idea of the window's place on the
    // screen can still be the one it had before the move (then the press went to the desktop).
    const auto start = x.PlaceOnScreen(xcb_window_t(window->winId()));
    const QPoint grab = QPoint(start.x, start.y) + header->mapTo(window.get(), QPoint(120, 30));
    x.MovePointerTo(grab.x(), grab.y());
    ASSERT_TRUE(WaitFor([&] { return QCursor::pos() == grab; }));
    // The header asks the window manager to move the window from where the pointer is when it handles
    // the press (the request carries that point): the pointer stays until it has.
    PressCounter presses;
    header->installEventFilter(&presses);
    x.PressLeftButton();
    ASSERT_TRUE(WaitFor([&] { return presses.count == 1; }));
    for (int step = 1; step <= 10; ++step) {
        x.MovePointerTo(grab.x() + step * 15, grab.y() + step * 10);
        WaitFor([] { return false; }, 20);
    }
    // The window manager takes the drag over once it has read the window's request; motion that came
    // before that is not part of the move. Its move follows the pointer from where the drag began, so
    // the pointer is nudged back to the same end point until the window stands there on the server.
    const QPoint end = grab + QPoint(150, 100);
    EXPECT_TRUE(WaitFor([&] {
        x.MovePointerTo(end.x() - 1, end.y());
        x.MovePointerTo(end.x(), end.y());
        const auto place = x.PlaceOnScreen(xcb_window_t(window->winId()));
        return place.x == start.x + 150 && place.y == start.y + 100;
    }));
    x.ReleaseLeftButton();
    EXPECT_TRUE(WaitFor([&] { return window->pos() == QPoint(350, 300); }))
        << window->pos().x() << "," << window->pos().y();
}

// What the X server shows of a notice in its modal window: the panel in the middle of the screen, the
// rounded corners cut away where no compositor draws them; written for review.
TEST(ModalWindowTest, ANoticeInItsWindowIsCentredAndCutToItsPanel)
{
    Halvoren::Test::XWindowClient x;
    x.MovePointerTo(5, 5);
    // A bright backdrop of the test's own client shows through the cut corners.
    const xcb_window_t backdrop = x.Window(0, 0, 1600, 1000, 0x3060c0);
    int actions = 0;
    std::unique_ptr<ModalWindow> window;
    window = NotificationViewController::show(QStringLiteral("Session ended"), NotificationType::defaultType(),
                                              QStringLiteral("The host ended the session"),
                                              QStringLiteral("You can join again from the dashboard."), std::nullopt,
                                              QStringLiteral("Back to the dashboard"), [&] { ++actions; });
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(window->width(), 400);
    const QRect available = window->screen()->availableGeometry();
    EXPECT_NEAR(window->frameGeometry().center().x(), available.center().x(), 2);
    EXPECT_NEAR(window->frameGeometry().center().y(), available.center().y(), 2);
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QImage seen = Halvoren::Test::ReadWindowImage(x.Root(), area);
    ASSERT_FALSE(seen.isNull());
    QDir folder(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    folder.mkpath(QStringLiteral("."));
    EXPECT_TRUE(seen.save(folder.filePath(QStringLiteral("halvoren-ui-modal-window.png"))));
    EXPECT_EQ(seen.pixelColor(0, 0), QColor(0x30, 0x60, 0xc0)) << qPrintable(seen.pixelColor(0, 0).name());
    EXPECT_NE(seen.pixelColor(30, 100), QColor(0x30, 0x60, 0xc0));
    x.Destroy(backdrop);
}

} // namespace ModalWindowTest

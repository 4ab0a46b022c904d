// The controls under a real pointer on an X server: clicks through the ripple overlay, hover looks,
// and a toast over a native window its host holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QScreen>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Controls/Toast.h"
#include "HalvorenUI/Style/Layer.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace ControlsWindowTest {

// Allows each channel to be off by up to 3, for colours read back from the screen: 255 against 252
// passes, against 251 fails. Alpha is not compared.
bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

struct PointerFixture : ::testing::Test {
    Halvoren::Test::XWindowClient x;
    QWidget window;
    int actions = 0;
    // Owned by the window once it is parented in SetUp(), so the fixture does not delete it.
    HoverButton* button = nullptr;

    void SetUp() override
    {
        window.setGeometry(100, 100, 400, 300);
        Layer::of(&window)->setBackgroundColor(Colors::mainBackgound());
        button = new HoverButton(QStringLiteral("Press"), QIcon(), std::nullopt, HoverButton::ImagePosition::left,
                                 HoverButton::ContentPosition::fill, std::nullopt, std::nullopt, [this] { ++actions; });
        button->setParent(&window);
        button->setGeometry(40, 40, 160, 48);
        button->setTrackingViewState(HoverViewState::defaultFor(button));
        window.show();
        window.activateWindow();
        // A failure here also skips the test body, which would make no sense without an active
        // window.
        ASSERT_TRUE(WaitFor([&] { return window.isActiveWindow(); }));
        // Parks the pointer off the button, which covers x 40 to 199 and y 40 to 87, so each test
        // starts unhovered and the next move inside is a real enter.
        MovePointer(window.mapToGlobal(QPoint(380, 280)));
    }
    // The X server moves the pointer asynchronously. Waiting until Qt sees the new position, then
    // processing events, gets the resulting enter and leave handled before the caller goes on.
    void MovePointer(QPoint global)
    {
        x.MovePointerTo(global.x(), global.y());
        WaitFor([&] { return QCursor::pos() == global; }, 2000);
        QApplication::processEvents();
    }
    QPoint Inside() const { return button->mapToGlobal(QPoint(20, 24)); }
};

TEST_F(PointerFixture, AClickInsideActsAndOneDraggedOutDoesNot)
{
    RippleEffectView* ripple = button->rippleEffectView();
    MovePointer(Inside());
    x.PressLeftButton();
    // Waits for the full flash, so that the later return to zero is a real retraction.
    ASSERT_TRUE(WaitFor([&] { return ripple->backgroundOpacity() > 0.99; }));
    x.ReleaseLeftButton();
    ASSERT_TRUE(WaitFor([&] { return actions == 1; }));
    ASSERT_TRUE(WaitFor([&] { return ripple->backgroundOpacity() == 0; }));

    x.PressLeftButton();
    ASSERT_TRUE(WaitFor([&] { return ripple->backgroundOpacity() > 0.99; }));
    MovePointer(window.mapToGlobal(QPoint(380, 280)));
    // Leaving during the press retracts the ripple before any release.
    EXPECT_TRUE(WaitFor([&] { return ripple->backgroundOpacity() == 0; }));
    x.ReleaseLeftButton();
    // Gives an unwanted click 300 ms to show up. Running out of time is the expected result, so it
    // is ignored.
    WaitFor([&] { return actions > 1; }, 300);
    EXPECT_EQ(actions, 1);
}

TEST_F(PointerFixture, TheButtonIsLitUnderThePointer)
{
    Layer* layer = Layer::of(button);
    // Unhovered, the button is fully transparent and the window's colour shows through.
    EXPECT_EQ(layer->backgroundColor().alpha(), 0);
    MovePointer(Inside());
    EXPECT_TRUE(WaitFor([&] { return layer->backgroundColor() == Colors::hoverWhite(); }));
    MovePointer(window.mapToGlobal(QPoint(380, 280)));
    EXPECT_TRUE(WaitFor([&] { return layer->backgroundColor().alpha() == 0; }));
}

// A native window filling the host, as the GUI's own window does in the main window.
struct NativePane : QWidget {
    // The attribute gives the pane an X window of its own, which would cover sibling widgets drawn
    // into the host's window.
    explicit NativePane(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NativeWindow); }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::blue); }
};

// Reads pixels from the screen because the stacking of native windows is settled by the X server
// and does not show in widget state.
TEST(ToastWindowTest, AToastLiesOverANativeWindowOfItsHost)
{
    QWidget host;
    host.setGeometry(100, 100, 500, 300);
    host.show();
    ASSERT_TRUE(WaitFor([&] { return host.isVisible(); }));
    auto* pane = new NativePane(&host);
    pane->setGeometry(host.rect());
    pane->show();
    QApplication::processEvents();
    showToast(&host, ToastType::error(QStringLiteral("Network connection lost")), true);
    // A point of the pill left of its text.
    Toast* toast = nullptr;
    for (QObject* child : host.children())
        if (auto* found = dynamic_cast<Toast*>(child))
            toast = found;
    ASSERT_NE(toast, nullptr);
    const QPoint inPill = toast->mapToGlobal(QPoint(6, Toast::kHeight / 2));
    QColor seen, corner;
    // Polls because the toast fades in. Both points come from the same grab, so the corner is
    // judged in the very frame where the pill has reached its colour.
    EXPECT_TRUE(WaitFor([&] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        seen = screen.pixelColor(inPill);
        corner = screen.pixelColor(toast->mapToGlobal(QPoint(1, 1)));
        return Near(seen, Colors::error());
    })) << qPrintable(seen.name());
    // Outside the pill's rounded end: the pane shows through.
    EXPECT_TRUE(Near(corner, Qt::blue)) << qPrintable(corner.name());
}

} // namespace ControlsWindowTest

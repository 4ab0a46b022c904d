// The room's menus, chat and detached thumbnails as a person uses them, in the real window of a run of
// the run command (the devservice with its Janus in the test's network namespace, Halvoren under Xvfb
// with openbox on lavapipe): the pointer and keys driven through the X server at a person's pace, a
// pause to read before choosing, and what shows read back from the server.
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "DevRun.h"
#include "DevServiceStore.h"
#include "MovingTiles.h"
#include "RoomByHand.h"
#include "support/gui/PersonAtTheScreen.h"

namespace Halvoren::Test {
namespace {

// Places in the GUI's 1280 by 720 window.
const QPoint kMicButton(293, 654), kChatButton(803, 654), kLayoutButton(1007, 654);
const QPoint kChatInput(1000, 579), kFirstMessage(1050, 165), kFirstMessageOptions(1246, 150);
const QPoint kModifyRow(1197, 207);
// The people chip of the thumbnails card of a room of one, and the rows of its layout menu beside it.
const QPoint kCardChip(563, 72), kGridRow(34, 37), kVerticalRow(54, 105);
// In the detached window: the bar it is dragged by, and its own people chip.
const QPoint kDetachedBar(40, 12), kDetachedChip(116, 18);
// The layout options' CANCEL, centred in the window.
const QPoint kLayoutCancel(651, 491);
// The tool bar's row along the window's bottom.
constexpr int kToolBarHeight = 100;

// Whether the window manager shows the window (a hidden one leaves its list).
bool Shown(quint64 window)
{
    const auto windows = ManagedWindows();
    return std::find(windows.begin(), windows.end(), uint32_t(window)) != windows.end();
}

int LightPixels(const QImage& image)
{
    int light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            light += std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 170;
        }
    return light;
}

class RoomMenusByHand : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        ASSERT_TRUE(service.Start()) << "the devservice did not start";
    }

    // A guest in the room, its window at that place; the GUI's window on the screen.
    std::unique_ptr<GuestInstance> Join(QPoint place, QRect& content,
                                        GuestInstance::Microphone microphone = GuestInstance::Microphone::Default)
    {
        auto instance = std::make_unique<GuestInstance>(service, QStringLiteral("Guest 1"), microphone);
        EXPECT_TRUE(instance->Started());
        EXPECT_TRUE(WaitFor([&] { return instance->CountInLog(QStringLiteral("Screen: live room")) > 0; }, 90000))
            << instance->Log().toStdString();
        EXPECT_TRUE(WaitFor([&] { return instance->FindWindow() != 0; }));
        EXPECT_TRUE(PlaceWindow(instance->Window(), place));
        EXPECT_TRUE(WaitFor([&] {
            content = WindowOnScreen(instance->Content());
            return content.size() == QSize(1280, 720) && std::abs(content.left() - place.x()) < 40;
        }, 15000)) << "the GUI did not follow the main window";
        // The room has faded in and shows its tiles.
        QTest::qWait(4000);
        return instance;
    }

    std::vector<DevService::ChatMessage> Chats() const
    {
        return DevService::Store((data.path() + QStringLiteral("/devservice.sqlite")).toStdString())
            .Chats(service.DemoRoomId().toStdString());
    }

    QTemporaryDir data;
    DevServiceProgram service{data.path()};
    PersonAtTheScreen person;
};

// A person hovers the missing microphone's button (its menu opens), then clicks it: the device settings
// open, and the menu the hover opened goes.
TEST_F(RoomMenusByHand, AClickOnAMissingMicrophoneOpensTheSettingsWithoutItsMenu)
{
    QRect window;
    auto guest = Join(QPoint(0, 0), window, GuestInstance::Microphone::None);
    ASSERT_TRUE(WaitFor([&] { return guest->CountInLog(QStringLiteral("Default audio input: Default: None")) > 0; }));
    // The menu shows above the button, left of where the settings show.
    const QRect menu = QRect(200, 530, 190, 95).translated(window.topLeft());
    const QRect save = QRect(735, 540, 50, 20).translated(window.topLeft());
    person.MoveTo(window.topLeft() + kMicButton);
    ASSERT_TRUE(WaitFor([&] { return LightPixels(ReadScreen(menu)) > 150; }, 5000)) << "hovering shows no menu";
    person.ClickAt(window.topLeft() + kMicButton);
    WaitFor([&] { return LightPixels(ReadScreen(save)) > 300 && LightPixels(ReadScreen(menu)) < 50; }, 10000);
    SaveScreenshot(ReadScreen(window), QStringLiteral("missing-microphone-clicked"));
    EXPECT_GT(LightPixels(ReadScreen(save)), 300) << "the device settings did not open";
    EXPECT_LT(LightPixels(ReadScreen(menu)), 50) << "the microphone's menu stays open over the settings";
}

// A person sends a message, opens its options, reads them a moment with the pointer on the control,
// chooses "Modify chat" and types on at once: the message is changed, and nothing new is sent.
TEST_F(RoomMenusByHand, AMessageIsModifiedFromItsOptionsAtAPersonsPace)
{
    QRect window;
    auto guest = Join(QPoint(0, 0), window);
    person.ClickAt(window.topLeft() + kChatButton);
    QTest::qWait(1500);
    person.ClickAt(window.topLeft() + kChatInput);
    person.Type(QStringLiteral("first"));
    person.Key(Keysym::kReturn);
    ASSERT_TRUE(WaitFor([&] { return Chats().size() == 1; }, 10000)) << "the message was not sent";
    person.MoveTo(window.topLeft() + kFirstMessage);
    QTest::qWait(800);
    person.ClickAt(window.topLeft() + kFirstMessageOptions);
    // Reading the options before choosing.
    QTest::qWait(1500);
    SaveScreenshot(ReadScreen(window), QStringLiteral("chat-options-read"));
    person.ClickAt(window.topLeft() + kModifyRow);
    person.Type(QStringLiteral(" more"));
    person.Key(Keysym::kReturn);
    EXPECT_TRUE(WaitFor([&] {
        const auto chats = Chats();
        return chats.size() == 1 && chats.front().content == "first more";
    }, 10000)) << "the message was not modified as typed";
    SaveScreenshot(ReadScreen(window), QStringLiteral("chat-modified"));
    const auto chats = Chats();
    ASSERT_EQ(chats.size(), 1u) << "what was typed went out as a new message";
    EXPECT_FALSE(chats.front().updatedAt.empty());
}

// Escape closes what was opened last, and only that: the layout options, a message's options, the
// device settings in front of the chat (which stays open).
TEST_F(RoomMenusByHand, EscapeClosesTheFrontmostAndOnlyThat)
{
    QRect window;
    auto guest = Join(QPoint(0, 0), window, GuestInstance::Microphone::None);
    ASSERT_TRUE(WaitFor([&] { return guest->CountInLog(QStringLiteral("Default audio input: Default: None")) > 0; }));
    const auto at = [&](QPoint point) { return window.topLeft() + point; };
    const auto area = [&](QRect rect) { return rect.translated(window.topLeft()); };
    const QRect layoutCancel = area(QRect(kLayoutCancel - QPoint(30, 8), QSize(60, 16)));
    const QRect settingsSave = area(QRect(735, 540, 50, 20));
    const QRect chatInput = area(QRect(kChatInput - QPoint(60, 10), QSize(120, 20)));
    // The options' two rows of small light letters on their dark panel.
    const QRect messageOptions = area(QRect(1150, 172, 96, 44));
    const auto shows = [&](QRect place) { return LightPixels(ReadScreen(place)) > 40; };
    const auto escape = [&](const char* what, QRect gone, std::string name) {
        person.Key(Keysym::kEscape);
        EXPECT_TRUE(WaitFor([&] { return !shows(gone); }, 5000)) << "Escape left " << what << " open";
        SaveScreenshot(ReadScreen(window), QStringLiteral("escape-") + QString::fromStdString(name));
    };

    person.ClickAt(at(kLayoutButton));
    ASSERT_TRUE(WaitFor([&] { return shows(layoutCancel); }, 10000)) << "the layout options did not show";
    escape("the layout options", layoutCancel, "layout");

    person.ClickAt(at(kChatButton));
    QTest::qWait(1500);
    person.ClickAt(at(kChatInput));
    person.Type(QStringLiteral("first"));
    person.Key(Keysym::kReturn);
    ASSERT_TRUE(WaitFor([&] { return Chats().size() == 1; }, 10000)) << "the message was not sent";
    const int chatShown = LightPixels(ReadScreen(chatInput));
    person.MoveTo(at(kFirstMessage));
    QTest::qWait(800);
    person.ClickAt(at(kFirstMessageOptions));
    ASSERT_TRUE(WaitFor([&] { return shows(messageOptions); }, 5000)) << "the message's options did not show";
    escape("the message's options", messageOptions, "message-options");

    person.ClickAt(at(kMicButton));
    ASSERT_TRUE(WaitFor([&] { return shows(settingsSave); }, 10000)) << "the device settings did not open";
    escape("the device settings", settingsSave, "device-settings");
    QTest::qWait(500);
    EXPECT_EQ(LightPixels(ReadScreen(chatInput)), chatShown) << "Escape closed the chat behind the settings too";
}

// The tiles detached into a window of their own: it keeps clear of the main window's tool bar, follows
// its bar when dragged, keeps its place when another layout is chosen in it, and stands back while the
// main window's layout options show.
TEST_F(RoomMenusByHand, TheDetachedThumbnailsWindowStaysWhereThePersonPutsIt)
{
    // The main window in the middle of the screen, where a detached window is centred.
    QRect window;
    auto guest = Join(QPoint(660, 0), window);
    const QRect toolBar(window.left(), window.bottom() + 1 - kToolBarHeight, window.width(), kToolBarHeight);
    // The chip's layout menu is a window of its own, and it is still there while the program takes the
    // click on its row: the detached window is the one new window besides the menu.
    const auto detach = [&](QPoint chip, QPoint row) {
        const auto beforeMenu = ManagedWindows();
        person.ClickAt(chip);
        std::vector<uint32_t> menu;
        EXPECT_TRUE(WaitFor([&] {
            menu = NewWindows(beforeMenu);
            if (menu.size() != 1)
                return false;
            const QRect place = WindowOnScreen(menu.front());
            return place.contains(chip + row) && LightPixels(ReadScreen(place)) > 300;
        }, 10000)) << "the layout menu did not show under the chip";
        const auto before = ManagedWindows();
        person.ClickAt(chip + row);
        std::vector<uint32_t> added;
        EXPECT_TRUE(WaitFor([&] { return (added = NewWindows(before)).size() == 1; }, 10000)) << [&] {
            std::string windows = "no detached window; new windows:";
            for (uint32_t window : added) {
                const QRect place = WindowOnScreen(window);
                windows += " " + std::to_string(place.width()) + "x" + std::to_string(place.height());
            }
            return windows;
        }();
        if (added.empty())
            return 0u;
        // The window sizes itself to its tiles once they are made, and the window manager places it
        // again: its place is read once the X server has kept it for a second.
        QRect last = WindowOnScreen(added.front());
        auto since = std::chrono::steady_clock::now();
        EXPECT_TRUE(WaitFor([&] {
            const QRect now = WindowOnScreen(added.front());
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return !now.isEmpty() && std::chrono::steady_clock::now() - since > std::chrono::seconds(1);
        })) << "the detached window does not keep its place: " << last.x() << "," << last.y() << " "
            << last.width() << "x" << last.height() << "; new windows now " << NewWindows(before).size();
        return added.front();
    };
    quint64 detached = detach(window.topLeft() + kCardChip, kGridRow);
    ASSERT_NE(detached, 0u);
    QRect placed = WindowOnScreen(detached);
    SaveScreenshot(ReadScreen(QRect(0, 0, 2600, 800)), QStringLiteral("thumbnails-detached-grid"));
    EXPECT_FALSE(placed.intersects(toolBar)) << "the detached window covers the tool bar: " << placed.y() << "+"
                                             << placed.height();

    // Dragged by its bar 400 to the left.
    person.DragFromTo(placed.topLeft() + kDetachedBar, placed.topLeft() + kDetachedBar - QPoint(400, 0));
    // Where the X server has the window once the window manager has moved it.
    QRect moved;
    EXPECT_TRUE(WaitFor([&] {
        moved = WindowOnScreen(detached);
        return std::abs(moved.left() - (placed.left() - 400)) < 10 && std::abs(moved.top() - placed.top()) < 10;
    })) << "the window did not follow its bar: " << moved.x() << "," << moved.y();

    // Its own layout menu: the vertical window takes the place the grid had.
    const quint64 vertical = detach(moved.topLeft() + kDetachedChip, kVerticalRow);
    ASSERT_NE(vertical, 0u);
    QRect verticalPlace;
    EXPECT_TRUE(WaitFor([&] {
        verticalPlace = WindowOnScreen(vertical);
        return (verticalPlace.topLeft() - moved.topLeft()).manhattanLength() < 20;
    })) << "the new layout's window went to " << verticalPlace.x() << "," << verticalPlace.y();
    EXPECT_FALSE(verticalPlace.intersects(toolBar)) << "the vertical window covers the tool bar";

    // The layout options in the main window are not covered by it.
    person.ClickAt(window.topLeft() + kLayoutButton);
    EXPECT_TRUE(WaitFor([&] { return !Shown(vertical); })) << "the detached window stays over the layout options";
    SaveScreenshot(ReadScreen(QRect(0, 0, 2600, 800)), QStringLiteral("thumbnails-detached-layout-options"));
    person.ClickAt(window.topLeft() + kLayoutCancel);
    EXPECT_TRUE(WaitFor([&] { return Shown(vertical); }))
        << "the detached window did not come back";
}

} // namespace
} // namespace Halvoren::Test

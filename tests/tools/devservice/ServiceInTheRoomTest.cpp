// The service as the room's windows depend on it, in the real windows of runs of the run command (the
// devservice with its Janus in the test's network namespace, which has no default route, as the run
// command's has none; Halvoren under Xvfb with openbox on lavapipe): what a start says of the network,
// the others' connectivity figures, and the service going away and coming back on its ports while two
// windows are in the room, the pointer and keys driven through the X server at a person's pace.
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

#include "DevServiceStore.h"
#include "RoomRuns.h"
#include "support/gui/PersonAtTheScreen.h"

namespace Halvoren::Test {
namespace {

// Where the tool bar's buttons are in a 1280 by 720 window (its row is centred; Exit at its right end).
const QPoint kPeopleButton(599, 654), kChatButton(781, 654), kExitButton(1219, 660);
// The chat panel's message field at the panel's foot, right of the window.
const QPoint kChatField(1050, 579);

class ServiceInTheRoom : public RoomRuns {
protected:
    // The demo room's chat as the service keeps it.
    std::vector<std::string> ChatTexts()
    {
        std::vector<std::string> texts;
        DevService::Store store((data.path() + QStringLiteral("/devservice.sqlite")).toStdString());
        for (const auto& message : store.Chats(service.DemoRoomId().toStdString()))
            texts.push_back(message.content);
        return texts;
    }
};

// The namespace has no default route, but the service the program uses is on this machine's loopback:
// the start tells of no lost network.
TEST_F(ServiceInTheRoom, AStartWithTheServiceReachableTellsOfNoLostNetwork)
{
    auto guest = Join(QStringLiteral("Guest 1"), QPoint(0, 0));
    ASSERT_TRUE(guest->FindWindow());
    ASSERT_TRUE(Logs(*guest, QStringLiteral("Network Reachability: ")));
    // Longer than the notice would take to show.
    QTest::qWait(8000);
    SaveScreenshot(ReadScreen(WindowOnScreen(guest->Content())), QStringLiteral("start-without-default-route"));
    EXPECT_EQ(guest->CountInLog(QStringLiteral("Network connection lost")), 0) << guest->Log().toStdString();
    // Told at every look the monitor takes (the first, and each change of the namespace's links).
    EXPECT_GE(guest->CountInLog(QStringLiteral("the service's address on lo")), 1) << guest->Log().toStdString();
    EXPECT_TRUE(guest->Close());
}

// The name chip at a tile's top-left corner, which shows the connectivity panel under it while hovered.
QPoint NameChip(const QRect& tile)
{
    return tile.topLeft() + QPoint(30, 14);
}

// The figures' pixels in the connectivity panel hanging under a chip: its values are white on the
// panel's dark ground (the headers above them are grey, and "--" leaves few), the pictures beneath it
// have none so light in any channel.
int FigurePixels(QPoint chip)
{
    const QImage area = ReadScreen(QRect(chip.x() - 10, chip.y() + 30, 230, 260));
    int light = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const QRgb pixel = area.pixel(x, y);
            light += std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 180;
        }
    return light;
}

// Each participant's program posts its connectivity figures; the other's tile shows them under its name
// chip as the own tile shows its own (with none known each value reads "--").
TEST_F(ServiceInTheRoom, TheOthersTileShowsTheirConnectivityFigures)
{
    auto [first, second] = JoinTwo();
    ASSERT_TRUE(first && second && second->Window());
    const auto room = StageAndStrip(MovingPicturesOnScreen(*first, 3));
    ASSERT_EQ(room.strip.size(), 2u);
    // Past two postings of the other's figures.
    QTest::qWait(12000);
    const auto panelOf = [&](const QRect& tile, const QString& name) {
        hand.MoveTo(NameChip(tile));
        QTest::qWait(2500);
        SaveScreenshot(ReadScreen(WindowOnScreen(first->Content())), name);
        const int figures = FigurePixels(NameChip(tile));
        hand.MoveTo(WindowOnScreen(first->Content()).topLeft() + QPoint(640, 500));
        QTest::qWait(2000);
        return figures;
    };
    const int own = panelOf(room.strip[0], QStringLiteral("connectivity-own"));
    const int other = panelOf(room.strip[1], QStringLiteral("connectivity-other"));
    EXPECT_GT(own, 500) << "no figures under the own tile's name";
    EXPECT_GT(other, own / 2) << "the other's figures are unknown (own " << own << " light pixels, other " << other << ")";
    EXPECT_TRUE(first->Close());
    EXPECT_TRUE(second->Close());
}

// The height of the room's tool bar along the window's foot.
constexpr int kToolBarHeight = 100;

// The toast's red pixels in a band 80 high across the middle of the window, `above` pixels over its foot.
int NoticePixels(const QRect& window, int above)
{
    const QImage band = ReadScreen(QRect(window.left() + 300, window.bottom() - above - 80, 680, 80));
    int red = 0;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x) {
            const QRgb pixel = band.pixel(x, y);
            red += std::abs(qRed(pixel) - 0xdc) <= 30 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
        }
    return red;
}

// Whether the window shows a notice: in the room just above the tool bar, elsewhere at the foot.
bool NoticeShown(const QRect& window, bool inRoom = true)
{
    return NoticePixels(window, inRoom ? kToolBarHeight : 0) > 8000;
}

// Whether a notice lies over the room's tool bar, where the devices and the way out are.
bool NoticeOverToolBar(const QRect& window)
{
    return NoticePixels(window, 0) > 500;
}

// The pixels of a tile's warning that its stream's connection is in trouble (an amber triangle, 64 px in
// the tile's middle). Only the middle is read: the test pattern's moving line, scaled down over the
// colour bars, has amber pixels of its own elsewhere.
int WarningPixels(const QRect& tile)
{
    QRect middle(0, 0, 80, 80);
    middle.moveCenter(tile.center());
    const QImage area = ReadScreen(middle.intersected(tile));
    int amber = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const QRgb pixel = area.pixel(x, y);
            amber += std::abs(qRed(pixel) - 0xb4) <= 24 && std::abs(qGreen(pixel) - 0x53) <= 24 && qBlue(pixel) < 60;
        }
    return amber;
}

// The service stopped while two windows are in the room (its Janus goes with it), then started again on
// its ports: each window tells of the loss while it lasts; a message written meanwhile is shown as not
// sent and goes out once the service is back; leaving meanwhile reaches the dashboard with word of the
// service gone and no unexpected error; the room comes back in the window that stayed. Meanwhile the
// other's tile says that nothing is known of it (the own tile does not), and says so no more once
// the room is back.
TEST_F(ServiceInTheRoom, TheServiceGoneIsToldTheChatKeptAndTheRoomBackWhenItReturns)
{
    auto [first, second] = JoinTwo();
    ASSERT_TRUE(first && second && second->Window());
    ASSERT_TRUE(Logs(*second, QStringLiteral("Live room screen lists 2 streams")));
    const QRect window = WindowOnScreen(first->Content());
    const QRect secondWindow = WindowOnScreen(second->Content());
    const QRect both = window.united(secondWindow);
    PersonAtTheScreen person;
    person.ClickAt(window.topLeft() + kChatButton);
    QTest::qWait(1500);
    SaveScreenshot(ReadScreen(both), QStringLiteral("service-there"));
    // The first window's strip beside the open chat: the own camera, then the other's.
    const auto strip = StageAndStrip(MovingPicturesOnScreen(*first, 3)).strip;
    ASSERT_EQ(strip.size(), 2u);
    EXPECT_LT(WarningPixels(strip[1]), 50) << "a warning on the other's tile before the loss";

    const QStringList ports = service.KeptPorts();
    ASSERT_TRUE(service.Stop());
    for (const QRect& shown : {window, secondWindow}) {
        EXPECT_TRUE(WaitFor([&] { return NoticeShown(shown); }, 30000)) << "no notice of the loss above the tool bar";
        EXPECT_FALSE(NoticeOverToolBar(shown)) << "the notice covers the tool bar";
    }
    for (GuestInstance* instance : {first.get(), second.get()}) {
        EXPECT_TRUE(Logs(*instance, QStringLiteral("Room connection lost; reconnecting"), 1, 5000));
        EXPECT_TRUE(Logs(*instance, QStringLiteral("Toast shown: Connection lost: Reconnecting to the room"), 1, 5000));
    }
    SaveScreenshot(ReadScreen(both), QStringLiteral("service-gone"));
    EXPECT_TRUE(WaitFor([&] { return WarningPixels(strip[1]) > 300; }, 5000))
        << "the other's tile shows nothing of the loss (" << WarningPixels(strip[1]) << " warning pixels)";
    EXPECT_LT(WarningPixels(strip[0]), 50) << "the own tile warns of the room's loss";
    // It stays while the loss lasts.
    QTest::qWait(8000);
    EXPECT_TRUE(NoticeShown(window)) << "the notice went while the service is still gone";

    // Written while it is gone: kept, and shown as not sent.
    person.ClickAt(window.topLeft() + kChatField);
    person.Type(QStringLiteral("Written while away"));
    person.Key(Keysym::kReturn);
    EXPECT_TRUE(Logs(*first, QStringLiteral("The service did not answer: the message is kept to be sent again"), 1, 30000));
    QTest::qWait(1000);
    SaveScreenshot(ReadScreen(window), QStringLiteral("service-gone-chat-kept"));
    EXPECT_EQ(first->CountInLog(QStringLiteral("Error retrieving chat messages")), 0);
    // The people panel: the other's row dimmed.
    person.ClickAt(window.topLeft() + kPeopleButton);
    QTest::qWait(1500);
    SaveScreenshot(ReadScreen(window), QStringLiteral("service-gone-people"));

    // The other leaves meanwhile (Exit, then "Click to exit"), and stays on the dashboard past a refetch.
    person.ClickAt(secondWindow.topLeft() + kExitButton);
    person.ClickAt(secondWindow.topLeft() + kExitButton);
    EXPECT_TRUE(Logs(*second, QStringLiteral("Screen: dashboard"), 1, 30000));
    EXPECT_TRUE(Logs(*second, QStringLiteral("Toast shown: Connection lost: The service does not answer"), 1, 30000));
    QTest::qWait(1500);
    SaveScreenshot(ReadScreen(secondWindow), QStringLiteral("service-gone-dashboard"));
    EXPECT_TRUE(NoticeShown(secondWindow, false)) << "the dashboard does not show that the service is gone";
    QTest::qWait(12000);
    SaveScreenshot(ReadScreen(secondWindow), QStringLiteral("service-gone-left"));
    EXPECT_EQ(second->CountInLog(QStringLiteral("An unexpected error occurred")), 0) << second->Log().right(20000).toStdString();
    // Told once, not at every refetch.
    EXPECT_EQ(second->CountInLog(QStringLiteral("Toast shown: Connection lost: The service does not answer")), 1);

    // Back on the same ports: the room, and the message sent.
    ASSERT_TRUE(service.Start(ports)) << "the devservice did not start again on its ports";
    EXPECT_TRUE(Logs(*first, QStringLiteral("Room connection restored"), 1, 60000));
    EXPECT_TRUE(Logs(*first, QStringLiteral("Toast shown: Success: Connection restored"), 1, 5000));
    EXPECT_TRUE(WaitFor([&] { return !NoticeShown(window) && !NoticeOverToolBar(window); }, 5000))
        << "the notice of the loss stays";
    EXPECT_TRUE(Logs(*first, QStringLiteral("A message kept while the service was gone was sent"), 1, 30000));
    EXPECT_TRUE(WaitFor([&] {
        const auto texts = ChatTexts();
        return std::find(texts.begin(), texts.end(), "Written while away") != texts.end();
    }, 10000)) << "the message written while the service was gone never reached it";
    EXPECT_TRUE(WaitFor([&] { return WarningPixels(strip[1]) < 50; }, 30000))
        << "the other's tile still warns once the room is back";
    QTest::qWait(2000);
    SaveScreenshot(ReadScreen(both), QStringLiteral("service-back"));

    EXPECT_TRUE(first->Close());
    EXPECT_TRUE(second->Close());
}

} // namespace
} // namespace Halvoren::Test

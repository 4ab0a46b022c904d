// The live room as a person uses it, in the real windows of two runs of the run command in one room
// (the devservice with its Janus in the test's network namespace, Halvoren under Xvfb with openbox on
// lavapipe): the pointer moved and clicked through the X server at a person's pace, what shows read
// back from the server.
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "DevRun.h"
#include "MovingTiles.h"
#include "RoomByHand.h"
#include "RoomRuns.h"

namespace Halvoren::Test {
namespace {

class RoomByHand : public RoomRuns {};

// Light pixels (a menu's text, a swatch, the light discs and frames even over the picture) and pixels that are not the window's dark
// background, in an area of an image.
int LightPixels(const QImage& image, const QRect& area)
{
    int light = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QRgb pixel = image.pixel(x, y);
            light += std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 170;
        }
    return light;
}
// Whether a read of the window shows the draw panel at its left edge: a column through the panel's
// body below its rows is nearly all the panel's grey, where without the panel the room's darker ground
// or the stage's picture shows (any bright picture would pass a mere "not background" count).
bool DrawPanelShown(const QImage& window)
{
    int panel = 0, rows = 0;
    for (int y = 420; y < 590 && y < window.height(); y += 4, ++rows) {
        const QRgb pixel = window.pixel(100, y);
        panel += std::abs(qRed(pixel) - 0x1f) <= 3 && std::abs(qGreen(pixel) - 0x1f) <= 3 && std::abs(qBlue(pixel) - 0x1f) <= 3;
    }
    return rows > 0 && panel > rows * 9 / 10;
}

// Waits until an area of the screen stops changing (a panel that slides in has its rows where they
// belong once two reads a moment apart agree).
bool Settles(const QRect& area)
{
    QImage last = ReadScreen(area);
    return WaitFor(
        [&] {
            QTest::qWait(200);
            QImage next = ReadScreen(area);
            const bool same = next == last;
            last = std::move(next);
            return same;
        },
        10000);
}

// The tile's menu button: 20 wide, 12 from the tile's top-right corner.
QPoint MenuButton(const QRect& tile)
{
    return QPoint(tile.right() - 12 - 10, tile.top() + 12 + 10);
}

// The light disc of the menu button at its place on the screen.
bool MenuButtonShown(const QRect& tile)
{
    const QPoint button = MenuButton(tile);
    return LightPixels(ReadScreen(QRect(button - QPoint(10, 10), QSize(21, 21))), QRect(0, 0, 21, 21)) > 100;
}

// Hovers a remote participant's tile, clicks its menu button after a pause, and expects the menu in a
// window of its own with its rows readable; a click beside the tiles closes it, and the button goes
// with the pointer.
void OpensTheMenuOf(Hand& hand, const QRect& tile, const QRect& window, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    hand.MoveTo(tile.center());
    // On a busy machine the tile may still be taking its place (after a click that swapped the stage).
    EXPECT_TRUE(WaitFor([&] { return MenuButtonShown(tile); }, 10000)) << "no menu button on the hovered tile";
    const auto before = ManagedWindows();
    hand.Click(MenuButton(tile));
    std::vector<uint32_t> opened;
    EXPECT_TRUE(WaitFor([&] { return !(opened = NewWindows(before)).empty(); }, 5000)) << "no menu window";
    QTest::qWait(2000);
    SaveScreenshot(ReadScreen(window), name + QStringLiteral("-menu-open"));
    // The windows shown now: one that came and went meanwhile is not the menu.
    opened = NewWindows(before);
    EXPECT_EQ(opened.size(), 1u) << "not one menu window";
    if (!opened.empty()) {
        const QRect menu = WindowOnScreen(opened.front());
        // Beside the button, below it, and on the screen.
        EXPECT_LT(std::abs(menu.right() - MenuButton(tile).x()), 40) << menu.x() << "," << menu.y();
        EXPECT_GT(menu.top(), MenuButton(tile).y());
        // Rows of white text on the menu's dark ground.
        int rows = 0;
        EXPECT_TRUE(WaitFor([&] {
            const QImage image = ReadScreen(menu);
            return (rows = LightPixels(image, image.rect())) > 60;
        }, 10000)) << "the menu shows no rows (" << rows << " light pixels)";
        EXPECT_GT(menu.height(), 3 * 24);
    }
    // A click on the window's ground beside the stage closes the menu; the pointer is off the tile.
    hand.Click(QPoint(window.left() + 120, window.bottom() - 40));
    EXPECT_TRUE(WaitFor([&] { return NewWindows(before).empty(); }, 5000)) << "the menu stays open";
    EXPECT_TRUE(WaitFor([&] { return !MenuButtonShown(tile); }, 5000)) << "the menu button stays shown";
}

TEST_F(RoomByHand, EachRemoteTileOpensItsMenuFromItsButton)
{
    auto first = Join(QStringLiteral("Guest 1"), QPoint(0, 0));
    ASSERT_TRUE(first->FindWindow());
    auto second = Join(QStringLiteral("Guest 2"), QPoint(WindowOnScreen(first->Window()).right() + 20, 0));
    ASSERT_TRUE(second->FindWindow());
    ASSERT_TRUE(Logs(*first, QStringLiteral("Live room screen lists 2 streams")));
    const QRect window = WindowOnScreen(first->Content());
    // Nobody heard: the own camera, first in the room's order, on the stage and first in the strip above
    // it, the other beside it in the strip.
    const auto room = StageAndStrip(MovingPicturesOnScreen(*first, 3));
    ASSERT_EQ(room.strip.size(), 2u);
    const QRect own = room.strip[0], other = room.strip[1];
    hand.MoveTo(room.stage.center());
    QTest::qWait(800);
    EXPECT_FALSE(MenuButtonShown(room.stage)) << "the stage shows a menu button over the own camera";
    hand.MoveTo(own.center());
    QTest::qWait(800);
    EXPECT_FALSE(MenuButtonShown(own)) << "the own camera's tile shows a menu button";
    OpensTheMenuOf(hand, other, window, QStringLiteral("thumbnail"));

    // The other's tile clicked takes the stage: its menu opens from the stage's button, and the own
    // camera's tile still shows none.
    hand.Click(other.center());
    QTest::qWait(2500);
    const QRect stage = StageAndStrip(MovingPicturesOnScreen(*first, 3)).stage;
    OpensTheMenuOf(hand, stage, window, QStringLiteral("stage"));
    hand.MoveTo(own.center());
    QTest::qWait(800);
    EXPECT_FALSE(MenuButtonShown(own)) << "the own camera's tile shows a menu button";

    Leaves(*second);
    Leaves(*first);
}

// The runs of one colour bar of the synthetic camera's picture (a saturated colour, at least 6 pixels
// wide) along a row of an image between two columns: the whole picture has six across.
int ColourBarsAlong(const QImage& image, int y, int left, int right)
{
    int bars = 0, run = 0;
    QRgb runColour = 0;
    const auto same = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 60 && std::abs(qGreen(a) - qGreen(b)) < 60 && std::abs(qBlue(a) - qBlue(b)) < 60;
    };
    for (int x = left; x <= right; ++x) {
        const QRgb pixel = image.pixel(x, y);
        const bool saturated = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)})
                - std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 120;
        if (saturated && run > 0 && same(pixel, runColour)) {
            bars += ++run == 6;
            continue;
        }
        run = saturated ? 1 : 0;
        runColour = pixel;
    }
    return bars;
}

// The card of tiles dragged down over the stage, where the other participant is staged: each of its
// tiles shows its own whole picture (all the bars across), not the part of the staged picture beneath.
TEST_F(RoomByHand, TheCardFloatedOverTheStageShowsItsOwnPictures)
{
    auto first = Join(QStringLiteral("Guest 1"), QPoint(0, 0));
    ASSERT_TRUE(first->FindWindow());
    auto second = Join(QStringLiteral("Guest 2"), QPoint(WindowOnScreen(first->Window()).right() + 20, 0));
    ASSERT_TRUE(second->FindWindow());
    ASSERT_TRUE(Logs(*first, QStringLiteral("Live room screen lists 2 streams")));
    const QRect window = WindowOnScreen(first->Content());
    const auto room = StageAndStrip(MovingPicturesOnScreen(*first, 3));
    ASSERT_EQ(room.strip.size(), 2u);
    hand.Click(room.strip[1].center());
    QTest::qWait(2500);
    const auto staged = StageAndStrip(MovingPicturesOnScreen(*first, 3));
    ASSERT_EQ(staged.strip.size(), 2u);

    // The header lies above the tiles, its middle free of its buttons.
    const int down = staged.stage.center().y() - staged.strip[0].center().y();
    const QPoint header((staged.strip[0].left() + staged.strip[1].right()) / 2, staged.strip[0].top() - 17);
    hand.Drag(header, header + QPoint(0, down));
    hand.MoveTo(window.topLeft() + QPoint(100, 500));
    QTest::qWait(2000);
    const QImage shot = ReadScreen(window);
    SaveScreenshot(shot, QStringLiteral("card-over-the-stage"));
    for (const QRect& tile : staged.strip) {
        const QRect floated = tile.translated(QPoint(0, down) - window.topLeft());
        const int bars = ColourBarsAlong(shot, floated.top() + floated.height() * 35 / 100, floated.left() + 2,
                                         floated.right() - 2);
        EXPECT_GE(bars, 5) << "a tile of the card at " << floated.x() << "," << floated.y()
                           << " shows the stage's picture through it (" << bars << " bars across)";
    }
    Leaves(*second);
    Leaves(*first);
}

// Where the draw panel's rows and the colour picker are in a 1280 by 720 window.
const QPoint kDrawButton(701, 654), kStrokeColorRow(96, 205), kTextRow(71, 177), kFontFamilyRow(102, 205);
// Right of the panel, over the stage's left bars (red and green, no light pixels): where the popups
// show their light swatches and white rows.
const QRect kBesideThePanel(212, 100, 133, 400);

// Opens a popup from its row in the draw panel, rests on the row past its closing check, moves onto
// it at a person's pace (cutting the corner over the next row) and rests there: it stays; the pointer
// gone, it closes; a click on the row opens it again.
void StaysOpenUnderThePointer(Hand& hand, const QRect& window, QPoint row, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    const QRect beside = kBesideThePanel.translated(window.topLeft());
    const auto open = [&] { return LightPixels(ReadScreen(beside), QRect(QPoint(), beside.size())) > 300; };
    hand.Click(window.topLeft() + row);
    const bool opened = WaitFor(open, 10000);
    if (!opened)
        SaveScreenshot(ReadScreen(window), name + QStringLiteral("-did-not-open"));
    ASSERT_TRUE(opened) << "the popup did not open";
    // Resting on the row past the popup's closing check.
    QTest::qWait(2500);
    EXPECT_TRUE(open()) << "the popup closed with the pointer on its row";
    // Onto the popup, a little below the row, as a hand goes.
    hand.MoveTo(window.topLeft() + row + QPoint(180, 25), 700);
    QTest::qWait(2500);
    SaveScreenshot(ReadScreen(window), name + QStringLiteral("-under-the-pointer"));
    EXPECT_TRUE(open()) << "the popup closed with the pointer on it";
    // Away over the stage: it closes at one of its checks.
    hand.MoveTo(window.topLeft() + QPoint(700, 500), 500);
    EXPECT_TRUE(WaitFor([&] { return !open(); }, 10000)) << "the popup stays open without the pointer";
    hand.Click(window.topLeft() + row);
    EXPECT_TRUE(WaitFor(open, 10000)) << "a click on the row did not open the popup again";
    hand.MoveTo(window.topLeft() + QPoint(700, 500), 500);
    EXPECT_TRUE(WaitFor([&] { return !open(); }, 10000));
}

TEST_F(RoomByHand, DrawPanelPopupsStayOpenWhileThePointerRestsOnThem)
{
    auto first = Join(QStringLiteral("Guest 1"), QPoint(0, 0));
    ASSERT_TRUE(first->FindWindow());
    ASSERT_TRUE(WaitFor([&] { return WindowOnScreen(first->Content()).size() == QSize(1280, 720); }, 10000))
        << "the GUI did not follow the main window's size";
    const QRect window = WindowOnScreen(first->Content());
    // Alone in the room: the own camera on the stage and in the strip.
    const auto alone = StageAndStrip(MovingPicturesOnScreen(*first, 2));
    // The pointer resting on the stage: nothing to drag, no hint over the picture.
    if (!alone.stage.isEmpty()) {
        hand.MoveTo(alone.stage.center());
        QTest::qWait(1500);
        SaveScreenshot(ReadScreen(window), QStringLiteral("alone-pointer-on-the-stage"));
    }
    hand.Click(window.topLeft() + kDrawButton);
    // The panel at the left edge.
    ASSERT_TRUE(WaitFor([&] { return DrawPanelShown(ReadScreen(window)); }, 10000)) << "the draw panel did not open";
    ASSERT_TRUE(Settles(QRect(20, 90, 150, 200).translated(window.topLeft()))) << "the draw panel keeps moving";
    StaysOpenUnderThePointer(hand, window, kStrokeColorRow, QStringLiteral("stroke-color"));
    hand.Click(window.topLeft() + kTextRow);
    QTest::qWait(800);
    StaysOpenUnderThePointer(hand, window, kFontFamilyRow, QStringLiteral("font-family"));
    Leaves(*first);
}

// The active speaker's frame: a light band 4 wide along the tile's top and left edges (where it is
// drawn the picture found is that much smaller, so the band lies just outside it).
bool FramedAsSpeaker(const QRect& picture)
{
    const QImage image = ReadScreen(picture.adjusted(-4, -4, 0, 0));
    const int top = LightPixels(image, QRect(8, 0, picture.width() - 8, 6));
    const int left = LightPixels(image, QRect(0, 8, 6, picture.height() - 8));
    return top > 2 * picture.width() && left > 2 * picture.height();
}

// Pixels of the draw tools' first stroke colour that stay over two reads of the screen a moment apart
// (the picture beneath moves, a stroke does not).
int StrokePixels(const QRect& area)
{
    const QColor stroke(0x5c, 0x41, 0xff);
    const auto near = [&](QRgb pixel) {
        return std::abs(qRed(pixel) - stroke.red()) <= 30 && std::abs(qGreen(pixel) - stroke.green()) <= 30
            && std::abs(qBlue(pixel) - stroke.blue()) <= 30;
    };
    const QImage first = ReadScreen(area);
    QTest::qWait(300);
    const QImage second = ReadScreen(area);
    int count = 0;
    for (int y = 0; y < std::min(first.height(), second.height()); ++y)
        for (int x = 0; x < std::min(first.width(), second.width()); ++x)
            count += near(first.pixel(x, y)) && near(second.pixel(x, y));
    return count;
}

TEST_F(RoomByHand, NoOneIsTheActiveSpeakerInARoomWithoutMicrophones)
{
    auto first = Join(QStringLiteral("Guest 1"), QPoint(0, 0), GuestInstance::Microphone::None);
    ASSERT_TRUE(first->FindWindow());
    auto second = Join(QStringLiteral("Guest 2"), QPoint(WindowOnScreen(first->Window()).right() + 20, 0),
                       GuestInstance::Microphone::None);
    ASSERT_TRUE(second->FindWindow());
    ASSERT_TRUE(Logs(*first, QStringLiteral("Live room screen lists 2 streams")));
    ASSERT_TRUE(Logs(*second, QStringLiteral("Live room screen lists 2 streams")));
    ASSERT_TRUE(Logs(*first, QStringLiteral("Default audio input: Default: None")));
    std::vector<QRect> tiles;
    const auto findTiles = [&] {
        tiles = MovingPicturesOnScreen(*first, 3);
        for (const QRect& tile : MovingPicturesOnScreen(*second, 3))
            tiles.push_back(tile);
    };
    findTiles();
    const QRect firstWindow = WindowOnScreen(first->Content());
    // Every participant muted, without a microphone: no tile in either window is framed, at once, after
    // the person chose whom the stage shows, and after a stroke is drawn over the stage and a tile is
    // clicked in draw mode.
    const auto noneFramed = [&](int seconds, const QString& name) {
        for (int second = 0; second < seconds; ++second) {
            for (const QRect& tile : tiles)
                if (FramedAsSpeaker(tile)) {
                    SaveScreenshot(ReadScreen(QRect(0, 0, 2600, 800)), name);
                    ADD_FAILURE() << name.toStdString() << ": a tile at " << tile.x() << "," << tile.y()
                                  << " is framed as the active speaker";
                    return;
                }
            QTest::qWait(1000);
        }
    };
    // Clicks a tile in the strip of the first window (it takes the stage: the other's is the second, the
    // own camera's the first) and looks again. In its middle: on a tile drawn over in draw mode, the undo
    // bar keeps clear of it.
    const auto chooseFromTheStrip = [&](size_t index, const QString& name) {
        const auto strip = StageAndStrip(MovingPicturesOnScreen(*first, 3)).strip;
        ASSERT_GT(strip.size(), index);
        hand.Click(strip[index].center());
        QTest::qWait(2000);
        findTiles();
        noneFramed(3, name);
    };
    noneFramed(8, QStringLiteral("speaker-framed-at-once"));
    // The other participant onto the first window's stage.
    chooseFromTheStrip(1, QStringLiteral("speaker-framed-when-chosen"));
    // The stage of the second window is its own camera: a stroke drawn over it in the first window
    // shows there too.
    const auto secondsStage = [&] {
        return StageAndStrip(MovingPicturesOnScreen(*second, 3)).stage;
    };
    const QRect ownStage = secondsStage();
    const int strokeBefore = StrokePixels(ownStage);
    // Draw mode is on once its panel shows at the window's left edge: a stroke drawn before would be lost.
    ASSERT_FALSE(DrawPanelShown(ReadScreen(firstWindow))) << "the draw panel is open before Draw";
    hand.Click(firstWindow.topLeft() + kDrawButton);
    ASSERT_TRUE(WaitFor([&] { return DrawPanelShown(ReadScreen(firstWindow)); }, 10000)) << "the draw panel did not open";
    ASSERT_TRUE(Settles(QRect(20, 90, 150, 200).translated(firstWindow.topLeft()))) << "the draw panel keeps moving";
    hand.MoveTo(firstWindow.topLeft() + QPoint(500, 300));
    QTest::qWait(300);
    XWindowClient pointer;
    pointer.PressLeftButton();
    hand.MoveTo(firstWindow.topLeft() + QPoint(800, 450), 600);
    pointer.ReleaseLeftButton();
    EXPECT_TRUE(WaitFor([&] { return StrokePixels(ownStage) > strokeBefore + 300; }, 10000))
        << "the stroke drawn over the other's camera does not show on their own tile";
    noneFramed(5, QStringLiteral("speaker-framed-after-drawing"));
    // In draw mode: the own camera back onto the stage, then the other's again.
    chooseFromTheStrip(0, QStringLiteral("speaker-framed-after-a-click-in-draw-mode"));
    chooseFromTheStrip(1, QStringLiteral("speaker-framed-after-a-second-click-in-draw-mode"));
    SaveScreenshot(ReadScreen(QRect(0, 0, 2600, 800)), QStringLiteral("no-microphones"));

    Leaves(*second);
    Leaves(*first);
}

// A steady tone played into the test's sound server, whose microphone hears it; stopped with the test.
class Tone {
public:
    Tone()
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("gst-launch-1.0"),
                      {QStringLiteral("-q"), QStringLiteral("audiotestsrc"), QStringLiteral("is-live=true"),
                       QStringLiteral("freq=440"), QStringLiteral("volume=0.5"), QStringLiteral("!"),
                       QStringLiteral("pulsesink"), QStringLiteral("device=halvoren_null")});
    }
    ~Tone()
    {
        process.kill();
        process.waitForFinished();
    }
    bool Playing() { return process.waitForStarted() && process.state() == QProcess::Running; }

private:
    QProcess process;
};

// A participant who was heard and then sends nothing more (their program stopped, or their network
// went) is not heard any more: the other window takes the speaker's frame off their tile within
// seconds, and gives it back when their sound comes again.
TEST_F(RoomByHand, AParticipantWhoSendsNothingMoreLosesTheSpeakersFrame)
{
    Tone tone;
    ASSERT_TRUE(tone.Playing());
    auto talker = Join(QStringLiteral("Guest 1"), QPoint(0, 0));
    ASSERT_TRUE(talker->FindWindow());
    auto listener = Join(QStringLiteral("Guest 2"), QPoint(WindowOnScreen(talker->Window()).right() + 20, 0),
                         GuestInstance::Microphone::None);
    ASSERT_TRUE(listener->FindWindow());
    ASSERT_TRUE(Logs(*listener, QStringLiteral("Live room screen lists 2 streams")));
    std::vector<QRect> tiles;
    const auto framed = [&] {
        return std::any_of(tiles.begin(), tiles.end(), [](const QRect& tile) { return FramedAsSpeaker(tile); });
    };
    const bool heard = WaitFor(
        [&] {
            tiles = MovingPicturesOnScreen(*listener, 3);
            return framed();
        },
        30000);
    if (!heard)
        SaveScreenshot(ReadScreen(QRect(0, 0, 2600, 800)), QStringLiteral("speaker-never-heard"));
    ASSERT_TRUE(heard) << "the talker's tone never framed a tile";
    SaveScreenshot(ReadScreen(QRect(0, 0, 2600, 800)), QStringLiteral("speaker-heard"));

    // The talker's program stops where it is: no more packets, its last one loud. Its picture stops
    // moving too, so the tiles found while it moved are the ones looked at.
    const pid_t talkerProcess = WindowProcess(talker->Window());
    ASSERT_GT(talkerProcess, 0);
    ASSERT_EQ(::kill(talkerProcess, SIGSTOP), 0);
    const bool unframed = WaitFor([&] { return !framed(); }, 6000);
    SaveScreenshot(ReadScreen(QRect(0, 0, 2600, 800)), QStringLiteral("speaker-gone-quiet"));
    ::kill(talkerProcess, SIGCONT);
    EXPECT_TRUE(unframed) << "the tile of a participant who sends nothing stays framed as the speaker\n"
                          << listener->Log().right(20000).toStdString();
    EXPECT_TRUE(WaitFor(
        [&] {
            tiles = MovingPicturesOnScreen(*listener, 3);
            return framed();
        },
        30000))
        << "the talker's tone did not frame their tile again";

    Leaves(*listener);
    Leaves(*talker);
}

} // namespace
} // namespace Halvoren::Test

// Drawing as a person does it in the run command's room: the devservice program with its Janus in the
// test's network namespace, Halvoren programs under Xvfb with openbox on lavapipe, each a new guest with
// the synthetic camera. The pointer glides and clicks and the keys are typed one by one through XTest at
// a person's pace; what the window shows is read back from the X server.
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "DevRun.h"
#include "MovingTiles.h"
#include "support/gui/PersonAtTheScreen.h"

namespace Halvoren::Test {
namespace {

// The places a person aims at in the 1280 x 720 main window, as the screen lays them out.
namespace At {
const QPoint kDrawButton(701, 650);
// The draw panel: its close button, a point of its body, and its rows.
const QPoint kPanelClose(165, 82);
const QPoint kPanelBody(100, 560);
const QPoint kDrawRow(70, 121);
const QPoint kTextRow(70, 177);
// Clear all below the text tool's own rows, or below the tools while another is chosen, and the DELETE
// button of its confirmation.
const QPoint kClearAllRow(83, 401);
const QPoint kClearAllRowUnderTheTools(83, 289);
const QPoint kClearAllConfirm(713, 402);
} // namespace At

// The draw panel's frame.
const QColor kPanelColour(0x1f, 0x1f, 0x1f);
// The stroke colour a new profile starts with: the text tool writes in it.
const QColor kStrokeColour(0x5c, 0x41, 0xff);

bool Near(QRgb pixel, const QColor& colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The moving pictures of the window: the stage and the strip's tiles.
RoomPictures PicturesOf(GuestInstance& instance, size_t expected)
{
    QImage last = ReadWholeWindow(instance.Content());
    std::vector<QRect> pictures;
    WaitFor(
        [&] {
            QTest::qWait(400);
            const QImage next = ReadWholeWindow(instance.Content());
            pictures = MovingPictures(last, next);
            last = next;
            return pictures.size() == expected;
        },
        60000);
    return StageAndStrip(std::move(pictures));
}

// A point of a picture at fractions of its width and height.
QPoint Within(const QRect& picture, double x, double y)
{
    return picture.topLeft() + QPoint(int(picture.width() * x), int(picture.height() * y));
}

class DrawingInTheRoom : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        ASSERT_TRUE(service.Start()) << "the devservice did not start";
    }

    // True once the instance's log has the line; its log is printed when it never comes.
    static bool Logs(GuestInstance& instance, const QString& line, int timeoutMs = 90000)
    {
        if (WaitFor([&] { return instance.CountInLog(line) >= 1 || !instance.Running(); }, timeoutMs)
            && instance.CountInLog(line) >= 1)
            return true;
        ADD_FAILURE() << "the program never logged \"" << line.toStdString() << "\"\n" << instance.Log().toStdString();
        return false;
    }

    // The instance in the room with its window at the place, showing its own moving camera.
    static bool Enter(GuestInstance& instance, QPoint place)
    {
        if (!instance.Started() || !Logs(instance, QStringLiteral("Screen: live room")))
            return false;
        if (!WaitFor([&] { return instance.FindWindow() != 0; }) || !PlaceWindow(instance.Window(), place))
            return false;
        QImage last = ReadWholeWindow(instance.Content());
        return WaitFor(
            [&] {
                QTest::qWait(400);
                const QImage next = ReadWholeWindow(instance.Content());
                const bool moving = MovingTiles(last, next) >= 1;
                last = next;
                return moving;
            },
            90000);
    }

    // The second guest's window puts the first one's picture (the second of its strip, its own camera
    // first) on its stage: true once the stage shows it, not once it was clicked.
    static bool StagedByTheOther(GuestInstance& other, PersonAtTheScreen& person)
    {
        const auto pictures = PicturesOf(other, 3);
        if (pictures.strip.size() != 2)
            return false;
        // The tile as it is before the pointer's hover dims it.
        const QImage tile = ReadWholeWindow(other.Content()).copy(pictures.strip[1]);
        person.ClickAt(OnScreen(other, pictures.strip[1].center()));
        if (WaitFor([&] { return SamePicture(tile, ReadWholeWindow(other.Content()).copy(pictures.stage)); }))
            return true;
        Shot(other, QStringLiteral("staged-by-the-other-not-staged"));
        ADD_FAILURE() << "the other's stage does not show the picture clicked; locked "
                      << other.CountInLog(QStringLiteral("Locking stream")) << " times, unlocked "
                      << other.CountInLog(QStringLiteral("Unlocking stream")) << " times";
        return false;
    }
    // Waits until the panel shows the text tool chosen: its four rows open under Text, which puts
    // "Clear all" at the row it has only then (a row lit under the pointer proves nothing).
    static bool TextToolChosen(GuestInstance& instance, const QString& name)
    {
        const QRect label(At::kClearAllRow - QPoint(28, 7), QSize(64, 14));
        const auto lit = [&] {
            const QImage window = ReadWholeWindow(instance.Content());
            int light = 0;
            for (int y = label.top(); y <= label.bottom(); ++y)
                for (int x = label.left(); x <= label.right(); ++x)
                    light += qGray(window.pixel(x, y)) > 150;
            return light > 10;
        };
        if (WaitFor(lit))
            return true;
        Shot(instance, name);
        ADD_FAILURE() << "the text tool's rows do not show";
        return false;
    }
    // Whether two pictures show the same camera the same way round: the colour bars at their left and
    // right edges agree, where the own mirrored camera has them swapped. Only the edges: a tile crops
    // the picture that the stage shows whole. Read at three heights, so that a moving line crossing
    // one of them does not decide.
    static bool SamePicture(const QImage& one, const QImage& other)
    {
        int same = 0;
        for (const double y : {0.3, 0.4, 0.5}) {
            const auto at = [y](const QImage& picture, double x) { return picture.pixel(Within(picture.rect(), x, y)); };
            same += Near(at(one, 0.03), QColor(at(other, 0.03)), 60) && Near(at(one, 0.97), QColor(at(other, 0.97)), 60);
        }
        return same >= 2;
    }

    static QPoint OnScreen(GuestInstance& instance, QPoint inWindow)
    {
        return WindowOnScreen(instance.Content()).topLeft() + inWindow;
    }

    static QImage Shot(GuestInstance& instance, const QString& name)
    {
        const QImage image = ReadWholeWindow(instance.Content());
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
        return image;
    }

    // Whether the window shows the draw panel at the left edge: most of a column through its body has
    // the panel's colour, where without it the room's background or the tiles show.
    static bool ShowsPanel(const QImage& window)
    {
        int panel = 0, rows = 0;
        for (int y = 120; y < 580; y += 4, ++rows)
            panel += Near(window.pixel(At::kPanelBody.x(), y), kPanelColour, 3);
        return panel > rows * 3 / 4;
    }
    static bool PanelGone(const QImage& window)
    {
        int room = 0, rows = 0;
        for (int y = 120; y < 580; y += 4, ++rows)
            room += !Near(window.pixel(At::kPanelBody.x(), y), kPanelColour, 3);
        return room > rows * 3 / 4;
    }
    // Waits for the panel to show (or to go); the last read is saved under the name when it does not.
    static bool PanelBecomes(GuestInstance& instance, bool shown, const QString& name)
    {
        QImage last;
        const bool reached = WaitFor(
            [&] {
                QTest::qWait(100);
                last = ReadWholeWindow(instance.Content());
                return !last.isNull() && (shown ? ShowsPanel(last) : PanelGone(last));
            },
            5000);
        if (!reached) {
            QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
            last.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
        }
        return reached;
    }

    // The columns the text written at the box's corner spans, from two reads of the window a moment
    // apart (the picture beneath moves, the text does not); empty when nothing of it shows.
    static std::optional<std::pair<int, int>> TextColumns(GuestInstance& instance, QPoint corner)
    {
        const QRect area(corner - QPoint(4, 4), QSize(300, 60));
        const QImage first = ReadWholeWindow(instance.Content());
        QTest::qWait(300);
        const QImage second = ReadWholeWindow(instance.Content());
        if (first.isNull() || second.isNull())
            return std::nullopt;
        int left = area.right(), right = area.left(), count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (Near(first.pixel(x, y), kStrokeColour, 30) && Near(second.pixel(x, y), kStrokeColour, 30)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    ++count;
                }
        if (count < 20)
            return std::nullopt;
        return std::make_pair(left, right);
    }

    QTemporaryDir data;
    DevServiceProgram service{data.path()};
};

// Draw opens the panel, its close button or Draw again closes it, and every later Draw opens it again.
TEST_F(DrawingInTheRoom, TheDrawPanelComesBackEveryTimeDrawOpensIt)
{
    GuestInstance guest(service, QStringLiteral("Guest 1"));
    ASSERT_TRUE(Enter(guest, QPoint(0, 0)));
    PersonAtTheScreen person;
    const QImage before = Shot(guest, QStringLiteral("draw-panel-0-closed"));
    ASSERT_TRUE(PanelGone(before)) << "the panel is closed when the room opens";

    const struct {
        const char* name;
        QPoint closeAt;
    } rounds[] = {{"its close button", At::kPanelClose}, {"the Draw button", At::kDrawButton},
                  {"its close button again", At::kPanelClose}};
    int round = 0;
    for (const auto& each : rounds) {
        SCOPED_TRACE(each.name);
        ++round;
        person.ClickAt(OnScreen(guest, At::kDrawButton));
        EXPECT_TRUE(PanelBecomes(guest, true, QStringLiteral("draw-panel-%1-not-opened").arg(round)))
            << "Draw did not bring the panel (opening " << round << ")";
        QTest::qWait(400);
        Shot(guest, QStringLiteral("draw-panel-%1-opened").arg(round));
        person.ClickAt(OnScreen(guest, each.closeAt));
        EXPECT_TRUE(PanelBecomes(guest, false, QStringLiteral("draw-panel-%1-not-closed").arg(round)));
    }
    EXPECT_TRUE(guest.Close());
}

// The text tool as the room's text boxes are written: a click places a box, typing fills it, and a click
// elsewhere or Escape sends it as it stands; what is typed after that goes into no box. Each box is
// measured against one sent by a click elsewhere.
TEST_F(DrawingInTheRoom, AClickElsewhereOrEscapeSendsTheTextAsItStands)
{
    GuestInstance guest(service, QStringLiteral("Guest 1"));
    ASSERT_TRUE(Enter(guest, QPoint(0, 0)));
    PersonAtTheScreen person;
    person.ClickAt(OnScreen(guest, At::kDrawButton));
    ASSERT_TRUE(PanelBecomes(guest, true, QStringLiteral("text-tool-no-panel")));
    QTest::qWait(400);
    person.ClickAt(OnScreen(guest, At::kTextRow));
    ASSERT_TRUE(TextToolChosen(guest, QStringLiteral("text-tool-not-chosen")));
    // The own camera on the stage beside the open panel: where text boxes go, 60 apart over its plain
    // colour bars right of the middle, and a point of it far from them.
    const QRect stage = PicturesOf(guest, 2).stage;
    ASSERT_FALSE(stage.isEmpty());
    const QPoint firstBox = Within(stage, 0.62, 0.25);
    const QPoint secondBox = firstBox + QPoint(0, 60), thirdBox = firstBox + QPoint(0, 120);
    const QPoint elsewhere = Within(stage, 0.08, 0.6);

    // Written and sent with a click elsewhere.
    person.ClickAt(OnScreen(guest, firstBox));
    person.Type(QStringLiteral("aa"));
    person.ClickAt(OnScreen(guest, elsewhere));
    // More typed after the click elsewhere goes into no box.
    person.ClickAt(OnScreen(guest, secondBox));
    person.Type(QStringLiteral("aa"));
    person.ClickAt(OnScreen(guest, elsewhere));
    Shot(guest, QStringLiteral("text-tool-sent"));
    person.Type(QStringLiteral("bb"));
    // Sent with Escape, and the same after it.
    person.ClickAt(OnScreen(guest, thirdBox));
    person.Type(QStringLiteral("aa"));
    person.Key(Keysym::kEscape);
    person.Type(QStringLiteral("bb"));
    person.MoveTo(OnScreen(guest, At::kPanelBody));
    QTest::qWait(500);
    Shot(guest, QStringLiteral("text-tool-three-boxes"));

    const auto reference = TextColumns(guest, firstBox);
    ASSERT_TRUE(reference) << "the first box shows no text";
    const int width = reference->second - reference->first;
    // Two letters of the stream's text size, drawn at the stage's scale (about 13 pixels here).
    EXPECT_GT(width, 10) << "two letters";
    const struct {
        const char* name;
        QPoint corner;
    } boxes[] = {{"typed on after the click elsewhere", secondBox}, {"typed on after Escape", thirdBox}};
    for (const auto& box : boxes) {
        const auto columns = TextColumns(guest, box.corner);
        ASSERT_TRUE(columns) << box.name << ": no text shows";
        EXPECT_EQ(columns->first, reference->first) << box.name;
        EXPECT_NEAR(columns->second - columns->first, width, 3) << box.name << ": not the same two letters";
    }

    // Clear all asks first, saying what comes back, and then takes every box away.
    person.ClickAt(OnScreen(guest, At::kClearAllRow));
    QTest::qWait(1000);
    Shot(guest, QStringLiteral("clear-all-asks"));
    person.ClickAt(OnScreen(guest, At::kClearAllConfirm));
    person.MoveTo(OnScreen(guest, At::kPanelBody));
    QTest::qWait(1500);
    Shot(guest, QStringLiteral("clear-all-done"));
    for (const QPoint corner : {firstBox, secondBox, thirdBox})
        EXPECT_FALSE(TextColumns(guest, corner)) << "a box stays after Clear all, at " << corner.y();
    EXPECT_TRUE(guest.Close());
}

// Pixels of the stroke colour in a band of a picture (from `top` to `bottom`, fractions of its height,
// and from `left` to `right` of its width) that stay over two reads of the window a moment apart.
int StrokePixelsIn(GuestInstance& instance, const QRect& picture, double top, double bottom, double left = 0,
                   double right = 1)
{
    const QRect band(Within(picture, left, top), Within(picture, right, bottom));
    const QImage first = ReadWholeWindow(instance.Content());
    QTest::qWait(300);
    const QImage second = ReadWholeWindow(instance.Content());
    int count = 0;
    for (int y = band.top(); y <= band.bottom() && y < std::min(first.height(), second.height()); ++y)
        for (int x = band.left(); x <= band.right() && x < std::min(first.width(), second.width()); ++x)
            count += Near(first.pixel(x, y), kStrokeColour, 30) && Near(second.pixel(x, y), kStrokeColour, 30);
    return count;
}

// The undo button of the bar at the top of a hovered tile in draw mode (undo, redo and delete, 36 wide
// and 10 apart, centred 30 below the tile's top), and whether its dark disc shows over the picture.
QPoint UndoButton(const QRect& tile)
{
    return QPoint(tile.center().x() - 46, tile.top() + 30 + 18);
}
bool UndoShown(const QImage& window, const QRect& tile)
{
    int dark = 0;
    const QPoint at = UndoButton(tile);
    for (int y = at.y() - 10; y <= at.y() + 10; ++y)
        for (int x = at.x() - 10; x <= at.x() + 10; ++x)
            dark += window.rect().contains(x, y) && qGray(window.pixel(x, y)) < 90;
    return dark > 200;
}

// "Clear all" with the right to clear everyone's drawings, in a room of two: what its question says
// comes back is what comes back. The one who clears has nothing left to undo; the other's undo brings
// their own drawing back for both.
TEST_F(DrawingInTheRoom, ClearAllSaysWhatTheOthersUndoBringsBack)
{
    GuestInstance clearer(service, QStringLiteral("Guest 1"));
    ASSERT_TRUE(Enter(clearer, QPoint(0, 0)));
    GuestInstance other(service, QStringLiteral("Guest 2"));
    ASSERT_TRUE(Enter(other, QPoint(WindowOnScreen(clearer.Window()).right() + 20, 0)));
    PersonAtTheScreen person;

    // The one who will clear draws a line across the lower part of the other's tile in the strip (below
    // the undo bar the tile shows then): it shows there, and the tile keeps its place (a stroke is not a
    // click); a click in its middle then brings it onto the stage, line and all.
    person.ClickAt(OnScreen(clearer, At::kDrawButton));
    ASSERT_TRUE(PanelBecomes(clearer, true, QStringLiteral("clear-all-clearer-no-panel")));
    QTest::qWait(1000);
    const auto firstPictures = PicturesOf(clearer, 3);
    ASSERT_EQ(firstPictures.strip.size(), 2u);
    const QRect row = firstPictures.strip[1];
    person.DragFromTo(OnScreen(clearer, Within(row, 0.3, 0.8)), OnScreen(clearer, Within(row, 0.7, 0.8)));
    person.MoveTo(OnScreen(clearer, At::kPanelBody));
    QTest::qWait(2500);
    EXPECT_GT(StrokePixelsIn(clearer, row, 0.7, 0.9), 20) << "the line does not show on the tile drawn over";
    EXPECT_LT(StrokePixelsIn(clearer, PicturesOf(clearer, 3).stage, 0.7, 0.9), 20)
        << "the tile drawn over took the stage";
    Shot(clearer, QStringLiteral("clear-all-line-over-the-row"));
    person.ClickAt(OnScreen(clearer, row.center()));
    person.MoveTo(OnScreen(clearer, At::kPanelBody));
    QTest::qWait(2500);
    const QRect seenByClearer = PicturesOf(clearer, 3).stage;
    EXPECT_GT(StrokePixelsIn(clearer, seenByClearer, 0.7, 0.9), 100) << "the tile clicked did not take the stage";

    // The other draws two lines over their own camera, above the first.
    person.ClickAt(OnScreen(other, At::kDrawButton));
    ASSERT_TRUE(PanelBecomes(other, true, QStringLiteral("clear-all-other-no-panel")));
    QTest::qWait(1000);
    const QRect drawnOver = PicturesOf(other, 3).stage;
    for (const double y : {0.2, 0.5})
        person.DragFromTo(OnScreen(other, Within(drawnOver, 0.3, y)), OnScreen(other, Within(drawnOver, 0.7, y)));
    person.MoveTo(OnScreen(other, At::kPanelBody));
    const struct {
        const char* name;
        GuestInstance& window;
        QRect picture;
    } views[] = {{"the other's window", other, drawnOver}, {"the window of the one who clears", clearer, seenByClearer}};
    // Which of the three lines a window shows: the other's first and second, the clearer's.
    const auto lines = [&](const auto& view) {
        return std::array<bool, 3>{StrokePixelsIn(view.window, view.picture, 0.1, 0.3) > 100,
                                   StrokePixelsIn(view.window, view.picture, 0.4, 0.6) > 100,
                                   StrokePixelsIn(view.window, view.picture, 0.7, 0.9) > 100};
    };
    const auto showsOnly = [&](std::array<bool, 3> expected, const char* what) {
        for (const auto& view : views)
            EXPECT_TRUE(WaitFor([&] { return lines(view) == expected; }, 10000)) << view.name << ": " << what;
    };
    showsOnly({true, true, true}, "the three lines do not show");
    Shot(clearer, QStringLiteral("clear-all-three-lines"));

    // Clear all asks, saying what can come back, and takes every line away.
    person.ClickAt(OnScreen(clearer, At::kClearAllRowUnderTheTools));
    ASSERT_TRUE(Logs(clearer, QStringLiteral("Dialog shown: Delete all drawings in this room?"), 5000));
    QTest::qWait(500);
    Shot(clearer, QStringLiteral("clear-all-asks-in-a-room-of-two"));
    const QString asked = clearer.Log().section(QStringLiteral("Dialog shown: "), -1).section(QLatin1Char('\n'), 0, 0);
    EXPECT_EQ(asked.toStdString(), "Delete all drawings in this room? You can't undo this action; the others can "
                                   "bring back their own drawings with Undo.");
    person.ClickAt(OnScreen(clearer, At::kClearAllConfirm));
    person.MoveTo(OnScreen(clearer, At::kPanelBody));
    showsOnly({false, false, false}, "a line stays after Clear all");

    // The one who cleared finds no undo over the stage; the other finds theirs, and it brings back
    // their upper line for both (the lower one waits in their redo).
    person.MoveTo(OnScreen(clearer, seenByClearer.center()));
    QTest::qWait(1500);
    EXPECT_FALSE(UndoShown(Shot(clearer, QStringLiteral("clear-all-nothing-to-undo")), seenByClearer))
        << "the one who cleared is offered an undo";
    person.MoveTo(OnScreen(other, drawnOver.center()));
    QTest::qWait(1500);
    EXPECT_TRUE(UndoShown(Shot(other, QStringLiteral("clear-all-others-undo")), drawnOver)) << "the other has no undo";
    person.ClickAt(OnScreen(other, UndoButton(drawnOver)));
    person.MoveTo(OnScreen(other, At::kPanelBody));
    showsOnly({true, false, false}, "the other's undo did not bring back their upper line alone");
    Shot(clearer, QStringLiteral("clear-all-brought-back"));
    EXPECT_TRUE(other.Close());
    EXPECT_TRUE(clearer.Close());
}

// A text box is sent once its writer turns to something else, as it stands: to another tool (and the
// pencil's drag then draws, the box staying where it was written), to another picture, to a place
// beside it, or away with Escape. The other participant's window shows it.
TEST_F(DrawingInTheRoom, TextGoesOutWhenTheWriterTurnsToSomethingElse)
{
    GuestInstance writer(service, QStringLiteral("Guest 1"));
    ASSERT_TRUE(Enter(writer, QPoint(0, 0)));
    GuestInstance other(service, QStringLiteral("Guest 2"));
    ASSERT_TRUE(Enter(other, QPoint(WindowOnScreen(writer.Window()).right() + 20, 0)));
    PersonAtTheScreen person;
    ASSERT_TRUE(StagedByTheOther(other, person));
    person.ClickAt(OnScreen(writer, At::kDrawButton));
    ASSERT_TRUE(PanelBecomes(writer, true, QStringLiteral("text-out-no-panel")));
    QTest::qWait(400);
    person.ClickAt(OnScreen(writer, At::kTextRow));
    ASSERT_TRUE(TextToolChosen(writer, QStringLiteral("text-out-text-tool-not-chosen")));
    const auto pictures = PicturesOf(writer, 3);
    ASSERT_EQ(pictures.strip.size(), 2u);
    const QRect stage = pictures.stage;
    // The whole of the other's window: the text may land on its stage or on a tile of its strip.
    const auto inkAtTheOther = [&] { return StrokePixelsIn(other, QRect(QPoint(0, 0), QSize(1280, 720)), 0, 1); };
    ASSERT_LT(inkAtTheOther(), 20) << "ink in the other's window before anything was drawn";

    const QPoint box = Within(stage, 0.62, 0.25);
    person.ClickAt(OnScreen(writer, box));
    person.Type(QStringLiteral("aabb"));
    QTest::qWait(1500);
    EXPECT_LT(inkAtTheOther(), 20) << "the box went out while it was still being written";
    // Typed through the X server into another process: read once the writer's window shows it.
    std::optional<std::pair<int, int>> written;
    if (!WaitFor([&] { return (written = TextColumns(writer, box)).has_value(); }))
        Shot(writer, QStringLiteral("text-out-no-text"));
    ASSERT_TRUE(written) << "the box shows no text";

    // The pencil chosen: the box goes out, and a drag through it draws instead of moving it.
    person.ClickAt(OnScreen(writer, At::kDrawRow));
    EXPECT_TRUE(WaitFor([&] { return inkAtTheOther() > 20; }, 10000)) << "the text did not reach the other";
    Shot(other, QStringLiteral("text-out-after-the-tool-changed"));
    person.DragFromTo(OnScreen(writer, box + QPoint(8, 8)), OnScreen(writer, Within(stage, 0.9, 0.8)));
    person.MoveTo(OnScreen(writer, At::kPanelBody));
    QTest::qWait(1000);
    Shot(writer, QStringLiteral("text-out-pencil-through-the-box"));
    const auto after = TextColumns(writer, box);
    ASSERT_TRUE(after) << "the text left its place";
    EXPECT_EQ(after->first, written->first) << "the text moved with the pencil's drag";
    EXPECT_GT(StrokePixelsIn(writer, stage, 0.6, 0.8, 0.75, 0.95), 20) << "the pencil's drag drew nothing";

    // Draw again folds its size row away, so that Text is back in its place.
    person.ClickAt(OnScreen(writer, At::kDrawRow));
    person.ClickAt(OnScreen(writer, At::kTextRow));
    // A box on the stage, then a click beside it on the same picture, and one more then Escape: each
    // goes out at once, the tool staying the text tool.
    const struct {
        const char* name;
        QPoint at;
        bool escape;
    } turns[] = {{"a click beside it", Within(stage, 0.15, 0.65), false}, {"Escape", Within(stage, 0.15, 0.85), true}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.name);
        const int inkBefore = inkAtTheOther();
        person.ClickAt(OnScreen(writer, turn.at));
        person.Type(QStringLiteral("eeff"));
        QTest::qWait(1000);
        EXPECT_LT(inkAtTheOther(), inkBefore + 20) << "the box went out while it was still being written";
        if (turn.escape)
            person.Key(Keysym::kEscape);
        else
            person.ClickAt(OnScreen(writer, Within(stage, 0.9, 0.1)));
        EXPECT_TRUE(WaitFor([&] { return inkAtTheOther() > inkBefore + 20; }, 5000))
            << "the text did not reach the other";
    }
    Shot(other, QStringLiteral("text-out-after-a-click-beside-and-escape"));

    // A box, then a click on a picture of the strip: it goes out too.
    const int before = inkAtTheOther();
    person.ClickAt(OnScreen(writer, Within(stage, 0.15, 0.45)));
    person.Type(QStringLiteral("ccdd"));
    QTest::qWait(1000);
    Shot(writer, QStringLiteral("text-out-second-box"));
    person.ClickAt(OnScreen(writer, pictures.strip[1].center()));
    Shot(writer, QStringLiteral("text-out-another-picture-clicked"));
    EXPECT_TRUE(WaitFor([&] { return inkAtTheOther() > before + 20; }, 10000))
        << "the second text did not reach the other";
    Shot(other, QStringLiteral("text-out-after-another-picture"));

    EXPECT_TRUE(other.Close());
    EXPECT_TRUE(writer.Close());
}

// The own camera's picture is shown mirrored: a stroke drawn over the left of that preview stays there,
// and lies over the same part of the picture for the others, the right of the picture as it is sent.
TEST_F(DrawingInTheRoom, AStrokeOnTheOwnMirroredCameraLiesOverTheSamePartOfThePictureForTheOthers)
{
    GuestInstance drawer(service, QStringLiteral("Guest 1"));
    ASSERT_TRUE(Enter(drawer, QPoint(0, 0)));
    GuestInstance other(service, QStringLiteral("Guest 2"));
    ASSERT_TRUE(Enter(other, QPoint(WindowOnScreen(drawer.Window()).right() + 20, 0)));
    PersonAtTheScreen person;

    ASSERT_TRUE(StagedByTheOther(other, person));
    person.MoveTo(OnScreen(other, At::kPanelBody));
    QTest::qWait(1500);

    // The drawer's pencil over the left of its own camera's tile, low, where the tile's bar leaves it
    // free.
    person.ClickAt(OnScreen(drawer, At::kDrawButton));
    ASSERT_TRUE(PanelBecomes(drawer, true, QStringLiteral("mirrored-no-panel")));
    QTest::qWait(1000);
    const QRect own = PicturesOf(drawer, 3).strip[0];
    person.DragFromTo(OnScreen(drawer, Within(own, 0.08, 0.8)), OnScreen(drawer, Within(own, 0.35, 0.8)));
    person.MoveTo(OnScreen(drawer, At::kPanelBody));
    QTest::qWait(2500);
    Shot(drawer, QStringLiteral("mirrored-drawn"));
    EXPECT_GT(StrokePixelsIn(drawer, own, 0.7, 0.9, 0, 0.45), 20) << "the stroke is not where it was drawn";
    EXPECT_LT(StrokePixelsIn(drawer, own, 0.7, 0.9, 0.55, 1), 10) << "the stroke shows on the other side";

    const QRect staged = PicturesOf(other, 3).stage;
    const auto right = [&] { return StrokePixelsIn(other, staged, 0.7, 0.9, 0.55, 1); };
    const bool shown = WaitFor([&] { return right() > 50; }, 10000);
    Shot(other, QStringLiteral("mirrored-seen-by-the-other"));
    EXPECT_TRUE(shown) << "the stroke is not over the part of the picture it was drawn on";
    EXPECT_LT(StrokePixelsIn(other, staged, 0.7, 0.9, 0, 0.45), 10) << "the stroke lands mirrored for the other";
    EXPECT_TRUE(other.Close());
    EXPECT_TRUE(drawer.Close());
}

} // namespace
} // namespace Halvoren::Test

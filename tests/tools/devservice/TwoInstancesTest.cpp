// Two runs of the run command in one room: the devservice program with its Janus in the test's network
// namespace, and two Halvoren programs under Xvfb on lavapipe, each a new guest in a profile of its own
// with the synthetic camera, both opened with the demo room's link. Each window comes to hold two tiles
// whose pictures move, as read back from the X server; one leaving takes its tile out of the other's
// window.
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "RoomRuns.h"

namespace Halvoren::Test {
namespace {

class TwoInstances : public RoomRuns {
protected:
    void SetUp() override
    {
        RoomRuns::SetUp();
        // The programs log their windows' present counts.
        qputenv("HALVOREN_LOG_LEVEL", "debug");
    }

    // Waits until two reads of the window a moment apart show that many moving tiles; the last read.
    QImage ShowsMovingTiles(GuestInstance& instance, int expected)
    {
        QImage last = ReadWholeWindow(instance.Content());
        int seen = -1;
        const bool shown = WaitFor(
            [&] {
                QTest::qWait(400);
                const QImage next = ReadWholeWindow(instance.Content());
                seen = MovingTiles(last, next);
                last = next;
                return seen == expected;
            },
            90000);
        if (!shown) {
            ADD_FAILURE() << "the window shows " << seen << " moving tiles, not " << expected << "\n"
                          << instance.Log().toStdString();
            SaveImage(last, QStringLiteral("two-instances-unexpected"));
        }
        return last;
    }
    // Warnings neither a start nor a join should print: each names a fault, not an expected answer.
    static void LogsNoWarnings(GuestInstance& instance)
    {
        for (const char* warning : {"Failed to parse response", "Binding loop detected",
                                    "[ModerationService] WebSocket error",
                                    "[ModerationService] WebSocket closed abnormally"})
            EXPECT_EQ(instance.CountInLog(QString::fromLatin1(warning)), 0)
                << "\"" << warning << "\" in the log:\n" << instance.Log().toStdString();
    }
    static void SaveImage(const QImage& image, const QString& name)
    {
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
    }
};

TEST_F(TwoInstances, EachWindowShowsTheOthersMovingPictureUntilItLeaves)
{
    // The first run enters the demo room on its own and shows its own camera, in its tile and large on
    // the stage: each window shows one moving picture per tile and one more on the stage.
    GuestInstance first(service, QStringLiteral("Guest 1"));
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(Logs(first, QStringLiteral("Screen: live room")));
    ASSERT_TRUE(WaitFor([&] { return first.FindWindow() != 0; }));
    ASSERT_TRUE(PlaceWindow(first.Window(), QPoint(0, 0)));
    ShowsMovingTiles(first, 2);

    // The second run joins the same room: both windows hold both participants' moving pictures.
    GuestInstance second(service, QStringLiteral("Guest 2"));
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(Logs(second, QStringLiteral("Screen: live room")));
    ASSERT_TRUE(WaitFor([&] { return second.FindWindow() != 0; }));
    // Beside the first, as a user would place it: what the X server keeps of a covered window is undefined.
    ASSERT_TRUE(PlaceWindow(second.Window(), QPoint(WindowOnScreen(first.Window()).right() + 20, 0)));
    ASSERT_FALSE(WindowOnScreen(second.Window()).intersects(WindowOnScreen(first.Window())));
    ASSERT_TRUE(Logs(first, QStringLiteral("Live room screen lists 2 streams")));
    ASSERT_TRUE(Logs(second, QStringLiteral("Live room screen lists 2 streams")));
    SaveImage(ShowsMovingTiles(first, 3), QStringLiteral("two-instances-first"));
    SaveImage(ShowsMovingTiles(second, 3), QStringLiteral("two-instances-second"));

    // Two cameras' pictures, out of step, each window drawing when either changes: neither presents more
    // often than the screen refreshes (60 Hz here).
    const QDateTime from = QDateTime::currentDateTime();
    WaitFor([] { return false; }, 9000);
    const QDateTime to = QDateTime::currentDateTime();
    for (GuestInstance* instance : {&first, &second}) {
        const double rate = LoggedPresentRate(instance->Log(), from, to);
        EXPECT_GT(rate, 0) << "no presents logged";
        EXPECT_LE(rate, 60.5);
    }

    LogsNoWarnings(first);
    LogsNoWarnings(second);

    // The second leaves by closing its window: its tile goes from the first's.
    const QString secondLog = second.Log();
    ASSERT_TRUE(second.Close()) << secondLog.right(4000).toStdString();
    EXPECT_EQ(second.Process().exitCode(), 0) << secondLog.right(4000).toStdString();
    ASSERT_TRUE(Logs(first, QStringLiteral("Live room screen lists 1 streams"), 2));
    SaveImage(ShowsMovingTiles(first, 2), QStringLiteral("two-instances-after-leaving"));

    EXPECT_TRUE(first.Close());
    EXPECT_EQ(first.Process().exitCode(), 0);
    EXPECT_TRUE(service.Stop());
}

} // namespace
} // namespace Halvoren::Test

#pragma once

// Runs of the run command in one room as the window tests start them: the devservice with its Janus,
// and guests joining it, each in a window placed on the screen; waits on their logs and on the moving
// pictures their windows show.
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "DevRun.h"
#include "MovingTiles.h"
#include "RoomByHand.h"

namespace Halvoren::Test {

class RoomRuns : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        ASSERT_TRUE(service.Start()) << "the devservice did not start";
    }

    static bool Logs(GuestInstance& instance, const QString& line, int count = 1, int timeoutMs = 90000)
    {
        if (WaitFor([&] { return instance.CountInLog(line) >= count || !instance.Running(); }, timeoutMs)
            && instance.CountInLog(line) >= count)
            return true;
        ADD_FAILURE() << "the program never logged \"" << line.toStdString() << "\" (" << count << ")\n"
                      << instance.Log().toStdString();
        return false;
    }
    // Waits until the window shows that many moving pictures; their places on the screen.
    std::vector<QRect> MovingPicturesOnScreen(GuestInstance& instance, int expected)
    {
        QImage last = ReadWholeWindow(instance.Content());
        std::vector<QRect> pictures;
        const bool shown = WaitFor(
            [&] {
                QTest::qWait(400);
                const QImage next = ReadWholeWindow(instance.Content());
                pictures = MovingPictures(last, next);
                last = next;
                return int(pictures.size()) == expected;
            },
            90000);
        EXPECT_TRUE(shown) << "the window shows " << pictures.size() << " moving pictures, not " << expected << "\n"
                           << instance.Log().right(20000).toStdString();
        const QPoint origin = WindowOnScreen(instance.Content()).topLeft();
        for (QRect& picture : pictures)
            picture.translate(origin);
        return pictures;
    }
    // Starts a guest and waits for its window in the room, placed at the left edge or beside the others.
    std::unique_ptr<GuestInstance> Join(const QString& name, QPoint place,
                                        GuestInstance::Microphone microphone = GuestInstance::Microphone::Default)
    {
        auto instance = std::make_unique<GuestInstance>(service, name, microphone);
        EXPECT_TRUE(instance->Started());
        if (!Logs(*instance, QStringLiteral("Screen: live room")))
            return instance;
        EXPECT_TRUE(WaitFor([&] { return instance->FindWindow() != 0; }));
        EXPECT_TRUE(PlaceWindow(instance->Window(), place));
        return instance;
    }

    // Guest 1 at the left edge and Guest 2 beside it, once the first lists both streams.
    std::pair<std::unique_ptr<GuestInstance>, std::unique_ptr<GuestInstance>> JoinTwo()
    {
        auto first = Join(QStringLiteral("Guest 1"), QPoint(0, 0));
        if (!first->FindWindow()) {
            ADD_FAILURE() << "no window of the first";
            return {std::move(first), nullptr};
        }
        auto second = Join(QStringLiteral("Guest 2"), QPoint(WindowOnScreen(first->Window()).right() + 20, 0));
        EXPECT_TRUE(second->FindWindow());
        EXPECT_TRUE(Logs(*first, QStringLiteral("Live room screen lists 2 streams")));
        return {std::move(first), std::move(second)};
    }

    // Closes the window as a user does: the program ends, and ends well.
    static void Leaves(GuestInstance& instance)
    {
        EXPECT_TRUE(instance.Close());
        EXPECT_EQ(instance.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(instance.Process().exitCode(), 0);
    }

    QTemporaryDir data;
    DevServiceProgram service{data.path()};
    Hand hand;
};

} // namespace Halvoren::Test

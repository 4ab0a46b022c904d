#pragma once

// A person's hand on the X server of a test: the pointer moved in small steps over a few hundred
// milliseconds, a pause before each press, a press held as long as a finger holds it; and what the
// screen shows, read back from the server.
#include <QDir>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "Halvoren_Studio/ProgramUnderTest.h"
#include "support/XWindowClient.h"
#include "support/gui/WindowImage.h"

namespace Halvoren::Test {

class Hand {
public:
    // The pointer glides to the point over about `ms` milliseconds, as a hand moves a mouse.
    void MoveTo(QPoint target, int ms = 350)
    {
        const int steps = std::max(1, ms / 20);
        for (int step = 1; step <= steps; ++step) {
            const double t = double(step) / steps;
            const QPoint at(int(std::lround(position.x() + (target.x() - position.x()) * t)),
                            int(std::lround(position.y() + (target.y() - position.y()) * t)));
            x.MovePointerTo(at.x(), at.y());
            QTest::qWait(20);
        }
        position = target;
    }
    // Moves there, rests a moment as a person does before pressing, and clicks.
    void Click(QPoint target)
    {
        MoveTo(target);
        QTest::qWait(300);
        x.PressLeftButton();
        QTest::qWait(90);
        x.ReleaseLeftButton();
    }
    // Presses at the first point, moves to the second at a hand's pace and lets go there.
    void Drag(QPoint from, QPoint to)
    {
        MoveTo(from);
        QTest::qWait(300);
        x.PressLeftButton();
        QTest::qWait(150);
        MoveTo(to, 700);
        QTest::qWait(150);
        x.ReleaseLeftButton();
    }
    QPoint Position() const { return position; }

private:
    XWindowClient x;
    QPoint position{0, 0};
};

// The screen's pixels in an area, popups and all.
inline QImage ReadScreen(QRect area)
{
    XWindowClient x;
    return ReadWindowImage(x.Root(), area);
}

inline void SaveScreenshot(const QImage& image, const QString& name)
{
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
}

// The top-level windows the window manager shows now that were not there before.
inline std::vector<uint32_t> NewWindows(const std::vector<uint32_t>& before)
{
    std::vector<uint32_t> added;
    for (uint32_t window : ManagedWindows())
        if (std::find(before.begin(), before.end(), window) == before.end() && !WindowOnScreen(window).isEmpty())
            added.push_back(window);
    return added;
}

} // namespace Halvoren::Test

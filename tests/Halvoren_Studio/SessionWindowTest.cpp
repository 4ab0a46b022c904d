// Telling one program's window from another's when several run on one screen, as the two-instance test
// and benchmark do: windows of other processes under openbox, each in the test's session or in one of
// its own, shown or not, with the program's title or another.
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <algorithm>
#include <unistd.h>

#include "ProgramUnderTest.h"
#include "support/WaitFor.h"
#include "support/gui/OtherProcessWindow.h"

namespace Halvoren::Test {
namespace {

const QString kTitle = QStringLiteral("Halvoren Studio");

TEST(SessionWindow, OnlyAShownWindowOfTheSessionWithTheTitle)
{
    const pid_t session = getsid(0);
    struct Case {
        const char* what;
        bool ownSession;
        bool shown;
        const char* title;
        bool found;
    };
    // The first two are what a title alone takes: a program's hidden helper window before anything is
    // shown (the window manager lists nothing yet), and another instance's main window.
    const Case cases[] = {
        {"a hidden window of the session with the title", true, false, "Halvoren Studio", false},
        {"a shown window of another session with the title", false, true, "Halvoren Studio", false},
        {"a shown window of the session with another title", true, true, "Other", false},
        {"a shown window of the session with the title", true, true, "Halvoren Studio", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList arguments{QStringLiteral(HALVOREN_X11_WINDOW_PROCESS), QStringLiteral("0"), QStringLiteral("0"),
                              QStringLiteral("200"), QStringLiteral("100"), QStringLiteral("title=") + c.title,
                              QStringLiteral("pid")};
        if (!c.shown)
            arguments << QStringLiteral("unmapped");
        // setsid(1) runs the program in a new session without a fork, so the window names its process.
        const QString program = c.ownSession ? arguments.takeFirst() : QStringLiteral("setsid");
        OtherProcessWindow window(program, arguments);
        ASSERT_NE(window.Id(), 0u);
        if (c.shown) {
            // Listed as a client (the stacking list that Managed reads can come first).
            ASSERT_TRUE(WaitFor([&] { return std::ranges::count(ManagedWindows(), window.Id()) == 1; }));
        }
        // The old way, by title among the windows the program's window utilities list, as a control:
        // it takes every case's window but the one titled otherwise.
        EXPECT_EQ(FindWindow(kTitle) == window.Id(), c.title == kTitle);
        EXPECT_EQ(FindSessionWindow(kTitle, session), c.found ? window.Id() : 0u);
    }
}

} // namespace
} // namespace Halvoren::Test

// Displays on a Wayland desktop (headless sway, one output HEADLESS-1 of 1280x720): what Qt's screen
// tells, an ID that names the output, and no EDID, as Wayland gives a client none and no kernel
// connector drives a headless output.
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "display/HVDisplayInfo.h"

using namespace Halvoren;

TEST(DisplaySystemWayland, TheCompositorsOutputAsQtsScreenShowsIt)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QScreen* qscreen = QGuiApplication::primaryScreen();
    ASSERT_NE(qscreen, nullptr);
    EXPECT_EQ(qscreen->name(), QStringLiteral("HEADLESS-1"));
    EXPECT_EQ(qscreen->size(), QSize(1280, 720));

    HVScreen screen(qscreen);
    const auto id = screen.DisplayID();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(HVScreen(qscreen).DisplayID(), id) << "the ID changes from one look to the next";
    EXPECT_EQ(screen.DisplayName(), qscreen->model());

    const auto system = HVScreen::GetDisplaySystem();
    const auto info = system->LookUpDisplayInfo(*id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->edid, nullptr);
    EXPECT_EQ(system->LookUpDisplayInfo(*id + 1), nullptr) << "an ID never handed out names a display";
    EXPECT_TRUE(system->ICCProfileData(qscreen).isEmpty());
    EXPECT_EQ(system->ReadModeColorDepth(*id), 0);
}

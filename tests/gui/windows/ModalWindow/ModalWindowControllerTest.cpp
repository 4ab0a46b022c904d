// A plain modal window follows its content: the frame's borders and title bar around it, content
// swapped and resized.
#include <QQuickItem>
#include <QDir>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <memory>

#include "windows/ModalWindow/ModalWindowContainer.h"
#include "windows/ModalWindow/ModalWindowController.h"
#include "config/Configuration.h"
#include "windows/AboutModal/AboutModal.h"
#include "windows/SettingsModal/SettingsModal.h"

namespace {

// Checks that a modal window sizes itself to its content plus the frame, and that the window keeps
// up when either changes. The parameterised test sets the frame options through the container
// before handing over the content, then compares the window with the size helper. The later tests
// swap and resize content in one window, close it through the container, and render two real
// modals to pictures.
struct SizeCase {
    bool borders;
    bool titleBar;
    QSize expected;
};

class ModalWindowSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ModalWindowSize, IsTheContentPlusTheFrame)
{
    const SizeCase& c = GetParam();
    ModalWindowController window;
    ASSERT_NE(window.GetContainer(), nullptr);
    window.GetContainer()->SetTitleBarEnabled(c.titleBar);
    window.GetContainer()->SetAddBorders(c.borders);
    auto* content = new QQuickItem();
    content->setSize({400, 300});
    window.SetContentItem(content);
    EXPECT_EQ(window.size(), c.expected);
    // The helper takes fractional sizes and cuts them down: 400.7 by 300.2 counts as 400 by 300,
    // where rounding would give a width of 401.
    EXPECT_EQ(ModalWindowSizeForContent({400.7, 300.2}, c.borders, c.titleBar), c.expected);
}

// Borders add 18 both ways and the title bar adds 36 to the height, so with both on 400 by 300
// becomes 418 by 354 (300 + 18 + 36).
INSTANTIATE_TEST_SUITE_P(Frames, ModalWindowSize,
                         testing::Values(SizeCase{true, true, {418, 354}}, SizeCase{false, true, {400, 336}},
                                         SizeCase{true, false, {418, 318}}, SizeCase{false, false, {400, 300}}));

TEST(ModalWindowContent, TheWindowFollowsTheCurrentContentOnly)
{
    ModalWindowController window;
    ModalWindowContainer* frame = window.GetContainer();
    ASSERT_NE(frame, nullptr);
    frame->SetTitleBarEnabled(true);
    auto* first = new QQuickItem();
    first->setSize({400, 300});
    window.SetContentItem(first);
    // In the frame's content area.
    EXPECT_EQ(first->parentItem()->objectName(), QStringLiteral("backgroundContent"));
    EXPECT_EQ(window.size(), QSize(418, 354));
    // Borders off: 18 smaller at once both ways.
    frame->SetAddBorders(false);
    EXPECT_EQ(window.size(), QSize(400, 336));
    // The same item again changes nothing.
    window.SetContentItem(first);
    EXPECT_EQ(window.size(), QSize(400, 336));
    auto* second = new QQuickItem();
    second->setSize({200, 100});
    window.SetContentItem(second);
    // Borders are still off, so only the title bar is added: 100 + 36 = 136.
    EXPECT_EQ(window.size(), QSize(200, 136));
    // The old content no longer moves the window; the new one does.
    first->setSize({600, 600});
    EXPECT_EQ(window.size(), QSize(200, 136));
    second->setWidth(250);
    second->setHeight(120);
    EXPECT_EQ(window.size(), QSize(250, 156));
    // Sizes taken on by following the content must not count as a drag.
    EXPECT_FALSE(window.wasDragged());
}

TEST(ModalWindowContent, TheContainerCloseClosesTheWindowAfterTheCurrentEvent)
{
    ModalWindowController window;
    ASSERT_NE(window.GetContainer(), nullptr);
    window.show();
    ASSERT_TRUE(window.isVisible());
    window.GetContainer()->close();
    // The close is deferred, so the window must still be visible here; it goes only once the
    // events are processed.
    EXPECT_TRUE(window.isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

// The modal windows as their scenes render (software, offscreen), written to <build>/screenshots/ for review.
TEST(ModalWindowPictures, SettingsAndAbout)
{
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    Halvoren::Configuration::SetPropertyString("UpdateURLRoot", "http://127.0.0.1:9/");
    auto save = [](QQuickWindow& window, const char* name) {
        window.show();
        QCoreApplication::processEvents();
        const QImage image = window.grabWindow();
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + QLatin1String(name) + QStringLiteral(".png"));
        return image;
    };
    const auto settings = SettingsModal::Create();
    const QImage settingsImage = save(*settings, "settings-modal");
    // The pixel read below at 159, 300 needs an image at least that large, so a wrong size ends
    // the test here.
    ASSERT_EQ(settingsImage.size(), QSize(300, 350));
    // Title bar text light over the frame; the content's background dark.
    EXPECT_LE(QColor(settingsImage.pixel(159, 300)).lightness(), 40);
    const auto about = AboutModal::Create();
    EXPECT_EQ(about->size(), QSize(640, 540));
    const QImage notes = save(*about, "about-release-notes");
    QQuickItem* menu = about->GetContentItem()->findChild<QQuickItem*>(QStringLiteral("menuOptions"));
    ASSERT_NE(menu, nullptr);
    // Switching the tab must change what is rendered, which the comparison of the two whole images
    // checks.
    menu->setProperty("selectedTab", 1);
    const QImage licences = save(*about, "about-licenses");
    EXPECT_NE(notes, licences);
}

} // namespace

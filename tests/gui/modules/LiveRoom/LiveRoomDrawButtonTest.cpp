// The live room screen's document with its tool bar and draw panel bound to a test room, in a window on
// the software back end: the Draw button opens and closes the panel, the panel closing by any means
// releases the button, the tool bar's controller takes the drawing tool away, and a room without the
// drawing feature leaves the button off; the bars slide away from their arrows, the stage taking their
// place, and nobody publishing leaves a waiting line. The screens are saved.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Utils.h"
#include "gui/modules/Room/DrawingRoomTest.h"
#include "modules/DrawSidePanel/DrawSidePanelController.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/ToolBar/ToolBarController.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

class LiveRoomDrawButtonTest : public DrawingRoomTest {
protected:
    void SetUp() override
    {
        DrawingRoomTest::SetUp();

        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/halvoren/gui/components/LiveRoom/LiveRoomView.qml")));
        screen.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(screen, nullptr) << component.errorString().toStdString();
        panel = screen->findChild<DrawSidePanelController*>("drawSidePanelController");
        toolBar = screen->findChild<ToolBarController*>("toolBarController");
        button = screen->findChild<QQuickItem*>("drawButton");
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(toolBar, nullptr);
        ASSERT_NE(button, nullptr);
        panel->SetRoom(room->GetDrawings(), room->GetInformation(), room->GetDataChannel());
        toolBar->SetRoomParts(room->GetParts());
        window.resize(1100, 700);
        screen->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // As the room's controller does once the entry fade starts; the screen takes no pointer input
        // until the fade is over.
        screen->setVisible(true);
        overlay = screen->findChild<QQuickItem*>("animationOverlay");
        auto* cover = screen->findChild<QQuickItem*>("enterTransition");
        ASSERT_TRUE(overlay && cover);
        ASSERT_TRUE(WaitFor([&] { return cover->opacity() == 0.0 && !overlay->isVisible(); }, 5000));
    }

    QQuickItem* Named(const char* name) const { return screen->findChild<QQuickItem*>(name); }

    void Click(QQuickItem* item)
    {
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre);
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        screen.reset();
        QCoreApplication::processEvents();
    }

    void ClickDraw()
    {
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre);
        QCoreApplication::processEvents();
    }

    bool ButtonDown() const { return button->property("buttonDown").toBool(); }

    std::unique_ptr<QQuickItem> screen;
    DrawSidePanelController* panel = nullptr;
    ToolBarController* toolBar = nullptr;
    QQuickItem* button = nullptr;
    QQuickItem* overlay = nullptr;
};

TEST_F(LiveRoomDrawButtonTest, TheDrawButtonAndThePanelMoveTogether)
{
    EXPECT_EQ(toolBar->GetRoomAccess(), room->GetRoomAccess().get());
    EXPECT_FALSE(button->property("disabled").toBool());

    ClickDraw();
    EXPECT_TRUE(panel->GetIsOpened());
    EXPECT_TRUE(room->DrawingsEnabled()) << "the open panel switches drawing on";
    EXPECT_TRUE(ButtonDown());
    ASSERT_TRUE(WaitFor([&] { return panel->x() == 15.0; }))
        << "the panel slides in at the live room's left edge, inside its margin, not at " << panel->x();
    QDir().mkpath(HALVOREN_SCREENSHOT_DIR);
    EXPECT_TRUE(window.grabWindow().save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/live-room-draw-button.png")));

    ClickDraw();
    EXPECT_FALSE(panel->GetIsOpened());
    EXPECT_FALSE(room->DrawingsEnabled());
    EXPECT_FALSE(ButtonDown());

    // Closed from elsewhere (remote control taking over does so): the button goes up with it.
    ClickDraw();
    ASSERT_TRUE(panel->GetIsOpened());
    panel->SetIsOpened(false);
    EXPECT_FALSE(ButtonDown());

    // The tool bar's controller takes the tool away: button up, panel closed.
    ClickDraw();
    ASSERT_TRUE(panel->GetIsOpened());
    toolBar->hideDrawTool();
    EXPECT_FALSE(ButtonDown());
    EXPECT_FALSE(panel->GetIsOpened());
}

// However the panel was closed, the next Draw slides it in again, and closing slides it out of view.
TEST_F(LiveRoomDrawButtonTest, ThePanelSlidesInEveryTimeDrawOpensIt)
{
    const auto clickItem = [&](const char* name) {
        // The panel's own: the other panels have buttons of the same names.
        auto* item = panel->findChild<QQuickItem*>(name);
        ASSERT_NE(item, nullptr) << name;
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre);
        QCoreApplication::processEvents();
    };
    const struct {
        const char* name;
        std::function<void()> close;
    } ways[] = {
        {"its close button", [&] { clickItem("closeButton"); }},
        {"the Draw button", [&] { ClickDraw(); }},
        {"its close button again", [&] { clickItem("closeButton"); }},
        {"the room taking it away", [&] { panel->SetIsOpened(false); }},
        {"the Draw button again", [&] { ClickDraw(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ClickDraw();
        ASSERT_TRUE(panel->GetIsOpened());
        EXPECT_TRUE(WaitFor([&] { return panel->x() == 15.0 && panel->width() == 180.0; }))
            << "the panel lies at " << panel->x() << ", " << panel->width() << " wide";
        way.close();
        EXPECT_FALSE(panel->GetIsOpened());
        EXPECT_FALSE(ButtonDown());
        EXPECT_TRUE(WaitFor([&] { return panel->x() + panel->width() <= 0; }))
            << "the closed panel stays in view at " << panel->x();
    }
}

// The arrows slide the bars away and the stage takes their place, with 10 px left at each edge; full
// screen and a recording show the stage alone whatever the arrows say; each change blocks the pointer
// while the stage moves.
TEST_F(LiveRoomDrawButtonTest, TheBarsSlideAwayAndTheStageTakesTheirPlace)
{
    auto* topMenu = Named("topMenuController");
    auto* topHider = Named("hiderTopMenuBar");
    auto* toolHider = Named("hiderToolMenuBar");
    auto* stage = Named("mainViewerLayoutController");
    auto* toolBarItem = Named("toolBar");
    ASSERT_TRUE(topMenu && topHider && toolHider && stage && toolBarItem);
    // Someone publishes: the stage shows.
    room->AddIncoming(ParticipantId("alice"), "Alice");
    qobject_cast<MainViewerLayoutController*>(stage)->Init(room);
    ASSERT_TRUE(WaitFor([&] { return stage->isVisible(); }));
    const auto settled = [&] { return WaitFor([&] { return !overlay->isVisible(); }, 3000); };
    const auto stageEdges = [&] {
        const QRectF area = stage->mapRectToScene(QRectF(0, 0, stage->width(), stage->height()));
        return std::make_pair(area.top(), screen->height() - area.bottom());
    };
    const double barsTop = topMenu->height(), barsBottom = toolBarItem->height();

    const struct {
        const char* what;
        std::function<void()> act;
        bool topShown, toolShown, hidersShown;
        double top, bottom;
    } steps[] = {
        {"the top bar hidden", [&] { Click(topHider); }, false, true, true, 10, barsBottom},
        {"both hidden", [&] { Click(toolHider); }, false, false, true, 10, 10},
        {"full screen", [&] { stage->setProperty("isFullScreenStreamMode", true); }, false, false, false, 0, 0},
        {"full screen left", [&] { stage->setProperty("isFullScreenStreamMode", false); }, false, false, true, 10, 10},
        {"the tool bar back", [&] { Click(toolHider); }, false, true, true, 10, barsBottom},
        {"the top bar back", [&] { Click(topHider); }, true, true, true, barsTop, barsBottom},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_TRUE(overlay->isVisible()) << "the pointer is held while the stage moves";
        ASSERT_TRUE(settled());
        EXPECT_EQ(topMenu->y() == 0, step.topShown) << topMenu->y();
        EXPECT_EQ(toolBarItem->y() == screen->height() - toolBarItem->height(), step.toolShown) << toolBarItem->y();
        EXPECT_EQ(topHider->isVisible(), step.hidersShown);
        EXPECT_EQ(toolHider->isVisible(), step.hidersShown);
        const auto [top, bottom] = stageEdges();
        EXPECT_NEAR(top, step.top, 1);
        EXPECT_NEAR(bottom, step.bottom, 1);
        if (step.topShown != step.toolShown) {
            QDir().mkpath(HALVOREN_SCREENSHOT_DIR);
            window.grabWindow().save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/live-room-top-bar-hidden.png"));
        }
    }

    // A click while the stage moves reaches nothing; once it stands, the bar takes it.
    Click(toolHider);
    ASSERT_TRUE(overlay->isVisible());
    ClickDraw();
    EXPECT_FALSE(panel->GetIsOpened());
    Click(toolHider);
    ASSERT_TRUE(settled());
    ClickDraw();
    EXPECT_TRUE(panel->GetIsOpened());
}

// Nobody publishing: a line where the stage would be. The draw panel and the asset library take the
// left edge in turn; the secure recording's notice is a modal with its own button.
TEST_F(LiveRoomDrawButtonTest, TheWaitingLineTheLeftPanelsAndTheRecordingNotice)
{
    auto* stage = Named("mainViewerLayoutController");
    auto* waiting = Named("viewOnlyWaitingMessage");
    ASSERT_TRUE(stage && waiting);
    EXPECT_FALSE(stage->isVisible());
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_EQ(waiting->property("text").toString(),
              QStringLiteral("There are no active contributors in the room. Please stand by."));

    auto* library = Named("damSidePanelController");
    ASSERT_NE(library, nullptr);
    ClickDraw();
    ASSERT_TRUE(panel->GetIsOpened());
    QMetaObject::invokeMethod(Named("toolBar"), "openSidePanel", Q_ARG(bool, true), Q_ARG(QString, QStringLiteral("Box")));
    EXPECT_TRUE(library->property("opened").toBool());
    EXPECT_FALSE(panel->GetIsOpened()) << "the asset library takes the draw panel's place";
    EXPECT_FALSE(ButtonDown());
    EXPECT_TRUE(WaitFor([&] { return library->x() == 15.0; })) << "at the left edge, not at " << library->x();
    ClickDraw();
    EXPECT_TRUE(panel->GetIsOpened());
    EXPECT_FALSE(library->property("opened").toBool());

    auto* warning = Named("recordingWarningPopup");
    ASSERT_NE(warning, nullptr);
    QMetaObject::invokeMethod(warning, "open");
    auto* modal = screen->findChild<QObject*>("recordingWarningModal");
    ASSERT_NE(modal, nullptr);
    ASSERT_TRUE(WaitFor([&] { return modal->property("opened").toBool(); }));
    EXPECT_EQ(modal->property("title").toString(), QStringLiteral("Secure recording started"));
    EXPECT_EQ(modal->property("description").toString(), QStringLiteral("This session is being recorded."));
    QDir().mkpath(HALVOREN_SCREENSHOT_DIR);
    window.grabWindow().save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/live-room-recording-notice.png"));
    QMetaObject::invokeMethod(modal, "confirm");
    EXPECT_TRUE(WaitFor([&] { return !modal->property("opened").toBool(); }));
}

TEST_F(LiveRoomDrawButtonTest, WithoutTheDrawingFeatureTheButtonStaysOff)
{
    room->SetRoomAccess(MakeAccess({}, {}));
    EXPECT_EQ(toolBar->GetRoomAccess(), room->GetRoomAccess().get()) << "the bar follows the new rights";
    EXPECT_TRUE(button->property("disabled").toBool());
    ClickDraw();
    EXPECT_FALSE(panel->GetIsOpened());
    EXPECT_FALSE(ButtonDown());

    // The room gone: no rights are left to read.
    room->Terminate();
    room.reset();
    EXPECT_EQ(toolBar->GetRoomAccess(), nullptr);
    EXPECT_TRUE(button->property("disabled").toBool());
}

} // namespace

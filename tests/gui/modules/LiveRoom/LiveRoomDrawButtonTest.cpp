// The live room screen's document with its tool bar and draw panel bound to a test room, in a window on
// the software back end: the Draw button opens and closes the panel, the panel closing by any means
// releases the button, the tool bar's controller takes the drawing tool away, and a room without the
// drawing feature leaves the button off. The screen with the panel opened by the button is saved.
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
        panel->SetStreamRoom(room);
        toolBar->SetStreamRoom(room);
        window.resize(1100, 700);
        screen->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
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
        auto* item = screen->findChild<QQuickItem*>(name);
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

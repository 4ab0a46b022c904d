#pragma once

// A test room the user "me" is in, with the room's drawing tool allowed, and a window on the test's
// back end for the documents that draw over its streams: the drawing tool set as a case wants, pointer
// strokes, the broadcasts the room would send, and the window read back.

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <nlohmann/json.hpp>

#include "Utils.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Drawings/DrawingsToolState.h"
#include "support/TestCapture.h"

namespace Halvoren::Test {

class DrawingRoomTest : public testing::Test {
protected:
    inline static const QColor kBackground{0, 0, 0};

    void SetUp() override
    {
        GUI::PrepareQmlEngine(engine);
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        room->SetRoomAccess(MakeAccess({Backend::RoomAccessEntity::BackendFeature::AllowRoomDrawTool}, {}));
        window.setColor(kBackground);
        window.resize(1280, 720);
    }

    // A screen share of this process, so that its video counts as shown without a media connection.
    std::shared_ptr<StreamItem> AddScreen(const char* owner, const std::string& name)
    {
        auto item = StreamItem::Create(room, ScreenshareId("screen", owner), StreamType::Screenshare,
                                       StreamDirection::Outgoing, name, true, capture);
        room->AddStream(item);
        item->SetCurrentFrame(std::make_shared<TestFrame>(1920, 1080));
        return item;
    }

    void SetTool(DrawingsShapeType shape, bool enabled, double shapeWidth = 4)
    {
        DrawingsToolState state;
        state.Load();
        state.drawingEnabled = enabled;
        state.selectedShape = shape;
        state.shapeStrokeWidth = shapeWidth;
        state.primaryColor = QColor(0, 0, 255);
        room->GetDrawings()->SetDrawingsToolState(state, false);
    }

    // A drag, in the window's logical pixels.
    void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(&window, button, Qt::NoModifier, from);
        QTest::mouseMove(&window, (from + to) / 2);
        QTest::mouseMove(&window, to);
        QTest::mouseRelease(&window, button, Qt::NoModifier, to);
        QCoreApplication::processEvents();
    }

    std::vector<nlohmann::json> SentBroadcasts()
    {
        std::vector<nlohmann::json> broadcasts;
        for (const auto& text : room->sent) {
            const auto value = nlohmann::json::parse(text, nullptr, false);
            if (value.is_object() && value.value("type", "") == "draw-canvas-broadcast")
                broadcasts.push_back(value);
        }
        return broadcasts;
    }

    // The window as drawn, in device pixels.
    QImage Grab()
    {
        // A canvas repaint schedules its layers' repaints for the frame after.
        QCoreApplication::processEvents();
        window.grabWindow();
        QCoreApplication::processEvents();
        return window.grabWindow();
    }

    QQmlEngine engine;
    std::shared_ptr<TestRoom> room;
    std::shared_ptr<TestCapture> capture = std::make_shared<TestCapture>();
    QQuickWindow window;
};

} // namespace Halvoren::Test

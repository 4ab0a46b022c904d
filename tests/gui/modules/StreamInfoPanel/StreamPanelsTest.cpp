// The title bar's two panels on real tiles: the info panel shows the stream's delivered values once a
// tile binds it and hides when it is reset (the previous tile's handler released first), and the
// connectivity panel shows its figures; both are written as screenshots.
#include <QDir>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include "Utils.h"
#include "display/VideoFrameMetadataHandler.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/ConnectivityPanel/ConnectivityPanelController.h"
#include "modules/Stream/StreamController.h"
#include "modules/StreamInfoPanel/StreamInfoPanelController.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// The name chip the panels hang under, as the title bar provides it.
const char* kPanelsScene = R"(
import QtQuick
import gui
Rectangle {
    width: 640
    height: 360
    color: "#0f0f0f"
    Rectangle {
        id: chip
        x: 12
        y: 12
        width: 160
        height: 24
        radius: 4
        color: Colors.background_dark_60
        property bool hovered: true
        property bool panelVisible: true
        property bool panelPinned: true
        Text {
            anchors.centerIn: parent
            text: "Alice's screen"
            color: Colors.text_1
        }
        StreamInfoPanel {
            objectName: "infoPanel"
            participantChip: chip
            showPanel: true
            persistPopup: true
            visible: false
        }
        StreamConnectivityPanel {
            objectName: "connectivityPanel"
            participantChip: chip
            visible: false
        }
    }
}
)";

class StreamPanelsTest : public testing::Test {
protected:
    void SetUp() override
    {
        GUI::PrepareQmlEngine(*view.engine());
        // Documents load from files; the scene is written next to the test's other temporary files.
        QFile scene(QDir::temp().filePath("StreamPanelsScene.qml"));
        ASSERT_TRUE(scene.open(QIODevice::WriteOnly | QIODevice::Truncate));
        scene.write(kPanelsScene);
        scene.close();
        view.setSource(QUrl::fromLocalFile(scene.fileName()));
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
    }
    std::unique_ptr<StreamController> Tile(StreamType type, const std::string& core)
    {
        const auto id = StreamIdentifier(type, type == StreamType::Participant ? UserId(core) : core, UserId("them"),
                                         {})
                            .ToString(true);
        auto item = room->AddIncoming(id, core);
        return std::unique_ptr<StreamController>(StreamController::Create(view.engine(), item, nullptr, nullptr, false));
    }
    QObject* Panel(const char* name) { return view.rootObject()->findChild<QObject*>(name); }
    // Shown in full: visible, and neither it nor an ancestor still fading in.
    static bool Shown(QQuickItem* item)
    {
        for (; item; item = item->parentItem()) {
            if (!item->isVisible() || item->opacity() < 1)
                return false;
        }
        return true;
    }
    QString Cell(const char* name)
    {
        // The cells live in the popup's own item tree, under the window's overlay; only shown ones count.
        for (auto* text : view.contentItem()->findChildren<QQuickItem*>(name)) {
            if (Shown(text))
                return text->property("text").toString();
        }
        return QStringLiteral("(not shown)");
    }
    void Save(const char* file)
    {
        const QImage image = view.grabWindow();
        ASSERT_FALSE(image.isNull());
        const QString dir = QStringLiteral(HALVOREN_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + u"/"_qs + QString::fromLatin1(file)));
    }

    QQuickView view;
    std::shared_ptr<TestRoom> room;
};

} // namespace

TEST_F(StreamPanelsTest, InfoPanelShowsTheStreamOnceBoundAndHidesWhenReset)
{
    auto tile = Tile(StreamType::Screenshare, "screen");
    ASSERT_TRUE(tile);
    tile->GetStream()->SetSourceFrameRate(29.97f);
    auto frame = std::make_shared<TestFrame>(1920, 1080, kPixelFormatYUV16_422);
    frame->colorCharacteristics.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    frame->colorCharacteristics.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    tile->GetStream()->SetCurrentFrame(frame);
    QCoreApplication::processEvents();

    auto* panel = Panel("infoPanel");
    ASSERT_TRUE(panel);
    panel->setProperty("streamController", QVariant::fromValue(static_cast<QObject*>(tile.get())));
    panel->setProperty("visible", true);
    auto* controller = panel->findChild<StreamInfoPanelController*>("streamInfoPanelController");
    ASSERT_TRUE(controller);
    EXPECT_FALSE(controller->IsDataAvailable());
    EXPECT_EQ(controller->GetSourceResolution()->GetValue(), "-");

    QMetaObject::invokeMethod(panel, "initialize");
    ASSERT_TRUE(controller->IsDataAvailable());
    EXPECT_EQ(controller->GetSourceResolution()->GetValue(), u"1920\u00d71080"_qs);
    EXPECT_EQ(controller->GetSourceFrameRate()->GetValue(), "29.97 fps");
    EXPECT_EQ(controller->GetSourcePixelFormat()->GetValue(), "10-bit 4:2:2");
    EXPECT_EQ(controller->GetSourceTransferFunction()->GetValue(), "PQ (ST 2084)");
    // Nothing presented yet, on a display whose gamut and depth are not known: it says so.
    EXPECT_EQ(controller->GetDisplayResolution()->GetValue(), "0%");
    EXPECT_EQ(controller->GetDisplayPixelFormat()->GetValue(), "Unknown");
    EXPECT_FALSE(controller->GetDisplayPixelFormat()->IsOptimal());
    EXPECT_EQ(controller->GetDisplayColorSpace()->GetValue(), "Unknown");
    EXPECT_FALSE(controller->GetDisplayColorSpace()->IsAvailable());

    // The view's presentation changes reach the open panel.
    tile->SetDisplayFrameRate({29.5f, 1});
    EXPECT_EQ(controller->GetDisplayFrameRate()->GetValue(), "29.50 fps");
    EXPECT_TRUE(controller->GetDisplayFrameRate()->IsOptimal());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell("sourceResolutionText") == u"1920\u00d71080"_qs; }));
    EXPECT_EQ(Cell("sourceFrameRateText"), "29.97 fps");
    Save("StreamInfoPanel.png");

    // Reset with the tile: unbound and hidden; the tile stops refreshing it.
    QMetaObject::invokeMethod(panel, "reset", Q_ARG(QVariant, QVariant::fromValue(static_cast<QObject*>(tile.get()))));
    EXPECT_FALSE(controller->IsDataAvailable());
    tile->SetDisplayFrameRate({10.0f, 2});
    EXPECT_EQ(controller->GetDisplayFrameRate()->GetValue(), "29.50 fps");
}

TEST_F(StreamPanelsTest, ConnectivityPanelFigures)
{
    auto tile = Tile(StreamType::Participant, "Alice");
    ASSERT_TRUE(tile);
    auto* panel = Panel("connectivityPanel");
    ASSERT_TRUE(panel);
    panel->setProperty("streamController", QVariant::fromValue(static_cast<QObject*>(tile.get())));
    auto* controller = panel->findChild<ConnectivityPanelController*>("streamConnectivityController");
    ASSERT_TRUE(controller);
    // Before the room's connection there is no client: "--" everywhere, nothing asked.
    QMetaObject::invokeMethod(panel, "initialize");
    EXPECT_EQ(controller->PollTimerId(), -1);
    controller->SetDownloadBitrate(12345678);
    controller->SetUploadBitrate(2500000);
    controller->SetRoundTripTime(38);
    controller->SetJitter(3);
    controller->SetConnectionType("ethernet");
    controller->SetCpuType("AMD Ryzen 7 5800X");
    controller->SetCpuAppUsage("12.5%");
    controller->SetCpuSystemUsage("40.0%");
    controller->SetApplicationVersion("Halvoren 1.0.0");
    controller->SetOperatingSystem("Debian GNU/Linux");
    controller->SetPlatformVersion("12");
    panel->setProperty("visible", true);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (auto* item : view.contentItem()->findChildren<QQuickItem*>("downloadFigure"))
            return Shown(item) && item->property("footerText").toString() == "12.346 Mbps";
        return false;
    }));
    Save("StreamConnectivityPanel.png");
}

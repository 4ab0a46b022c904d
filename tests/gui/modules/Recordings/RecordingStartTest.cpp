// A recording started from the start-recording dialog of the host's live room, in the main window on
// lavapipe under Xvfb, in a room of the service on Janus in the test's network namespace: the dialog's
// choices travel through the room's recording manager and the media server's recording event to the
// service's start request, once, with the body the dialog's choices make. Cancelling sends nothing.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QQuickItem>
#include <QTest>

#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "backend/RecordingSettingsEntity.h"
#include "modules/Recordings/StartRecordingModalController.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

const QString kStart = QString("/admin-api/api/rooms/") + kRoom + "/recordings/start";

class RecordingStartTest : public DrawnServiceRoomSuite<RecordingStartTest> {
protected:
    void SetUp() override
    {
        // The host may record a room of the newer recordings; taken before the suite's own access answer.
        const QJsonObject permissions{{"room:session:create", QJsonObject{{"rooms", "*"}}}};
        const QJsonObject access{
            {"room", QJsonObject{{"id", kRoom}, {"hash", "hash-j"}, {"displayName", "Janus room"},
                                 {"roomFeatures", QJsonObject{{"ALLOW_NEW_RECORDINGS", QJsonObject{{"value", "true"}}}}}}},
            {"user", QJsonObject{{"canJoinRoom", true}, {"canPublish", true}, {"permissions", permissions}}}};
        fake.On("GET", "/admin-api/api/rooms/byHash/hash-j/access",
                [access](const ReceivedRequest&) { return FakeResponse::Data(access); });
        fake.On("POST", kStart, [](const ReceivedRequest&) { return FakeResponse::Data(QJsonObject{}); });
        DrawnServiceRoomSuite<RecordingStartTest>::SetUp();
        // The window's own live room takes the place of the suite's.
        room->Terminate();
        VideoRoom::Instance()->Terminate();
        room.reset();
    }
    void TearDown() override
    {
        if (window)
            window->QuitLiveRoom();
        window.reset();
        DrawnServiceRoomSuite<RecordingStartTest>::TearDown();
    }
    static QPoint Centre(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
    static QQuickItem* Find(QQuickItem* item, const QString& name)
    {
        if (!item || item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = Find(child, name))
                return found;
        return nullptr;
    }
    QQuickItem* Button(StartRecordingModalController* modal, const char* name) const
    {
        QObject* popup = modal->findChild<QObject*>(QStringLiteral("startRecordingModal"));
        return popup ? Find(popup->property("contentItem").value<QQuickItem*>(), QString::fromUtf8(name)) : nullptr;
    }
    bool Open(StartRecordingModalController* modal) const
    {
        return WaitFor([&] {
            QObject* popup = modal ? modal->findChild<QObject*>(QStringLiteral("startRecordingModal")) : nullptr;
            return popup && popup->property("opened").toBool() && popup->property("opacity").toReal() == 1.0;
        });
    }

    std::shared_ptr<MainWindow> window;
};

TEST_F(RecordingStartTest, TheDialogsChoicesReachTheServicesStartOnce)
{
    window = MainWindow::Create(0ULL);
    // Parked away from where the dialog's buttons will be.
    QCursor::setPos(QPoint(5, 5));
    window->resize(1100, 760);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    const auto live = window->InitLiveRoom();
    QSignalSpy connected(live.get(), &LiveRoom::RoomConnected);
    ASSERT_EQ(Describe(live->StartInteractive("hash-j", {})), "ok");
    live->ConnectToRoom();
    ASSERT_TRUE(WaitFor([&] { return connected.count() == 1; }, 20000)) << log.Text();
    live->CreateLiveRoomView(window);
    ASSERT_NE(live->GetLiveRoomView(), nullptr);

    // Cancelled: nothing is asked.
    live->GetRoomDialogs()->ShowStartRecordingModal();
    QPointer<StartRecordingModalController> cancelled = live->GetRoomDialogs()->GetStartRecordingModal();
    ASSERT_TRUE(Open(cancelled));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(Button(cancelled, "cancelButton")));
    ASSERT_TRUE(WaitFor([&] { return !cancelled; }));

    // Confirmed with choices of every box.
    live->GetRoomDialogs()->ShowStartRecordingModal();
    QPointer<StartRecordingModalController> modal = live->GetRoomDialogs()->GetStartRecordingModal();
    ASSERT_TRUE(Open(modal));
    modal->SetRecordingName(QStringLiteral(" Reel 4 / grade "));
    modal->SetResolution(0);
    modal->SetFrameRate(2);
    modal->SetAudioChannelLayout(3);
    modal->SetRecordingLayout(2);
    QQuickItem* confirm = Button(modal, "confirmButton");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(confirm));
    ASSERT_TRUE(WaitFor([&] { return fake.RequestsTo(kStart).size() == 1; }, 20000)) << log.Text();
    QJsonObject body = QJsonDocument::fromJson(fake.RequestsTo(kStart).front().body).object();
    EXPECT_FALSE(body.take("recordingId").toString().isEmpty()) << "the media server's recording";
    EXPECT_EQ(body, (QJsonObject{{"displayName", " Reel 4 / grade "},
                                 {"screenLayout", RecordingLayoutToString(RecordingLayout::StreamOnly)},
                                 {"resolution", VideoResolutionToString(RecordingResolution::Resolution720p)},
                                 {"fps", 60},
                                 {"colorFormat", "sdr"},
                                 {"audioLayout", "7.1"}}))
        << QJsonDocument(body).toJson().toStdString();
    EXPECT_FALSE(modal) << "the dialog is gone";
    QTest::qWait(500);
    EXPECT_EQ(fake.RequestsTo(kStart).size(), 1u) << "one request";
    window->hide();
}

} // namespace
} // namespace Halvoren::Test

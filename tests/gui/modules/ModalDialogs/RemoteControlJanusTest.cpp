// Control of the shared screen asked for across processes: the host shares its X screen in a room of
// the service on Janus (the test's network namespace), a participant in a process of its own asks for
// control over the data channel, the real main window's dialog asks the host, and the participant
// receives one grant for ACCEPT and one revoke for DENY.
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "HalvorenApp.h"
#include "Interface.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "gui/modules/LiveRoom/RoomClientProcess.h"
#include "modules/ModalDialogs/RemoteControlDialogController.h"
#include "room/input/RemoteInputHandler.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
// Named: the test programs compile several test files as one unit.
namespace RemoteControlJanusTesting {

// True at most every quarter of a second: paces a message sent again until the first one lands.
class Pace {
public:
    bool operator()()
    {
        if (timer_.isValid() && timer_.elapsed() < 250)
            return false;
        timer_.restart();
        return true;
    }

private:
    QElapsedTimer timer_;
};

class RemoteControlJanusTest : public ServiceRoomSuite<RemoteControlJanusTest> {
protected:
    static void SetUpTestSuite()
    {
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        ServiceRoomSuite<RemoteControlJanusTest>::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        ServiceRoomSuite<RemoteControlJanusTest>::TearDownTestSuite();
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        ServiceRoomSuite<RemoteControlJanusTest>::SetUp();
        if (HasFatalFailure())
            return;
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1024, 600);
        window->show();
        ASSERT_TRUE(WaitFor([this] { return window->IsQmlReady() && window->RemoteControlDialogs() != nullptr; }, 30000));
    }
    void TearDown() override
    {
        ServiceRoomSuite<RemoteControlJanusTest>::TearDown();
        window.reset();
        HalvorenApp::Instance()->DestroyMainWindow();
    }

    QObject* RequestModal() const
    {
        auto* wrapper = window->RemoteControlDialogs()->findChild<QObject*>(QStringLiteral("permissionRequestModal"));
        return wrapper ? wrapper->property("modal").value<QObject*>() : nullptr;
    }
    bool RequestOpen() const { return RequestModal() && RequestModal()->property("opened").toBool(); }
    static QQuickItem* Find(QQuickItem* under, const QString& name)
    {
        for (QQuickItem* child : under->childItems()) {
            if (child->isVisible() && child->objectName() == name)
                return child;
            if (QQuickItem* deeper = Find(child, name))
                return deeper;
        }
        return nullptr;
    }
    // The request dialog's button, clicked where it is on screen.
    bool Click(const QString& name)
    {
        QQuickItem* button = nullptr;
        WaitFor([&] {
            auto* content = RequestModal()->property("contentItem").value<QQuickItem*>();
            button = content ? Find(content->parentItem() ? content->parentItem() : content, name) : nullptr;
            return button != nullptr;
        }, 5000);
        if (!button)
            return false;
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    std::shared_ptr<MainWindow> window;
};

TEST_F(RemoteControlJanusTest, AParticipantsRequestIsPutToTheHostAndAnsweredOnce)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    // The host shares its screen (the X server's), captured for real.
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory({});
    ScreenshareSettings share;
    share.params.sourceType = 0;
    share.params.video.sourceID = 0;
    share.params.video.resolution = k480p;
    share.params.video.frameRate = 5;
    const std::string shareId = share.GenerateStreamID(UserId("host")).ToString(true);
    ASSERT_TRUE(VideoRoom::Instance()->StartOutgoingStream(share, shareId));
    ASSERT_TRUE(WaitFor([&] { return room->GetStream(shareId) != nullptr; }, 20000)) << log.Text();

    const std::string bob = ParticipantId("bob");
    RoomClientProcess bobProcess(server->Url(), kRoom, UserId("bob"), "access-token-of-bob", bob);
    ASSERT_EQ(bobProcess.Send("joined"), "ok");
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(bob); }, 20000)) << log.Text();

    const std::string request =
        nlohmann::json{{"type", "app-ctrl-permission-request"}, {"a", shareId}, {"u", UserId("bob")}}.dump();
    struct Case {
        const char* button;
        const char* answer;
    };
    for (const Case& c : {Case{"confirmButton", "app-ctrl-permission-grant"}, Case{"cancelButton", "app-ctrl-permission-revoke"}}) {
        SCOPED_TRACE(c.button);
        // Until the first lands: the participant's data channel opens a moment after the join.
        Pace pace;
        ASSERT_TRUE(WaitFor([&] {
            if (pace())
                bobProcess.Send("send " + request);
            return RequestOpen();
        }, 20000)) << log.Text();
        // Named as his stream is (his process names it by his user ID).
        EXPECT_EQ(RequestModal()->property("description").toString().toStdString(),
                  UserId("bob") + " has requested control of the cursor for this stream.");
        EXPECT_EQ(bobProcess.Send(std::string("received ") + c.answer), "0") << "nothing before the answer";
        ASSERT_TRUE(Click(QString::fromUtf8(c.button)));
        ASSERT_TRUE(WaitFor([&] { return bobProcess.Send(std::string("received ") + c.answer) == "1"; }, 20000))
            << log.Text();
        EXPECT_TRUE(WaitFor([&] { return !RequestOpen(); }));
    }
    EXPECT_EQ(bobProcess.Send("received app-ctrl-permission-grant"), "1");
    EXPECT_EQ(bobProcess.Send("received app-ctrl-permission-revoke"), "1");
}

} // namespace RemoteControlJanusTesting
} // namespace Halvoren::Test

// The questions about control of this computer's shared screen, in the real main window (Xvfb,
// lavapipe): a request shows the asker's name and its answer reaches the asker once; a newer request
// replaces an open one, whose asker then gets no answer at all; the title row's close denies; the
// live room grants or refuses through the remote-input handler, and asks nothing for a stranger.
#include <QDir>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "HalvorenApp.h"
#include "Interface.h"
#include "config/Configuration.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/ModalDialogs/RemoteControlDialogController.h"
#include "modules/Room/StreamItem.h"
#include "room/VideoRoom.h"
#include "room/input/RemoteInputHandler.h"
#include "support/FakeService.h"
#include "support/WaitFor.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;
using json = nlohmann::json;

namespace RemoteControlDialogsTesting {

// "accepted", "denied", "cancelled" or "pending".
std::string Outcome(const QFuture<bool>& future)
{
    if (future.isCanceled())
        return "cancelled";
    if (!future.isFinished())
        return "pending";
    return future.result() ? "accepted" : "denied";
}

class RemoteControlDialogsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        HT::TrustTestCertificateAuthority();
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        fake = new HT::FakeService();
        fake->SetFallback([](const HT::ReceivedRequest&) { return HT::FakeResponse::Data(QJsonArray()); });
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake->PortText());
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1024, 600);
        window->show();
        ASSERT_TRUE(WaitFor([] { return window->IsQmlReady() && window->RemoteControlDialogs() != nullptr; }));
    }
    static void TearDownTestSuite()
    {
        window->QuitLiveRoom();
        window.reset();
        HalvorenApp::Instance()->DestroyMainWindow();
        delete fake;
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        sent = std::make_shared<std::vector<std::string>>();
        RemoteInputHandler::Instance()->SetSender([list = sent](const std::string& text) {
            list->push_back(text);
            return true;
        });
    }
    void TearDown() override
    {
        QMetaObject::invokeMethod(Wrapper("permissionRequestModal"), "close");
        RemoteInputHandler::Instance()->SetSender(
            [](const std::string& text) { return VideoRoom::Instance()->SendDataChannelMessage(text); });
        RemoteInputHandler::Instance()->SetDirectory(
            [](const std::string& participant) { return VideoRoom::Instance()->GetParticipantAppearance(participant); });
        RemoteInputHandler::Instance()->SetVouchedParticipants({});
        RemoteInputHandler::Instance()->ClearInputID({});
    }
    // A participant of the media server asks the process's handler for control of "share-1", the
    // service vouching for it as the named account.
    static void Asks(const std::string& userId, const std::string& serviceName)
    {
        const auto handler = RemoteInputHandler::Instance();
        handler->SetInputID("share-1");
        handler->SetDirectory([](const std::string& participant) { return participant == "p-asking" ? 1u : 0u; });
        handler->SetVouchedParticipants({{"p-asking", userId, serviceName, "claim-1"}});
        handler->HandleMessage({HT::ParticipantId("asking"),
                                json{{"type", "app-ctrl-permission-request"}, {"a", "share-1"}, {"u", userId}}.dump(),
                                "p-asking"});
    }

    static RemoteControlDialogController* Dialogs() { return window->RemoteControlDialogs(); }
    static QObject* Wrapper(const char* name) { return Dialogs()->findChild<QObject*>(QString::fromUtf8(name)); }
    static QObject* RequestModal() { return Wrapper("permissionRequestModal")->property("modal").value<QObject*>(); }
    static bool RequestOpen() { return RequestModal()->property("opened").toBool(); }
    static std::string Shown() { return RequestModal()->property("description").toString().toStdString(); }
    // The answers the remote-input handler sent, by type.
    std::vector<std::string> Answers() const
    {
        std::vector<std::string> types;
        for (const auto& text : *sent)
            types.push_back(json::parse(text).value("type", ""));
        return types;
    }
    static void Click(QQuickItem* item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    // The request dialog's button or title-row close, found by its name once it is on screen.
    static QQuickItem* RequestButton(const QString& name)
    {
        QQuickItem* found = nullptr;
        WaitFor([&] {
            auto* content = RequestModal()->property("contentItem").value<QQuickItem*>();
            found = content ? Find(content->parentItem() ? content->parentItem() : content, name) : nullptr;
            return found != nullptr;
        }, 3000);
        return found;
    }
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
    // What the screen shows once it is still and something is drawn where the dialog opens.
    void Save(const char* name)
    {
        QImage image;
        WaitFor([&] {
            const QImage first = HT::ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            QTest::qWait(250);
            image = HT::ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            return !image.isNull() && image == first && image.pixel(image.width() / 2, image.height() / 2) != qRgb(0, 0, 0);
        }, 15000);
        QDir().mkpath(HALVOREN_SCREENSHOT_DIR);
        image.save(QDir(HALVOREN_SCREENSHOT_DIR).filePath(QString("%1.png").arg(name)));
    }

    static inline HT::FakeService* fake = nullptr;
    static inline std::shared_ptr<MainWindow> window;
    std::shared_ptr<std::vector<std::string>> sent;
};

TEST_F(RemoteControlDialogsTest, EachRequestGetsOneAnswer)
{
    QFuture<bool> first = Dialogs()->RequestControlPermission("Alice");
    ASSERT_TRUE(WaitFor([] { return RequestOpen(); }));
    EXPECT_EQ(Shown(), "Alice has requested control of your keyboard and pointer in this share.");
    EXPECT_EQ(Outcome(first), "pending");
    Save("remote-control-request");

    // A second asker replaces the first, who gets no answer at all.
    QFuture<bool> second = Dialogs()->RequestControlPermission("Bj\xc3\xb6rn");
    EXPECT_EQ(Outcome(first), "cancelled");
    EXPECT_TRUE(RequestOpen());
    EXPECT_EQ(Shown(), "Bj\xc3\xb6rn has requested control of your keyboard and pointer in this share.");
    QQuickItem* accept = RequestButton("confirmButton");
    ASSERT_TRUE(accept);
    Click(accept);
    ASSERT_TRUE(WaitFor([&] { return second.isFinished(); }));
    EXPECT_EQ(Outcome(second), "accepted");
    EXPECT_EQ(Outcome(first), "cancelled");
    // A second answer to the same request changes nothing.
    Dialogs()->denyPermissionRequest();
    Dialogs()->acceptPermissionRequest();
    EXPECT_EQ(Outcome(second), "accepted");
    EXPECT_TRUE(WaitFor([] { return !RequestOpen(); }));

    // DENY, and the title row's close, both deny.
    for (const char* button : {"cancelButton", "closeButton"}) {
        QFuture<bool> asked = Dialogs()->RequestControlPermission("Carol");
        ASSERT_TRUE(WaitFor([] { return RequestOpen(); })) << button;
        QQuickItem* item = RequestButton(button);
        ASSERT_TRUE(item) << button;
        Click(item);
        ASSERT_TRUE(WaitFor([&] { return asked.isFinished(); })) << button;
        EXPECT_EQ(Outcome(asked), "denied") << button;
        EXPECT_TRUE(WaitFor([] { return !RequestOpen(); })) << button;
    }
    // An answer without a request does nothing.
    Dialogs()->acceptPermissionRequest();
}

// Dialogs that go while a request is open (their window closing) leave the asker with neither answer.
TEST_F(RemoteControlDialogsTest, DialogsThatGoCancelTheOpenRequest)
{
    RemoteControlDialogController* own = RemoteControlDialogController::Create(window);
    ASSERT_NE(own, nullptr);
    QFuture<bool> asked = own->RequestControlPermission("Dana");
    auto* wrapper = own->findChild<QObject*>(QStringLiteral("permissionRequestModal"));
    ASSERT_NE(wrapper, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        auto* modal = wrapper->property("modal").value<QObject*>();
        return modal && modal->property("opened").toBool();
    }));
    EXPECT_EQ(Outcome(asked), "pending");
    delete own;
    EXPECT_EQ(Outcome(asked), "cancelled");
}

TEST_F(RemoteControlDialogsTest, TheLiveRoomGrantsOrRefusesByTheAnswer)
{
    const std::shared_ptr<LiveRoom> room = window->InitLiveRoom();
    room->SetUserID(HT::UserId("me"));
    const std::string alice = HT::UserId("alice");
    // Her stream's name is hers to choose; the dialog names her as the service does.
    room->AddStream(StreamItem::CreateIncoming(room, HT::ParticipantId("alice"), "The Host", true));

    // A stranger is asked about by nobody.
    room->RequestControlPermission("share-1", HT::UserId("mallory"));
    QTest::qWait(100);
    EXPECT_FALSE(RequestOpen()) << "a stranger is never shown";

    struct Case {
        const char* button;
        const char* answer;
    };
    for (const Case& c : {Case{"confirmButton", "app-ctrl-permission-grant"}, Case{"cancelButton", "app-ctrl-permission-revoke"}}) {
        sent->clear();
        Asks(alice, "Alice");
        room->RequestControlPermission("share-1", alice);
        ASSERT_TRUE(WaitFor([] { return RequestOpen(); })) << c.button;
        EXPECT_EQ(Shown(), "Alice has requested control of your keyboard and pointer in this share.");
        EXPECT_TRUE(sent->empty()) << "nothing before the answer";
        QQuickItem* button = RequestButton(c.button);
        ASSERT_TRUE(button) << c.button;
        Click(button);
        ASSERT_TRUE(WaitFor([&] { return !sent->empty(); })) << c.button;
        EXPECT_EQ(Answers(), std::vector<std::string>{c.answer}) << c.button;
    }

    // A request replaced by another is answered neither way; the later one is.
    sent->clear();
    Asks(alice, "Alice");
    room->RequestControlPermission("share-1", alice);
    ASSERT_TRUE(WaitFor([] { return RequestOpen(); }));
    room->RequestControlPermission("share-1", alice);
    EXPECT_TRUE(sent->empty());
    Click(RequestButton("cancelButton"));
    ASSERT_TRUE(WaitFor([&] { return !sent->empty(); }));
    EXPECT_EQ(Answers(), std::vector<std::string>{"app-ctrl-permission-revoke"});
    window->QuitLiveRoom();
}

} // namespace RemoteControlDialogsTesting

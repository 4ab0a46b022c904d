// Push-to-talk on the local camera's microphone: the key's press and release, keys meant for a
// focused control, a moderator's mute mid-press, and key texts that are no key.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "gui/modules/Room/TestRoom.h"
#include "modules/Room/PushToTalkHandler.h"
#include "support/TestCapture.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// A global, because Qt takes a plain function as message handler and that cannot carry a reference
// to the fixture.
std::vector<std::string> warnings;

// Keeps warnings and drops every other kind of message, so nothing else Qt logs is shown while it
// is installed.
void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg) {
        warnings.push_back(message.toStdString());
    }
}

class PushToTalkHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        capture = std::make_shared<TestCapture>(room);
        // The microphone starts off, so that finding it on after a press is the handler's doing.
        capture->SetAudioCaptureEnabled(false);
        stream = StreamItem::CreateOutgoing(room, ParticipantId("me"), "Me", capture);
        // The handler asks for the focused item through this callback, which reads the member at
        // each call. A test can therefore set focused after the handler was made.
        handler = std::make_unique<PushToTalkHandler>([this] { return focused; });
        handler->SetStream(stream);
        // The key is set as the decimal text of its Qt key code; the space bar is 32.
        handler->SetPushToTalkKey(std::to_string(Qt::Key_Space));
    }
    // The target knows nothing of the handler, which has to notice the event on its way through
    // the application. sendEvent returns after delivery, so the microphone can be checked at once
    // and the event may live on the stack.
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(&target, &event);
    }
    bool MicOn() const { return capture->IsAudioCaptureEnabled(true); }

    std::shared_ptr<TestRoom> room;
    std::shared_ptr<TestCapture> capture;
    std::shared_ptr<StreamItem> stream;
    // Declared after the room, capture and stream, and so destroyed before them.
    std::unique_ptr<PushToTalkHandler> handler;
    QQuickItem* focused = nullptr;
    QObject target;
};

TEST_F(PushToTalkHandlerTest, HoldingTheKeyTalks)
{
    struct Step {
        const char* name;
        std::function<void()> action;
        bool micOn;
    };
    // Each step starts from the state the one before left. After the moderator's mute the release
    // finds nothing to undo. In the last two steps the press finds the microphone already on, so
    // the release must not switch it off: a release ends only what its own press began.
    const std::vector<Step> steps{
        {"press", [&] { Key(QEvent::KeyPress, Qt::Key_Space); }, true},
        {"release", [&] { Key(QEvent::KeyRelease, Qt::Key_Space); }, false},
        {"another key", [&] { Key(QEvent::KeyPress, Qt::Key_A); }, false},
        {"with shift held", [&] { Key(QEvent::KeyPress, Qt::Key_Space, Qt::ShiftModifier); }, true},
        {"muted by a moderator", [&] { handler->OnMuted(); }, false},
        {"release after the mute", [&] { Key(QEvent::KeyRelease, Qt::Key_Space); }, false},
        {"mic switched on by hand", [&] { capture->SetAudioCaptureEnabled(true); }, true},
        {"press while on", [&] { Key(QEvent::KeyPress, Qt::Key_Space); }, true},
        {"release leaves it on", [&] { Key(QEvent::KeyRelease, Qt::Key_Space); }, true},
    };
    for (const auto& step : steps) {
        step.action();
        EXPECT_EQ(MicOn(), step.micOn) << step.name;
    }
}

TEST_F(PushToTalkHandlerTest, KeysForAFocusedControlAreLeftAlone)
{
    QQuickWindow window;
    // Declared after the window so that it is destroyed first. The other way round, the window
    // would delete its child item, which lives on the stack.
    QQuickItem field(window.contentItem());
    window.show();
    field.forceActiveFocus();
    ASSERT_TRUE(field.hasActiveFocus());
    focused = &field;
    Key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_FALSE(MicOn());
    // With no focused item the same key talks again, so the first press was left alone because of
    // the focus and not because of the key.
    focused = nullptr;
    Key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_TRUE(MicOn());
}

TEST_F(PushToTalkHandlerTest, KeyTextsThatAreNoKeyTurnItOff)
{
    const auto previous = qInstallMessageHandler(RecordWarning);
    // The space bar was set in SetUp, so a microphone that stays off shows that a bad text removes
    // the earlier key instead of keeping it. The second text is all digits but exceeds the largest
    // int, 2147483647.
    for (const auto& [text, warning] : std::vector<std::pair<std::string, std::string>>{
             {"abc", "Invalid push to talk Key Value"}, {"99999999999", "Out of range push to talk Key Value"}}) {
        warnings.clear();
        handler->SetPushToTalkKey(text);
        Key(QEvent::KeyPress, Qt::Key_Space);
        EXPECT_FALSE(MicOn()) << text;
        EXPECT_EQ(warnings, std::vector<std::string>{warning}) << text;
    }
    // Put back before the last part, which expects no warning.
    qInstallMessageHandler(previous);
    // Parsing skips the blank, reads 32 and stops at the next one. 32 is the space bar, so this
    // also shows that a valid text turns push-to-talk on again.
    handler->SetPushToTalkKey(" 32 and more");
    Key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_TRUE(MicOn()) << "leading blanks and what follows the digits are ignored";
}

} // namespace

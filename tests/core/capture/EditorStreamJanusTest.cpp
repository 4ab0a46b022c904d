// An editing application's picture and sound, written by the plug-in process, published into a real
// Janus as a stream and received by a second client, inside a network namespace of the test's own.
#include <gtest/gtest.h>

#include "EditorTestIds.h"
#include "capture/editor/OVLCapture.h"
#include "capture/editor/OVLSourceManager.h"
#include "support/EditorPluginProcess.h"
#include "support/JanusRoomSuite.h"

namespace Halvoren::Test {
namespace {

// Prepares the sending side in a fixed order: the writer publishes its metadata, the manager finds
// it, and only then does the room start, with a capture that looks the source up in that manager.
class EditorStreamJanusTest : public JanusRoomSuite<EditorStreamJanusTest> {
protected:
    void SetUp() override
    {
        JanusRoomSuite::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        for (const char* channel : {"metadata 1024", "video 104857600", "audio 10485760"})
            ASSERT_EQ(plugin.Send("open " + source.id + " " + channel), "ok");
        ASSERT_EQ(plugin.Send("metadata 1 320 240 BGRA 25 1 1 48000 2 1 1 1 0"), "ok");
        // No listener is added, so this single pass is what makes the source known.
        manager->UpdateSources();
        ASSERT_TRUE(manager->GetSourceWithID(source.id));
        // The sender publishes the editor's stream.
        StartRoom([this](const std::string&) {
            OVLStreamSettings editor;
            editor.sourceID = source.id;
            editor.video.frameRate = 25;
            editor.video.pixelFormat = kStreamPixelFormat8Bit420;
            editor.video.colorCharacteristics = VideoColorCharacteristics::BT709();
            editor.audio.channelLayout = StreamAudioChannelLayoutStereo;
            auto capture = std::make_shared<Stream::OVLCapture>();
            capture->SetSourceManager(manager);
            // A failed start is handed back as an empty pointer instead of a capture that does not
            // run.
            if (!capture->Init(editor))
                return std::shared_ptr<StreamCapture>();
            return std::static_pointer_cast<StreamCapture>(capture);
        });
    }

    // Declared first because the manager's initialiser uses source.id, and destroyed last, after
    // the writer.
    EditorTestSource source{"OVL-Janus"};
    EditorPluginProcess plugin;
    std::shared_ptr<OVLSourceManager> manager = std::make_shared<OVLSourceManager>(
        std::vector<OVLSourceInfo>{{source.id, kOVLSourceTest, "Editor", {}}});
};

TEST_F(EditorStreamJanusTest, ReceiverSeesThePictureAndHearsTheTone)
{
    DebugLog log;
    // Does not wait for an answer, since the test has to receive while the writer plays.
    plugin.SendWithoutAnswer("play 60 320 240 440");
    auto stream = ReceiveSendersStream("4411", log);
    ASSERT_TRUE(stream && !stream->GetVideoTracks().empty() && !stream->GetAudioTracks().empty());
    MediaCounter counter;
    StreamWatch watch(stream, &counter, &counter);
    // 25 frames are one second of picture at the source's rate; the limit is 30 seconds.
    EXPECT_TRUE(WaitFor([&] { return counter.Frames() >= 25 && counter.LoudBlocks() >= 50; }, 30000))
        << counter.Frames() << " frames, " << counter.LoudBlocks() << " loud blocks of " << counter.audioBlocks << "\n"
        << log.Text();
    EXPECT_EQ(counter.width, 320);
    EXPECT_NEAR(counter.ToneHz(), 440.0, 10.0);
}

} // namespace
} // namespace Halvoren::Test

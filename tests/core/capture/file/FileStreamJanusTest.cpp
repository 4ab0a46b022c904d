// A media file published into a real Janus as a stream and received by a second client, inside a
// network namespace of the test's own.
#include <gtest/gtest.h>

#include "MediaClips.h"
#include "capture/file/VideoFileCapture.h"
#include "support/JanusRoomSuite.h"

namespace Halvoren::Test {
namespace {

class FileStreamJanusTest : public JanusRoomSuite<FileStreamJanusTest> {
protected:
    void SetUp() override
    {
        JanusRoomSuite::SetUp();
        if (HasFatalFailure())
            return;
        // The sender's stream plays the clip (320×240 moving picture, a 440 Hz tone).
        StartRoom([clip = MediaClipPath("h264_aac.mp4")](const std::string&) {
            FileStreamSettings file;
            file.parameters.location = FileLocation{clip, {}};
            file.parameters.video.pixelFormat = kStreamPixelFormat8Bit420;
            auto capture = std::make_shared<Stream::VideoFileCapture>();
            if (!capture->Init(file, StreamType::File, nullptr, false))
                return std::shared_ptr<StreamCapture>();
            return std::static_pointer_cast<StreamCapture>(capture);
        });
    }
};

TEST_F(FileStreamJanusTest, ReceiverSeesThePictureAndHearsTheTone)
{
    DebugLog log;
    auto stream = ReceiveSendersStream("4401", log);
    ASSERT_TRUE(stream && !stream->GetVideoTracks().empty() && !stream->GetAudioTracks().empty());
    MediaCounter counter;
    StreamWatch watch(stream, &counter, &counter);
    EXPECT_TRUE(WaitFor([&] { return counter.Frames() >= 25 && counter.LoudBlocks() >= 50; }, 30000))
        << counter.Frames() << " frames, " << counter.LoudBlocks() << " loud blocks\n"
        << log.Text();
    EXPECT_EQ(counter.width, 320);
    EXPECT_NEAR(counter.ToneHz(), 440.0, 10.0);
}

} // namespace
} // namespace Halvoren::Test

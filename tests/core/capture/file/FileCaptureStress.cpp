// The media-file capture's own sources built with ThreadSanitizer (the capture base and the rest of
// the core come from the library): captures of files with and without audio, and of MPEG-TS, take
// seeks, pauses, plays, stops and loop changes as fast as they come while their threads play, and are
// shut down in the middle of it. A data race or a lock-order inversion fails the process through the
// sanitizer; a shutdown that does not end within its deadline fails it with exit status 1.
#include "capture/file/VideoFileCapture.h"
#include "video/VideoFrameTransformer.h"

#include <QCoreApplication>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>

using namespace Halvoren;

namespace {

// Made before any thread starts: the sanitizer does not follow a fork of a process with threads.
std::string MakeClip(const std::string& folder, const std::string& name, const std::string& arguments)
{
    const std::string path = folder + "/" + name;
    const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y " + arguments + " " + path;
    return std::system(command.c_str()) == 0 ? path : std::string();
}

bool Stress(const std::string& path, unsigned seed)
{
    FileStreamSettings settings;
    settings.parameters.location = FileLocation{path, {}};
    settings.parameters.video.pixelFormat = kStreamPixelFormat8Bit420;
    settings.parameters.fastSeek = seed % 2 == 1;
    auto capture = std::make_shared<Stream::VideoFileCapture>();
    if (!capture->Init(settings, StreamType::File, nullptr, true)) {
        std::fprintf(stderr, "%s did not start\n", path.c_str());
        return false;
    }
    std::mt19937 random(seed);
    // A second thread drives the capture as the play bar would while this one does too.
    auto driver = std::async(std::launch::async, [&, seed] {
        std::mt19937 own(seed + 100);
        for (int i = 0; i < 3000; ++i) {
            int64_t duration = 0;
            int64_t position = 0;
            capture->GetDurationAndPosition(duration, position);
            capture->GetPreviewForPosition(int64_t(own() % 10000));
            if (i % 7 == 0)
                capture->Seek(int64_t(own() % 3000) - 1500, true);
            if (i % 100 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 3000; ++i) {
        switch (random() % 7) {
        case 0:
            capture->Seek(int64_t(random() % 9000), false);
            break;
        case 1:
            capture->Pause();
            break;
        case 2:
        case 3:
            capture->Play();
            break;
        case 4:
            capture->Stop();
            break;
        case 5:
            capture->SetLoop(random() % 2);
            break;
        default:
            capture->SetExportNextFrame();
            break;
        }
        if (i % 50 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    driver.wait();
    auto shutdown = std::async(std::launch::async, [&] { capture->ShutDownCapture(); });
    if (shutdown.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "the shutdown of %s hangs\n", path.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    char folderTemplate[] = "/tmp/file-capture-stress-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder)
        return 1;
    const std::string picture = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=6";
    const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=6";
    const std::string h264 = "-c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p";
    const std::vector<std::string> clips = {
        MakeClip(folder, "av.mp4", picture + " " + tone + " " + h264 + " -c:a aac"),
        MakeClip(folder, "video.mp4", picture + " " + h264),
        MakeClip(folder, "av.ts", picture + " " + tone + " " + h264 + " -c:a aac -f mpegts"),
    };
    QCoreApplication application(argc, argv);
    VideoFrameTransformer::CreateThreadPool();
    bool ok = true;
    unsigned seed = 1;
    for (const auto& clip : clips) {
        if (clip.empty()) {
            std::fprintf(stderr, "ffmpeg could not make a clip\n");
            return 1;
        }
        for (int round = 0; round < 2; ++round)
            ok = Stress(clip, seed++) && ok;
    }
    VideoFrameTransformer::DestroyThreadPool();
    for (const auto& clip : clips)
        std::remove(clip.c_str());
    rmdir(folder);
    std::printf("%s\n", ok ? "no race, every shutdown ended" : "a capture did not start");
    return ok ? 0 : 1;
}

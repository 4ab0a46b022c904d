// halvoren-fresh-join URL ROOM NAME: the core's first join in a process of its own, as the
// application's second instance makes it but without any window: it connects to the room through the
// signalling URL as a signed-in user would (the development service's Janus takes any token), publishes
// a generated camera picture and receives the others. It prints, in milliseconds from the moment
// StartConnection returned (where the application logs "Successfully connected"), when the room's
// connection protocol finished and when the first remote video frame was decoded, then leaves:
//   start_connection_call_ms 12
//   joined_ms 345
//   first_remote_frame_ms 678
// Exits 1, with its log on the error output, when a stage does not come within a minute.
// SecondInstanceJoinBenchmark runs it. With --stay after the three it is a member of the room until
// SIGTERM: it prints joined_ms once joined (after its pid) and first_remote_frame_ms when one comes (none
// needed), and leaves on the signal (RoomOfSixBenchmark's publishers, and its window-less measure of
// the core).
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "backend/DevelopmentTrust.h"
#include "core/room/PublishingDelegate.h"
#include "log/Logger.h"
#include "platform/DataLocation.h"
#include "core/room/RoomTestSupport.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "support/GeneratedCapture.h"
#include "support/WaitFor.h"

namespace {

using namespace Halvoren;
using Clock = std::chrono::steady_clock;

// A publishing participant that notes when the first frame of any remote video is decoded.
class FirstFrameWatch : public Test::PublishingDelegate, public RTC::VideoSinkInterface<RTC::VideoFrame> {
public:
    using PublishingDelegate::PublishingDelegate;
    ~FirstFrameWatch() override { StopWatching(); }

    void OnIncomingStreamAdded(const std::string& streamId) override
    {
        PublishingDelegate::OnIncomingStreamAdded(streamId);
        auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(streamId);
        if (!stream || stream->GetVideoTracks().empty())
            return;
        // A track calls OnFrame holding its own lock, and OnFrame takes ours: a track is never called
        // while ours is held, or the two threads wait for each other.
        const auto track = stream->GetVideoTracks().front();
        {
            std::lock_guard lock(mutex);
            tracks.push_back(track);
        }
        track->AddOrUpdateSink(this, RTC::VideoSinkWants());
    }
    void OnFrame(const RTC::VideoFrame&) override
    {
        std::lock_guard lock(mutex);
        if (!first)
            first = Clock::now();
    }
    std::optional<Clock::time_point> First() const
    {
        std::lock_guard lock(mutex);
        return first;
    }
    void StopWatching()
    {
        std::vector<RTC::scoped_refptr<RTC::VideoTrackInterface>> watched;
        {
            std::lock_guard lock(mutex);
            watched.swap(tracks);
        }
        for (auto& track : watched)
            track->RemoveSink(this);
    }

private:
    mutable std::mutex mutex;
    std::vector<RTC::scoped_refptr<RTC::VideoTrackInterface>> tracks;
    std::optional<Clock::time_point> first;
};

volatile std::sig_atomic_t terminated = 0;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

int main(int argc, char** argv)
{
    DataLocation::Get();
    QCoreApplication application(argc, argv);
    const bool stay = argc == 5 && std::string_view(argv[4]) == "--stay";
    if (argc != 4 && !stay) {
        std::fprintf(stderr, "usage: halvoren-fresh-join SIGNALING-URL ROOM-ID NAME [--stay]\n");
        return 2;
    }
    std::signal(SIGTERM, [](int) { terminated = 1; });
    // The profile's development authority signs the media server's certificate, as the program trusts it.
    Backend::TrustDevelopmentCertificateAuthority();
    const std::string url = argv[1], room = argv[2], name = argv[3];
    Test::RoomMediaServices services;
    auto participant = std::make_shared<FirstFrameWatch>(room, name, "5a1c0e7e-1d2b-4c3d-9e4f-" + name + "|" + name);
    VideoRoom::Instance()->Init(participant);
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(Test::GeneratedCapture::Factory(640, 360));

    const auto called = Clock::now();
    const int result = VideoRoom::Instance()->StartConnection(
        participant, ServerConnectionParameters{"", "", url, 0},
        TokenConnectionParameters{Backend::AuthToken{Backend::AuthTokenType::Bearer, "fresh-join"}}, true, {});
    const auto start = Clock::now();
    int code = 1;
    if (result == -1) {
        std::fprintf(stderr, "halvoren-fresh-join: the connection did not start\n");
    } else if (!Test::WaitFor([&] { return participant->Count("RoomConnectionComplete") > 0; }, 60000)) {
        std::fprintf(stderr, "halvoren-fresh-join: the room's connection protocol did not finish; the room said:");
        for (const std::string& event : participant->Events())
            std::fprintf(stderr, " %s", event.c_str());
        std::fprintf(stderr, "\n");
    } else if (stay) {
        std::printf("pid %lld\njoined_ms %.0f\n", static_cast<long long>(QCoreApplication::applicationPid()),
                    Milliseconds(Clock::now() - start));
        std::fflush(stdout);
        // A slow poll, not WaitFor's millisecond wake, so the member's own CPU is the room's alone.
        bool told = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!told && participant->First()) {
                told = true;
                std::printf("first_remote_frame_ms %.0f\n", Milliseconds(*participant->First() - start));
                std::fflush(stdout);
            }
            if (terminated)
                application.quit();
        });
        poll.start(100);
        application.exec();
        code = 0;
    } else {
        const auto joined = Clock::now();
        if (!Test::WaitFor([&] { return participant->First().has_value(); }, 60000)) {
            std::fprintf(stderr, "halvoren-fresh-join: no remote frame came\n");
        } else {
            std::printf("start_connection_call_ms %.0f\njoined_ms %.0f\nfirst_remote_frame_ms %.0f\n",
                        Milliseconds(start - called), Milliseconds(joined - start),
                        Milliseconds(*participant->First() - start));
            std::fflush(stdout);
            code = 0;
        }
    }
    if (code != 0) // the log dies with the profile: the reason is in it
        std::cerr << std::ifstream(Logger::GetLogFilePath()).rdbuf();
    participant->StopWatching();
    if (auto connection = VideoRoom::Instance()->GetConnection())
        connection->Disconnect();
    VideoRoom::Instance()->Terminate();
    return code;
}

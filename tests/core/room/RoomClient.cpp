// One participant of a room in a process of its own, for tests that need several: the process-wide
// room object joins a Janus room, publishes a synthetic camera with the microphone named on the
// command line and plays the room to the speaker named there. A test drives it over stdin, one
// command a line, and reads one answer line per command from stdout:
//   joined                "ok" once the room connection is complete ("none:" and the room's events
//                         after 30 s)
//   peer                  the first remote stream's ID, once its media came ("none:" and the room's
//                         events after 30 s)
//   frames                "<count> <width>x<height> <colour>" of the peer's pictures so far
//   state                 "audio=<0|1> video=<0|1>": what the peer announced about its camera
//   colour                the colour the peer last announced for its camera, or "none"
//   metadata              "<frame rate> <source name>" of the last description a peer sent, or "none"
//   announce <mic> <cam>  sends this participant's camera state to the room
//   share [screen]        publishes the second synthetic camera as a stream of its own; with "screen"
//                         under a screen share's stream ID, as the screen share of this participant
//   muted|disabled <0|1>  the room's playback mute and audio switch, as the user sets them
//   volume <v>            the peer's playback volume
//   playback <0|1>        the peer's playback switch
//   meter                 "reports=<n> level=<dB of the first channel>" of the peer's level meter,
//                         subscribed at the first call
//   publish <path> <all>  publishes the media file as a stream of this participant, steerable by all
//                         participants when <all> is 1; answers the stream's ID, or "failed"
//   send <text>           sends the rest of the line to the room's data channels
//   received <type>       how many data-channel messages of that "type" came
//   containing <text>     how many data-channel messages hold the rest of the line
//   kicked                how many times the room removed this participant
//   media                 one JSON line: the frames our camera's encoder made and, for every remote
//                         stream, the pictures delivered, the gaps of more than 500 ms between them
//                         (wall-clock milliseconds, as a browser's Date.now()) and its receive statistics
//   quit
// Usage: RoomClient <Janus URL> <room> <user> <microphone name> <speaker name> [<access token> <stream ID>]
// With an access token it joins a room of the service (the service's dialect, token parameters),
// publishing its camera under the stream ID given; without, the stock video room.
#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "audio/AudioPlaybackDeviceManager.h"
#include "capture/device/AudioCaptureDevices.h"
#include "capture/StreamIdentifier.h"
#include "capture/device/CameraBackend.h"
#include "capture/StreamSettings.h"
#include "capture/device/DeviceCapture.h"
#include "core/room/FakeRoomDelegate.h"
#include "platform/DataLocation.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/RTCHandler.h"
#include "room/VideoRoomConnection.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/pc/RTCStatsReport.h"
#include "support/DescriptionObservers.h"
#include "room/VideoRoom.h"
#include "room/stream/VideoColorCharacteristicsSerializer.h"
#include "room/stream/VideoSourceInfo.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "video/VideoFrameBuffer.h"
#include "video/VideoFrameTransformer.h"

namespace Halvoren::Test {
namespace {

int64_t WallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The pictures one remote stream delivered: how many, the last one's time and every gap of more than
// 500 ms before one, in wall-clock milliseconds.
struct DeliveredPictures {
    static constexpr int64_t kFrozenGapMs = 500;
    void Add(int64_t atMs)
    {
        if (lastAtMs && atMs - lastAtMs > kFrozenGapMs)
            gaps.emplace_back(lastAtMs, atMs);
        lastAtMs = atMs;
        ++count;
    }
    int count = 0;
    int64_t lastAtMs = 0;
    std::vector<std::pair<int64_t, int64_t>> gaps;
};

// The user's side of the room: its switches, and what the room shows and tells it.
class ClientDelegate : public FakeRoomDelegate {
public:
    ClientDelegate(const std::string& room, const std::string& user, const std::string& streamId, int camera,
                   int microphone)
        : FakeRoomDelegate(room, user, streamId.empty() ? "5a1c0e7e-1d2b-4c3d-9e4f-" + user + "|" + user : streamId),
          camera_(camera), microphone_(microphone)
    {
        primaryStreamName = user;
    }

    DeviceStreamSettings Camera(int camera, int microphone) const
    {
        DeviceStreamSettings settings;
        settings.deviceKind = camera == camera_ ? 1 : 0;
        settings.video.sourceID = camera;
        settings.video.resolution = k480p;
        settings.video.frameRate = 30;
        settings.audio.sourceID = microphone;
        settings.audio.sampleRate = StreamAudioSampleRate48000;
        settings.audio.channelLayout = StreamAudioChannelLayoutStereo;
        return settings;
    }
    BasicStreamSettings ApplyPrimaryOutgoingStreamSettings() override
    {
        const auto settings = Camera(camera_, microphone_);
        VideoRoom::Instance()->GetOutgoingStreamManager()->ApplyStreamSettings(primaryStreamId, settings);
        return settings.GetBasicSettings();
    }
    bool IsRoomAudioDisabled() const override { return disabled; }
    bool IsRoomAudioPlaybackMuted() const override { return muted; }
    VideoFrameCallback GetVideoFrameCallback(const std::string& streamId) override
    {
        if (streamId == primaryStreamId)
            return {};
        return [this, streamId](std::shared_ptr<VideoFrameBuffer> buffer) {
            std::lock_guard lock(framesMutex);
            ++frames;
            delivered[streamId].Add(WallClockMs());
            width = buffer->width;
            height = buffer->height;
            colour = buffer->colorCharacteristics.GetDescription();
        };
    }
    // As the room's GUI does: a newly opened channel learns every description and colour at once.
    void OnDataChannelOpened(const std::string& streamId, bool open) override
    {
        FakeRoomDelegate::OnDataChannelOpened(streamId, open);
        if (open)
            VideoRoom::Instance()->GetOutgoingStreamManager()->BroadcastStreamsMetadata();
    }
    void ProcessVideoSourceInfo(const VideoSourceInfo& info) override
    {
        if (info.streamId.find(userId) != std::string::npos)
            return; // the broadcaster hands its own descriptions over too
        std::lock_guard lock(framesMutex);
        metadata = std::to_string(info.frameRate) + " " + info.sourceName;
    }

    std::atomic<bool> disabled {false};
    std::atomic<bool> muted {false};
    std::mutex framesMutex;
    int frames = 0;
    int width = 0;
    int height = 0;
    std::string colour;
    std::string metadata = "none";
    std::map<std::string, DeliveredPictures> delivered;

private:
    const int camera_;
    const int microphone_;
};

std::optional<int> DeviceNamed(const std::vector<DeviceCaptureSource>& devices, const std::string& name)
{
    for (const auto& device : devices)
        if (device.name == name)
            return device.index;
    return std::nullopt;
}

// Counts the room's removals of this participant; told on the room's threads, asked on the main one.
class KickListener : public RoomStatusListener {
public:
    void OnKickedFromRoom() override { ++kicked; }
    void OnMuted() override {}
    std::atomic<int> kicked {0};
};

class Client {
public:
    Client(const std::string& url, const std::string& room, const std::string& user, int camera, int microphone,
           int secondCamera, int speaker, const std::string& accessToken, const std::string& streamId)
        : delegate_(std::make_shared<ClientDelegate>(room, user, streamId, camera, microphone)),
          secondCamera_(secondCamera), speaker_(speaker)
    {
        VideoRoom::Instance()->Init(delegate_);
        ServerConnectionParameters server;
        server.signalingUrl = url;
        if (!accessToken.empty()) {
            TokenConnectionParameters token;
            token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, accessToken};
            VideoRoom::Instance()->StartConnection(delegate_, server, token, true, SubscriptionOptions());
        } else {
            server.serverKind = 3;
            GenericJanusVideoRoomParameters parameters;
            parameters.roomId = room;
            VideoRoom::Instance()->StartConnection(delegate_, server, parameters, true, SubscriptionOptions());
        }
        // The listeners belong to the connection, which exists from here on.
        VideoRoom::Instance()->AddRoomStatusListener(&kicks_);
    }
    ~Client()
    {
        VideoRoom::Instance()->RemoveRoomStatusListener(&kicks_);
        VideoRoom::Instance()->Terminate();
    }

    std::string Answer(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        const auto incoming = VideoRoom::Instance()->GetIncomingStreamManager();
        if (command == "joined") {
            const bool joined = WaitFor([&] { return delegate_->Count("RoomConnectionComplete") > 0; }, 30000);
            return joined ? "ok" : "none:" + EventList();
        }
        if (command == "peer") {
            WaitFor([&] { return !Peer().empty(); }, 30000);
            if (Peer().empty())
                return "none:" + EventList();
            // The room is up: the speaker plays it from now on.
            const auto playback = Stream::AudioPlaybackDeviceManager::Instance();
            playback->SelectDevice(AudioPlaybackSettings {speaker_, false}, true);
            playback->Start();
            return Peer();
        }
        if (command == "frames") {
            std::lock_guard lock(delegate_->framesMutex);
            return std::to_string(delegate_->frames) + " " + std::to_string(delegate_->width) + "x" +
                   std::to_string(delegate_->height) + " " + delegate_->colour;
        }
        if (command == "state") {
            const auto state = incoming->GetStreamState(Peer());
            return std::string("audio=") + (state.isAudioEnabled ? "1" : "0") + " video=" + (state.isVideoEnabled ? "1" : "0");
        }
        if (command == "colour") {
            for (auto it = delegate_->dataChannelMessages.rbegin(); it != delegate_->dataChannelMessages.rend(); ++it) {
                const auto json = nlohmann::json::parse(it->message, nullptr, false);
                if (it->streamId == Peer() && json.is_object() && json.value("type", "") == "stream-color-space-broadcast")
                    return Stream::VideoColorCharacteristicsSerializer::Deserialize(json["message"]["colorSpace"])
                        .GetDescription();
            }
            return "none";
        }
        if (command == "metadata") {
            std::lock_guard lock(delegate_->framesMutex);
            return delegate_->metadata;
        }
        if (command == "announce") {
            bool mic = true, cam = true;
            words >> mic >> cam;
            const nlohmann::json message = {{"type", "stream-state-broadcast"},
                                            {"streamId", delegate_->primaryStreamId},
                                            {"message", {{"isAudioEnabled", mic}, {"isVideoEnabled", cam}}}};
            return VideoRoom::Instance()->SendDataChannelMessage(message.dump()) ? "ok" : "failed";
        }
        if (command == "share") {
            std::string kind;
            words >> kind;
            const auto settings = delegate_->Camera(secondCamera_, -1);
            const std::string streamId =
                kind == "screen" ? StreamIdentifier(StreamType::Screenshare, delegate_->userId, {}).ToString(true) : "";
            return VideoRoom::Instance()->StartOutgoingStream(settings, streamId) ? "ok" : "failed";
        }
        if (command == "muted" || command == "disabled") {
            bool on = false;
            words >> on;
            if (command == "muted") {
                delegate_->muted = on;
                Q_EMIT delegate_->IsRoomAudioPlaybackMutedChanged();
            } else {
                delegate_->disabled = on;
                Q_EMIT delegate_->IsRoomAudioDisabledChanged();
            }
            return "ok";
        }
        if (command == "playback") {
            bool on = true;
            words >> on;
            incoming->SetAudioPlaybackEnabled(Peer(), on);
            return "ok";
        }
        if (command == "meter") {
            if (meterSubscriber_.empty())
                meterSubscriber_ = incoming->SubscribeToAudioMeter(Peer(), [this](const std::vector<double>& levels, double, double) {
                    std::lock_guard lock(meterMutex_);
                    ++meterReports_;
                    meterLevel_ = levels.empty() ? -200 : levels[0];
                });
            std::lock_guard lock(meterMutex_);
            return "reports=" + std::to_string(meterReports_) + " level=" + std::to_string(int(meterLevel_));
        }
        if (command == "volume") {
            double volume = 1.0;
            words >> volume;
            incoming->SetRemoteVolume(Peer(), volume);
            return "ok";
        }
        if (command == "publish") {
            std::string path;
            bool all = false;
            words >> path >> all;
            FileStreamSettings settings;
            settings.parameters.location = FileLocation{path, {}};
            settings.parameters.displayName = "clip";
            settings.parameters.video.pixelFormat = kStreamPixelFormat8Bit420;
            settings.parameters.playbackControlPrivileges =
                all ? PlaybackControlPrivileges::AllParticipants : PlaybackControlPrivileges::OnlyLocal;
            const std::string id = settings.GenerateStreamID(delegate_->userId).ToString(true);
            return VideoRoom::Instance()->StartOutgoingStream(settings, id) ? id : "failed";
        }
        if (command == "containing") {
            const std::string text = line.size() > 11 ? line.substr(11) : std::string();
            int count = 0;
            for (const auto& message : delegate_->DataChannelMessages())
                count += !text.empty() && message.message.find(text) != std::string::npos;
            return std::to_string(count);
        }
        if (command == "send") {
            const std::string text = line.size() > 5 ? line.substr(5) : std::string();
            return VideoRoom::Instance()->SendDataChannelMessage(text) ? "ok" : "failed";
        }
        if (command == "received") {
            std::string type;
            words >> type;
            int count = 0;
            for (const auto& message : delegate_->DataChannelMessages()) {
                const auto json = nlohmann::json::parse(message.message, nullptr, false);
                count += json.is_object() && json.contains("type") && json["type"].is_string() &&
                         json["type"].get<std::string>() == type;
            }
            return std::to_string(count);
        }
        if (command == "kicked")
            return std::to_string(kicks_.kicked.load());
        if (command == "media")
            return MediaFigures().dump();
        return "error unknown command " + command;
    }

private:
    // The statistics report of one stream's peer connection; null when it has none or none came.
    static RTC::scoped_refptr<const RTC::RTCStatsReport> StatsOf(const std::string& streamId)
    {
        const auto connection = VideoRoom::Instance()->GetConnection();
        const RTCHandler* handler = connection ? connection->GetRTCHandler() : nullptr;
        const auto resources = handler ? handler->GetPeerConnection(streamId) : nullptr;
        if (!resources || !resources->peerConnection)
            return nullptr;
        auto waiter = RTC::make_ref_counted<StatsWaiter>();
        resources->peerConnection->GetStats(waiter.get());
        WaitFor([&] { return waiter->Get() != nullptr; }, 5000);
        return waiter->Get();
    }

    nlohmann::json MediaFigures() const
    {
        nlohmann::json figures = {{"t", WallClockMs()}, {"in", nlohmann::json::array()}};
        if (const auto report = StatsOf(delegate_->primaryStreamId))
            for (const auto* outbound : report->GetStatsOfType<RTC::RTCOutboundRtpStreamStats>())
                if (outbound->kind == "video")
                    figures["out"] = {{"framesEncoded", outbound->frames_encoded.value_or(0)},
                                      {"nackCount", outbound->nack_count.value_or(0)},
                                      {"pliCount", outbound->pli_count.value_or(0) + outbound->fir_count.value_or(0)},
                                      {"retransmittedPacketsSent", outbound->retransmitted_packets_sent.value_or(0)},
                                      {"frameWidth", outbound->frame_width.value_or(0)}};
        std::map<std::string, DeliveredPictures> delivered;
        {
            std::lock_guard lock(delegate_->framesMutex);
            delivered = delegate_->delivered;
        }
        for (const auto& event : delegate_->Events())
            if (event.rfind("OnIncomingStreamAdded:", 0) == 0)
                delivered.try_emplace(event.substr(event.find(':') + 1));
        for (const auto& [streamId, pictures] : delivered) {
            nlohmann::json stream = {{"stream", streamId}, {"frames", pictures.count}, {"lastFrameAt", pictures.lastAtMs},
                                     {"gaps", pictures.gaps}};
            if (const auto report = StatsOf(streamId))
                for (const auto* inbound : report->GetStatsOfType<RTC::RTCInboundRtpStreamStats>()) {
                    // The video record is the one that decoded frames (the kinds are not to be trusted here).
                    if (inbound->frames_decoded.value_or(0) == 0 && pictures.count > 0) {
                        stream["audioPackets"] = inbound->packets_received.value_or(0);
                        continue;
                    }
                    stream["framesDecoded"] = inbound->frames_decoded.value_or(0);
                    stream["packetsReceived"] = inbound->packets_received.value_or(0);
                    stream["packetsLost"] = inbound->packets_lost.value_or(0);
                    stream["nackCount"] = inbound->nack_count.value_or(0);
                    stream["pliCount"] = inbound->pli_count.value_or(0) + inbound->fir_count.value_or(0);
                    stream["retransmittedPacketsReceived"] = inbound->retransmitted_packets_received.value_or(0);
                }
            figures["in"].push_back(stream);
        }
        return figures;
    }

    // What the room told this participant, for a test that waited in vain.
    std::string EventList() const
    {
        std::string list;
        for (const auto& event : delegate_->Events())
            list += " " + event;
        return list;
    }

    // The first remote stream whose media came.
    std::string Peer() const
    {
        for (const auto& event : delegate_->Events())
            if (event.rfind("OnIncomingStreamAdded:", 0) == 0)
                return event.substr(event.find(':') + 1);
        return {};
    }

    std::shared_ptr<ClientDelegate> delegate_;
    const int secondCamera_;
    const int speaker_;
    KickListener kicks_;
    std::string meterSubscriber_;
    std::mutex meterMutex_;
    int meterReports_ = 0;
    double meterLevel_ = -200;
};

int Run(int argc, char** argv)
{
    if (argc != 6 && argc != 8) {
        std::cerr << "usage: RoomClient <Janus URL> <room> <user> <microphone name> <speaker name>"
                     " [<access token> <stream ID>]\n";
        return 2;
    }
    SetUpTestHome();
    DataLocation::Get();
    QCoreApplication app(argc, argv);
    // The synthetic cameras: one for the participant, one to share.
    CameraBackend::SetCurrent(CreateSyntheticCameraBackend(2));
    const auto cameras = Stream::DeviceCapture::GetAvailableVideoDevices();
    const auto microphone = DeviceNamed(AudioCaptureDevices::GetAvailableDevices(), argv[4]);
    if (cameras.size() < 2 || !microphone) {
        std::cerr << "RoomClient: no two cameras or no microphone " << argv[4] << "\n";
        return 1;
    }
    VideoFrameTransformer::CreateThreadPool();
    const auto playback = Stream::AudioPlaybackDeviceManager::Instance();
    playback->Init();
    const auto speaker = playback->GetDeviceWithName(argv[5]);
    if (!speaker) {
        std::cerr << "RoomClient: no speaker " << argv[5] << "\n";
        return 1;
    }
    int status = 0;
    {
        Client client(argv[1], argv[2], argv[3], cameras[0].index, *microphone, cameras[1].index, speaker->index,
                      argc == 8 ? argv[6] : "", argc == 8 ? argv[7] : "");
        // Commands are read on a thread of their own and answered on the main thread, where the room lives.
        std::thread reader([&] {
            for (std::string line; std::getline(std::cin, line) && line != "quit";) {
                QMetaObject::invokeMethod(&app, [&client, line] {
                    std::cout << client.Answer(line) << std::endl;
                }, Qt::BlockingQueuedConnection);
            }
            QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        });
        status = QCoreApplication::exec();
        reader.join();
    }
    playback->Stop();
    playback->Deinit();
    VideoFrameTransformer::DestroyThreadPool();
    return status;
}

} // namespace
} // namespace Halvoren::Test

int main(int argc, char** argv)
{
    return Halvoren::Test::Run(argc, argv);
}

// A real Janus accepts a publisher of each codec we offer: the test joins a video room, publishes one
// track narrowed to the row's codec, and checks the answer and that Janus receives media. Runs inside
// a network namespace of its own (Janus never gathers loopback candidates).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <numbers>
#include <sstream>
#include <strings.h>
#include <thread>

#include "codecs/AudioCodecFactories.h"
#include "codecs/VideoCodecFactories.h"
#include "rtc/I420Buffer.h"
#include "rtc/MediaTracks.h"
#include "rtc/PeerConnectionInterface.h"
#include "rtc/RefCountedObject.h"
#include "rtc/Thread.h"
#include "rtc/TimeUtils.h"
#include "rtc/VideoDecoderFactory.h"
#include "rtc/VideoEncoderFactory.h"
#include "support/JanusServer.h"

using namespace Halvoren;
using namespace Halvoren::RTC;

namespace {

constexpr int kTimeoutMs = 20000;
constexpr int kRoom = 4242;

// The formats a publisher may use: one row per codec, the transceiver narrowed to it.
struct PublishCase {
    const char* label;
    MediaType kind;
    const char* name;
    int clockRate;
    std::optional<int> channels;
    const char* answerRtpmap; // as it must appear in Janus's answer
    const char* fmtp = nullptr; // picks one of several formats of the same name
};

const PublishCase kCases[] = {
    {"Opus", MediaType::AUDIO, "opus", 48000, 2, "opus/48000/2"},
    {"MultiOpus51", MediaType::AUDIO, "multiopus", 48000, 6, "multiopus/48000/6"},
    {"L16Mono48k", MediaType::AUDIO, "L16", 48000, 1, "L16/48000"},
    {"VP8", MediaType::VIDEO, "VP8", 90000, std::nullopt, "VP8/90000"},
    {"VP9", MediaType::VIDEO, "VP9", 90000, std::nullopt, "VP9/90000", "profile-id=0"},
    {"H264ConstrainedBaseline", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=42e01f;level-asymmetry-allowed=1;packetization-mode=1"},
    {"H264Baseline", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=42001f;level-asymmetry-allowed=1;packetization-mode=1"},
    {"H264Main", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=4d001f;level-asymmetry-allowed=1;packetization-mode=1"},
    {"H264ConstrainedBaselineMode0", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=42e01f;level-asymmetry-allowed=1;packetization-mode=0"},
    {"H264BaselineMode0", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=42001f;level-asymmetry-allowed=1;packetization-mode=0"},
    {"H264MainMode0", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=4d001f;level-asymmetry-allowed=1;packetization-mode=0"},
    {"AV1", MediaType::VIDEO, "AV1", 90000, std::nullopt, "AV1/90000", "level-idx=5;profile=0;tier=0"},
};

std::map<std::string, std::string> ParseParameters(const std::string& text)
{
    std::map<std::string, std::string> parameters;
    std::istringstream items(text);
    for (std::string item; std::getline(items >> std::ws, item, ';');)
        if (const auto eq = item.find('='); eq != std::string::npos)
            parameters[item.substr(0, eq)] = item.substr(eq + 1);
    return parameters;
}

// The fmtp parameters of the first payload type the description maps to the codec name.
std::optional<std::map<std::string, std::string>> CodecParameters(const std::string& sdp, const char* name)
{
    std::istringstream lines(sdp);
    std::string payloadType;
    std::map<std::string, std::string> parameters;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string key, value;
        words >> key >> value;
        if (payloadType.empty() && key.rfind("a=rtpmap:", 0) == 0 && strncasecmp(value.c_str(), name, strlen(name)) == 0
            && value[strlen(name)] == '/')
            payloadType = key.substr(9);
        else if (!payloadType.empty() && key == "a=fmtp:" + payloadType)
            parameters = ParseParameters(line.substr(line.find(' ') + 1));
    }
    if (payloadType.empty())
        return std::nullopt;
    return parameters;
}

// A minimal Janus client over its WebSocket API: requests with transactions, events in a queue.
// Thread: the test's main thread only.
class JanusClient {
public:
    bool Connect(const std::string& url)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            incoming.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QWebSocketHandshakeOptions options;
        options.setSubprotocols({"janus-protocol"});
        socket.open(QUrl(QString::fromStdString(url)), options);
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, kTimeoutMs);
    }

    void Send(QJsonObject message)
    {
        if (session)
            message["session_id"] = session;
        if (handle)
            message["handle_id"] = handle;
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    // Sends and waits for the reply of the same transaction that is not an "ack".
    QJsonObject Request(QJsonObject message)
    {
        const QString transaction = QString::number(++nextTransaction);
        message["transaction"] = transaction;
        Send(message);
        return WaitFor([&](const QJsonObject& m) {
            return m["transaction"].toString() == transaction && m["janus"].toString() != "ack";
        });
    }

    QJsonObject Message(const QJsonObject& body, const QJsonObject& jsep = {})
    {
        QJsonObject message {{"janus", "message"}, {"body", body}};
        if (!jsep.isEmpty())
            message["jsep"] = jsep;
        return Request(message);
    }

    // The first queued message the predicate accepts, removed from the queue; empty when none.
    template <typename Predicate>
    QJsonObject Take(Predicate predicate)
    {
        for (auto it = incoming.begin(); it != incoming.end(); ++it)
            if (predicate(*it)) {
                QJsonObject found = *it;
                incoming.erase(it);
                return found;
            }
        return {};
    }

    template <typename Predicate>
    QJsonObject WaitFor(Predicate predicate)
    {
        QJsonObject found;
        (void)QTest::qWaitFor([&] { return !(found = Take(predicate)).isEmpty(); }, kTimeoutMs);
        return found;
    }

    bool Attach()
    {
        const auto created = Request({{"janus", "create"}});
        session = created["data"].toObject()["id"].toInteger();
        const auto attached = Request({{"janus", "attach"}, {"plugin", "janus.plugin.videoroom"}});
        handle = attached["data"].toObject()["id"].toInteger();
        return session && handle;
    }

    QWebSocket socket;
    std::deque<QJsonObject> incoming;
    qint64 session = 0;
    qint64 handle = 0;
    int nextTransaction = 0;
};

struct Publisher : PeerConnectionObserver {
    void OnSignalingChange(PeerConnectionInterface::SignalingState) override {}
    void OnDataChannel(scoped_refptr<DataChannelInterface>) override {}
    void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState state) override
    {
        if (state == PeerConnectionInterface::kIceGatheringComplete)
            gatheringComplete = true;
    }
    void OnIceCandidate(const IceCandidateInterface* candidate) override
    {
        std::string text;
        candidate->ToString(&text);
        std::lock_guard lock(mutex);
        candidates.push_back({QString::fromStdString(text), QString::fromStdString(candidate->sdp_mid()),
                              candidate->sdp_mline_index()});
    }
    void OnConnectionChange(PeerConnectionInterface::PeerConnectionState state) override { connectionState = state; }

    struct Candidate {
        QString text;
        QString mid;
        int index;
    };
    std::mutex mutex;
    std::vector<Candidate> candidates;
    std::atomic<bool> gatheringComplete {false};
    std::atomic<PeerConnectionInterface::PeerConnectionState> connectionState {
        PeerConnectionInterface::PeerConnectionState::kNew};
};

struct CreateObserver : CreateSessionDescriptionObserver {
    void OnSuccess(SessionDescriptionInterface* desc) override
    {
        std::lock_guard lock(mutex);
        description.reset(desc);
    }
    void OnFailure(RTCError error) override
    {
        std::lock_guard lock(mutex);
        failure = error.message();
    }
    std::mutex mutex;
    std::unique_ptr<SessionDescriptionInterface> description;
    std::string failure;
};

struct SetObserver : SetSessionDescriptionObserver {
    void OnSuccess() override { done = 1; }
    void OnFailure(RTCError error) override
    {
        std::lock_guard lock(mutex);
        failure = error.message();
        done = -1;
    }
    std::atomic<int> done {0};
    std::mutex mutex;
    std::string failure;
};

struct StatsWaiter : RTCStatsCollectorCallback {
    void OnStatsDelivered(const scoped_refptr<const RTCStatsReport>& delivered) override
    {
        std::lock_guard lock(mutex);
        report = delivered;
    }
    scoped_refptr<const RTCStatsReport> Get()
    {
        std::lock_guard lock(mutex);
        return report;
    }
    std::mutex mutex;
    scoped_refptr<const RTCStatsReport> report;
};

struct PatternSource : AdaptedVideoTrackSource {};

// Feeds 10 ms blocks of a tone (audio) or a moving pattern (video) while it lives.
class Feeder {
public:
    Feeder(scoped_refptr<AudioSource> audio, size_t channels) : thread([this, audio, channels] {
        std::vector<int16_t> block(480 * channels);
        for (int n = 0; running; ++n) {
            for (size_t f = 0; f < 480; ++f)
                for (size_t c = 0; c < channels; ++c)
                    block[f * channels + c] = int16_t(6000 * std::sin(2 * std::numbers::pi * double(300 + 100 * c)
                                                                       * double(n * 480 + int(f)) / 48000));
            audio->OnData(block.data(), 16, 48000, channels, 480);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    })
    {
    }
    explicit Feeder(scoped_refptr<AdaptedVideoTrackSource> video) : thread([this, video] {
        for (int n = 0; running; ++n) {
            auto buffer = I420Buffer::Create(320, 240);
            std::fill_n(buffer->MutableDataY(), 320 * 240, uint8_t(n * 5));
            std::fill_n(buffer->MutableDataU(), 160 * 120, uint8_t(100));
            std::fill_n(buffer->MutableDataV(), 160 * 120, uint8_t(150));
            video->OnFrame(VideoFrame::Builder().set_video_frame_buffer(buffer).set_timestamp_us(TimeMicros()).build());
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
    })
    {
    }
    ~Feeder()
    {
        running = false;
        thread.join();
    }

private:
    std::atomic<bool> running {true};
    std::thread thread;
};

class JanusPublish : public testing::TestWithParam<PublishCase> {
protected:
    static void SetUpTestSuite()
    {
        server = new Halvoren::Test::JanusServer();
        ASSERT_TRUE(server->Start()) << server->LogText();
        JanusClient admin;
        ASSERT_TRUE(admin.Connect(server->Url()) && admin.Attach());
        const auto created = admin.Message({{"request", "create"},
                                            {"room", kRoom},
                                            {"publishers", 16},
                                            {"audiocodec", "opus,multiopus,l16-48"},
                                            {"videocodec", "vp8,vp9,h264,av1"}});
        ASSERT_EQ(created["plugindata"].toObject()["data"].toObject()["videoroom"].toString(), "created")
            << QJsonDocument(created).toJson().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        signaling = Thread::Create();
        signaling->Start();
        factory = CreatePeerConnectionFactory(
            nullptr, nullptr, signaling.get(), nullptr, CreateAudioEncoderFactory(), CreateAudioDecoderFactory(),
            CreateVideoEncoderFactory(), CreateVideoDecoderFactory(), nullptr, nullptr);
        ASSERT_TRUE(factory);
    }
    void TearDown() override
    {
        if (connection)
            connection->Close();
        connection = nullptr;
        factory = nullptr;
        signaling->Stop();
    }

    // The sender capability of the row's codec, with the fmtp our factories offer for it.
    std::optional<RtpCodecCapability> Capability(const PublishCase& row) const
    {
        for (const auto& codec : factory->GetRtpSenderCapabilities(row.kind).codecs)
            if (strcasecmp(codec.name.c_str(), row.name) == 0 && codec.clock_rate == row.clockRate
                && (!row.channels || codec.num_channels == row.channels)
                && (!row.fmtp || codec.parameters == ParseParameters(row.fmtp)))
                return codec;
        return std::nullopt;
    }

    // Our candidates to Janus, Janus's (if it trickles) to us.
    void ExchangeCandidates(JanusClient& janus, size_t& sent, bool& completed)
    {
        for (QJsonObject m; !(m = janus.Take([](const QJsonObject& m) { return m["janus"].toString() == "trickle"; }))
                                 .isEmpty();) {
            const auto candidate = m["candidate"].toObject();
            if (candidate["completed"].toBool())
                continue;
            auto parsed = CreateIceCandidate(candidate["sdpMid"].toString().toStdString(),
                                             candidate["sdpMLineIndex"].toInt(),
                                             candidate["candidate"].toString().toStdString());
            if (parsed)
                connection->AddIceCandidate(parsed.get());
        }
        std::lock_guard lock(publisher.mutex);
        for (; sent < publisher.candidates.size(); ++sent) {
            const auto& c = publisher.candidates[sent];
            janus.Send({{"janus", "trickle"},
                        {"transaction", "trickle"},
                        {"candidate", QJsonObject {{"candidate", c.text}, {"sdpMid", c.mid}, {"sdpMLineIndex", c.index}}}});
        }
        if (!completed && publisher.gatheringComplete) {
            janus.Send({{"janus", "trickle"}, {"transaction", "trickle"}, {"candidate", QJsonObject {{"completed", true}}}});
            completed = true;
        }
    }

    static inline Halvoren::Test::JanusServer* server = nullptr;
    std::unique_ptr<Thread> signaling;
    scoped_refptr<PeerConnectionFactoryInterface> factory;
    scoped_refptr<PeerConnectionInterface> connection;
    Publisher publisher;
};

TEST_P(JanusPublish, JanusAcceptsThePublisherAndReceivesMedia)
{
    const PublishCase& row = GetParam();
    const auto capability = Capability(row);
    ASSERT_TRUE(capability) << "our factories do not offer " << row.name;

    auto created = factory->CreatePeerConnectionOrError({}, PeerConnectionDependencies(&publisher));
    ASSERT_TRUE(created.ok()) << created.error().message();
    connection = created.MoveValue();

    scoped_refptr<AudioSource> audioSource;
    scoped_refptr<AdaptedVideoTrackSource> videoSource;
    RTCErrorOr<scoped_refptr<RtpSenderInterface>> sender = RTCError(RTCErrorType::INTERNAL_ERROR, "no track");
    if (row.kind == MediaType::AUDIO) {
        audioSource = AudioSource::Create(false);
        sender = connection->AddTrack(factory->CreateAudioTrack("audio", audioSource.get()), {"publisher"});
    } else {
        videoSource = make_ref_counted<PatternSource>();
        sender = connection->AddTrack(factory->CreateVideoTrack(videoSource, "video"), {"publisher"});
    }
    ASSERT_TRUE(sender.ok());
    ASSERT_EQ(connection->GetTransceivers().size(), 1u);
    ASSERT_TRUE(connection->GetTransceivers()[0]->SetCodecPreferences({*capability}).ok());

    auto offer = make_ref_counted<CreateObserver>();
    connection->CreateOffer(offer.get(), {});
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard lock(offer->mutex);
        return offer->description || !offer->failure.empty();
    }, kTimeoutMs));
    ASSERT_TRUE(offer->description) << offer->failure;
    std::string offerText;
    offer->description->ToString(&offerText);
    // Video offers describe the format exactly as our factory does (GStreamer's Opus payloader adds
    // hints of its own to audio fmtp).
    if (row.kind == MediaType::VIDEO) {
        EXPECT_EQ(CodecParameters(offerText, row.name), capability->parameters) << offerText;
    }
    auto setLocal = make_ref_counted<SetObserver>();
    connection->SetLocalDescription(setLocal.get(), offer->description.release());
    ASSERT_TRUE(QTest::qWaitFor([&] { return setLocal->done != 0; }, kTimeoutMs));
    ASSERT_EQ(setLocal->done, 1) << setLocal->failure;

    JanusClient janus;
    ASSERT_TRUE(janus.Connect(server->Url()) && janus.Attach());
    const auto joined = janus.Message({{"request", "join"}, {"ptype", "publisher"}, {"room", kRoom}});
    ASSERT_EQ(joined["plugindata"].toObject()["data"].toObject()["videoroom"].toString(), "joined")
        << QJsonDocument(joined).toJson().toStdString();
    const auto published = janus.Message({{"request", "publish"}},
                                         {{"type", "offer"}, {"sdp", QString::fromStdString(offerText)}});
    const QString answer = published["jsep"].toObject()["sdp"].toString();
    ASSERT_FALSE(answer.isEmpty()) << QJsonDocument(published).toJson().toStdString() << offerText;
    EXPECT_TRUE(answer.contains(QString(" ") + row.answerRtpmap)) << answer.toStdString();
    EXPECT_FALSE(answer.contains(row.kind == MediaType::AUDIO ? "m=audio 0 " : "m=video 0 ")) << answer.toStdString();
    // Janus either names no parameters or agrees to ours (H.264: the same profile and packetization mode).
    const auto answered = CodecParameters(answer.toStdString(), row.name);
    if (row.kind == MediaType::VIDEO && answered && !answered->empty()) {
        EXPECT_EQ(*answered, capability->parameters) << answer.toStdString();
    }

    SdpParseError error;
    auto remote = CreateSessionDescription(SdpType::kAnswer, answer.toStdString(), &error);
    ASSERT_TRUE(remote) << error.description;
    auto setRemote = make_ref_counted<SetObserver>();
    connection->SetRemoteDescription(setRemote.get(), remote.release());
    ASSERT_TRUE(QTest::qWaitFor([&] { return setRemote->done != 0; }, kTimeoutMs));
    ASSERT_EQ(setRemote->done, 1) << setRemote->failure;

    std::unique_ptr<Feeder> feeder = audioSource ? std::make_unique<Feeder>(audioSource, size_t(row.channels.value_or(2)))
                                                 : std::make_unique<Feeder>(videoSource);

    // Janus reports the medium once packets arrive.
    const QString kind = row.kind == MediaType::AUDIO ? "audio" : "video";
    size_t sent = 0;
    bool completed = false;
    QJsonObject media;
    (void)QTest::qWaitFor([&] {
        ExchangeCandidates(janus, sent, completed);
        media = janus.Take([&](const QJsonObject& m) {
            return m["janus"].toString() == "media" && m["type"].toString() == kind && m["receiving"].toBool();
        });
        return !media.isEmpty();
    }, kTimeoutMs);
    EXPECT_FALSE(media.isEmpty()) << "Janus received no " << kind.toStdString() << "\n" << server->LogText();

    // Our statistics agree: packets keep leaving.
    uint64_t packetsSent = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto stats = make_ref_counted<StatsWaiter>();
        connection->GetStats(stats.get());
        if (!QTest::qWaitFor([&] { return stats->Get() != nullptr; }, kTimeoutMs))
            return false;
        const auto outbound = stats->Get()->GetStatsOfType<RTCOutboundRtpStreamStats>();
        packetsSent = outbound.size() == 1 ? outbound.front()->packets_sent.value_or(0) : 0;
        return packetsSent > 20;
    }, kTimeoutMs)) << packetsSent;

    feeder.reset();
    janus.Request({{"janus", "destroy"}});
}

// A format our encoder factory adds gets its own row above.
TEST(JanusPublishRows, CoverEveryVideoFormatNameAndEveryH264Format)
{
    for (const auto& format : CreateVideoEncoderFactory()->GetSupportedFormats()) {
        const bool covered = std::any_of(std::begin(kCases), std::end(kCases), [&](const PublishCase& row) {
            return row.name == format.name && (format.name != "H264" || ParseParameters(row.fmtp) == format.parameters);
        });
        EXPECT_TRUE(covered) << format.name << " " << testing::PrintToString(format.parameters);
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, JanusPublish, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PublishCase>& info) { return std::string(info.param.label); });

} // namespace

// Network media on real servers inside the test's network namespace: the fake service over HTTPS
// (test CA), an RTMP stream served by the ffmpeg command and an RTSP stream from GStreamer's RTSP
// server library, all on loopback.
#include <gtest/gtest.h>

#include "MediaClips.h"
#include "capture/file/FFmpegVideoFile.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

using namespace Halvoren;
namespace TS = Halvoren::Test;

namespace {

// Opens media through FFmpegVideoFile and checks where the auth token travels, which sources are
// refused and that an open which gets no usable answer ends. The opens go through OpenServed,
// which runs the constructor on a worker thread so that the test thread stays free to answer its
// requests; DecodesAVideoFrame then shows that a medium really plays. The https tests share a
// fixture with two fake services, which gives them origins other than the token's. Their handlers
// read the clip, redirect target or playlist when a request comes in, so a test sets these before
// it opens anything. The deadline and stream tests bring servers of their own.
constexpr const char* kToken = "secret-token-7f3a";

// A file that cannot be opened gives an empty array and no error, so a caller that depends on the
// content has to check it, as SetUp does.
QByteArray ReadAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Opens on a worker thread while this thread serves the fake service; a hang fails the test.
std::shared_ptr<FFmpegVideoFile> OpenServed(const std::string& url, const std::optional<Backend::AuthToken>& token,
                                            bool previews = false)
{
    // The async policy is needed: a deferred task would not start by itself, and the poll below
    // would never see it ready. The arguments are captured by copy for the worker's use.
    auto opening = std::async(std::launch::async, [=] {
        return std::make_shared<FFmpegVideoFile>(FileLocation{url, {}}, false, previews, false, token);
    });
    // The zero-second wait only polls the future; the waiting itself happens in WaitFor, for up to
    // 90 s.
    const bool returned =
        TS::WaitFor([&] { return opening.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 90000);
    if (!returned) {
        ADD_FAILURE() << "the open of " << url << " never returned";
        // Returning is no way out here: the destructor of a future from std::async blocks until
        // its task ends, so the hang would only move there.
        std::abort();
    }
    // The pointer is set even when the medium did not open, so callers test IsInitialized before
    // they use the file.
    return opening.get();
}

// Reads until a video frame decodes.
bool DecodesAVideoFrame(FFmpegVideoFile& file)
{
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool decoded = false;
    // A decoder may take several packets before it gives its first picture, so a failed receive
    // just moves on to the next packet. The 3000 packet limit ends the loop on a live stream that
    // never decodes.
    for (int packets = 0; packets < 3000 && !decoded && file.ReadEncodedFrame(packet) >= 0; ++packets) {
        if (packet->stream_index == file.GetVideoStreamIndex() && file.SendEncodedVideoPacket(packet) >= 0)
            decoded = file.ReceiveDecodedVideoFrame(frame) == 0;
        // The one packet is reused for every read, so its data is released each time, also for
        // packets of other streams.
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return decoded;
}

class MediaHttpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clip = ReadAll(TS::MediaClipPath("h264_aac.mp4"));
        ASSERT_FALSE(clip.isEmpty());
        for (TS::FakeService* server : {&service, &secondServer}) {
            server->On("", "/media.mp4", [this](const TS::ReceivedRequest&) {
                TS::FakeResponse response;
                response.body = clip;
                response.headers.emplace_back("Content-Type", "video/mp4");
                return response;
            });
        }
        // This setting belongs to the class and not to one file, so it has to be in place before a
        // test opens anything.
        FFmpegVideoFile::SetCertificateAuthorityFile(TS::GetTestCertificates().caPath.toStdString());
    }
    // The setting would otherwise outlive the fixture and reach the tests that run after it.
    void TearDown() override { FFmpegVideoFile::SetCertificateAuthorityFile(""); }

    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const
    {
        return service.BaseUrl(host) + path;
    }

    // Origins other than the token's (127.0.0.1 on the service's port): another host on the same
    // port, and the same host on another server's port.
    struct Elsewhere {
        const char* name;
        // The server that receives the redirected or segment request, and so the one whose
        // recorded requests the test must look at.
        TS::FakeService& server;
        std::string host;
        std::string Url(const std::string& path) const { return server.BaseUrl(host) + path; }
        QByteArray HostHeader() const { return QByteArray::fromStdString(host + ":" + server.PortText()); }
    };
    std::vector<Elsewhere> Elsewheres()
    {
        // The first entry is the token's own server under another name, so both hops are recorded
        // in the same place and only the path and the Host header tell them apart. The second
        // keeps the host and changes just the port.
        return {{"another host", service, "localhost"}, {"another port", secondServer, "127.0.0.1"}};
    }

    // Declared before the services and so destroyed after them, because their handlers read it.
    QByteArray clip;
    TS::FakeService service;
    TS::FakeService secondServer;
};

} // namespace

// The token goes to the https server as its exact header, and never into the log.
TEST_F(MediaHttpsTest, TokenHeaderReachesTheServerOnly)
{
    struct Case {
        Backend::AuthTokenType type;
        QByteArray header;
        QByteArray value;
    };
    // The values are whole headers, so a wrong prefix fails as well as a missing token.
    const Case cases[] = {
        {Backend::AuthTokenType::Bearer, "authorization", QByteArray("Bearer ") + kToken},
        {Backend::AuthTokenType::Cookie, "cookie", QByteArray("__Host-jwt=") + kToken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        // Both cases use the same server; without this the cookie case would also check the
        // requests of the bearer case.
        service.ClearRequests();
        // Created before the open, so that the lines logged during it are covered.
        TS::LogTail log;
        auto file = OpenServed(Url("/media.mp4"), Backend::AuthToken{c.type, kToken});
        ASSERT_TRUE(file->IsInitialized());
        EXPECT_EQ(file->GetWidth(), 320);
        // The length is in milliseconds: 9850 to 10150 passes for the ten-second clip.
        EXPECT_NEAR(double(file->GetFileDuration()), 10000.0, 150.0);
        EXPECT_TRUE(DecodesAVideoFrame(*file));
        const auto requests = service.RequestsTo("/media.mp4");
        // With no requests the loop below would pass without having checked anything.
        ASSERT_FALSE(requests.empty());
        for (const auto& request : requests)
            EXPECT_EQ(request.Header(c.header), c.value);
        EXPECT_FALSE(log.Contains(kToken));
    }
}

// A redirect from the token's origin to another: the media arrives, the token does not.
TEST_F(MediaHttpsTest, RedirectElsewhereGoesWithoutTheToken)
{
    std::string location;
    // The handler holds a reference to location, so this one registration serves every pass with
    // the target set just before the open.
    service.On("", "/moved.mp4", [&](const TS::ReceivedRequest&) {
        TS::FakeResponse response;
        response.status = 302;
        response.headers.emplace_back("Location", QByteArray::fromStdString(location));
        return response;
    });
    for (const Elsewhere& elsewhere : Elsewheres()) {
        SCOPED_TRACE(elsewhere.name);
        service.ClearRequests();
        secondServer.ClearRequests();
        location = elsewhere.Url("/media.mp4");
        auto file = OpenServed(Url("/moved.mp4"), Backend::AuthToken{Backend::AuthTokenType::Bearer, kToken});
        ASSERT_TRUE(file->IsInitialized());
        EXPECT_TRUE(DecodesAVideoFrame(*file));
        for (const auto& request : service.RequestsTo("/moved.mp4"))
            EXPECT_EQ(request.Header("host"), QByteArray::fromStdString("127.0.0.1:" + service.PortText()));
        const auto arrived = elsewhere.server.RequestsTo("/media.mp4");
        ASSERT_FALSE(arrived.empty());
        for (const auto& request : arrived) {
            // The new origin's own name must arrive here; the first host's name would mean that
            // headers were carried over the redirect.
            EXPECT_EQ(request.Header("host"), elsewhere.HostHeader());
            EXPECT_TRUE(request.Header("authorization").isEmpty());
        }
    }
}

// A playlist on the token's origin naming its segments on another: the playlist gets the token, the
// segments do not.
TEST_F(MediaHttpsTest, PlaylistSegmentsElsewhereGoWithoutTheToken)
{
    const QTemporaryDir folder;
    // At 25 frames a second, a key frame every 25 frames lets the list be cut at each second: 75
    // frames give seg0.ts to seg2.ts.
    ASSERT_TRUE(TS::RunFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3", "-c:v", "libx264",
                               "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-f", "hls", "-hls_time", "1",
                               "-hls_list_size", "0", "-hls_segment_filename", folder.filePath("seg%d.ts"),
                               folder.filePath("list.m3u8")}));
    const QByteArray written = ReadAll(folder.filePath("list.m3u8").toStdString());
    QByteArray playlist;
    service.On("", "/list.m3u8", [&](const TS::ReceivedRequest&) {
        TS::FakeResponse response;
        response.body = playlist;
        response.headers.emplace_back("Content-Type", "application/vnd.apple.mpegurl");
        return response;
    });
    for (int i = 0; i < 4; ++i) {
        const QString name = QString("/seg%1.ts").arg(i);
        const QByteArray segment = ReadAll(folder.filePath(name.mid(1)).toStdString());
        for (TS::FakeService* server : {&service, &secondServer}) {
            // The segment is copied into the handler because the local ends with this round, while
            // the playlist above outlives its handler's use and is held by reference.
            server->On("", name, [segment](const TS::ReceivedRequest&) {
                TS::FakeResponse response;
                response.body = segment;
                return response;
            });
        }
    }
    for (const Elsewhere& elsewhere : Elsewheres()) {
        SCOPED_TRACE(elsewhere.name);
        service.ClearRequests();
        secondServer.ClearRequests();
        // Each pass starts from the text as ffmpeg wrote it, since the replacement below works in
        // place and would otherwise leave the previous origin in the names.
        playlist = written;
        // Turns a relative name such as seg0.ts into a full URL on the other origin.
        playlist.replace("seg", QByteArray::fromStdString(elsewhere.Url("/seg")));
        auto file = OpenServed(Url("/list.m3u8"), Backend::AuthToken{Backend::AuthTokenType::Bearer, kToken});
        ASSERT_TRUE(file->IsInitialized());
        EXPECT_TRUE(DecodesAVideoFrame(*file));
        const auto listed = service.RequestsTo("/list.m3u8");
        ASSERT_FALSE(listed.empty());
        // The token has to be seen here, or its absence from the segment requests would prove
        // nothing.
        for (const auto& request : listed)
            EXPECT_EQ(request.Header("authorization"), QByteArray("Bearer ") + kToken);
        const auto segments = elsewhere.server.RequestsTo("/seg0.ts");
        ASSERT_FALSE(segments.empty());
        for (const auto& request : segments)
            EXPECT_TRUE(request.Header("authorization").isEmpty());
    }
}

// A playlist from the network that names local files: they are not read, so nothing opens.
TEST_F(MediaHttpsTest, PlaylistCannotReachLocalFiles)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(TS::RunFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "libx264",
                               "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-f", "hls", "-hls_time", "1",
                               "-hls_list_size", "0", "-hls_segment_filename", folder.filePath("local%d.ts"),
                               folder.filePath("local.m3u8")}));
    QByteArray playlist = ReadAll(folder.filePath("local.m3u8").toStdString());
    // The names become file URLs of segments that do exist, so a failed open cannot be put down to
    // missing files.
    playlist.replace("local", "file://" + folder.path().toUtf8() + "/local");
    service.On("", "/local.m3u8", [&](const TS::ReceivedRequest&) {
        TS::FakeResponse response;
        response.body = playlist;
        response.headers.emplace_back("Content-Type", "application/vnd.apple.mpegurl");
        return response;
    });
    auto file = OpenServed(Url("/local.m3u8"), std::nullopt);
    EXPECT_FALSE(file->IsInitialized());
    // Shows that the playlist itself was fetched, so the open failed after that and not for want
    // of a connection.
    EXPECT_FALSE(service.RequestsTo("/local.m3u8").empty());
}

// Without the test CA the server's certificate is not trusted: nothing is opened, no request made.
TEST_F(MediaHttpsTest, ServerIsRefusedWithoutItsAuthority)
{
    // Replaces what SetUp installed, and must come before the open.
    FFmpegVideoFile::SetCertificateAuthorityFile("");
    auto file = OpenServed(Url("/media.mp4"), Backend::AuthToken{Backend::AuthTokenType::Bearer, kToken});
    EXPECT_FALSE(file->IsInitialized());
    EXPECT_TRUE(service.RequestsTo("/media.mp4").empty());
}

// A server that never answers: both opens (the preview's too) give up after the network time-out.
TEST_F(MediaHttpsTest, SilentServerTimesOut)
{
    service.On("", "/hang.mp4", [](const TS::ReceivedRequest&) { return std::nullopt; });
    TS::LogTail log;
    auto file = OpenServed(Url("/hang.mp4"), std::nullopt, true);
    EXPECT_FALSE(file->IsInitialized());
    EXPECT_TRUE(log.Contains("Could not open media at " + Url("/hang.mp4")));
    // One request from the main reader and one from the preview's; more are accepted.
    EXPECT_GE(service.RequestsTo("/hang.mp4").size(), 2u);
}

namespace {

// An http server that answers every request with a header that never ends, a byte at a time: each
// read gets data long before any time-out, so only the open's deadline can end the wait.
class DrippingServer : public QObject {
public:
    // Accepting and dripping both run on the creating thread's event loop, which has to keep
    // turning while the client waits.
    DrippingServer()
    {
        // Port 0 lets the system pick a free port, which Url reads back.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                // The timer finds its sockets among this object's children. The listening server
                // is a plain member and no child, so sockets left under it would never be fed.
                socket->setParent(this);
                // The field has no line end, so the blank line that closes a header never comes.
                socket->write("HTTP/1.1 200 OK\r\nX-Slow: ");
            }
        });
        connect(&timer, &QTimer::timeout, this, [this] {
            for (auto* socket : findChildren<QTcpSocket*>())
                socket->write("a");
        });
        // One byte every 200 ms on each connection, five a second.
        timer.start(200);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/slow.mp4"; }

    int connections = 0;

private:
    QTcpServer server;
    QTimer timer;
};

// True once something listens on the TCP port (the kernel's table; connecting would use up a
// one-client server).
bool IsListening(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[16];
    // The table writes ports as four upper-case hex digits: 19350 is looked for as :4B96 and 18554
    // as :487A.
    std::snprintf(wanted, sizeof(wanted), ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // The last five characters are the colon and the port. State 0A is a listening socket, so
        // an established connection on the same port does not count.
        if (local.size() > 5 && local.substr(local.size() - 5) == wanted && state == "0A")
            return true;
    }
    return false;
}

// GStreamer's RTSP server on its own main loop thread.
class RtspServer {
public:
    explicit RtspServer(int port)
    {
        gst_init(nullptr, nullptr);
        // A context of its own keeps the server's events on the thread started below, away from
        // the default context.
        context = g_main_context_new();
        loop = g_main_loop_new(context, FALSE);
        server = gst_rtsp_server_new();
        gst_rtsp_server_set_address(server, "127.0.0.1");
        gst_rtsp_server_set_service(server, std::to_string(port).c_str());
        GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
        // The server makes a stream of the payloader named pay0. There is no second one, so this
        // source has video only.
        gst_rtsp_media_factory_set_launch(
            factory, "( videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                     "openh264enc gop-size=25 ! h264parse ! rtph264pay name=pay0 pt=96 config-interval=-1 )");
        gst_rtsp_media_factory_set_shared(factory, TRUE);
        GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
        gst_rtsp_mount_points_add_factory(mounts, "/cam", factory);
        // The getter handed out a reference, which is returned here. The factory is not released,
        // because adding it gave it to the mount points.
        g_object_unref(mounts);
        source = gst_rtsp_server_attach(server, context);
        // Started last, when the server is fully set up and attached, so no set-up call runs
        // beside the loop.
        thread = std::thread([this] { g_main_loop_run(loop); });
    }
    ~RtspServer()
    {
        g_main_loop_quit(loop);
        // Once the thread has ended nothing dispatches the source any more, and it can be
        // destroyed and the objects released from this thread.
        thread.join();
        if (GSource* attached = g_main_context_find_source_by_id(context, source))
            g_source_destroy(attached);
        g_object_unref(server);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

private:
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GstRTSPServer* server = nullptr;
    // An id that has meaning only within context, hence the lookup there in the destructor.
    guint source = 0;
    std::thread thread;
};

} // namespace

// A server that keeps both readers (the preview's too) busy for ever: the open gives up at its
// deadline, aborting them, and the constructor returns.
TEST(MediaDeadlineTest, EndlessAnswerIsAbortedAtTheDeadline)
{
    DrippingServer server;
    TS::LogTail log;
    auto file = OpenServed(server.Url(), std::nullopt, true);
    EXPECT_FALSE(file->IsInitialized());
    // Exactly one connection for each reader: neither tries again after it is aborted.
    EXPECT_EQ(server.connections, 2);
    EXPECT_TRUE(log.Contains("Could not open media at " + server.Url()));
}

// Both sources run for the whole test and are opened in turn. The ports are fixed, so they must be
// free on the loopback the test runs in.
TEST(MediaStreamTest, RtmpAndRtspStreamsPlay)
{
    const int rtmpPort = 19350;
    QProcess rtmp;
    // The clip is sent at its own speed and repeated without end, so the stream is still running
    // whenever the open comes. The command listens for a single client.
    rtmp.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-stream_loop", "-1", "-i",
                          QString::fromStdString(TS::MediaClipPath("h264_aac.mp4")), "-c", "copy", "-f", "flv",
                          "-listen", "1", QString("rtmp://127.0.0.1:%1/live/stream").arg(rtmpPort)});
    ASSERT_TRUE(TS::WaitFor([&] { return IsListening(rtmpPort); }, 30000)) << "the RTMP server never listened";
    const int rtspPort = 18554;
    RtspServer rtsp(rtspPort);
    ASSERT_TRUE(TS::WaitFor([&] { return IsListening(rtspPort); }, 30000));

    struct Case {
        std::string url;
        // The clip sent over RTMP carries AAC audio, the RTSP pipeline none.
        bool audio;
    };
    const Case cases[] = {
        {"rtmp://127.0.0.1:" + std::to_string(rtmpPort) + "/live/stream", true},
        {"rtsp://127.0.0.1:" + std::to_string(rtspPort) + "/cam", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Previews stay off: a second reader would need a second connection, and the RTMP side
        // takes one client.
        auto file = OpenServed(c.url, Backend::AuthToken{Backend::AuthTokenType::Bearer, kToken});
        ASSERT_TRUE(file->IsInitialized());
        EXPECT_EQ(file->GetWidth(), 320);
        EXPECT_EQ(file->GetHeight(), 240);
        EXPECT_EQ(file->HasAudio(), c.audio);
        EXPECT_TRUE(file->IsRealTime());
        EXPECT_TRUE(DecodesAVideoFrame(*file));
    }
    rtmp.kill();
    // Waits for the killed process to be gone before its QProcess is destroyed.
    rtmp.waitForFinished(10000);
}

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>

class QProcess;

namespace Halvoren::Test {

// A Janus media server of the tests' own: WebSockets transport only, on a free loopback port, with
// the video-room plug-in and optionally the Lua plug-in running a script of ours. Started and
// stopped by the test itself; stopped by its PID, never by name.
class JanusServer {
public:
    struct Options {
        bool videoRoom = true;
        std::string luaScript;        // empty: no Lua plug-in
        std::string tokenAuthSecret;  // non-empty: signed API tokens are required
        std::string bindAddress = "127.0.0.1";
        int debugLevel = 4;           // 5 logs each PLI and NACK a subscriber sends
        std::string netns;            // non-empty: run in this network namespace (bindAddress is one of its own)
        int minNackQueueMs = 0;       // how long Janus keeps sent packets to send again; 0: its default (200)
        // Both set: WebSockets over TLS as well, on a port of its own on 127.0.0.1, with this
        // certificate and key (PEM files), e.g. the test authority's (GetTestCertificates).
        std::string tlsCertificate;
        std::string tlsKey;
        uint16_t port = 0;            // the WebSocket port; 0: a free one
        uint16_t securePort = 0;      // the WebSocket-over-TLS port (with a certificate); 0: a free one
    };

    explicit JanusServer(Options options);
    JanusServer();
    ~JanusServer();

    // Starts Janus and waits until its WebSocket port accepts connections; false on failure.
    bool Start();
    void Stop();
    // Ends Janus at once, as a crash would; Start brings it back on the same port.
    void Kill();
    bool IsRunning() const { return pid > 0; }

    uint16_t Port() const { return port; }
    std::string Url() const;
    // The wss address on 127.0.0.1; empty without a certificate.
    std::string SecureUrl() const;
    std::string LogText() const;

    // A token that Janus accepts for the given plug-ins when started with a token secret.
    std::string MakeSignedToken(const std::vector<std::string>& plugins) const;

    // The folder of the test server scripts shipped with the tests.
    static std::string ScriptFolder();

private:
    bool WriteConfiguration();

    Options options;
    QTemporaryDir folder;
    uint16_t port = 0;
    uint16_t securePort = 0;
    int64_t pid = -1;
    std::unique_ptr<QProcess> process;
};

} // namespace Halvoren::Test

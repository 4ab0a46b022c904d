/*
 * Runs an HTTPS and secure WebSocket server on the loopback address, with certificates made by the
 * openssl tool. Each connection has a byte buffer, from which OnReadyRead cuts complete requests,
 * records them and passes them to the first matching route or the fallback. A WebSocket upgrade
 * for a registered path is instead handed unread to a QWebSocketServer. A handler that returns no
 * response parks its socket until AnswerStalled, or AnswerStalledPartly followed by
 * FinishPartialAnswers, completes the exchange. The shared lists and maps have no lock, so
 * handlers and test calls rely on running in one thread.
 */
#include "support/FakeService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <stdexcept>

namespace Halvoren::Test {

namespace {

// Blocks for up to 30 seconds and throws on a failed start, a timeout, a crash or a non-zero exit
// code. The merged channels put the tool's error output into the exception text.
void RunOpenSsl(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("openssl", arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + process.readAll().toStdString());
}

} // namespace

// Reuses the folder's files only when all three exist, and then ignores authorityName and days; a
// different name or validity therefore needs another folder. If one is missing, all are made
// again, so that certificate and authority match.
TestCertificates MakeCertificates(const QString& dir, const QString& authorityName, int days)
{
    const TestCertificates made{dir + "/ca.pem", dir + "/server.pem", dir + "/server.key"};
    if (QFile::exists(made.caPath) && QFile::exists(made.certificatePath) && QFile::exists(made.keyPath))
        return made;
    const QString validDays = QString::number(days);
    // The key type has to stay elliptic-curve, because the FakeService constructor loads it as
    // QSsl::Ec, and unencrypted, because it passes no passphrase.
    const QStringList ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    RunOpenSsl(dir, QStringList{"req", "-x509"} + ecKey
                        + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", validDays, "-subj",
                                      "/CN=" + authorityName, "-addext",
                                      "basicConstraints=critical,CA:TRUE", "-addext",
                                      "keyUsage=critical,keyCertSign,cRLSign"});
    // Makes only a signing request. The names a client checks come from the extension file below,
    // which the signing step reads.
    RunOpenSsl(dir, QStringList{"req"} + ecKey
                        + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"});
    QFile extensions(dir + "/server.ext");
    if (!extensions.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the certificate extensions");
    extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                     "basicConstraints=CA:FALSE\n"
                     "keyUsage=critical,digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\n");
    // Closing writes out the buffered text before the separate openssl process opens the file.
    extensions.close();
    RunOpenSsl(dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                     "-CAcreateserial", "-out", "server.pem", "-days", validDays, "-extfile", "server.ext"});
    // The authority's key signs nothing more; the server's stays readable to its owner only.
    QFile::remove(dir + "/ca.key");
    QFile::setPermissions(made.keyPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return made;
}

namespace {

// The static folder lasts until the process exits and starts out empty, so the certificates are
// made fresh in each process.
TestCertificates MakeTestCertificates()
{
    // In the test process's home, which goes with the process however it ends.
    static QTemporaryDir folder(QDir::homePath() + "/certificates-XXXXXX");
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder for the test certificates");
    return MakeCertificates(folder.path(), "Halvoren Test CA", 2);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// An unlisted code still gives a complete status line: 503 becomes "HTTP/1.1 503 Status".
const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// The first call runs openssl three times; later calls return the same paths. If making them
// throws, the static stays uninitialised and the next call tries again.
const TestCertificates& GetTestCertificates()
{
    static const TestCertificates certificates = MakeTestCertificates();
    return certificates;
}

// Changes the process-wide default, which a connection copies when it is set up, so call this
// before the client under test opens any.
void TrustTestCertificateAuthority()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(ReadFile(GetTestCertificates().caPath)));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

QByteArray ReceivedRequest::Header(const QByteArray& name) const
{
    // ParseHead stores names in lower case, which makes this lookup ignore case. An absent header
    // and an empty one both give an empty value.
    auto it = headers.find(name.toLower());
    return it == headers.end() ? QByteArray() : it->second;
}

QList<QNetworkCookie> ReceivedRequest::Cookies() const
{
    QList<QNetworkCookie> cookies;
    for (const QByteArray& pair : Header("cookie").split(';')) {
        const QByteArray trimmed = pair.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Only the first equals sign separates: "t=ab==" gives the name t and the value "ab==". A
        // pair without one becomes a cookie with an empty value.
        const int equals = trimmed.indexOf('=');
        cookies.append(equals < 0 ? QNetworkCookie(trimmed)
                                  : QNetworkCookie(trimmed.left(equals), trimmed.mid(equals + 1)));
    }
    return cookies;
}

std::optional<QByteArray> ReceivedRequest::Cookie(const QByteArray& name) const
{
    // With duplicates the last one wins: "a=1; a=2" gives 2 for a. No value means the cookie was
    // absent, which differs from an empty value.
    std::optional<QByteArray> value;
    for (const auto& cookie : Cookies()) {
        if (cookie.name() == name)
            value = cookie.value();
    }
    return value;
}

namespace {

// The request line and headers of one request, without its body.
ReceivedRequest ParseHead(const QByteArray& head)
{
    // Splitting at the line feed leaves a carriage return on each line, which the trimming below
    // removes.
    const QList<QByteArray> lines = head.split('\n');
    ReceivedRequest request;
    // value() gives an empty string for a missing part, so a malformed request line leaves method
    // or target empty instead of reading out of range.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.url = QUrl::fromEncoded(request.target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        // Skips lines without a colon or without a name. The first colon separates, so "Host:
        // localhost:8443" keeps its port, and a repeated header keeps its last value.
        if (colon > 0)
            request.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
    }
    return request;
}

} // namespace

FakeResponse FakeResponse::Json(int status, const QJsonObject& object)
{
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact),
            {{"Content-Type", "application/json; charset=utf-8"}}};
}

FakeResponse FakeResponse::Data(const QJsonValue& data, int status)
{
    return Json(status, QJsonObject{{"data", data}});
}

FakeResponse FakeResponse::Errors(const QJsonValue& errors, int status)
{
    return Json(status, QJsonObject{{"errors", errors}});
}

FakeService::FakeService() : FakeService(GetTestCertificates()) {}

// Only the QSslServer listens. The WebSocket server is in non-secure mode because the sockets it
// receives have already been through TLS. Port 0 lets the system choose a free port, which Port()
// then reports.
FakeService::FakeService(const TestCertificates& certificates, quint16 port)
    : server(std::make_unique<QSslServer>()),
      webSocketServer(std::make_unique<QWebSocketServer>("FakeService", QWebSocketServer::NonSecureMode))
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(ReadFile(certificates.certificatePath)));
    configuration.setPrivateKey(QSslKey(ReadFile(certificates.keyPath), QSsl::Ec));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    // This signal comes once a socket is in the pending queue, which for a QSslServer means after
    // its TLS handshake, so OnNewConnection gets encrypted sockets.
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeService::OnNewConnection);
    // Each upgraded socket goes to its path's handler; several handshakes may be under way at once.
    connect(webSocketServer.get(), &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* webSocket = webSocketServer->nextPendingConnection()) {
            // Moves the socket from the WebSocket server to the service, which deletes it at the
            // latest when it is itself destroyed.
            webSocket->setParent(this);
            const auto route = webSocketRoutes.find(webSocket->requestUrl().path());
            if (route != webSocketRoutes.end())
                route->second.handler(webSocket);
            else
                webSocket->abort();
        }
    });
    if (!server->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("the fake service cannot listen: " + server->errorString().toStdString());
}

FakeService::~FakeService()
{
    for (QSslSocket* socket : findChildren<QSslSocket*>()) {
        // Disconnected first, because abort() emits disconnected, and the lambda on that signal
        // would change buffers and schedule a deletion during destruction.
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
    }
}

quint16 FakeService::Port() const
{
    return server->serverPort();
}

std::string FakeService::BaseUrl(const std::string& host) const
{
    return "https://" + host + ":" + PortText();
}

void FakeService::On(const QByteArray& method, const QString& path, Handler handler)
{
    // Routes are tried in the order they were added, and an empty method matches any: ("", "/a")
    // added before ("GET", "/a") takes the GET requests too.
    routes.push_back({method, path, std::move(handler)});
}

void FakeService::SetFallback(Handler handler)
{
    fallback = std::move(handler);
}

void FakeService::OnWebSocket(const QString& path, WebSocketHandler handler, HandshakeHandler handshake)
{
    // Unlike On, a second registration for the same path replaces the first.
    webSocketRoutes[path] = {std::move(handler), std::move(handshake)};
}

std::vector<ReceivedRequest> FakeService::RequestsTo(const QString& path) const
{
    std::vector<ReceivedRequest> matching;
    for (const auto& request : requests) {
        // Compares the path without the query, so "/a?x=1" counts for "/a". Upgrade requests for
        // registered WebSocket paths are included.
        if (request.url.path() == path)
            matching.push_back(request);
    }
    return matching;
}

void FakeService::OnNewConnection()
{
    while (QTcpSocket* next = server->nextPendingConnection()) {
        auto* socket = static_cast<QSslSocket*>(next);
        socket->setParent(this);
        // Creates the empty entry that OnReadyRead looks up; without it, the socket's data would
        // be ignored.
        buffers[socket];
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            buffers.erase(socket);
            // Deleted later because the socket is still emitting this signal.
            socket->deleteLater();
        });
        // Data may have arrived before readyRead was connected, and no further signal would
        // announce it.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void FakeService::OnReadyRead(QSslSocket* socket)
{
    auto found = buffers.find(socket);
    if (found == buffers.end())
        return;

    // A WebSocket upgrade is handed over before anything is read, so the socket server sees the
    // whole handshake.
    if (found->second.isEmpty() && !webSocketRoutes.empty()) {
        const QByteArray head = socket->peek(8192);
        const int end = head.indexOf("\r\n\r\n");
        // Lower-casing accepts any spelling of the header, and the leading line break ties the
        // match to the start of a header line.
        if (end >= 0 && head.toLower().contains("\r\nupgrade: websocket")) {
            ReceivedRequest upgrade = ParseHead(head.left(end));
            auto route = webSocketRoutes.find(upgrade.url.path());
            if (route != webSocketRoutes.end()) {
                requests.push_back(upgrade);
                if (route->second.handshake) {
                    // A response from the handshake callback refuses the upgrade: it goes out as
                    // plain HTTP and the connection closes. No value lets the upgrade go ahead.
                    if (std::optional<FakeResponse> refusal = route->second.handshake(upgrade)) {
                        buffers.erase(found);
                        disconnect(socket, nullptr, this, nullptr);
                        socket->readAll();
                        Respond(socket, *refusal);
                        socket->disconnectFromHost();
                        return;
                    }
                }
                buffers.erase(found);
                // Our readyRead handler must be gone before the handover, or it would swallow the
                // WebSocket's bytes.
                disconnect(socket, nullptr, this, nullptr);
                webSocketServer->handleConnection(socket);
                return;
            }
        }
    }

    QByteArray& buffer = found->second;
    buffer += socket->readAll();
    // One read can hold several requests or part of one, so this goes on until the buffer has no
    // complete request left.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        ReceivedRequest request = ParseHead(buffer.left(headerEnd));
        // A missing or unreadable Content-Length converts to 0, which gives an empty body.
        const qsizetype length = request.Header("content-length").toLongLong();
        // The 4 is the blank line's "\r\n\r\n": with headerEnd 50 and a length of 10, the request
        // is complete at 64 bytes. Until then everything stays buffered for the next readyRead.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);

        // Recorded before the handler runs, so the handler already finds its own request in the
        // list.
        requests.push_back(request);
        Handler handler = fallback;
        for (const auto& route : routes) {
            if ((route.method.isEmpty() || route.method == request.method) && route.path == request.url.path()) {
                handler = route.handler;
                break;
            }
        }
        // Without a matching route or a fallback the answer is a 404 with an empty body.
        std::optional<FakeResponse> response = handler ? handler(request) : FakeResponse{404, {}, {}};
        if (!response) {
            // Held until AnswerStalled; a client on keep-alive sends nothing more on this socket.
            stalled.emplace_back(socket);
            // Later requests already in the buffer stay there; AnswerStalled and
            // FinishPartialAnswers call OnReadyRead to resume with them.
            return;
        }
        Respond(socket, *response);
    }
}

namespace {

QByteArray Head(const FakeResponse& response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
    // Without a length the client can tell the body's end only by the connection closing, which is
    // why Respond then disconnects.
    head += response.withoutLength ? QByteArray("Connection: close\r\n")
                                   : "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

} // namespace

void FakeService::Respond(QSslSocket* socket, const FakeResponse& response)
{
    socket->write(Head(response) + response.body);
    // disconnectFromHost() sends pending data before it closes, so the body still arrives whole.
    if (response.withoutLength)
        socket->disconnectFromHost();
}

bool FakeService::WaitForRequests(size_t count, int timeoutMs)
{
    // Counts all requests since construction, accepted and refused upgrades included.
    return WaitFor([&] { return requests.size() >= count; }, timeoutMs);
}

size_t FakeService::StalledCount() const
{
    size_t count = 0;
    for (const auto& socket : stalled)
        count += socket ? 1 : 0;
    return count;
}

void FakeService::AnswerStalledPartly(const FakeResponse& response, qsizetype bytes)
{
    auto held = std::move(stalled);
    stalled.clear();
    for (const auto& socket : held) {
        if (socket) {
            // The head announces the full body size while only the first bytes follow, so the
            // client keeps waiting for the rest.
            socket->write(Head(response) + response.body.left(bytes));
            // Limited to the body's size: asking for 100 bytes of a 40-byte body records 40, and
            // nothing is left to send.
            partial.push_back({socket, response, std::min(bytes, response.body.size())});
        }
    }
}

void FakeService::FinishPartialAnswers()
{
    auto held = std::move(partial);
    partial.clear();
    for (const auto& answer : held) {
        if (!answer.socket)
            continue;
        // Continues where the first part ended: of a 10-byte body with 4 sent, the last 6 go out.
        answer.socket->write(answer.response.body.mid(answer.sent));
        if (answer.response.withoutLength)
            answer.socket->disconnectFromHost();
        else
            OnReadyRead(answer.socket);
    }
}

void FakeService::AnswerStalled(const FakeResponse& response)
{
    // Taken out of the member first, because OnReadyRead below may park the same socket again for
    // its next request. That entry joins the emptied list and waits for the next call instead of
    // changing the list being walked.
    auto held = std::move(stalled);
    stalled.clear();
    for (const auto& socket : held) {
        if (socket) {
            Respond(socket, response);
            // Bytes already buffered raise no new readyRead, so a request waiting behind the
            // stalled one has to be picked up here.
            OnReadyRead(socket);
        }
    }
}

} // namespace Halvoren::Test

/*
 * Finds out where a media URL finally leads before it is opened, so that a token header is sent to
 * its own origin only. ResolveTokenRedirects asks one URL at a time through AskForRedirect, which
 * sends a GET over TLS and reads just the head of the answer. Each new address has to pass
 * IsSameOrigin before it is asked in turn. The calls block, but an interrupt callback can end the
 * waits.
 */
#include "capture/file/TokenRedirects.h"

#include "log/Logger.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

namespace Halvoren {

namespace {

constexpr const char* kCategory = "VideoFile";
constexpr int kMaxRedirects = 8;

// Blocking socket waits in short slices, so that the abort flag is seen.
template <typename Wait> bool WaitUnlessAborted(QSslSocket& socket, const AVIOInterruptCB& interrupt, Wait wait)
{
    constexpr int kSliceMs = 100;
    // A wait that fails may just be a slice that ran out, so it is tried again unless the callback
    // returns non-zero or the socket is disconnected. An abort is thus noticed after about 100 ms.
    while (!wait(kSliceMs)) {
        if (interrupt.callback(interrupt.opaque) || socket.state() == QAbstractSocket::UnconnectedState)
            return false;
    }
    return true;
}

// The Location of a redirect answer, or nothing for any other answer (or none).
std::optional<std::string> AskForRedirect(const QUrl& url, const std::string& header,
                                          const std::string& certificateAuthorityFile, const AVIOInterruptCB& interrupt)
{
    QSslSocket socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!certificateAuthorityFile.empty()) {
        QFile file(QString::fromStdString(certificateAuthorityFile));
        // The given authorities are added to the default ones; if the file cannot be opened, the
        // defaults alone apply.
        if (file.open(QIODevice::ReadOnly))
            configuration.addCaCertificates(QSslCertificate::fromData(file.readAll(), QSsl::Pem));
    }
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(configuration);
    const int port = url.port(443);
    socket.connectToHostEncrypted(url.host(), quint16(port));
    if (!WaitUnlessAborted(socket, interrupt, [&](int ms) { return socket.waitForEncrypted(ms); }))
        return std::nullopt;

    std::string target = url.path(QUrl::FullyEncoded).toStdString();
    if (target.empty())
        target = "/";
    if (url.hasQuery())
        target += "?" + url.query(QUrl::FullyEncoded).toStdString();
    const std::string host = url.host(QUrl::FullyEncoded).toStdString();
    const std::string hostHeader = port == 443 ? host : host + ":" + std::to_string(port);
    // header must come without a final line break, because the line break and the blank line that
    // ends the request are added here.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader
        + "\r\nAccept: */*\r\nRange: bytes=0-\r\nConnection: close\r\n" + header + "\r\n\r\n";
    socket.write(request.data(), qint64(request.size()));
    if (!WaitUnlessAborted(socket, interrupt, [&](int ms) { return socket.bytesToWrite() == 0 || socket.waitForBytesWritten(ms); }))
        return std::nullopt;

    // The status line and the headers; the body is never read.
    constexpr qsizetype kMaxHead = 64 * 1024;
    QByteArray head;
    while (!head.contains("\r\n\r\n") && head.size() < kMaxHead) {
        if (!WaitUnlessAborted(socket, interrupt, [&](int ms) { return socket.bytesAvailable() > 0 || socket.waitForReadyRead(ms); }))
            break;
        head += socket.readAll();
    }
    socket.abort();
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    const QList<QByteArray> statusLine = lines.front().trimmed().split(' ');
    const int status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    // Other 3xx answers, such as 304, do not count as redirects and end the walk.
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Header names are case-insensitive; splitting at the line feed leaves a carriage return
        // on the value, which trimmed() removes.
        if (colon > 0 && lines[i].left(colon).trimmed().toLower() == "location")
            return lines[i].mid(colon + 1).trimmed().toStdString();
    }
    return std::nullopt;
}

} // namespace

bool IsSameOrigin(const std::string& from, const std::string& to)
{
    const QUrl a(QString::fromStdString(from));
    const QUrl b(QString::fromStdString(to));
    // A missing port counts as 443, so a URL with :443 written out matches one without it.
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(443) == b.port(443);
}

TokenRedirectOutcome ResolveTokenRedirects(const std::string& url, const std::string& header,
                                           const std::string& certificateAuthorityFile,
                                           const AVIOInterruptCB& interrupt)
{
    TokenRedirectOutcome outcome{url, true};
    for (int hop = 0; hop < kMaxRedirects; ++hop) {
        const QUrl current(QString::fromStdString(outcome.url));
        const auto location = AskForRedirect(current, header, certificateAuthorityFile, interrupt);
        if (!location)
            return outcome;
        // Location may be relative: /b/x.mp4 is resolved against the URL just asked.
        const std::string next = current.resolved(QUrl(QString::fromStdString(*location))).toString().toStdString();
        // This check has to precede the next request, which would carry the header. A change from
        // https to http on the same host also counts as leaving.
        if (!IsSameOrigin(outcome.url, next)) {
            LOG(Logger::Info, kCategory, "Media redirected to another host; its request goes without the token");
            return {next, false};
        }
        outcome.url = next;
    }
    // After eight redirects within the origin, the last address is returned unasked, with the
    // header kept.
    return outcome;
}

} // namespace Halvoren

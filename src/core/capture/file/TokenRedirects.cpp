#include "capture/file/TokenRedirects.h"

#include "log/Logger.h"

#include <QUrl>

extern "C" {
#include <libavutil/dict.h>
}

namespace Halvoren {

namespace {

constexpr const char* kCategory = "VideoFile";
constexpr int kMaxRedirects = 8;

// One header line without its line end; empty at the blank line, at the end or on an error.
std::string ReadLine(AVIOContext* io)
{
    constexpr size_t kMaxLine = 8192;
    std::string line;
    while (line.size() < kMaxLine) {
        const int byte = avio_r8(io);
        if (avio_feof(io) || io->error < 0 || byte == '\n')
            break;
        if (byte != '\r')
            line.push_back(char(byte));
    }
    return line;
}

// The Location of a redirect answer, or nothing for any other answer (or none).
std::optional<std::string> AskForRedirect(const QUrl& url, const std::string& header, const AVDictionary* tlsOptions,
                                          const AVIOInterruptCB& interrupt)
{
    const int port = url.port(443);
    const std::string host = url.host(QUrl::FullyEncoded).toStdString();
    const std::string address = "tls://" + host + ":" + std::to_string(port);
    AVDictionary* options = nullptr;
    av_dict_copy(&options, tlsOptions, 0);
    // Only what a TLS connection needs; the media open's other options stay with it.
    for (const char* key : {"headers", "max_redirects", "scan_all_pmts"})
        av_dict_set(&options, key, nullptr, 0);
    av_dict_set(&options, "protocol_whitelist", "tls,tcp", 0);
    if (const AVDictionaryEntry* timeout = av_dict_get(options, "timeout", nullptr, 0))
        av_dict_set(&options, "rw_timeout", timeout->value, 0);
    AVIOContext* io = nullptr;
    const int opened = avio_open2(&io, address.c_str(), AVIO_FLAG_READ_WRITE, &interrupt, &options);
    av_dict_free(&options);
    if (opened < 0)
        return std::nullopt;

    std::string target = url.path(QUrl::FullyEncoded).toStdString();
    if (target.empty())
        target = "/";
    if (url.hasQuery())
        target += "?" + url.query(QUrl::FullyEncoded).toStdString();
    const std::string hostHeader = port == 443 ? host : host + ":" + std::to_string(port);
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader
        + "\r\nAccept: */*\r\nRange: bytes=0-\r\nConnection: close\r\n" + header + "\r\n\r\n";
    avio_write(io, reinterpret_cast<const unsigned char*>(request.data()), int(request.size()));
    avio_flush(io);

    std::optional<std::string> location;
    int status = 0;
    for (int index = 0;; ++index) {
        const std::string text = ReadLine(io);
        if (text.empty())
            break;
        if (index == 0) {
            const auto blank = text.find(' ');
            status = blank == std::string::npos ? 0 : std::atoi(text.c_str() + blank + 1);
            continue;
        }
        const auto colon = text.find(':');
        if (colon == std::string::npos)
            continue;
        if (QByteArray::fromStdString(text.substr(0, colon)).trimmed().toLower() == "location")
            location = QByteArray::fromStdString(text.substr(colon + 1)).trimmed().toStdString();
    }
    avio_closep(&io);
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    return redirect ? location : std::nullopt;
}

} // namespace

bool IsSameOrigin(const std::string& from, const std::string& to)
{
    const QUrl a(QString::fromStdString(from));
    const QUrl b(QString::fromStdString(to));
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(443) == b.port(443);
}

TokenRedirectOutcome ResolveTokenRedirects(const std::string& url, const std::string& header,
                                           const AVDictionary* tlsOptions, const AVIOInterruptCB& interrupt)
{
    TokenRedirectOutcome outcome{url, true};
    for (int hop = 0; hop < kMaxRedirects; ++hop) {
        const QUrl current(QString::fromStdString(outcome.url));
        const auto location = AskForRedirect(current, header, tlsOptions, interrupt);
        if (!location)
            return outcome;
        const std::string next = current.resolved(QUrl(QString::fromStdString(*location))).toString().toStdString();
        if (!IsSameOrigin(outcome.url, next)) {
            LOG(Logger::Info, kCategory, "Media redirected to another host; its request goes without the token");
            return {next, false};
        }
        outcome.url = next;
    }
    return outcome;
}

} // namespace Halvoren

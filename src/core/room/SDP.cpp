#include "room/SDP.h"

#include <QRegularExpression>

#include "log/Logger.h"
#include "rtc/pc/SdpMessage.h"

namespace Halvoren {

namespace {

const char* kCategory = "WebRTC";

QStringList SplitLines(const std::string& sdp)
{
    return QString::fromStdString(sdp).split(QStringLiteral("\r\n"));
}

std::string JoinLines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")).toStdString();
}

// Stereo Opus in an offer (plain or multi-channel framing) asks for stereo in the answer.
bool OffersStereoOpus(const std::string& offer)
{
    for (const auto& section : RTC::SdpMessage::Parse(offer).sections)
        for (const auto& rtpmap : section.rtpmaps)
            if ((rtpmap.name == "opus" || rtpmap.name == "multiopus") && rtpmap.clock_rate == 48000 && rtpmap.channels == 2)
                return true;
    return false;
}

QString FirstCapture(const char* pattern, const QString& line)
{
    const QRegularExpressionMatch match = QRegularExpression(QString::fromLatin1(pattern)).match(line);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

const char* GetVideoCodecName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::None: return "default";
    case VideoCodec::VP8: return "VP8";
    case VideoCodec::VP9: return "VP9";
    case VideoCodec::AV1: return "AV1";
    case VideoCodec::H264: return "AVC";
    case VideoCodec::H265: return "HEVC";
    }
    return "unknown";
}

const char* GetAudioCodecName(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::None: return "default";
    case AudioCodec::Opus: return "Opus";
    case AudioCodec::LPCM: return "LPCM";
    }
    return "unknown";
}

namespace SDP {

int FindLine(const QStringList& lines, const QString& prefix, const QString& contains)
{
    const QString lowerPrefix = prefix.toLower();
    const QString lowerContains = contains.toLower();
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].toLower();
        if (line.startsWith(lowerPrefix) && (lowerContains.isEmpty() || line.contains(lowerContains)))
            return i;
    }
    return -1;
}

QString ParsePayloadType(const QString& line)
{
    return FirstCapture(R"(a=rtpmap:(\d+).*)", line);
}

QString ParseCodec(const QString& line)
{
    return FirstCapture(R"(a=rtpmap:\d+\s+([^/]+)/)", line);
}

void CorrectBundleGroup(std::string& sdp)
{
    QStringList lines = SplitLines(sdp);
    QString group = QStringLiteral("a=group:BUNDLE");
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("a=mid:")))
            group += ' ' + line.mid(6);
    if (const int existing = FindLine(lines, QStringLiteral("a=group:BUNDLE"), {}); existing >= 0)
        lines[existing] = group;
    else if (const int first = FindLine(lines, QStringLiteral("a="), {}); first >= 0)
        lines.insert(first, group);
    else
        return;
    sdp = JoinLines(lines);
}

void CorrectAudioPayloadType(std::string& sdp)
{
    QStringList lines = SplitLines(sdp);
    const int rtpmap = FindLine(lines, QStringLiteral("a=rtpmap"), {});
    if (rtpmap < 0)
        return;
    const QString oldType = ParsePayloadType(lines[rtpmap]);
    QString newType;
    const QStringList tokens = lines[rtpmap].split(' ');
    if (tokens.size() >= 2) {
        const QString name = tokens[1].split('/').first();
        // Encoding names are case-insensitive; our own offers write "OPUS".
        if (name.compare(QStringLiteral("opus"), Qt::CaseInsensitive) == 0 ||
            name.compare(QStringLiteral("multiopus"), Qt::CaseInsensitive) == 0)
            newType = QStringLiteral("111");
    }
    if (oldType.isEmpty() || newType.isEmpty())
        return;
    if (const int media = FindLine(lines, QStringLiteral("m=audio"), {}); media >= 0) {
        QStringList mediaTokens = lines[media].split(' ');
        if (mediaTokens.size() >= 4) {
            mediaTokens[3] = newType;
            lines[media] = mediaTokens.join(' ');
        }
    }
    QStringList rtpmapTokens = lines[rtpmap].split(' ');
    rtpmapTokens[0] = QStringLiteral("a=rtpmap:") + newType;
    lines[rtpmap] = rtpmapTokens.join(' ');
    if (const int fmtp = FindLine(lines, QStringLiteral("a=fmtp:") + oldType + ' ', {}); fmtp >= 0) {
        QStringList fmtpTokens = lines[fmtp].split(' ');
        fmtpTokens[0] = QStringLiteral("a=fmtp:") + newType;
        lines[fmtp] = fmtpTokens.join(' ');
    }
    sdp = JoinLines(lines);
}

void ReplaceTrackIDs(std::string& sdp, const std::string& streamId)
{
    QStringList lines = SplitLines(sdp);
    enum { Other, Audio, Video } section = Other;
    int audioLine = -1;
    int videoLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].toLower();
        if (line.startsWith(QStringLiteral("m="))) {
            section = line.startsWith(QStringLiteral("m=audio"))   ? Audio
                      : line.startsWith(QStringLiteral("m=video")) ? Video
                                                                   : Other;
        } else if (line.startsWith(QStringLiteral("a=msid:"))) {
            if (section == Audio)
                audioLine = i;
            else if (section == Video)
                videoLine = i;
        }
    }
    const QString id = QString::fromStdString(streamId);
    if (audioLine >= 0)
        lines[audioLine] = QStringLiteral("a=msid:") + id + ' ' + id + QStringLiteral("|audio");
    else
        LOG(Logger::Warning, kCategory, "SDP: no audio MSID found");
    if (videoLine >= 0)
        lines[videoLine] = QStringLiteral("a=msid:") + id + ' ' + id + QStringLiteral("|video");
    else
        LOG(Logger::Warning, kCategory, "SDP: no video MSID found");
    sdp = JoinLines(lines);
}

void MungeForStereoAudio(std::string& sdp)
{
    QStringList lines = SplitLines(sdp);
    const int rtpmap = FindLine(lines, QStringLiteral("a=rtpmap"), QStringLiteral("opus/48000/2"));
    if (rtpmap < 0)
        return;
    const QString payloadType = ParsePayloadType(lines[rtpmap]);
    if (payloadType.isEmpty())
        return;
    if (const int fmtp = FindLine(lines, QStringLiteral("a=fmtp:") + payloadType + ' ', {}); fmtp >= 0) {
        // Only what is missing, so that a description changed twice keeps each parameter once.
        const QString parameters = lines[fmtp].mid(lines[fmtp].indexOf(' ') + 1);
        QStringList keys;
        for (const QString& parameter : parameters.split(';'))
            keys << parameter.section('=', 0, 0).trimmed().toLower();
        for (const char* key : {"stereo", "sprop-stereo"})
            if (!keys.contains(QString::fromLatin1(key)))
                lines[fmtp] += ';' + QString::fromLatin1(key) + QStringLiteral("=1");
    } else {
        lines.insert(rtpmap + 1,
                     QStringLiteral("a=fmtp:") + payloadType + QStringLiteral(" stereo=1;sprop-stereo=1;minptime=10;useinbandfec=1"));
    }
    sdp = JoinLines(lines);
}

void MungeOutgoingOffer(std::string& sdp, StreamAudioChannelLayout layout)
{
    CorrectBundleGroup(sdp);
    CorrectAudioPayloadType(sdp);
    if (layout == StreamAudioChannelLayoutStereo) {
        LOG(Logger::Debug, kCategory, "Munging SDP for stereo audio");
        MungeForStereoAudio(sdp);
    }
}

void MungeIncomingOffer(std::string& sdp, const std::string& streamId)
{
    ReplaceTrackIDs(sdp, streamId);
}

void AnswerAsDtlsServer(std::string& answer, const std::string& offer)
{
    if (!RTC::SdpMessage::Parse(offer).AnnouncesSetupRole(RTC::SdpSetupRole::kActPass))
        return;
    QStringList lines = SplitLines(answer);
    for (QString& line : lines)
        if (line == QStringLiteral("a=setup:active"))
            line = QStringLiteral("a=setup:passive");
    answer = JoinLines(lines);
}

void MungeOutgoingAnswer(std::string& answer, const std::string& offer)
{
    if (OffersStereoOpus(offer))
        MungeForStereoAudio(answer);
    AnswerAsDtlsServer(answer, offer);
}

namespace {

// The first codec of the media sections of a kind, in rtpmap order; empty and not found when there is none.
QString FirstCodec(const std::string& sdp, const char* media, bool skipRtx, bool& found)
{
    found = false;
    for (const auto& section : RTC::SdpMessage::Parse(sdp).sections) {
        if (QString::fromStdString(section.media).toLower() != QLatin1String(media))
            continue;
        for (const auto& rtpmap : section.rtpmaps) {
            if (skipRtx && rtpmap.name == "rtx")
                continue;
            found = true;
            return QString::fromStdString(rtpmap.name);
        }
    }
    return {};
}

} // namespace

VideoCodec FindVideoCodec(const std::string& sdp)
{
    bool found = false;
    const QString name = FirstCodec(sdp, "video", true, found);
    if (!found)
        LOG(Logger::Warning, kCategory, "SDP: no video rtpmap found");
    LOG(Logger::Debug, kCategory, "SDP video codec: %s", name.toUtf8().constData());
    if (name == QStringLiteral("VP8"))
        return VideoCodec::VP8;
    if (name == QStringLiteral("VP9"))
        return VideoCodec::VP9;
    if (name == QStringLiteral("AV1"))
        return VideoCodec::AV1;
    if (name == QStringLiteral("H264"))
        return VideoCodec::H264;
    if (name == QStringLiteral("H265"))
        return VideoCodec::H265;
    return VideoCodec::None;
}

AudioCodec FindAudioCodec(const std::string& sdp)
{
    bool found = false;
    const QString name = FirstCodec(sdp, "audio", false, found);
    if (!found)
        LOG(Logger::Warning, kCategory, "SDP: no audio rtpmap found");
    LOG(Logger::Debug, kCategory, "SDP audio codec: %s", name.toUtf8().constData());
    if (name == QStringLiteral("opus") || name == QStringLiteral("multiopus"))
        return AudioCodec::Opus;
    if (name == QStringLiteral("L16"))
        return AudioCodec::LPCM;
    return AudioCodec::None;
}

} // namespace SDP
} // namespace Halvoren

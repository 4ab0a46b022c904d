#include "rtc/gst/PeerConnection.h"

#include "log/Logger.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/gst/AudioCodecCaps.h"
#include "rtc/gst/DataChannel.h"
#include "rtc/gst/GstUtils.h"
#include "rtc/gst/MediaEngine.h"
#include "rtc/gst/NiceAgent.h"
#include "rtc/gst/RtcpFeedback.h"
#include "rtc/gst/RtpPacketSize.h"
#include "rtc/gst/Transceiver.h"
#include "rtc/gst/VideoFmtp.h"
#include "rtc/pc/SdpMessage.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
// webrtcbin's library API is marked unstable; 1.22 is the version we build against.
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <random>
#include <set>
#include <sstream>

namespace Halvoren::RTC::Gst {

namespace {

constexpr const char* kCategory = "WebRTC";
constexpr int kStatsTimeoutMs = 2000;
constexpr const char* kColourSpaceUri = "http://www.webrtc.org/experiments/rtp-hdrext/color-space";
// The id our offers give the colour-space extension; received streams use the id the far side chose.
constexpr guint kColourSpaceExtensionId = 7;

struct CodecInfo {
    const char* name;
    MediaType kind;
    int clockRate;
    const char* payloader;
    const char* depayloader;
    const char* elementaryCaps;
};

const CodecInfo kCodecs[] = {
    {"VP8", MediaType::VIDEO, 90000, "rtpvp8pay", "rtpvp8depay", "video/x-vp8"},
    {"VP9", MediaType::VIDEO, 90000, "rtpvp9pay", "rtpvp9depay", "video/x-vp9"},
    {"AV1", MediaType::VIDEO, 90000, "halvorenav1pay", "halvorenav1depay", "video/x-av1,stream-format=obu-stream,alignment=tu"},
    {"H264", MediaType::VIDEO, 90000, "rtph264pay", "rtph264depay", "video/x-h264,stream-format=byte-stream,alignment=au"},
    // Audio caps depend on the format: AudioElementaryCaps.
    {"OPUS", MediaType::AUDIO, 48000, "rtpopuspay", "rtpopusdepay", nullptr},
    {"MULTIOPUS", MediaType::AUDIO, 48000, "rtpopuspay", "rtpopusdepay", nullptr},
    {"L16", MediaType::AUDIO, 48000, "rtpL16pay", "rtpL16depay", nullptr},
};

const CodecInfo* FindCodec(const std::string& name)
{
    for (const auto& codec : kCodecs)
        if (g_ascii_strcasecmp(codec.name, name.c_str()) == 0)
            return &codec;
    return nullptr;
}

PeerConnectionInterface::SignalingState ToSignaling(GstWebRTCSignalingState state)
{
    switch (state) {
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER: return PeerConnectionInterface::kHaveLocalOffer;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER: return PeerConnectionInterface::kHaveRemoteOffer;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_PRANSWER: return PeerConnectionInterface::kHaveLocalPrAnswer;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_PRANSWER: return PeerConnectionInterface::kHaveRemotePrAnswer;
    case GST_WEBRTC_SIGNALING_STATE_CLOSED: return PeerConnectionInterface::kClosed;
    default: return PeerConnectionInterface::kStable;
    }
}

PeerConnectionInterface::IceConnectionState ToIce(GstWebRTCICEConnectionState state)
{
    switch (state) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING: return PeerConnectionInterface::kIceConnectionChecking;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED: return PeerConnectionInterface::kIceConnectionConnected;
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED: return PeerConnectionInterface::kIceConnectionCompleted;
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED: return PeerConnectionInterface::kIceConnectionFailed;
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED: return PeerConnectionInterface::kIceConnectionDisconnected;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED: return PeerConnectionInterface::kIceConnectionClosed;
    default: return PeerConnectionInterface::kIceConnectionNew;
    }
}

PeerConnectionInterface::PeerConnectionState ToConnection(GstWebRTCPeerConnectionState state)
{
    using S = PeerConnectionInterface::PeerConnectionState;
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return S::kConnecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return S::kConnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return S::kDisconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return S::kFailed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return S::kClosed;
    default: return S::kNew;
    }
}

PeerConnectionInterface::IceGatheringState ToGathering(GstWebRTCICEGatheringState state)
{
    switch (state) {
    case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING: return PeerConnectionInterface::kIceGatheringGathering;
    case GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE: return PeerConnectionInterface::kIceGatheringComplete;
    default: return PeerConnectionInterface::kIceGatheringNew;
    }
}

std::string PromiseError(GstPromise* promise, GstPromiseResult result)
{
    if (result != GST_PROMISE_RESULT_REPLIED)
        return "no reply";
    const GstStructure* reply = gst_promise_get_reply(promise);
    if (!reply)
        return {};
    GError* error = nullptr;
    if (gst_structure_has_field(reply, "error") && gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr)
        && error) {
        std::string message = error->message;
        g_error_free(error);
        return message.empty() ? "error" : message;
    }
    return {};
}

class LocalIceCandidate final : public IceCandidateInterface {
public:
    LocalIceCandidate(std::string mid, int index, std::string text) : mid_(std::move(mid)), index_(index), text_(std::move(text)) {}
    std::string sdp_mid() const override { return mid_; }
    int sdp_mline_index() const override { return index_; }
    bool ToString(std::string* out) const override
    {
        if (out)
            *out = text_;
        return out != nullptr;
    }

private:
    std::string mid_;
    int index_;
    std::string text_;
};

// webrtcbin writes no media-level msid: add one line per stream to each sending section that lacks
// one, so that the far side names our tracks and streams.
std::string AddMsidLines(const std::string& text, const std::map<int, SenderIds>& senders)
{
    SdpMessage sdp = SdpMessage::Parse(text);
    std::map<size_t, std::vector<std::string>> replaced;
    for (const auto& section : sdp.sections) {
        const SenderIds* ids = nullptr;
        for (const auto& format : section.formats)
            if (!ids && format.find_first_not_of("0123456789") == std::string::npos && senders.count(std::atoi(format.c_str())))
                ids = &senders.at(std::atoi(format.c_str()));
        if (!ids || !section.msids.empty())
            continue;
        for (size_t i = section.first_line; i < section.end_line; ++i) {
            if (sdp.lines[i].attribute != "mid")
                continue;
            auto& lines = replaced[i] = {sdp.lines[i].text};
            if (ids->streamIds.empty())
                lines.push_back("a=msid:- " + ids->trackId);
            for (const auto& streamId : ids->streamIds)
                lines.push_back("a=msid:" + streamId + " " + ids->trackId);
        }
    }
    sdp.line_ending = "\r\n";
    sdp.final_line_ending = true;
    return sdp.ToString(replaced);
}

// webrtcbin keeps the bundle's credentials of its last offer and cannot restart ICE itself: a restart
// offer gets fresh ones, which webrtcbin hands to the ICE agent when the description is applied.
std::string WithFreshIceCredentials(const std::string& text)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::random_device random;
    auto make = [&](size_t length) {
        std::string value;
        for (size_t i = 0; i < length; ++i)
            value += kAlphabet[random() % 64];
        return value;
    };
    const std::string ufrag = make(16);
    const std::string pwd = make(32);
    SdpMessage sdp = SdpMessage::Parse(text);
    std::map<size_t, std::vector<std::string>> replaced;
    for (size_t i = 0; i < sdp.lines.size(); ++i)
        if (sdp.lines[i].attribute == "ice-ufrag")
            replaced[i] = {"a=ice-ufrag:" + ufrag};
        else if (sdp.lines[i].attribute == "ice-pwd")
            replaced[i] = {"a=ice-pwd:" + pwd};
    sdp.line_ending = "\r\n";
    sdp.final_line_ending = true;
    return sdp.ToString(replaced);
}

// webrtcbin does not compare the peer's DTLS certificate with the fingerprint the peer signalled; without
// that check anyone on the path could take the connection over. True when the PEM certificate matches one
// of the description's fingerprints.
bool CertificateMatchesFingerprint(const std::string& pem, const std::string& sdp)
{
    const std::string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    const auto from = pem.find(begin);
    const auto to = pem.find(end);
    if (from == std::string::npos || to == std::string::npos || to < from)
        return false;
    const std::string body = pem.substr(from + begin.size(), to - from - begin.size());
    gsize derSize = 0;
    guchar* der = g_base64_decode(body.c_str(), &derSize);
    bool matches = false;
    for (const auto& [hash, value] : SdpMessage::Parse(sdp).AllFingerprints()) {
        const GChecksumType type = hash == "sha-1" ? G_CHECKSUM_SHA1
            : hash == "sha-256"                    ? G_CHECKSUM_SHA256
            : hash == "sha-384"                    ? G_CHECKSUM_SHA384
            : hash == "sha-512"                    ? G_CHECKSUM_SHA512
                                                   : GChecksumType(-1);
        if (type == GChecksumType(-1) || !der || derSize == 0)
            continue;
        const std::string digest = ToStdString(g_compute_checksum_for_data(type, der, derSize));
        std::string expected;
        for (size_t i = 0; i < digest.size(); i += 2)
            expected += (i ? ":" : "") + digest.substr(i, 2);
        matches = matches || expected == value;
    }
    g_free(der);
    return matches;
}

} // namespace

struct PeerConnection::Impl {
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    // rtpbin's session of the bundle, once negotiation made it.
    GObject* rtpSession = nullptr;
    int nextPayloadType = 96;
    int nextSenderId = 0;
};

// ---------------------------------------------------------------- creation

scoped_refptr<PeerConnection> PeerConnection::Create(const RTCConfiguration& configuration, PeerConnectionObserver* observer,
                                                     Thread* signalingThread, std::shared_ptr<MediaEngine> engine,
                                                     RTCError* error)
{
    scoped_refptr<PeerConnection> connection(
        new RefCountedObject<PeerConnection>(configuration, observer, signalingThread, std::move(engine)));
    if (!connection->Build(error))
        return nullptr;
    return connection;
}

PeerConnection::PeerConnection(const RTCConfiguration& configuration, PeerConnectionObserver* observer,
                               Thread* signalingThread, std::shared_ptr<MediaEngine> engine)
    : configuration_(configuration), observer_(observer), signalingThread_(signalingThread), engine_(std::move(engine)),
      impl_(std::make_unique<Impl>())
{
}

PeerConnection::~PeerConnection()
{
    Close();
    if (impl_->pipeline)
        gst_object_unref(impl_->pipeline);
}

static void OnIceCandidateSignal(GstElement*, guint mline, gchar* candidate, gpointer self)
{
    static_cast<PeerConnection*>(self)->HandleIceCandidate(mline, candidate);
}
static void OnNegotiationNeededSignal(GstElement*, gpointer self)
{
    static_cast<PeerConnection*>(self)->HandleNegotiationNeeded();
}
static void OnPadAddedSignal(GstElement*, GstPad* pad, gpointer self)
{
    static_cast<PeerConnection*>(self)->HandlePadAdded(pad);
}
static void OnDataChannelSignal(GstElement*, GstWebRTCDataChannel* channel, gpointer self)
{
    static_cast<PeerConnection*>(self)->HandleDataChannel(channel);
}
static void OnNotifySignal(GObject*, GParamSpec* spec, gpointer self)
{
    static_cast<PeerConnection*>(self)->HandleStateNotify(g_param_spec_get_name(spec));
}

static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        const bool isError = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        if (isError)
            gst_message_parse_error(message, &error, &debug);
        else
            gst_message_parse_warning(message, &error, &debug);
        LOG(isError ? Halvoren::Logger::Error : Halvoren::Logger::Warning, kCategory, "GStreamer %s from %s: %s",
            isError ? "error" : "warning", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), error ? error->message : "");
        g_clear_error(&error);
        g_free(debug);
    }
    // A dropped message is the handler's to release; each one holds its source element, so a kept
    // message keeps the whole pipeline, its ICE agent and sockets alive after the connection ends.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

bool PeerConnection::Build(RTCError* error)
{
    auto fail = [&](const char* message) {
        if (error)
            *error = RTCError(RTCErrorType::INTERNAL_ERROR, message);
        return false;
    };
    if (!EnsureInitialized())
        return fail("GStreamer's webrtcbin is not available");
    impl_->pipeline = gst_pipeline_new(nullptr);
    impl_->webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!impl_->pipeline || !impl_->webrtc)
        return fail("webrtcbin could not be created");
    gst_object_ref_sink(impl_->pipeline);
    gst_bin_add(GST_BIN(impl_->pipeline), impl_->webrtc);
    g_object_set(impl_->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency",
                 guint(configuration_.jitter_buffer_latency_ms), nullptr);
    TurnOffPortMapping(impl_->webrtc);
    if (GiveAgentLocalAddresses(impl_->webrtc) == 0) {
        // Nothing outside this machine can be reached: the connection fails now, not after its checks.
        noLocalCandidate_ = true;
        Post([this] { ReportTransportFailure("no network interface is up apart from loopback"); });
    }
    for (const auto& server : configuration_.servers) {
        for (const auto& url : server.urls) {
            if (url.rfind("stun:", 0) == 0) {
                const std::string value = "stun://" + url.substr(5);
                g_object_set(impl_->webrtc, "stun-server", value.c_str(), nullptr);
            } else if (url.rfind("turn:", 0) == 0 || url.rfind("turns:", 0) == 0) {
                const bool secure = url.rfind("turns:", 0) == 0;
                const std::string host = url.substr(secure ? 6 : 5);
                gchar* user = g_uri_escape_string(server.username.c_str(), nullptr, FALSE);
                gchar* pass = g_uri_escape_string(server.password.c_str(), nullptr, FALSE);
                const std::string value = std::string(secure ? "turns://" : "turn://") + user + ":" + pass + "@" + host;
                g_free(user);
                g_free(pass);
                gboolean added = FALSE;
                g_signal_emit_by_name(impl_->webrtc, "add-turn-server", value.c_str(), &added);
            }
        }
    }
    g_signal_connect(impl_->webrtc, "on-ice-candidate", G_CALLBACK(OnIceCandidateSignal), this);
    g_signal_connect(impl_->webrtc, "on-negotiation-needed", G_CALLBACK(OnNegotiationNeededSignal), this);
    g_signal_connect(impl_->webrtc, "pad-added", G_CALLBACK(OnPadAddedSignal), this);
    g_signal_connect(impl_->webrtc, "on-data-channel", G_CALLBACK(OnDataChannelSignal), this);
    for (const char* property : {"notify::signaling-state", "notify::ice-gathering-state",
                                 "notify::ice-connection-state", "notify::connection-state"})
        g_signal_connect(impl_->webrtc, property, G_CALLBACK(OnNotifySignal), this);
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(impl_->pipeline));
    gst_bus_set_sync_handler(bus, OnBusMessage, nullptr, nullptr);
    gst_object_unref(bus);
    if (gst_element_set_state(impl_->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return fail("The WebRTC pipeline did not start");
    return true;
}

void PeerConnection::Post(std::function<void()> task)
{
    if (closed_)
        return;
    scoped_refptr<PeerConnection> self(this);
    signalingThread_->PostTask([self, task = std::move(task)] {
        if (!self->closed_)
            task();
    });
}

// ---------------------------------------------------------------- tracks and transceivers

RTCErrorOr<scoped_refptr<RtpSenderInterface>> PeerConnection::AddTrack(scoped_refptr<MediaStreamTrackInterface> track,
                                                                       const std::vector<std::string>& stream_ids)
{
    RtpTransceiverInit init;
    init.direction = RtpTransceiverDirection::kSendOnly;
    init.stream_ids = stream_ids;
    auto result = AddTransceiver(std::move(track), init);
    if (!result.ok())
        return result.MoveError();
    return scoped_refptr<RtpSenderInterface>(result.value()->sender());
}

RTCErrorOr<scoped_refptr<RtpTransceiverInterface>> PeerConnection::AddTransceiver(
    scoped_refptr<MediaStreamTrackInterface> track, const RtpTransceiverInit& init)
{
    if (!track)
        return RTCError(RTCErrorType::INVALID_PARAMETER, "No track");
    if (closed_)
        return RTCError(RTCErrorType::INVALID_STATE, "The connection is closed");
    const MediaType kind = track->kind() == MediaStreamTrackInterface::kVideoKind ? MediaType::VIDEO : MediaType::AUDIO;
    // A requested sink pad makes webrtcbin create the sending transceiver.
    GstPad* pad = gst_element_request_pad_simple(impl_->webrtc, "sink_%u");
    if (!pad)
        return RTCError(RTCErrorType::INTERNAL_ERROR, "webrtcbin refused a sink pad");
    GstWebRTCRTPTransceiver* gstTransceiver = nullptr;
    g_object_get(pad, "transceiver", &gstTransceiver, nullptr);
    auto sender = make_ref_counted<Sender>(kind, "sender" + std::to_string(impl_->nextSenderId++), init.stream_ids);
    sender->SetTrack(track.get());
    if (!init.send_encodings.empty()) {
        RtpParameters parameters = sender->GetParameters();
        parameters.encodings = {init.send_encodings.front()};
        sender->SetParameters(parameters);
    }
    auto transceiver = make_ref_counted<Transceiver>(kind, sender, nullptr, init.direction, gstTransceiver);
    transceiver->sinkPad = pad;
    if (gstTransceiver) {
        transceiver->SetDirectionWithError(init.direction);
        gst_object_unref(gstTransceiver);
    }
    std::lock_guard lock(mutex_);
    transceivers_.push_back(transceiver);
    return scoped_refptr<RtpTransceiverInterface>(transceiver);
}

RTCErrorOr<scoped_refptr<RtpTransceiverInterface>> PeerConnection::AddTransceiver(MediaType media_type,
                                                                                  const RtpTransceiverInit& init)
{
    if (media_type != MediaType::AUDIO && media_type != MediaType::VIDEO)
        return RTCError(RTCErrorType::INVALID_PARAMETER, "Only audio and video transceivers");
    if (init.direction != RtpTransceiverDirection::kRecvOnly && init.direction != RtpTransceiverDirection::kInactive)
        return RTCError(RTCErrorType::UNSUPPORTED_OPERATION, "A sending transceiver needs a track");
    if (closed_)
        return RTCError(RTCErrorType::INVALID_STATE, "The connection is closed");
    std::string capsText;
    if (media_type == MediaType::VIDEO) {
        const auto formats = engine_->videoDecoderFactory ? engine_->videoDecoderFactory->GetSupportedFormats()
                                                          : std::vector<SdpVideoFormat>();
        for (const auto& format : formats) {
            const auto* codec = FindCodec(format.name);
            if (!codec || capsText.find(std::string("encoding-name=") + codec->name + ",") != std::string::npos)
                continue;
            capsText += (capsText.empty() ? "" : ";") + std::string("application/x-rtp,media=video,encoding-name=")
                + codec->name + ",clock-rate=90000,payload=" + std::to_string(impl_->nextPayloadType++)
                + ",rtcp-fb-nack=true,rtcp-fb-nack-pli=true,rtcp-fb-ccm-fir=true,rtcp-fb-goog-remb=true";
        }
    } else {
        capsText = "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload="
            + std::to_string(impl_->nextPayloadType++);
    }
    GstCaps* caps = capsText.empty() ? nullptr : gst_caps_from_string(capsText.c_str());
    GstWebRTCRTPTransceiver* gstTransceiver = nullptr;
    g_signal_emit_by_name(impl_->webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps,
                          &gstTransceiver);
    if (caps)
        gst_caps_unref(caps);
    if (!gstTransceiver)
        return RTCError(RTCErrorType::INTERNAL_ERROR, "webrtcbin refused the transceiver");
    auto sender = make_ref_counted<Sender>(media_type, "sender" + std::to_string(impl_->nextSenderId++), init.stream_ids);
    auto transceiver = make_ref_counted<Transceiver>(media_type, sender, nullptr, init.direction, gstTransceiver);
    gst_object_unref(gstTransceiver);
    std::lock_guard lock(mutex_);
    transceivers_.push_back(transceiver);
    return scoped_refptr<RtpTransceiverInterface>(transceiver);
}

RTCError PeerConnection::RemoveTrackOrError(scoped_refptr<RtpSenderInterface> sender)
{
    std::lock_guard lock(mutex_);
    for (const auto& transceiver : transceivers_) {
        if (transceiver->sender() != sender)
            continue;
        transceiver->senderImpl()->SetTrack(nullptr);
        if (transceiver->direction() == RtpTransceiverDirection::kSendRecv)
            transceiver->SetDirectionWithError(RtpTransceiverDirection::kRecvOnly);
        else if (transceiver->direction() == RtpTransceiverDirection::kSendOnly)
            transceiver->SetDirectionWithError(RtpTransceiverDirection::kInactive);
        return RTCError::OK();
    }
    return RTCError(RTCErrorType::INVALID_PARAMETER, "Sender does not belong to this connection");
}

std::vector<scoped_refptr<RtpSenderInterface>> PeerConnection::GetSenders() const
{
    std::lock_guard lock(mutex_);
    std::vector<scoped_refptr<RtpSenderInterface>> senders;
    for (const auto& transceiver : transceivers_)
        if (transceiver->senderImpl()->track())
            senders.push_back(transceiver->sender());
    return senders;
}

std::vector<scoped_refptr<RtpReceiverInterface>> PeerConnection::GetReceivers() const
{
    std::lock_guard lock(mutex_);
    std::vector<scoped_refptr<RtpReceiverInterface>> receivers;
    for (const auto& transceiver : transceivers_)
        if (transceiver->receiver())
            receivers.push_back(transceiver->receiver());
    return receivers;
}

std::vector<scoped_refptr<RtpTransceiverInterface>> PeerConnection::GetTransceivers() const
{
    std::lock_guard lock(mutex_);
    return {transceivers_.begin(), transceivers_.end()};
}

std::map<int, SenderIds> PeerConnection::SendingTrackIds() const
{
    std::map<int, SenderIds> ids;
    std::lock_guard lock(mutex_);
    for (const auto& transceiver : transceivers_)
        if (transceiver->appsrc)
            if (auto track = transceiver->senderImpl()->track())
                ids[transceiver->payloadType] = {transceiver->senderImpl()->stream_ids(), track->id()};
    return ids;
}

std::map<int, std::string> PeerConnection::SendingVideoFmtp() const
{
    std::map<int, std::string> fmtp;
    std::lock_guard lock(mutex_);
    for (const auto& transceiver : transceivers_)
        if (transceiver->appsrc && transceiver->sendFmtp)
            fmtp[transceiver->payloadType] = *transceiver->sendFmtp;
    return fmtp;
}

scoped_refptr<Transceiver> PeerConnection::FindTransceiverByMid(const std::string& mid) const
{
    for (const auto& transceiver : transceivers_)
        if (transceiver->mid() == mid)
            return transceiver;
    return nullptr;
}

// Links appsrc → payloader → the transceiver's sink pad with the codec the preferences (or the factory's
// first format) choose, before the first description that offers it.
static void EnsureSendChain(GstElement* pipeline, Transceiver& transceiver, MediaEngine& engine, int& nextPayloadType)
{
    if (transceiver.appsrc || !transceiver.sinkPad)
        return;
    const MediaType kind = transceiver.media_type();
    const auto preferences = transceiver.codec_preferences();
    SdpVideoFormat videoFormat("VP8");
    SdpAudioFormat audioFormat("opus", 48000, 2);
    const CodecInfo* codec = nullptr;
    if (kind == MediaType::VIDEO) {
        std::vector<SdpVideoFormat> candidates;
        for (const auto& preference : preferences)
            candidates.emplace_back(preference.name, CodecParameterMap(preference.parameters.begin(), preference.parameters.end()));
        if (candidates.empty() && engine.videoEncoderFactory)
            candidates = engine.videoEncoderFactory->GetSupportedFormats();
        for (const auto& candidate : candidates)
            if ((codec = FindCodec(candidate.name))) {
                videoFormat = candidate;
                break;
            }
    } else {
        std::vector<SdpAudioFormat> candidates;
        for (const auto& preference : preferences)
            candidates.emplace_back(preference.name, preference.clock_rate.value_or(48000),
                                    size_t(preference.num_channels.value_or(2)),
                                    CodecParameterMap(preference.parameters.begin(), preference.parameters.end()));
        if (candidates.empty() && engine.audioEncoderFactory)
            for (const auto& spec : engine.audioEncoderFactory->GetSupportedEncoders())
                candidates.push_back(spec.format);
        for (const auto& candidate : candidates)
            if (FindCodec(candidate.name) && AudioElementaryCaps(candidate)) {
                codec = FindCodec(candidate.name);
                audioFormat = candidate;
                break;
            }
        if (!codec)
            codec = FindCodec(audioFormat.name);
    }
    const auto audioCaps = kind == MediaType::AUDIO ? AudioElementaryCaps(audioFormat) : std::nullopt;
    if (!codec || (kind == MediaType::VIDEO ? !codec->elementaryCaps : !audioCaps)) {
        LOG(Halvoren::Logger::Error, kCategory, "%s", "No codec the network side can carry for this sender");
        return;
    }
    const int pt = nextPayloadType++;
    GstElement* appsrc = gst_element_factory_make("appsrc", nullptr);
    GstElement* payloader = gst_element_factory_make(codec->payloader, nullptr);
    if (!appsrc || !payloader) {
        LOG(Halvoren::Logger::Error, kCategory, "Missing GStreamer element %s", codec->payloader);
        return;
    }
    const std::string elementary = kind == MediaType::AUDIO ? *audioCaps : std::string(codec->elementaryCaps);
    GstCaps* caps = gst_caps_from_string(elementary.c_str());
    g_object_set(appsrc, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "block", FALSE,
                 "max-bytes", guint64(8 * 1024 * 1024), nullptr);
    gst_caps_unref(caps);
    // Our own SSRC, so that RTCP feedback finds its sender.
    const uint32_t ssrc = uint32_t(g_random_int_range(1, G_MAXINT32));
    g_object_set(payloader, "pt", guint(pt), "mtu", guint(kRtpPacketSize), "ssrc", guint(ssrc), nullptr);
    transceiver.senderImpl()->set_ssrc(ssrc);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(payloader), "config-interval"))
        g_object_set(payloader, "config-interval", -1, nullptr);
    // H.264's single NAL unit mode allows no aggregation packets.
    const bool singleNalUnit = kind == MediaType::VIDEO && g_ascii_strcasecmp(codec->name, "H264") == 0
        && videoFormat.parameters.count("packetization-mode") && videoFormat.parameters.at("packetization-mode") == "0";
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(payloader), "aggregate-mode"))
        gst_util_set_object_arg(G_OBJECT(payloader), "aggregate-mode", singleNalUnit ? "none" : "zero-latency");
    GstRTPHeaderExtension* colourExtension =
        kind == MediaType::VIDEO ? gst_rtp_header_extension_create_from_uri(kColourSpaceUri) : nullptr;
    if (colourExtension) {
        gst_rtp_header_extension_set_id(colourExtension, kColourSpaceExtensionId);
        g_signal_emit_by_name(payloader, "add-extension", colourExtension);
    }
    gst_bin_add_many(GST_BIN(pipeline), appsrc, payloader, nullptr);
    gst_element_link(appsrc, payloader);
    GstPad* src = gst_element_get_static_pad(payloader, "src");
    gst_pad_link(src, transceiver.sinkPad);
    gst_object_unref(src);
    if (transceiver.gstTransceiver()) {
        std::string rtpCaps = kind == MediaType::AUDIO
            ? AudioRtpCaps(audioFormat, pt)
            : std::string("application/x-rtp,media=video,encoding-name=") + codec->name
                + ",clock-rate=" + std::to_string(codec->clockRate) + ",payload=" + std::to_string(pt)
                + ",rtcp-fb-nack=true,rtcp-fb-nack-pli=true,rtcp-fb-ccm-fir=true,rtcp-fb-goog-remb=true";
        // Non-interleaved mode is announced; single NAL unit mode is what an absent mode means (rtph264pay
        // refuses caps that say 0). Not the profile-level-id: rtph264pay would then refuse access units
        // whose caps name no profile and level. The description gets the full fmtp: WithSenderFmtp.
        if (kind == MediaType::VIDEO && g_ascii_strcasecmp(codec->name, "H264") == 0) {
            rtpCaps += ",level-asymmetry-allowed=(string)1";
            if (!singleNalUnit)
                rtpCaps += ",packetization-mode=(string)1";
        }
        GstCaps* preferred = gst_caps_from_string(rtpCaps.c_str());
        if (colourExtension)
            gst_caps_set_simple(preferred, ("extmap-" + std::to_string(kColourSpaceExtensionId)).c_str(), G_TYPE_STRING,
                                kColourSpaceUri, nullptr);
        // The offer names our SSRC even before the first frame: the media server drops unknown SSRCs.
        gst_caps_set_simple(preferred, "ssrc", G_TYPE_UINT, guint(ssrc), nullptr);
        g_object_set(transceiver.gstTransceiver(), "codec-preferences", preferred, nullptr);
        gst_caps_unref(preferred);
    }
    if (colourExtension)
        gst_object_unref(colourExtension);
    gst_element_sync_state_with_parent(payloader);
    gst_element_sync_state_with_parent(appsrc);
    transceiver.appsrc = appsrc;
    transceiver.payloadType = pt;
    if (kind == MediaType::VIDEO) {
        transceiver.sendFmtp = FmtpText(videoFormat.parameters);
        auto stream = std::make_shared<VideoSendStream>(appsrc, engine.videoEncoderFactory.get(), videoFormat);
        // A PLI or FIR from the far side arrives as an upstream force-key-unit event from rtpbin.
        GstPad* srcPad = gst_element_get_static_pad(appsrc, "src");
        gst_pad_add_probe(
            srcPad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
            [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                if (event && gst_video_event_is_force_key_unit(event))
                    if (auto stream = static_cast<std::weak_ptr<VideoSendStream>*>(data)->lock())
                        stream->RequestKeyFrame();
                return GST_PAD_PROBE_OK;
            },
            new std::weak_ptr<VideoSendStream>(stream),
            [](gpointer data) { delete static_cast<std::weak_ptr<VideoSendStream>*>(data); });
        gst_object_unref(srcPad);
        transceiver.senderImpl()->AttachVideo(stream);
    } else {
        auto stream = std::make_shared<AudioSendStream>(appsrc, engine.audioEncoderFactory, audioFormat, pt);
        transceiver.senderImpl()->AttachAudio(stream);
    }
}

// ---------------------------------------------------------------- data channels

RTCErrorOr<scoped_refptr<DataChannelInterface>> PeerConnection::CreateDataChannelOrError(const std::string& label,
                                                                                         const DataChannelInit* config)
{
    if (closed_)
        return RTCError(RTCErrorType::INVALID_STATE, "The connection is closed");
    if (label.size() > 65535)
        return RTCError(RTCErrorType::INVALID_PARAMETER, "Label too long");
    GstStructure* options = gst_structure_new_empty("options");
    if (config) {
        gst_structure_set(options, "ordered", G_TYPE_BOOLEAN, config->ordered, "protocol", G_TYPE_STRING,
                          config->protocol.c_str(), "negotiated", G_TYPE_BOOLEAN, config->negotiated, nullptr);
        if (config->maxRetransmits)
            gst_structure_set(options, "max-retransmits", G_TYPE_INT, *config->maxRetransmits, nullptr);
        if (config->maxRetransmitTime)
            gst_structure_set(options, "max-packet-lifetime", G_TYPE_INT, *config->maxRetransmitTime, nullptr);
        if (config->negotiated && config->id >= 0)
            gst_structure_set(options, "id", G_TYPE_INT, config->id, nullptr);
    }
    GstWebRTCDataChannel* channel = nullptr;
    g_signal_emit_by_name(impl_->webrtc, "create-data-channel", label.c_str(), options, &channel);
    gst_structure_free(options);
    if (!channel)
        return RTCError(RTCErrorType::INTERNAL_ERROR, "webrtcbin refused the data channel");
    auto wrapped = make_ref_counted<DataChannel>(channel, this);
    gst_object_unref(channel);
    std::lock_guard lock(mutex_);
    channels_.push_back(wrapped);
    return scoped_refptr<DataChannelInterface>(wrapped);
}

void PeerConnection::HandleDataChannel(GstWebRTCDataChannel* channel)
{
    if (closed_)
        return;
    auto wrapped = make_ref_counted<DataChannel>(channel, this);
    {
        std::lock_guard lock(mutex_);
        channels_.push_back(wrapped);
    }
    Post([this, wrapped] { observer_->OnDataChannel(wrapped); });
}

// ---------------------------------------------------------------- descriptions

void PeerConnection::CreateOffer(CreateSessionDescriptionObserver* observer, const RTCOfferAnswerOptions& options)
{
    const bool restart = restartIce_.exchange(false) || options.ice_restart;
    CreateDescription(true, observer, restart);
}

void PeerConnection::CreateAnswer(CreateSessionDescriptionObserver* observer, const RTCOfferAnswerOptions&)
{
    bool restart = false;
    {
        std::lock_guard lock(mutex_);
        restart = iceRestartPending_;
    }
    // The answer to a restarting offer restarts too.
    CreateDescription(false, observer, restart);
}

namespace {
struct DescriptionRequest {
    scoped_refptr<PeerConnection> connection;
    scoped_refptr<CreateSessionDescriptionObserver> observer;
    bool offer;
    bool iceRestart;
};
struct SetRequest {
    scoped_refptr<PeerConnection> connection;
    scoped_refptr<SetSessionDescriptionObserver> observer;
    std::function<void(bool ok, const std::string& error)> done;
};
} // namespace

void PeerConnection::CreateDescription(bool offer, CreateSessionDescriptionObserver* observer, bool iceRestart)
{
    scoped_refptr<CreateSessionDescriptionObserver> keep(observer);
    if (closed_) {
        signalingThread_->PostTask([keep] {
            if (keep)
                keep->OnFailure(RTCError(RTCErrorType::INVALID_STATE, "The connection is closed"));
        });
        return;
    }
    {
        std::lock_guard lock(mutex_);
        for (const auto& transceiver : transceivers_)
            EnsureSendChain(impl_->pipeline, *transceiver, *engine_, impl_->nextPayloadType);
    }
    auto* request = new DescriptionRequest {scoped_refptr<PeerConnection>(this), keep, offer, iceRestart};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            std::unique_ptr<DescriptionRequest> request(static_cast<DescriptionRequest*>(data));
            const GstPromiseResult result = gst_promise_wait(promise);
            std::string error = PromiseError(promise, result);
            std::string text;
            if (error.empty()) {
                const GstStructure* reply = gst_promise_get_reply(promise);
                GstWebRTCSessionDescription* description = nullptr;
                gst_structure_get(reply, request->offer ? "offer" : "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION,
                                  &description, nullptr);
                if (description) {
                    text = NormaliseCodecNames(ToStdString(gst_sdp_message_as_text(description->sdp)));
                    gst_webrtc_session_description_free(description);
                } else {
                    error = "no description";
                }
            }
            gst_promise_unref(promise);
            auto connection = request->connection;
            auto observer = request->observer;
            const bool offer = request->offer;
            const bool iceRestart = request->iceRestart;
            connection->Post([connection, observer, error, text = std::move(text), offer, iceRestart] {
                if (!observer)
                    return;
                if (!error.empty()) {
                    observer->OnFailure(RTCError(RTCErrorType::INTERNAL_ERROR, error));
                    return;
                }
                SdpParseError parseError;
                std::string sdp = AddMsidLines(WithSenderFmtp(text, connection->SendingVideoFmtp()),
                                               connection->SendingTrackIds());
                if (iceRestart)
                    sdp = WithFreshIceCredentials(sdp);
                auto description = CreateSessionDescription(offer ? SdpType::kOffer : SdpType::kAnswer, sdp, &parseError);
                if (!description)
                    observer->OnFailure(RTCError(RTCErrorType::INTERNAL_ERROR, parseError.description));
                else
                    observer->OnSuccess(description.release());
            });
        },
        request, nullptr);
    g_signal_emit_by_name(impl_->webrtc, offer ? "create-offer" : "create-answer", nullptr, promise);
}

void PeerConnection::SetLocalDescription(SetSessionDescriptionObserver* observer, SessionDescriptionInterface* desc)
{
    SetDescription(true, observer, desc);
}

void PeerConnection::SetRemoteDescription(SetSessionDescriptionObserver* observer, SessionDescriptionInterface* desc)
{
    SetDescription(false, observer, desc);
}

void PeerConnection::SetDescription(bool local, SetSessionDescriptionObserver* observer, SessionDescriptionInterface* desc)
{
    std::unique_ptr<SessionDescriptionInterface> owned(desc);
    scoped_refptr<SetSessionDescriptionObserver> keep(observer);
    auto failLater = [&](RTCErrorType type, const std::string& message) {
        LOG(Halvoren::Logger::Error, kCategory, "Session description refused: %s", message.c_str());
        signalingThread_->PostTask([keep, type, message] {
            if (keep)
                keep->OnFailure(RTCError(type, message));
        });
    };
    if (closed_)
        return failLater(RTCErrorType::INVALID_STATE, "The connection is closed");
    if (!owned)
        return failLater(RTCErrorType::INVALID_PARAMETER, "No session description");
    if (owned->GetType() == SdpType::kRollback)
        return failLater(RTCErrorType::UNSUPPORTED_OPERATION, "Rollback is not supported");
    std::string text;
    owned->ToString(&text);
    if (!local && engine_->audioDecoderFactory)
        text = WithStandardMultiopusLayouts(text, engine_->audioDecoderFactory->GetSupportedDecoders());
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new(&sdp) != GST_SDP_OK
        || gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(text.data()), guint(text.size()), sdp) != GST_SDP_OK) {
        if (sdp)
            gst_sdp_message_free(sdp);
        return failLater(RTCErrorType::SYNTAX_ERROR, "The session description does not parse");
    }
    const SdpType type = owned->GetType();
    if (!local) {
        // Our own parse of the remote description decides the remote tracks; refuse sections with
        // payloads we cannot receive before webrtcbin sees them.
        for (const auto& section : SdpMessage::Parse(text).sections)
            if ((section.media == "audio" || section.media == "video") && section.rtpmaps.empty()) {
                gst_sdp_message_free(sdp);
                return failLater(RTCErrorType::INVALID_PARAMETER, "Media section without codecs");
            }
    }
    const GstWebRTCSDPType gstType = type == SdpType::kOffer ? GST_WEBRTC_SDP_TYPE_OFFER
        : type == SdpType::kPrAnswer                           ? GST_WEBRTC_SDP_TYPE_PRANSWER
                                                               : GST_WEBRTC_SDP_TYPE_ANSWER;
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(gstType, sdp);
    scoped_refptr<PeerConnection> self(this);
    auto shared = std::shared_ptr<SessionDescriptionInterface>(std::move(owned));
    auto* request = new SetRequest {self, keep, [self, local, shared](bool ok, const std::string&) {
                                        if (!ok)
                                            return;
                                        {
                                            std::lock_guard lock(self->mutex_);
                                            if (local) {
                                                self->localDescription_ = shared->Clone();
                                            } else {
                                                self->remoteDescription_ = shared->Clone();
                                                self->remoteIsPending_ = shared->GetType() == SdpType::kOffer;
                                            }
                                            if (local && shared->GetType() != SdpType::kOffer)
                                                self->remoteIsPending_ = false;
                                        }
                                        self->FollowIceCredentials(shared->GetType() != SdpType::kOffer);
                                        // webrtcbin assigns mids and m-line indexes only once both
                                        // descriptions exist, so look again after each one.
                                        self->OnRemoteDescriptionApplied();
                                        self->WatchRtcp();
                                    }};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            std::unique_ptr<SetRequest> request(static_cast<SetRequest*>(data));
            const std::string error = PromiseError(promise, gst_promise_wait(promise));
            gst_promise_unref(promise);
            auto connection = request->connection;
            auto observer = request->observer;
            auto done = request->done;
            connection->Post([observer, done, error] {
                done(error.empty(), error);
                if (!observer)
                    return;
                if (error.empty())
                    observer->OnSuccess();
                else
                    observer->OnFailure(RTCError(RTCErrorType::INVALID_PARAMETER, error));
            });
        },
        request, nullptr);
    g_signal_emit_by_name(impl_->webrtc, local ? "set-local-description" : "set-remote-description", description, promise);
    gst_webrtc_session_description_free(description);
}

// Remote tracks come from our own parse of the remote description (webrtcbin's msid is empty with the
// media server); media binds on pad-added by the transceiver's mid.
void PeerConnection::OnRemoteDescriptionApplied()
{
    std::string text;
    {
        std::lock_guard lock(mutex_);
        if (!remoteDescription_)
            return;
        remoteDescription_->ToString(&text);
    }
    const auto sections = SdpMessage::Parse(text).sections;
    std::vector<scoped_refptr<Transceiver>> added;
    {
        std::lock_guard lock(mutex_);
        GArray* gstTransceivers = nullptr;
        g_signal_emit_by_name(impl_->webrtc, "get-transceivers", &gstTransceivers);
        for (guint i = 0; gstTransceivers && i < gstTransceivers->len; ++i) {
            auto* gstTransceiver = g_array_index(gstTransceivers, GstWebRTCRTPTransceiver*, i);
            // The mid is not assigned before the answer exists: match by m-line index.
            guint mline = G_MAXUINT;
            g_object_get(gstTransceiver, "mlineindex", &mline, nullptr);
            if (mline >= sections.size())
                continue;
            const SdpMediaSection* section = &sections[mline];
            const std::string midText = section->mid;
            if (midText.empty() || (section->media != "audio" && section->media != "video"))
                continue;
            scoped_refptr<Transceiver> transceiver;
            for (const auto& t : transceivers_)
                if (t->gstTransceiver() == gstTransceiver)
                    transceiver = t;
            const MediaType kind = section->media == "video" ? MediaType::VIDEO : MediaType::AUDIO;
            const bool remoteSends = section->direction == RtpTransceiverDirection::kSendRecv
                || section->direction == RtpTransceiverDirection::kSendOnly;
            if (!transceiver) {
                auto sender = make_ref_counted<Sender>(kind, "sender" + std::to_string(impl_->nextSenderId++),
                                                       std::vector<std::string>());
                transceiver = make_ref_counted<Transceiver>(kind, sender, nullptr, RtpTransceiverDirection::kRecvOnly,
                                                            gstTransceiver);
                transceivers_.push_back(transceiver);
            }
            if (transceiver->mid() != midText)
                transceiver->set_mid(midText);
            if (!remoteSends || transceiver->receiverImpl())
                continue;
            // The receiver is created once per transceiver with a track named by the remote msid.
            // With several msid lines, the last one names the track.
            const SdpMsid msid = section->msids.empty() ? SdpMsid() : section->msids.back();
            const std::string trackId = msid.track_id.empty() ? midText : msid.track_id;
            scoped_refptr<Receiver> receiver;
            if (kind == MediaType::VIDEO) {
                auto source = make_ref_counted<ReceiverVideoSource>();
                auto track = VideoTrack::Create(trackId, source);
                receiver = make_ref_counted<Receiver>(kind, "receiver-" + midText, track, source, nullptr);
            } else {
                auto source = AudioSource::Create(true);
                auto track = AudioTrack::Create(trackId, source);
                receiver = make_ref_counted<Receiver>(kind, "receiver-" + midText, track, nullptr, source);
            }
            const std::string streamId = msid.stream_id.empty() || msid.stream_id == "-" ? "default" : msid.stream_id;
            auto& stream = remoteStreams_[streamId];
            if (!stream)
                stream = MediaStream::Create(streamId);
            if (kind == MediaType::VIDEO)
                stream->AddTrack(scoped_refptr<VideoTrackInterface>(static_cast<VideoTrackInterface*>(receiver->track().get())));
            else
                stream->AddTrack(scoped_refptr<AudioTrackInterface>(static_cast<AudioTrackInterface*>(receiver->track().get())));
            receiver->SetStreams({stream});
            transceiver->set_receiver(receiver);
            added.push_back(transceiver);
        }
        if (gstTransceivers)
            g_array_unref(gstTransceivers);
    }
    for (const auto& transceiver : added) {
        auto receiver = transceiver->receiver();
        observer_->OnTrack(transceiver);
        observer_->OnAddTrack(receiver, receiver->streams());
    }
    std::set<MediaStreamInterface*> announced;
    for (const auto& transceiver : added)
        for (const auto& stream : transceiver->receiver()->streams())
            if (announced.insert(stream.get()).second)
                observer_->OnAddStream(stream);
}

bool PeerConnection::AddIceCandidate(const IceCandidateInterface* candidate)
{
    if (!candidate || closed_)
        return false;
    std::string text;
    candidate->ToString(&text);
    int index = -1;
    {
        std::lock_guard lock(mutex_);
        if (!remoteDescription_) {
            LOG(Halvoren::Logger::Warning, kCategory, "%s", "ICE candidate before the remote description; dropped");
            return false;
        }
        for (size_t i = 0; i < remoteDescription_->number_of_mediasections(); ++i)
            if (!candidate->sdp_mid().empty() && remoteDescription_->mid(i) == candidate->sdp_mid())
                index = int(i);
        if (index < 0 && candidate->sdp_mline_index() >= 0
            && size_t(candidate->sdp_mline_index()) < remoteDescription_->number_of_mediasections())
            index = candidate->sdp_mline_index();
    }
    if (index < 0)
        return false;
    const std::string attribute = text.rfind("a=", 0) == 0 ? text.substr(2) : text;
    {
        std::lock_guard lock(mutex_);
        if (iceRestartPending_) {
            heldCandidates_.emplace_back(index, attribute);
            return true;
        }
    }
    g_signal_emit_by_name(impl_->webrtc, "add-ice-candidate", guint(index), attribute.c_str());
    return true;
}

// Runs on the signalling thread after a description was applied. The first completed exchange fixes the
// agent's credentials; a later offer with other credentials starts a restart, its answer completes it.
void PeerConnection::FollowIceCredentials(bool answer)
{
    IceCredentials local, remote;
    {
        std::lock_guard lock(mutex_);
        std::string text;
        if (localDescription_ && localDescription_->ToString(&text))
            local = SdpMessage::Parse(text).FirstIceCredentials();
        if (remoteDescription_ && remoteDescription_->ToString(&text))
            remote = SdpMessage::Parse(text).FirstIceCredentials();
        if (local.ufrag.empty() || remote.ufrag.empty())
            return;
        if (agentLocal_.ufrag.empty()) {
            agentLocal_ = local;
            agentRemote_ = remote;
            return;
        }
        if (local == agentLocal_ && remote == agentRemote_)
            return;
        if (!answer) {
            iceRestartPending_ = true;
            return;
        }
        agentLocal_ = local;
        agentRemote_ = remote;
    }
    RestartIceTransport();
}

// The agent starts over with the new credentials: the remote description's candidates and those that
// arrived meanwhile go to it again, and the observer hears our candidates again for the new session.
void PeerConnection::RestartIceTransport()
{
    std::vector<std::pair<int, std::string>> remoteCandidates;
    std::vector<std::pair<unsigned, std::string>> localCandidates;
    IceCredentials local, remote;
    std::string remoteText;
    {
        std::lock_guard lock(mutex_);
        local = agentLocal_;
        remote = agentRemote_;
        iceRestartPending_ = false;
        if (remoteDescription_)
            remoteDescription_->ToString(&remoteText);
        remoteCandidates = std::exchange(heldCandidates_, {});
        localCandidates = localCandidates_;
    }
    if (!RestartIceAgent(impl_->webrtc, local, remote))
        return;
    std::vector<std::pair<int, std::string>> described;
    const auto sections = SdpMessage::Parse(remoteText).sections;
    for (size_t mline = 0; mline < sections.size(); ++mline)
        for (const auto& candidate : sections[mline].candidates)
            described.emplace_back(int(mline), candidate);
    remoteCandidates.insert(remoteCandidates.begin(), described.begin(), described.end());
    for (const auto& [index, attribute] : remoteCandidates)
        g_signal_emit_by_name(impl_->webrtc, "add-ice-candidate", guint(index), attribute.c_str());
    Post([this, localCandidates] {
        observer_->OnIceGatheringChange(kIceGatheringGathering);
        std::string localText;
        {
            std::lock_guard lock(mutex_);
            if (localDescription_)
                localDescription_->ToString(&localText);
        }
        for (const auto& [index, attribute] : localCandidates) {
            std::string mid;
            {
                std::lock_guard lock(mutex_);
                if (localDescription_)
                    mid = localDescription_->mid(index);
            }
            LocalIceCandidate ice(mid, int(index), attribute);
            observer_->OnIceCandidate(&ice);
        }
        observer_->OnIceGatheringChange(kIceGatheringComplete);
    });
}

void PeerConnection::HandleIceCandidate(unsigned mline, const char* candidate)
{
    const std::string text = candidate ? candidate : "";
    {
        std::lock_guard lock(mutex_);
        localCandidates_.emplace_back(mline, text.rfind("a=", 0) == 0 ? text.substr(2) : text);
    }
    Post([this, mline, text] {
        std::string mid;
        {
            std::lock_guard lock(mutex_);
            if (localDescription_)
                mid = localDescription_->mid(mline);
        }
        LocalIceCandidate ice(mid, int(mline), text.rfind("a=", 0) == 0 ? text.substr(2) : text);
        observer_->OnIceCandidate(&ice);
    });
}

void PeerConnection::HandleNegotiationNeeded()
{
    Post([this] { observer_->OnRenegotiationNeeded(); });
}

void PeerConnection::HandleStateNotify(const char* property)
{
    const std::string name = property ? property : "";
    Post([this, name] {
        if (transportGivenUp_)
            return;
        if (name == "signaling-state") {
            GstWebRTCSignalingState state;
            g_object_get(impl_->webrtc, "signaling-state", &state, nullptr);
            const auto converted = ToSignaling(state);
            {
                std::lock_guard lock(mutex_);
                if (signalingState_ == converted)
                    return;
                signalingState_ = converted;
            }
            observer_->OnSignalingChange(converted);
        } else if (name == "ice-gathering-state") {
            GstWebRTCICEGatheringState state;
            g_object_get(impl_->webrtc, "ice-gathering-state", &state, nullptr);
            const auto converted = ToGathering(state);
            {
                std::lock_guard lock(mutex_);
                if (gatheringState_ == converted)
                    return;
                gatheringState_ = converted;
            }
            observer_->OnIceGatheringChange(converted);
            bool noCandidate = false;
            {
                std::lock_guard lock(mutex_);
                noCandidate = converted == kIceGatheringComplete && localCandidates_.empty();
            }
            if (noCandidate && !noLocalCandidate_.exchange(true))
                ReportTransportFailure("ICE gathered no local candidate");
        } else if (noLocalCandidate_) {
            // Nothing can connect; webrtcbin's own states would only say "checking".
            return;
        } else if (name == "ice-connection-state") {
            ReportIceConnectionState();
        } else if (name == "connection-state") {
            // webrtcbin leaves its aggregate ICE state at "new" when the checks fail: look again.
            ReportIceConnectionState();
            GstWebRTCPeerConnectionState state;
            g_object_get(impl_->webrtc, "connection-state", &state, nullptr);
            auto converted = ToConnection(state);
            if (converted == PeerConnectionState::kConnected && !RemoteCertificateVerified()) {
                LOG(Halvoren::Logger::Error, kCategory, "%s",
                    "The peer's DTLS certificate does not match its fingerprint; the connection failed");
                GiveUpTransport();
                converted = PeerConnectionState::kFailed;
            }
            {
                std::lock_guard lock(mutex_);
                if (connectionState_ == converted)
                    return;
                connectionState_ = converted;
            }
            if (converted == PeerConnectionState::kFailed && !transportGivenUp_)
                LOG(Halvoren::Logger::Error, kCategory, "Peer connection failed: %s",
                    ice_connection_state() == kIceConnectionFailed ? "no ICE candidate pair answered the connectivity checks"
                                                                   : "the DTLS handshake failed");
            observer_->OnConnectionChange(converted);
        }
    });
}

void PeerConnection::ReportTransportFailure(const char* reason)
{
    LOG(Halvoren::Logger::Error, kCategory, "Peer connection failed: %s", reason);
    bool iceChanged = false, connectionChanged = false;
    {
        std::lock_guard lock(mutex_);
        iceChanged = std::exchange(iceConnectionState_, kIceConnectionFailed) != kIceConnectionFailed;
        connectionChanged = std::exchange(connectionState_, PeerConnectionState::kFailed) != PeerConnectionState::kFailed;
    }
    if (iceChanged) {
        observer_->OnIceConnectionChange(kIceConnectionFailed);
        observer_->OnStandardizedIceConnectionChange(kIceConnectionFailed);
    }
    if (connectionChanged)
        observer_->OnConnectionChange(PeerConnectionState::kFailed);
}

// The bundle's DTLS transport (a new reference), or null before negotiation made one.
static GstWebRTCDTLSTransport* BundleTransport(GstElement* webrtc)
{
    GstWebRTCDTLSTransport* transport = nullptr;
    GArray* gstTransceivers = nullptr;
    g_signal_emit_by_name(webrtc, "get-transceivers", &gstTransceivers);
    for (guint i = 0; gstTransceivers && i < gstTransceivers->len && !transport; ++i) {
        auto* gstTransceiver = g_array_index(gstTransceivers, GstWebRTCRTPTransceiver*, i);
        GstWebRTCRTPSender* sender = nullptr;
        g_object_get(gstTransceiver, "sender", &sender, nullptr);
        if (sender) {
            g_object_get(sender, "transport", &transport, nullptr);
            gst_object_unref(sender);
        }
    }
    if (gstTransceivers)
        g_array_unref(gstTransceivers);
    if (!transport) {
        GstWebRTCSCTPTransport* sctp = nullptr;
        g_object_get(webrtc, "sctp-transport", &sctp, nullptr);
        if (sctp) {
            g_object_get(sctp, "transport", &transport, nullptr);
            gst_object_unref(sctp);
        }
    }
    return transport;
}

void PeerConnection::ReportIceConnectionState()
{
    GstWebRTCICEConnectionState state;
    g_object_get(impl_->webrtc, "ice-connection-state", &state, nullptr);
    // The bundle transport's own state is the reliable one.
    if (GstWebRTCDTLSTransport* dtls = BundleTransport(impl_->webrtc)) {
        GstWebRTCICETransport* ice = nullptr;
        g_object_get(dtls, "transport", &ice, nullptr);
        if (ice) {
            g_object_get(ice, "state", &state, nullptr);
            gst_object_unref(ice);
        }
        gst_object_unref(dtls);
    }
    const auto converted = ToIce(state);
    {
        std::lock_guard lock(mutex_);
        if (iceConnectionState_ == converted)
            return;
        iceConnectionState_ = converted;
    }
    observer_->OnIceConnectionChange(converted);
    observer_->OnStandardizedIceConnectionChange(converted);
}

bool PeerConnection::RemoteCertificateVerified()
{
    std::string remote;
    {
        std::lock_guard lock(mutex_);
        if (remoteDescription_)
            remoteDescription_->ToString(&remote);
    }
    GstWebRTCDTLSTransport* transport = BundleTransport(impl_->webrtc);
    if (!transport)
        return false;
    gchar* pem = nullptr;
    g_object_get(transport, "remote-certificate", &pem, nullptr);
    gst_object_unref(transport);
    return CertificateMatchesFingerprint(ToStdString(pem), remote);
}

// Stops all media and data of a connection whose transport cannot be trusted; the observer hears the
// data channels close and the connection fail.
void PeerConnection::GiveUpTransport()
{
    transportGivenUp_ = true;
    std::vector<scoped_refptr<Transceiver>> transceivers;
    std::vector<scoped_refptr<DataChannel>> channels;
    {
        std::lock_guard lock(mutex_);
        transceivers = transceivers_;
        channels = channels_;
    }
    for (const auto& transceiver : transceivers)
        transceiver->senderImpl()->Detach();
    gst_element_set_state(impl_->pipeline, GST_STATE_NULL);
    for (const auto& channel : channels)
        channel->MarkClosed();
}

// ---------------------------------------------------------------- RTCP feedback

static void OnReceivingRtcpSignal(GObject*, GstBuffer* buffer, gpointer self)
{
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    auto feedback = ParseRtcpFeedback(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
    if (!feedback) {
        LOG(Halvoren::Logger::Warning, kCategory, "%s", "Dropped an RTCP packet that does not parse");
        return;
    }
    if (feedback->rembBps || !feedback->reports.empty())
        static_cast<PeerConnection*>(self)->HandleRtcpFeedback(std::move(*feedback));
}

// webrtcbin has no bandwidth estimator: the bitrate of our video senders follows the REMB cap and the
// loss of the receiver reports (SendRateController), read from the bundle's RTP session.
void PeerConnection::WatchRtcp()
{
    if (impl_->rtpSession || closed_)
        return;
    GstElement* rtpbin = nullptr;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(impl_->webrtc));
    GValue item = G_VALUE_INIT;
    while (!rtpbin && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "rtpbin") == 0)
            rtpbin = GST_ELEMENT(gst_object_ref(element));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    if (!rtpbin)
        return;
    GObject* session = nullptr;
    g_signal_emit_by_name(rtpbin, "get-internal-session", 0u, &session);
    gst_object_unref(rtpbin);
    if (!session)
        return;
    impl_->rtpSession = session;
    g_signal_connect(session, "on-receiving-rtcp", G_CALLBACK(OnReceivingRtcpSignal), this);
}

void PeerConnection::HandleRtcpFeedback(RtcpFeedback feedback)
{
    Post([this, feedback = std::move(feedback)] {
        std::vector<scoped_refptr<Transceiver>> transceivers;
        {
            std::lock_guard lock(mutex_);
            transceivers = transceivers_;
        }
        for (const auto& transceiver : transceivers) {
            auto sender = transceiver->senderImpl();
            if (sender->media_type() != MediaType::VIDEO || !sender->videoStream())
                continue;
            const uint32_t ssrc = sender->ssrc();
            // A REMB without SSRCs caps the whole connection.
            if (feedback.rembBps
                && (feedback.rembSsrcs.empty() || std::find(feedback.rembSsrcs.begin(), feedback.rembSsrcs.end(), ssrc) != feedback.rembSsrcs.end()))
                sender->OnRemb(*feedback.rembBps);
            for (const auto& report : feedback.reports)
                if (report.ssrc == ssrc)
                    sender->OnReceiverReport(report.fractionLost);
        }
    });
}

// ---------------------------------------------------------------- received media

namespace {
struct SinkContext {
    std::shared_ptr<VideoReceiveStream> video;
    std::shared_ptr<AudioReceiveStream> audio;
};

GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data)
{
    auto* context = static_cast<SinkContext*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
        if (context->video)
            context->video->OnAccessUnit(buffer, gst_sample_get_caps(sample));
        if (context->audio)
            context->audio->OnPayload(buffer);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}
} // namespace

void PeerConnection::HandlePadAdded(GstPad* pad)
{
    if (closed_ || GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    GstWebRTCRTPTransceiver* gstTransceiver = nullptr;
    g_object_get(pad, "transceiver", &gstTransceiver, nullptr);
    gchar* mid = nullptr;
    if (gstTransceiver) {
        g_object_get(gstTransceiver, "mid", &mid, nullptr);
        gst_object_unref(gstTransceiver);
    }
    const std::string midText = mid ? mid : "";
    g_free(mid);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const std::string encoding = s ? StructureString(s, "encoding-name") : "";
    int payload = -1;
    if (s)
        gst_structure_get_int(s, "payload", &payload);
    if (caps)
        gst_caps_unref(caps);
    const CodecInfo* codec = FindCodec(encoding);
    scoped_refptr<Transceiver> transceiver;
    std::string remoteText;
    {
        std::lock_guard lock(mutex_);
        transceiver = FindTransceiverByMid(midText);
        if (remoteDescription_)
            remoteDescription_->ToString(&remoteText);
    }
    auto discard = [&] {
        // Unbound media still has to flow somewhere, or webrtcbin stalls the bundle.
        GstElement* fakesink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(fakesink, "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(impl_->pipeline), fakesink);
        gst_element_sync_state_with_parent(fakesink);
        GstPad* sinkPad = gst_element_get_static_pad(fakesink, "sink");
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
    };
    if (!transceiver || !transceiver->receiverImpl() || !codec) {
        LOG(Halvoren::Logger::Warning, kCategory, "No receiver for media %s of mid %s", encoding.c_str(), midText.c_str());
        discard();
        return;
    }
    auto receiver = transceiver->receiverImpl();
    GstElement* depayloader = gst_element_factory_make(codec->depayloader, nullptr);
    GstElement* appsink = gst_element_factory_make("appsink", nullptr);
    if (!depayloader || !appsink) {
        discard();
        return;
    }
    g_object_set(appsink, "sync", FALSE, "async", FALSE, "max-buffers", guint(200), "drop", FALSE, nullptr);
    // Unconstrained, rtph264depay picks the length-prefixed form; our decoder takes Annex B access units.
    if (g_ascii_strcasecmp(codec->name, "H264") == 0) {
        GstCaps* accessUnits = gst_caps_from_string(codec->elementaryCaps);
        g_object_set(appsink, "caps", accessUnits, nullptr);
        gst_caps_unref(accessUnits);
    }
    auto* context = new SinkContext();
    if (codec->kind == MediaType::VIDEO) {
        SdpVideoFormat format(codec->name);
        for (const auto& section : SdpMessage::Parse(remoteText).sections) {
            if (section.mid != midText)
                continue;
            if (const SdpFmtp* fmtp = section.Fmtp(payload))
                format.parameters = fmtp->parameters;
            const auto colour = section.extensions.find(kColourSpaceUri);
            if (colour == section.extensions.end())
                continue;
            if (GstRTPHeaderExtension* extension = gst_rtp_header_extension_create_from_uri(kColourSpaceUri)) {
                gst_rtp_header_extension_set_id(extension, guint(colour->second));
                g_signal_emit_by_name(depayloader, "add-extension", extension);
                gst_object_unref(extension);
            }
        }
        // The requester lives in the receive stream, which the appsink owns, and in the remote track's
        // source, which the application may keep after the connection: it holds the appsink weakly, or
        // the appsink, the stream and its decoder would never be freed.
        std::shared_ptr<GWeakRef> weakSink(new GWeakRef, [](GWeakRef* ref) {
            g_weak_ref_clear(ref);
            delete ref;
        });
        g_weak_ref_init(weakSink.get(), appsink);
        auto requestKeyFrame = [weakSink] {
            auto* sinkElement = static_cast<GstElement*>(g_weak_ref_get(weakSink.get()));
            if (!sinkElement)
                return;
            // Upstream through the depayloader to webrtcbin, which sends a PLI.
            GstPad* sinkPad = gst_element_get_static_pad(sinkElement, "sink");
            gst_pad_push_event(sinkPad, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
            gst_object_unref(sinkPad);
            gst_object_unref(sinkElement);
        };
        context->video = std::make_shared<VideoReceiveStream>(engine_->videoDecoderFactory.get(), format,
                                                              receiver->videoSource(), requestKeyFrame);
        static_cast<ReceiverVideoSource*>(receiver->videoSource().get())->SetKeyFrameRequester(requestKeyFrame);
        std::lock_guard lock(receiver->streamMutex);
        receiver->videoStream = context->video;
        receiver->codecName = codec->name;
    } else {
        SdpAudioFormat format("opus", 48000, 2);
        for (const auto& section : SdpMessage::Parse(remoteText).sections)
            if (const SdpRtpMap* rtpmap = section.mid == midText ? section.RtpMap(payload) : nullptr) {
                const SdpFmtp* fmtp = section.Fmtp(payload);
                format = SdpAudioFormat(rtpmap->name, rtpmap->clock_rate, size_t(rtpmap->channels),
                                        fmtp ? fmtp->parameters : CodecParameterMap());
            }
        if (engine_->audioDecoderFactory)
            format = WithStandardMultiopusLayout(std::move(format), engine_->audioDecoderFactory->GetSupportedDecoders());
        auto track = scoped_refptr<AudioTrack>(static_cast<AudioTrack*>(receiver->track().get()));
        context->audio = std::make_shared<AudioReceiveStream>(engine_->audioDecoderFactory, format, receiver->audioSource(), track);
        engine_->audioState.AddStream(context->audio.get());
        std::lock_guard lock(receiver->streamMutex);
        receiver->audioStream = context->audio;
        receiver->codecName = codec->name;
    }
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = OnNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, context, [](gpointer p) {
        delete static_cast<SinkContext*>(p);
    });
    gst_bin_add_many(GST_BIN(impl_->pipeline), depayloader, appsink, nullptr);
    gst_element_link(depayloader, appsink);
    gst_element_sync_state_with_parent(appsink);
    gst_element_sync_state_with_parent(depayloader);
    GstPad* sinkPad = gst_element_get_static_pad(depayloader, "sink");
    if (gst_pad_link(pad, sinkPad) != GST_PAD_LINK_OK)
        LOG(Halvoren::Logger::Error, kCategory, "Could not link the receiver of mid %s", midText.c_str());
    gst_object_unref(sinkPad);
}

// ---------------------------------------------------------------- statistics

namespace {
struct StatsRequest {
    scoped_refptr<PeerConnection> connection;
    scoped_refptr<RTCStatsCollectorCallback> callback;
    std::shared_ptr<std::atomic<bool>> delivered;
    std::function<scoped_refptr<RTCStatsReport>(const GstStructure*)> build;
};
} // namespace

// The local candidate of every candidate pair in webrtcbin's statistics.
static std::set<std::string> PairedLocalCandidateIds(const GstStructure* stats)
{
    std::set<std::string> ids;
    for (int i = 0; stats && i < gst_structure_n_fields(stats); ++i) {
        const GValue* value = gst_structure_get_value(stats, gst_structure_nth_field_name(stats, guint(i)));
        if (!GST_VALUE_HOLDS_STRUCTURE(value))
            continue;
        const GstStructure* s = gst_value_get_structure(value);
        if (gst_structure_has_name(s, "candidate-pair") && !StructureString(s, "local-candidate-id").empty())
            ids.insert(StructureString(s, "local-candidate-id"));
    }
    return ids;
}

void PeerConnection::GetStats(RTCStatsCollectorCallback* callback)
{
    if (!callback)
        return;
    scoped_refptr<RTCStatsCollectorCallback> keep(callback);
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    scoped_refptr<PeerConnection> self(this);

    // Our counters complete (and, without an answer, replace) webrtcbin's report.
    auto build = [self](const GstStructure* gstStats) {
        const int64_t now = TimeMicros();
        auto report = RTCStatsReport::Create(now);
        std::vector<scoped_refptr<Transceiver>> transceivers;
        {
            std::lock_guard lock(self->mutex_);
            transceivers = self->transceivers_;
        }
        std::map<std::string, std::string> outboundBySsrc, inboundBySsrc;
        const std::set<std::string> pairedLocalCandidates = PairedLocalCandidateIds(gstStats);
        if (gstStats) {
            const int fields = gst_structure_n_fields(gstStats);
            for (int i = 0; i < fields; ++i) {
                const char* fieldName = gst_structure_nth_field_name(gstStats, guint(i));
                const GValue* value = gst_structure_get_value(gstStats, fieldName);
                if (!GST_VALUE_HOLDS_STRUCTURE(value))
                    continue;
                const GstStructure* s = gst_value_get_structure(value);
                const std::string type = gst_structure_get_name(s);
                const std::string id = StructureString(s, "id").empty() ? fieldName : StructureString(s, "id");
                double number = 0;
                auto num = [&](const char* field) -> std::optional<double> {
                    return StructureNumber(s, field, &number) ? std::optional<double>(number) : std::nullopt;
                };
                if (type == "inbound-rtp") {
                    auto stats = std::make_unique<RTCInboundRtpStreamStats>(id, now);
                    if (auto v = num("ssrc")) stats->ssrc = uint32_t(*v);
                    if (auto v = num("packets-received")) stats->packets_received = uint64_t(*v);
                    if (auto v = num("bytes-received")) stats->bytes_received = uint64_t(*v);
                    if (auto v = num("packets-lost")) stats->packets_lost = int64_t(*v);
                    if (auto v = num("jitter")) stats->jitter = *v;
                    if (auto v = num("pli-count")) stats->pli_count = uint32_t(*v);
                    if (auto v = num("nack-count")) stats->nack_count = uint32_t(*v);
                    stats->transport_id = StructureString(s, "transport-id");
                    if (stats->ssrc)
                        inboundBySsrc[std::to_string(*stats->ssrc)] = id;
                    report->AddStats(std::move(stats));
                } else if (type == "outbound-rtp") {
                    auto stats = std::make_unique<RTCOutboundRtpStreamStats>(id, now);
                    if (auto v = num("ssrc")) stats->ssrc = uint32_t(*v);
                    if (auto v = num("packets-sent")) stats->packets_sent = uint64_t(*v);
                    if (auto v = num("bytes-sent")) stats->bytes_sent = uint64_t(*v);
                    if (auto v = num("pli-count")) stats->pli_count = uint32_t(*v);
                    if (auto v = num("nack-count")) stats->nack_count = uint32_t(*v);
                    stats->transport_id = StructureString(s, "transport-id");
                    if (stats->ssrc)
                        outboundBySsrc[std::to_string(*stats->ssrc)] = id;
                    report->AddStats(std::move(stats));
                } else if (type == "remote-inbound-rtp") {
                    auto stats = std::make_unique<RTCRemoteInboundRtpStreamStats>(id, now);
                    if (auto v = num("ssrc")) stats->ssrc = uint32_t(*v);
                    if (auto v = num("packets-lost")) stats->packets_lost = int64_t(*v);
                    if (auto v = num("jitter")) stats->jitter = *v;
                    if (auto v = num("round-trip-time")) stats->round_trip_time = *v;
                    if (auto v = num("fraction-lost")) stats->fraction_lost = *v;
                    stats->local_id = StructureString(s, "local-id");
                    report->AddStats(std::move(stats));
                } else if (type == "candidate-pair") {
                    auto stats = std::make_unique<RTCIceCandidatePairStats>(id, now);
                    stats->local_candidate_id = StructureString(s, "local-candidate-id");
                    stats->remote_candidate_id = StructureString(s, "remote-candidate-id");
                    stats->nominated = true;
                    stats->state = "succeeded";
                    report->AddStats(std::move(stats));
                } else if (type == "local-candidate" || type == "remote-candidate") {
                    // webrtcbin 1.22 names local candidates "remote-candidate" and the other way round;
                    // the candidate pair tells which end is ours.
                    const bool remote = pairedLocalCandidates.empty() ? type == "remote-candidate"
                                                                      : !pairedLocalCandidates.count(id);
                    auto stats = std::make_unique<RTCIceCandidateStats>(id, now, remote);
                    stats->address = StructureString(s, "address");
                    if (auto v = num("port")) stats->port = int32_t(*v);
                    stats->candidate_type = StructureString(s, "candidate-type");
                    stats->protocol = StructureString(s, "protocol");
                    if (!remote && stats->address)
                        if (auto name = InterfaceOfAddress(*stats->address); !name.empty())
                            stats->network_interface = name;
                    report->AddStats(std::move(stats));
                } else if (type == "transport") {
                    auto stats = std::make_unique<RTCTransportStats>(id, now);
                    report->AddStats(std::move(stats));
                }
            }
        }
        // Kind, codec, track and frame counters from our own state.
        uint64_t bytesSent = 0, bytesReceived = 0;
        for (const auto& transceiver : transceivers) {
            const auto kind = transceiver->media_type() == MediaType::VIDEO ? "video" : "audio";
            if (auto video = transceiver->senderImpl()->videoStream()) {
                const auto counters = video->counters();
                const RTCOutboundRtpStreamStats* match = nullptr;
                for (const auto* outbound : report->GetStatsOfType<RTCOutboundRtpStreamStats>())
                    if (!match && !outbound->kind)
                        match = outbound;
                auto stats = std::make_unique<RTCOutboundRtpStreamStats>(
                    match ? match->id() : "outbound-" + transceiver->mid().value_or("?"), now);
                if (match)
                    *stats = *match;
                stats->kind = kind;
                stats->mid = transceiver->mid();
                stats->frames_encoded = counters.framesEncoded;
                stats->key_frames_encoded = counters.keyFramesEncoded;
                stats->frame_width = counters.width;
                stats->frame_height = counters.height;
                stats->frames_per_second = counters.framesPerSecond;
                stats->target_bitrate = counters.targetBps;
                stats->active = transceiver->senderImpl()->GetParameters().encodings[0].active;
                bytesSent += stats->bytes_sent.value_or(0);
                report->RemoveForUpdate(stats->id());
                report->AddStats(std::move(stats));
            }
            auto receiver = transceiver->receiverImpl();
            if (!receiver)
                continue;
            std::shared_ptr<VideoReceiveStream> video;
            std::shared_ptr<AudioReceiveStream> audio;
            std::string codecName;
            {
                std::lock_guard lock(receiver->streamMutex);
                video = receiver->videoStream;
                audio = receiver->audioStream;
                codecName = receiver->codecName;
            }
            if (!video && !audio)
                continue;
            const RTCInboundRtpStreamStats* match = nullptr;
            for (const auto* inbound : report->GetStatsOfType<RTCInboundRtpStreamStats>())
                if (!match && !inbound->kind)
                    match = inbound;
            auto stats = std::make_unique<RTCInboundRtpStreamStats>(
                match ? match->id() : "inbound-" + transceiver->mid().value_or("?"), now);
            if (match)
                *stats = *match;
            stats->kind = kind;
            stats->mid = transceiver->mid();
            stats->track_identifier = receiver->track()->id();
            stats->codec_id = codecName;
            if (video) {
                const auto counters = video->counters();
                stats->frames_received = counters.framesReceived;
                stats->frames_decoded = counters.framesDecoded;
                stats->key_frames_decoded = counters.keyFramesDecoded;
                stats->frames_dropped = counters.framesDropped;
                stats->frame_width = counters.width;
                stats->frame_height = counters.height;
                stats->frames_per_second = counters.framesPerSecond;
                stats->freeze_count = counters.freezeCount;
            }
            if (audio) {
                stats->audio_level = audio->audioLevel();
                stats->total_samples_received = audio->totalSamples();
                stats->total_audio_energy = audio->totalEnergy();
            }
            bytesReceived += stats->bytes_received.value_or(0);
            report->RemoveForUpdate(stats->id());
            report->AddStats(std::move(stats));
        }
        for (const auto* transport : report->GetStatsOfType<RTCTransportStats>()) {
            auto stats = std::make_unique<RTCTransportStats>(*transport);
            stats->bytes_sent = bytesSent;
            stats->bytes_received = bytesReceived;
            for (const auto* pair : report->GetStatsOfType<RTCIceCandidatePairStats>())
                stats->selected_candidate_pair_id = pair->id();
            report->RemoveForUpdate(stats->id());
            report->AddStats(std::move(stats));
        }
        for (const auto* pair : report->GetStatsOfType<RTCIceCandidatePairStats>()) {
            auto stats = std::make_unique<RTCIceCandidatePairStats>(*pair);
            stats->bytes_sent = bytesSent;
            stats->bytes_received = bytesReceived;
            report->RemoveForUpdate(stats->id());
            report->AddStats(std::move(stats));
        }
        return report;
    };

    auto deliver = [self, keep, delivered](scoped_refptr<RTCStatsReport> report) {
        if (delivered->exchange(true))
            return;
        self->signalingThread_->PostTask([keep, report] { keep->OnStatsDelivered(report); });
    };

    if (closed_) {
        deliver(build(nullptr));
        return;
    }
    // A report is always delivered: from our counters alone if webrtcbin does not answer in time.
    signalingThread_->PostDelayedTask([deliver, build] { deliver(build(nullptr)); }, TimeDelta::Millis(kStatsTimeoutMs));
    struct Context {
        std::function<void(scoped_refptr<RTCStatsReport>)> deliver;
        std::function<scoped_refptr<RTCStatsReport>(const GstStructure*)> build;
    };
    auto* context = new Context {deliver, build};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            std::unique_ptr<Context> context(static_cast<Context*>(data));
            const bool replied = gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED;
            const GstStructure* reply = replied ? gst_promise_get_reply(promise) : nullptr;
            context->deliver(context->build(reply));
            gst_promise_unref(promise);
        },
        context, nullptr);
    g_signal_emit_by_name(impl_->webrtc, "get-stats", nullptr, promise);
}

// ---------------------------------------------------------------- state and close

PeerConnectionInterface::SignalingState PeerConnection::signaling_state()
{
    std::lock_guard lock(mutex_);
    return closed_ ? kClosed : signalingState_;
}

PeerConnectionInterface::IceConnectionState PeerConnection::ice_connection_state()
{
    std::lock_guard lock(mutex_);
    return closed_ ? kIceConnectionClosed : iceConnectionState_;
}

PeerConnectionInterface::PeerConnectionState PeerConnection::peer_connection_state()
{
    std::lock_guard lock(mutex_);
    return closed_ ? PeerConnectionState::kClosed : connectionState_;
}

PeerConnectionInterface::IceGatheringState PeerConnection::ice_gathering_state()
{
    std::lock_guard lock(mutex_);
    return gatheringState_;
}

const SessionDescriptionInterface* PeerConnection::local_description() const
{
    std::lock_guard lock(mutex_);
    return localDescription_.get();
}

const SessionDescriptionInterface* PeerConnection::remote_description() const
{
    std::lock_guard lock(mutex_);
    return remoteDescription_.get();
}

const SessionDescriptionInterface* PeerConnection::pending_remote_description() const
{
    std::lock_guard lock(mutex_);
    return remoteIsPending_ ? remoteDescription_.get() : nullptr;
}

const SessionDescriptionInterface* PeerConnection::current_remote_description() const
{
    std::lock_guard lock(mutex_);
    return remoteIsPending_ ? nullptr : remoteDescription_.get();
}

PeerConnectionInterface::RTCConfiguration PeerConnection::GetConfiguration()
{
    std::lock_guard lock(mutex_);
    return configuration_;
}

RTCError PeerConnection::SetConfiguration(const RTCConfiguration& config)
{
    std::lock_guard lock(mutex_);
    if (config.bundle_policy != configuration_.bundle_policy)
        return RTCError(RTCErrorType::INVALID_MODIFICATION, "The bundle policy cannot change");
    configuration_ = config;
    return RTCError::OK();
}

void PeerConnection::RestartIce()
{
    if (closed_)
        return;
    restartIce_ = true;
    Post([this] { observer_->OnRenegotiationNeeded(); });
}

void PeerConnection::Close()
{
    if (closed_.exchange(true))
        return;
    // Let a callback already running on the signalling thread finish; none starts after this.
    if (!signalingThread_->IsCurrent())
        signalingThread_->BlockingCall([] {});
    std::vector<scoped_refptr<Transceiver>> transceivers;
    std::vector<scoped_refptr<DataChannel>> channels;
    {
        std::lock_guard lock(mutex_);
        transceivers = transceivers_;
        channels = channels_;
    }
    for (const auto& channel : channels)
        channel->Disconnect();
    for (const auto& transceiver : transceivers) {
        transceiver->senderImpl()->Detach();
        if (auto receiver = transceiver->receiverImpl()) {
            std::lock_guard lock(receiver->streamMutex);
            if (receiver->audioStream)
                engine_->audioState.RemoveStream(receiver->audioStream.get());
            if (auto* track = receiver->track().get())
                track->kind() == MediaStreamTrackInterface::kVideoKind
                    ? static_cast<VideoTrack*>(track)->set_state(MediaStreamTrackInterface::kEnded)
                    : static_cast<AudioTrack*>(track)->set_state(MediaStreamTrackInterface::kEnded);
        }
    }
    if (impl_->webrtc)
        g_signal_handlers_disconnect_by_data(impl_->webrtc, this);
    if (impl_->rtpSession) {
        g_signal_handlers_disconnect_by_data(impl_->rtpSession, this);
        g_object_unref(impl_->rtpSession);
        impl_->rtpSession = nullptr;
    }
    if (impl_->pipeline)
        gst_element_set_state(impl_->pipeline, GST_STATE_NULL);
    // The decoders go now, not with the last reference to the connection or its tracks.
    for (const auto& transceiver : transceivers)
        if (auto receiver = transceiver->receiverImpl()) {
            std::lock_guard lock(receiver->streamMutex);
            if (receiver->videoStream)
                receiver->videoStream->Stop();
            if (auto* source = static_cast<ReceiverVideoSource*>(receiver->videoSource().get()))
                source->SetKeyFrameRequester(nullptr);
        }
    for (const auto& transceiver : transceivers)
        if (transceiver->sinkPad) {
            gst_element_release_request_pad(impl_->webrtc, transceiver->sinkPad);
            gst_object_unref(transceiver->sinkPad);
            transceiver->sinkPad = nullptr;
        }
}

} // namespace Halvoren::RTC::Gst

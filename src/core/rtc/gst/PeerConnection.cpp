/*
 * Wraps a webrtcbin element, in a pipeline of its own, as a peer connection. Build configures the
 * element and connects its signals; the handlers record what they must under mutex_ and pass the
 * observer's part to the signalling thread through Post, which drops it once the connection is
 * closed. Calls from the application go the other way, into webrtcbin by signal or property, and
 * the resulting transceiver or channel is kept in a list that statistics and teardown copy before
 * they walk it. The observer is called without mutex_ held, so it may call back in. Close runs its
 * steps once, in a fixed order: callbacks, senders, signals, pipeline, decoders, pads.
 */
#include "rtc/gst/PeerConnection.h"

#include "log/Logger.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/gst/CodecTable.h"
#include "rtc/gst/DataChannel.h"
#include "rtc/gst/DtlsFingerprint.h"
#include "rtc/gst/GstUtils.h"
#include "rtc/gst/MediaEngine.h"
#include "rtc/gst/NiceAgent.h"
#include "rtc/gst/PeerConnectionDescriptions.h"
#include "rtc/gst/PeerConnectionRtcp.h"
#include "rtc/gst/ReceiveChain.h"
#include "rtc/gst/StatsBuilder.h"
#include "rtc/gst/Transceiver.h"
#include "rtc/pc/SdpMessage.h"

#include <gst/gst.h>
// webrtcbin's library API is marked unstable; 1.22 is the version we build against.
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

namespace Halvoren::RTC::Gst {

namespace {

constexpr const char* kCategory = "WebRTC";
constexpr int kStatsTimeoutMs = 2000;
constexpr int kIceCheckTimeoutMs = 8000;

// A state without a case of its own, the stable one included, comes out as kStable.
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

// The new state and anything unknown come out as kIceConnectionNew.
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

// Holds copies of its texts, so it can live on the stack for one OnIceCandidate call. The observer
// gets a pointer that ends with that call and has to copy what it wants to keep.
class LocalIceCandidate final : public IceCandidateInterface {
public:
    LocalIceCandidate(std::string mid, int index, std::string text) : mid_(std::move(mid)), index_(index), text_(std::move(text)) {}
    std::string sdp_mid() const override { return mid_; }
    int sdp_mline_index() const override { return index_; }
    bool ToString(std::string* out) const override
    {
        // A null target is allowed and is the only case that returns false.
        if (out)
            *out = text_;
        return out != nullptr;
    }

private:
    std::string mid_;
    int index_;
    std::string text_;
};

} // namespace

// ---------------------------------------------------------------- creation

scoped_refptr<PeerConnection> PeerConnection::Create(const RTCConfiguration& configuration, PeerConnectionObserver* observer,
                                                     Thread* signalingThread, std::shared_ptr<MediaEngine> engine,
                                                     RTCError* error)
{
    // The new object is owned from the start, so a failed Build releases it on return. Its
    // destructor then runs on a half-built connection, which is why the teardown tests the
    // pipeline and the element for null.
    scoped_refptr<PeerConnection> connection(
        new RefCountedObject<PeerConnection>(configuration, observer, signalingThread, std::move(engine)));
    if (!connection->Build(error))
        return nullptr;
    return connection;
}

// Only stores its arguments and creates the helpers. Everything that can fail is left to Build,
// which can report an error.
PeerConnection::PeerConnection(const RTCConfiguration& configuration, PeerConnectionObserver* observer,
                               Thread* signalingThread, std::shared_ptr<MediaEngine> engine)
    : configuration_(configuration), observer_(observer), signalingThread_(signalingThread), engine_(std::move(engine)),
      impl_(std::make_unique<Impl>()), descriptions_(std::make_unique<PeerConnectionDescriptions>(*this)),
      rtcp_(std::make_unique<PeerConnectionRtcp>(*this))
{
}

PeerConnection::~PeerConnection()
{
    // GStreamer requires an element to be in the NULL state before its last reference goes, and
    // Close brings the pipeline there. After an explicit Close this call does nothing.
    Close();
    // The map holds a reference to each jitter buffer, and those last until here, beyond Close.
    for (const auto& [ssrc, jitterBuffer] : impl_->jitterBuffers)
        gst_object_unref(jitterBuffer);
    if (impl_->pipeline)
        gst_object_unref(impl_->pipeline);
}

void PeerConnection::CreateOffer(CreateSessionDescriptionObserver* observer, const RTCOfferAnswerOptions& options)
{
    descriptions_->CreateOffer(observer, options);
}

void PeerConnection::CreateAnswer(CreateSessionDescriptionObserver* observer, const RTCOfferAnswerOptions& options)
{
    descriptions_->CreateAnswer(observer, options);
}

void PeerConnection::SetLocalDescription(SetSessionDescriptionObserver* observer, SessionDescriptionInterface* desc)
{
    // The first argument tells the sides apart: true for the local description, false for the
    // remote one.
    descriptions_->SetDescription(true, observer, desc);
}

void PeerConnection::SetRemoteDescription(SetSessionDescriptionObserver* observer, SessionDescriptionInterface* desc)
{
    descriptions_->SetDescription(false, observer, desc);
}

// These plain functions turn GObject's callbacks into method calls. The connection travels as a
// bare pointer without a reference, so Close has to disconnect them before the object can go.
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
// Only the name of the changed property is passed on; HandleStateNotify reads the value later, on
// the signalling thread.
static void OnNotifySignal(GObject*, GParamSpec* spec, gpointer self)
{
    static_cast<PeerConnection*>(self)->HandleStateNotify(g_param_spec_get_name(spec));
}

// Runs as the bus's sync handler on whichever thread posts the message. Every message is dropped
// here, so nothing queues up on the bus and no main loop has to empty it.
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
        // Both parse functions hand over the error and the debug text, so they are freed here.
        // g_clear_error accepts an error that stayed null.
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
    // Lets each failure below be a single return. The caller may pass no error object.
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
    // Turns the pipeline's floating reference into one of our own, dropped in the destructor. The
    // bin takes webrtcbin's floating reference in the same way, so impl_->webrtc is a borrowed
    // pointer that is good as long as the pipeline is.
    gst_object_ref_sink(impl_->pipeline);
    gst_bin_add(GST_BIN(impl_->pipeline), impl_->webrtc);
    g_object_set(impl_->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency",
                 guint(configuration_.jitter_buffer_latency_ms), nullptr);
    // The agent is adjusted here, before any description can start it gathering; settings made
    // after that would miss the first candidates.
    TurnOffPortMapping(impl_->webrtc);
    PaceConnectivityChecks(impl_->webrtc);
    EnlargeSocketBuffers(impl_->webrtc);
    if (GiveAgentLocalAddresses(impl_->webrtc) == 0) {
        // Nothing outside this machine can be reached: the connection fails now, not after its checks.
        noLocalCandidate_ = true;
        // Posted, so the observer hears of the failure from a task on the signalling thread and
        // not from inside Build. The flag is already set by then, which makes HandleStateNotify
        // ignore webrtcbin's own connection states.
        Post([this] { ReportTransportFailure("no network interface is up apart from loopback"); });
    }
    for (const auto& server : configuration_.servers) {
        for (const auto& url : server.urls) {
            if (url.rfind("stun:", 0) == 0) {
                const std::string value = "stun://" + url.substr(5);
                g_object_set(impl_->webrtc, "stun-server", value.c_str(), nullptr);
            } else if (url.rfind("turn:", 0) == 0 || url.rfind("turns:", 0) == 0) {
                // The two schemes differ in length, 6 characters for "turns:" and 5 for "turn:",
                // and what follows is kept whole, including any query such as "?transport=tcp".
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
    // Connected before the pipeline starts, so no signal is emitted unheard. All carry this as
    // their data, by which Close finds and disconnects them together.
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
    // Only an outright failure counts. A change that completes asynchronously is a normal result
    // for a pipeline and passes.
    if (gst_element_set_state(impl_->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return fail("The WebRTC pipeline did not start");
    return true;
}

// Runs a task on the signalling thread unless the connection is closed. closed_ is tested twice,
// now and when the task's turn comes, because Close may happen in between. The reference held by
// the posted closure keeps the connection alive that long, so tasks may capture a plain this.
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
    // Adding a track is adding a send-only transceiver. Each call makes a new one; an existing
    // transceiver without a track is not looked for or reused.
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
    // Any kind other than video is treated as audio.
    const MediaType kind = track->kind() == MediaStreamTrackInterface::kVideoKind ? MediaType::VIDEO : MediaType::AUDIO;
    // A requested sink pad makes webrtcbin create the sending transceiver.
    GstPad* pad = gst_element_request_pad_simple(impl_->webrtc, "sink_%u");
    // Without a pad there is no transceiver either, and nothing has been recorded yet that would
    // need undoing.
    if (!pad)
        return RTCError(RTCErrorType::INTERNAL_ERROR, "webrtcbin refused a sink pad");
    GstWebRTCRTPTransceiver* gstTransceiver = nullptr;
    // g_object_get returns a reference, which is released below once the wrapper is set up.
    g_object_get(pad, "transceiver", &gstTransceiver, nullptr);
    auto sender = make_ref_counted<Sender>(kind, "sender" + std::to_string(impl_->nextSenderId++), init.stream_ids);
    // The track is set before the transceiver enters the list, so GetSenders, which skips senders
    // without a track, shows this one from the start.
    sender->SetTrack(track.get());
    if (!init.send_encodings.empty()) {
        RtpParameters parameters = sender->GetParameters();
        // Only the first requested encoding is taken over: a list of three leaves one in the
        // sender's parameters.
        parameters.encodings = {init.send_encodings.front()};
        sender->SetParameters(parameters);
    }
    auto transceiver = make_ref_counted<Transceiver>(kind, sender, nullptr, init.direction, gstTransceiver);
    // The requested pad and our reference to it are kept until Close, which releases the pad to
    // webrtcbin and then drops the reference.
    transceiver->sinkPad = pad;
    if (gstTransceiver) {
        transceiver->SetDirectionWithError(init.direction);
        gst_object_unref(gstTransceiver);
    }
    // The lock covers just the insertion; the calls into webrtcbin above run without it.
    std::lock_guard lock(mutex_);
    transceivers_.push_back(transceiver);
    return scoped_refptr<RtpTransceiverInterface>(transceiver);
}

// Creates a transceiver that has no track to send. The caps given to webrtcbin name the codecs to
// offer, so for video they are built from what the decoder factory supports.
RTCErrorOr<scoped_refptr<RtpTransceiverInterface>> PeerConnection::AddTransceiver(MediaType media_type,
                                                                                  const RtpTransceiverInit& init)
{
    if (media_type != MediaType::AUDIO && media_type != MediaType::VIDEO)
        return RTCError(RTCErrorType::INVALID_PARAMETER, "Only audio and video transceivers");
    if (init.direction != RtpTransceiverDirection::kRecvOnly && init.direction != RtpTransceiverDirection::kInactive)
        return RTCError(RTCErrorType::UNSUPPORTED_OPERATION, "A sending transceiver needs a track");
    if (closed_)
        return RTCError(RTCErrorType::INVALID_STATE, "The connection is closed");
    // Alternatives are joined by ";" as the caps syntax wants, one structure for each codec.
    std::string capsText;
    if (media_type == MediaType::VIDEO) {
        const auto formats = engine_->videoDecoderFactory ? engine_->videoDecoderFactory->GetSupportedFormats()
                                                          : std::vector<SdpVideoFormat>();
        // A factory may list one codec several times, for instance once for each profile. The caps
        // text itself serves as the record of what is already in it, and the comma in the search
        // text ends the name, so a codec is not mistaken for a longer name that begins alike.
        for (const auto& format : formats) {
            const auto* codec = FindCodec(format.name);
            if (!codec || capsText.find(std::string("encoding-name=") + codec->name + ",") != std::string::npos)
                continue;
            // The payload type counter belongs to the connection and runs on from one codec and
            // transceiver to the next. If it stands at n, two video codecs take n and n+1 and a
            // following audio transceiver takes n+2; skipped formats use up no number.
            capsText += (capsText.empty() ? "" : ";") + std::string("application/x-rtp,media=video,encoding-name=")
                + codec->name + ",clock-rate=90000,payload=" + std::to_string(impl_->nextPayloadType++)
                + ",rtcp-fb-nack=true,rtcp-fb-nack-pli=true,rtcp-fb-ccm-fir=true,rtcp-fb-goog-remb=true";
        }
    } else {
        capsText = "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload="
            + std::to_string(impl_->nextPayloadType++);
    }
    // With no decoder factory, or no format the codec table knows, the text is empty and null is
    // passed in place of caps.
    GstCaps* caps = capsText.empty() ? nullptr : gst_caps_from_string(capsText.c_str());
    GstWebRTCRTPTransceiver* gstTransceiver = nullptr;
    g_signal_emit_by_name(impl_->webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps,
                          &gstTransceiver);
    if (caps)
        gst_caps_unref(caps);
    if (!gstTransceiver)
        return RTCError(RTCErrorType::INTERNAL_ERROR, "webrtcbin refused the transceiver");
    // The transceiver gets a sender even though it sends nothing; GetSenders leaves it out while
    // it has no track. Ids come from the counter that the other overload uses too, so no two
    // senders of a connection share one.
    auto sender = make_ref_counted<Sender>(media_type, "sender" + std::to_string(impl_->nextSenderId++), init.stream_ids);
    auto transceiver = make_ref_counted<Transceiver>(media_type, sender, nullptr, init.direction, gstTransceiver);
    gst_object_unref(gstTransceiver);
    std::lock_guard lock(mutex_);
    transceivers_.push_back(transceiver);
    return scoped_refptr<RtpTransceiverInterface>(transceiver);
}

// Takes the track off its sender and turns the sending half of the direction off. The transceiver
// itself stays in the list, so its position and its receiver are kept.
RTCError PeerConnection::RemoveTrackOrError(scoped_refptr<RtpSenderInterface> sender)
{
    std::lock_guard lock(mutex_);
    for (const auto& transceiver : transceivers_) {
        if (transceiver->sender() != sender)
            continue;
        transceiver->senderImpl()->SetTrack(nullptr);
        // Send-receive becomes receive-only and send-only becomes inactive; a transceiver that was
        // not sending keeps its direction.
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
    // Transceivers whose sender has no track, such as receive-only ones, are left out.
    for (const auto& transceiver : transceivers_)
        if (transceiver->senderImpl()->track())
            senders.push_back(transceiver->sender());
    return senders;
}

std::vector<scoped_refptr<RtpReceiverInterface>> PeerConnection::GetReceivers() const
{
    std::lock_guard lock(mutex_);
    std::vector<scoped_refptr<RtpReceiverInterface>> receivers;
    // Both AddTransceiver overloads start without a receiver, so a transceiver shows up here only
    // after it has been given one.
    for (const auto& transceiver : transceivers_)
        if (transceiver->receiver())
            receivers.push_back(transceiver->receiver());
    return receivers;
}

std::vector<scoped_refptr<RtpTransceiverInterface>> PeerConnection::GetTransceivers() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can walk it without the lock while transceivers are added.
    return {transceivers_.begin(), transceivers_.end()};
}

// Maps payload type to the stream and track ids of what is being sent. A transceiver counts only
// with both a sending chain (its appsrc) and a track.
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

// Maps payload type to the format parameters of the sending chains. One without parameters has no
// entry, which differs from an entry with empty text.
std::map<int, std::string> PeerConnection::SendingVideoFmtp() const
{
    std::map<int, std::string> fmtp;
    std::lock_guard lock(mutex_);
    for (const auto& transceiver : transceivers_)
        if (transceiver->appsrc && transceiver->sendFmtp)
            fmtp[transceiver->payloadType] = *transceiver->sendFmtp;
    return fmtp;
}

// Takes no lock although it walks transceivers_: the caller holds mutex_, as HandlePadAdded does.
// Returns null when no transceiver has the mid.
scoped_refptr<Transceiver> PeerConnection::FindTransceiverByMid(const std::string& mid) const
{
    for (const auto& transceiver : transceivers_)
        if (transceiver->mid() == mid)
            return transceiver;
    return nullptr;
}

// ---------------------------------------------------------------- data channels

RTCErrorOr<scoped_refptr<DataChannelInterface>> PeerConnection::CreateDataChannelOrError(const std::string& label,
                                                                                         const DataChannelInit* config)
{
    if (closed_)
        return RTCError(RTCErrorType::INVALID_STATE, "The connection is closed");
    // The message that opens a channel carries the label's length in 16 bits, so 65535 bytes still
    // fit and 65536 are refused.
    if (label.size() > 65535)
        return RTCError(RTCErrorType::INVALID_PARAMETER, "Label too long");
    GstStructure* options = gst_structure_new_empty("options");
    if (config) {
        gst_structure_set(options, "ordered", G_TYPE_BOOLEAN, config->ordered, "protocol", G_TYPE_STRING,
                          config->protocol.c_str(), "negotiated", G_TYPE_BOOLEAN, config->negotiated, nullptr);
        // Each limit goes in only when the caller set it. With neither, the options ask for no
        // limit and the channel delivers reliably.
        if (config->maxRetransmits)
            gst_structure_set(options, "max-retransmits", G_TYPE_INT, *config->maxRetransmits, nullptr);
        if (config->maxRetransmitTime)
            gst_structure_set(options, "max-packet-lifetime", G_TYPE_INT, *config->maxRetransmitTime, nullptr);
        // An id of our choosing makes sense only when both sides agreed on it beforehand;
        // otherwise, or when it is negative, webrtcbin is left to pick one.
        if (config->negotiated && config->id >= 0)
            gst_structure_set(options, "id", G_TYPE_INT, config->id, nullptr);
    }
    GstWebRTCDataChannel* channel = nullptr;
    g_signal_emit_by_name(impl_->webrtc, "create-data-channel", label.c_str(), options, &channel);
    gst_structure_free(options);
    if (!channel)
        return RTCError(RTCErrorType::INTERNAL_ERROR, "webrtcbin refused the data channel");
    // The wrapper is made while the reference returned by the signal is still held; that reference
    // is dropped right after.
    auto wrapped = make_ref_counted<DataChannel>(channel, this);
    gst_object_unref(channel);
    std::lock_guard lock(mutex_);
    channels_.push_back(wrapped);
    return scoped_refptr<DataChannelInterface>(wrapped);
}

// Takes over a channel the far side opened.
void PeerConnection::HandleDataChannel(GstWebRTCDataChannel* channel)
{
    if (closed_)
        return;
    auto wrapped = make_ref_counted<DataChannel>(channel, this);
    {
        // Recorded before the observer hears of it, so if Close comes first and the task below is
        // dropped, the channel is still in the list that Close disconnects.
        std::lock_guard lock(mutex_);
        channels_.push_back(wrapped);
    }
    Post([this, wrapped] { observer_->OnDataChannel(wrapped); });
}

// Returns false for a candidate that cannot be placed: none given, connection closed, no remote
// description yet, or no matching media section. True means passed on or held for a pending
// restart, not that the agent found it usable.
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
        // The mid decides first, and the line index is used only when no section matched. With two
        // sections, a candidate whose mid names the second gets index 1 whatever its own index
        // says; one with an empty mid and index 2 is out of range and refused. Empty mids are not
        // compared, since they would match a section that has none.
        for (size_t i = 0; i < remoteDescription_->number_of_mediasections(); ++i)
            if (!candidate->sdp_mid().empty() && remoteDescription_->mid(i) == candidate->sdp_mid())
                index = int(i);
        if (index < 0 && candidate->sdp_mline_index() >= 0
            && size_t(candidate->sdp_mline_index()) < remoteDescription_->number_of_mediasections())
            index = candidate->sdp_mline_index();
    }
    if (index < 0)
        return false;
    // The attribute may come with or without its SDP line prefix: "a=candidate:..." and
    // "candidate:..." both go on as the latter.
    const std::string attribute = text.rfind("a=", 0) == 0 ? text.substr(2) : text;
    {
        std::lock_guard lock(mutex_);
        // While a restart is pending, the agent still runs with the old credentials, and a
        // candidate of the new session would be tied to those. It waits here until
        // RestartIceTransport hands it over.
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
        // Until both sides have credentials there is no complete exchange to compare.
        if (local.ufrag.empty() || remote.ufrag.empty())
            return;
        // The first complete pair is only noted as the baseline; the agent is already starting
        // with it.
        if (agentLocal_.ufrag.empty()) {
            agentLocal_ = local;
            agentRemote_ = remote;
            return;
        }
        // An ordinary renegotiation keeps both pairs, and the transport runs on undisturbed.
        if (local == agentLocal_ && remote == agentRemote_)
            return;
        // Suppose A and B are in use and an offer brings A2. A2 with B differs from the baseline,
        // so the restart is marked as pending and candidates are held. The answer brings B2, then
        // A2 and B2 become the baseline and the agent restarts. Restarting at the offer would pair
        // new credentials with old ones.
        if (!answer) {
            iceRestartPending_ = true;
            return;
        }
        agentLocal_ = local;
        agentRemote_ = remote;
    }
    // Called after the block above has released mutex_, because the restart takes it again.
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
        // The pending flag is cleared and the held list emptied under one lock, so a candidate
        // arriving now is either in the list taken here or sees the flag down and goes straight to
        // webrtcbin.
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
    // A candidate's index is the position of its section in the remote description.
    for (size_t mline = 0; mline < sections.size(); ++mline)
        for (const auto& candidate : sections[mline].candidates)
            described.emplace_back(int(mline), candidate);
    // Candidates from the description go ahead of those that arrived later on their own, in the
    // order the far side gave them.
    remoteCandidates.insert(remoteCandidates.begin(), described.begin(), described.end());
    for (const auto& [index, attribute] : remoteCandidates)
        g_signal_emit_by_name(impl_->webrtc, "add-ice-candidate", guint(index), attribute.c_str());
    // Replays to the observer what a fresh gathering would look like: gathering, each known local
    // candidate, complete. gatheringState_ is not changed, so ice_gathering_state() does not show
    // this round.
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
                // Locked for each lookup and released before OnIceCandidate, so the observer can
                // call methods that take mutex_.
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

// Called by webrtcbin for each local candidate. The candidate is recorded at once and the observer
// told later. The record is what RestartIceTransport replays and what the end of gathering checks
// for emptiness, so it must not wait for the posted task.
void PeerConnection::HandleIceCandidate(unsigned mline, const char* candidate)
{
    const std::string text = candidate ? candidate : "";
    {
        std::lock_guard lock(mutex_);
        localCandidates_.emplace_back(mline, text.rfind("a=", 0) == 0 ? text.substr(2) : text);
    }
    // The mid is looked up when the task runs, not when the candidate arrives. If there is no
    // local description by then, the mid stays empty and the line index alone places the
    // candidate.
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

// The property is read when the task runs, so it reports the state current by then. If a state
// changes twice in quick succession, both tasks may read the second value; the first reports it,
// and the other finds it equal to the stored one and says nothing.
void PeerConnection::HandleStateNotify(const char* property)
{
    const std::string name = property ? property : "";
    Post([this, name] {
        // After GiveUpTransport the connection counts as failed for good; the state changes caused
        // by stopping the pipeline must not overwrite that.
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
            // Checked after the observer has heard that gathering is complete, so the failure
            // follows that event and does not precede it.
            bool noCandidate = false;
            {
                std::lock_guard lock(mutex_);
                noCandidate = converted == kIceGatheringComplete && localCandidates_.empty();
            }
            // The exchange makes this a single report, also when Build has already found no usable
            // address and set the flag.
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
            // Read anew, after the ICE state was reported, so the observer hears of ICE before the
            // connection that rests on it.
            GstWebRTCPeerConnectionState state;
            g_object_get(impl_->webrtc, "connection-state", &state, nullptr);
            auto converted = ToConnection(state);
            // DTLS alone proves only that the peer holds some certificate. Comparing it with the
            // fingerprint in the remote description ties it to the signalled peer, and this
            // happens before the observer can hear "connected".
            if (converted == PeerConnectionState::kConnected && !RemoteCertificateVerified()) {
                LOG(Halvoren::Logger::Error, kCategory, "%s",
                    "The peer's DTLS certificate does not match its fingerprint; the connection failed");
                GiveUpTransport();
                // The observer is told "failed" in place of "connected", through the same path as
                // any other failure.
                converted = PeerConnectionState::kFailed;
            }
            {
                std::lock_guard lock(mutex_);
                if (connectionState_ == converted)
                    return;
                connectionState_ = converted;
            }
            // Failed ICE and failed DTLS look the same in this state, so the stored ICE state
            // tells which to log. A given-up transport has already logged its own cause.
            if (converted == PeerConnectionState::kFailed && !transportGivenUp_)
                LOG(Halvoren::Logger::Error, kCategory, "Peer connection failed: %s",
                    ice_connection_state() == kIceConnectionFailed ? "no ICE candidate pair answered the connectivity checks"
                                                                   : "the DTLS handshake failed");
            observer_->OnConnectionChange(converted);
        }
    });
}

// Marks both ICE and the connection as failed. The callers run it on the signalling thread,
// directly or through a task, as it calls the observer itself.
void PeerConnection::ReportTransportFailure(const char* reason)
{
    LOG(Halvoren::Logger::Error, kCategory, "Peer connection failed: %s", reason);
    bool iceChanged = false, connectionChanged = false;
    {
        std::lock_guard lock(mutex_);
        // exchange returns the state before, so each observer call below is made only if that
        // state was not already failed; a second report logs but notifies nobody.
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

// Reads the ICE state and reports it if it changed. It is called for changes of two different
// properties, so the same state often comes in twice and the comparison below filters it.
void PeerConnection::ReportIceConnectionState()
{
    // webrtcbin's aggregate state is the starting value and stands when there is no transport to
    // ask yet.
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
    // Each entry into checking starts its own watch, so a connection that returns to checking
    // later is timed again.
    if (converted == kIceConnectionChecking)
        WatchIceChecks();
}

// libnice gives up on checks that nobody answers only after a minute or more (or never, while the far
// side has not said its candidates are complete): a connection still checking after a few seconds has
// failed, as a browser's would.
void PeerConnection::WatchIceChecks()
{
    // The round tells watches apart. If checking starts at 0 s, connects, and starts again at 6 s,
    // the task of round 1 fires at 8 s, finds round 2 current and leaves; round 2 gets its full 8
    // s, until 14 s.
    const uint64_t round = ++iceCheckRound_;
    // The task holds no reference to the connection, so its token has to be tested first: once
    // that has expired, this may be gone and the members named after it must not be read.
    signalingThread_->PostDelayedTask(
        [this, token = std::weak_ptr<int>(iceWatchToken_), round] {
            // The token is reset on this thread when the connection closes.
            if (token.expired() || transportGivenUp_ || round != iceCheckRound_
                || ice_connection_state() != kIceConnectionChecking)
                return;
            ReportTransportFailure("no ICE candidate pair answered the connectivity checks within 8 s");
        },
        TimeDelta::Millis(kIceCheckTimeoutMs));
}

// Copies the remote description out first, so the certificate check runs without mutex_.
bool PeerConnection::RemoteCertificateVerified()
{
    std::string remote;
    {
        std::lock_guard lock(mutex_);
        if (remoteDescription_)
            remoteDescription_->ToString(&remote);
    }
    return RemoteCertificateMatchesFingerprint(impl_->webrtc, remote);
}

// Stops all media and data of a connection whose transport cannot be trusted; the observer hears the
// data channels close and the connection fail.
void PeerConnection::GiveUpTransport()
{
    // Set before the pipeline stops, so that HandleStateNotify ignores the states the stop brings
    // about. closed_ stays false, and Close still has the rest of the teardown to do later.
    transportGivenUp_ = true;
    std::vector<scoped_refptr<Transceiver>> transceivers;
    std::vector<scoped_refptr<DataChannel>> channels;
    {
        std::lock_guard lock(mutex_);
        transceivers = transceivers_;
        channels = channels_;
    }
    // The senders are detached before the pipeline goes down, so no more frames are fed into
    // elements that are stopping.
    for (const auto& transceiver : transceivers)
        transceiver->senderImpl()->Detach();
    gst_element_set_state(impl_->pipeline, GST_STATE_NULL);
    for (const auto& channel : channels)
        channel->MarkClosed();
}

// Returns the text by value, or an empty string without a remote description, so callers need
// neither the lock nor the object.
std::string PeerConnection::RemoteDescriptionText() const
{
    std::lock_guard lock(mutex_);
    std::string text;
    if (remoteDescription_)
        remoteDescription_->ToString(&text);
    return text;
}

// ---------------------------------------------------------------- received media

void PeerConnection::HandlePadAdded(GstPad* pad)
{
    // Sink pads requested by AddTransceiver raise the same signal; only source pads carry received
    // media.
    if (closed_ || GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    // Handled right here on the emitting thread and not posted: data may flow as soon as the
    // signal returns, and an unlinked pad would fail its first buffers.
    const std::string mid = MidOfPad(pad);
    scoped_refptr<Transceiver> transceiver;
    std::string remoteText;
    {
        std::lock_guard lock(mutex_);
        transceiver = FindTransceiverByMid(mid);
        if (remoteDescription_)
            remoteDescription_->ToString(&remoteText);
    }
    // The transceiver may be null if no known one has the pad's mid. The chain is linked all the
    // same, and only the RTCP part below is skipped.
    LinkReceiveChain(impl_->pipeline, pad, mid, transceiver.get(), remoteText, *engine_);
    auto receiver = transceiver ? transceiver->receiverImpl() : nullptr;
    if (!receiver)
        return;
    uint32_t ssrc = 0;
    std::weak_ptr<VideoReceiveStream> videoStream;
    std::string codecName;
    {
        // streamMutex guards the receiver's streams, so their values are copied out here. Only a
        // weak reference to the video stream goes on, which leaves the decoder's lifetime with its
        // owner.
        std::lock_guard lock(receiver->streamMutex);
        ssrc = receiver->ssrc;
        videoStream = receiver->videoStream;
        codecName = receiver->codecName;
    }
    rtcp_->AskForLostPackets(ssrc, receiver->media_type() == MediaType::VIDEO, codecName, videoStream);
}

// ---------------------------------------------------------------- statistics

void PeerConnection::GetStats(RTCStatsCollectorCallback* callback)
{
    if (!callback)
        return;
    // Two routes may deliver the report, webrtcbin's reply and the timeout. This reference keeps
    // the callback alive until both are done with it.
    scoped_refptr<RTCStatsCollectorCallback> keep(callback);
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    scoped_refptr<PeerConnection> self(this);

    // Our counters complete (and, without an answer, replace) webrtcbin's report.
    auto build = [self](const GstStructure* gstStats) {
        std::vector<scoped_refptr<Transceiver>> transceivers;
        {
            // The list is copied so that the counters are collected without mutex_ held.
            std::lock_guard lock(self->mutex_);
            transceivers = self->transceivers_;
        }
        return BuildStatsReport(gstStats, CollectOwnStats(transceivers), TimeMicros());
    };

    auto deliver = [self, keep, delivered](scoped_refptr<RTCStatsReport> report) {
        // The first route to get here delivers and the other finds the flag set, so the callback
        // hears exactly one report. If webrtcbin replies after 2.5 s, the timeout at 2 s has
        // already answered and the reply is dropped.
        if (delivered->exchange(true))
            return;
        self->signalingThread_->PostTask([keep, report] { keep->OnStatsDelivered(report); });
    };

    // The pipeline of a closed connection is stopped and would not answer, so the report comes
    // from our counters. It is still delivered through a task, not from within this call.
    if (closed_) {
        deliver(build(nullptr));
        return;
    }
    // A report is always delivered: from our counters alone if webrtcbin does not answer in time.
    signalingThread_->PostDelayedTask([deliver, build] { deliver(build(nullptr)); }, TimeDelta::Millis(kStatsTimeoutMs));
    // Carries both closures through the promise's untyped pointer. They hold a reference to the
    // connection, which therefore lives until the promise is freed.
    struct Context {
        std::function<void(scoped_refptr<RTCStatsReport>)> deliver;
        std::function<scoped_refptr<RTCStatsReport>(const GstStructure*)> build;
    };
    // Freed with its promise, as in CreateDescription.
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            auto* context = static_cast<Context*>(data);
            // The callback runs when the promise has changed, so the wait returns at once with the
            // outcome. A promise that was interrupted or expired gives a null reply, and the
            // report is built without webrtcbin's part.
            const bool replied = gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED;
            const GstStructure* reply = replied ? gst_promise_get_reply(promise) : nullptr;
            context->deliver(context->build(reply));
        },
        new Context {deliver, build}, [](gpointer data) { delete static_cast<Context*>(data); });
    g_signal_emit_by_name(impl_->webrtc, "get-stats", nullptr, promise);
    gst_promise_unref(promise);
}

// ---------------------------------------------------------------- state and close

PeerConnectionInterface::SignalingState PeerConnection::signaling_state()
{
    std::lock_guard lock(mutex_);
    // closed_ overrides the stored state, because Close disconnects the signals and no last change
    // would be recorded.
    return closed_ ? kClosed : signalingState_;
}

PeerConnectionInterface::IceConnectionState PeerConnection::ice_connection_state()
{
    std::lock_guard lock(mutex_);
    // Takes mutex_ itself, so HandleStateNotify and the ICE watch ask for it only outside their
    // own locked blocks.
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
    // This enumeration is reported as last stored, also after Close.
    return gatheringState_;
}

const SessionDescriptionInterface* PeerConnection::local_description() const
{
    std::lock_guard lock(mutex_);
    // The pointer is borrowed: the connection keeps ownership, and the lock covers only the
    // reading of it. It must not be used once the description has been replaced or the connection
    // released.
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
    // One remote description is stored, and remoteIsPending_ says whether it is pending or
    // current. Of this accessor and the next, at most one returns it at any time.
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
    // The bundle policy is fixed by Build, so a configuration that changes it is refused whole and
    // the old one stays. Other values are only stored; this method does not touch webrtcbin.
    if (config.bundle_policy != configuration_.bundle_policy)
        return RTCError(RTCErrorType::INVALID_MODIFICATION, "The bundle policy cannot change");
    configuration_ = config;
    return RTCError::OK();
}

void PeerConnection::RestartIce()
{
    if (closed_)
        return;
    // Nothing restarts yet: the observer is asked to negotiate again, and the agent starts over in
    // FollowIceCredentials once changed credentials have been answered.
    restartIce_ = true;
    Post([this] { observer_->OnRenegotiationNeeded(); });
}

// Ends the connection; safe to repeat, since only the first call gets past the exchange. From that
// moment Post drops new tasks and those still queued do nothing.
void PeerConnection::Close()
{
    if (closed_.exchange(true))
        return;
    // Let a callback already running on the signalling thread finish; none starts after this. The
    // watch over ICE checks holds no reference: it finds its token gone.
    if (!signalingThread_->IsCurrent())
        signalingThread_->BlockingCall([this] { iceWatchToken_.reset(); });
    else
        iceWatchToken_.reset();
    std::vector<scoped_refptr<Transceiver>> transceivers;
    std::vector<scoped_refptr<DataChannel>> channels;
    {
        // The lists are copied so that the loops below run without mutex_, which the calls they
        // make could need.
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
            // The mix is given a bare pointer to the stream, so it is taken out while the receiver
            // still owns it.
            if (receiver->audioStream)
                engine_->audioState.RemoveStream(receiver->audioStream.get());
            // The track may outlive the connection in the application's hands and tells its holder
            // that nothing more will come. The cast follows the track's own kind.
            if (auto* track = receiver->track().get())
                track->kind() == MediaStreamTrackInterface::kVideoKind
                    ? static_cast<VideoTrack*>(track)->set_state(MediaStreamTrackInterface::kEnded)
                    : static_cast<AudioTrack*>(track)->set_state(MediaStreamTrackInterface::kEnded);
        }
    }
    // Done before the pipeline stops, so the state changes of stopping raise no handlers. Matching
    // by data removes every connection made with this, whichever signal it was for.
    if (impl_->webrtc)
        g_signal_handlers_disconnect_by_data(impl_->webrtc, this);
    // Our own reference to webrtcbin's inner element, with handlers of ours on it: the handlers go
    // first, as the pointer is not ours to use after the unref.
    if (impl_->rtpbin) {
        g_signal_handlers_disconnect_by_data(impl_->rtpbin, this);
        gst_object_unref(impl_->rtpbin);
        impl_->rtpbin = nullptr;
    }
    if (impl_->rtpSession) {
        g_signal_handlers_disconnect_by_data(impl_->rtpSession, this);
        g_object_unref(impl_->rtpSession);
        impl_->rtpSession = nullptr;
    }
    if (impl_->pipeline) {
        // Going to NULL ends the streaming threads, so nothing feeds the decoders that are stopped
        // below.
        gst_element_set_state(impl_->pipeline, GST_STATE_NULL);
        // webrtcbin keeps its data channel's SCTP elements locked and starts them from its own thread once
        // DTLS is up: started while the pipeline was going down, they would run on. That thread has
        // ended by the time the pipeline is NULL, so nothing starts after this.
        StopElementsLeftRunning(GST_BIN(impl_->pipeline));
    }
    // The decoders go now, not with the last reference to the connection or its tracks.
    for (const auto& transceiver : transceivers)
        if (auto receiver = transceiver->receiverImpl()) {
            std::lock_guard lock(receiver->streamMutex);
            // Releases the decoder while the stream object stays, so its counters can still be
            // read by GetStats after Close.
            if (receiver->videoStream)
                receiver->videoStream->Stop();
            // The source can live on with its track, so it must let go of the callback that asks
            // this connection for key frames.
            if (auto* source = static_cast<ReceiverVideoSource*>(receiver->videoSource().get()))
                source->SetKeyFrameRequester(nullptr);
        }
    for (const auto& transceiver : transceivers)
        if (transceiver->sinkPad) {
            // Releasing takes the pad off webrtcbin and the unref then drops our own reference.
            // The element is still valid here, because the pipeline that owns it is released only
            // in the destructor.
            gst_element_release_request_pad(impl_->webrtc, transceiver->sinkPad);
            gst_object_unref(transceiver->sinkPad);
            transceiver->sinkPad = nullptr;
        }
}

} // namespace Halvoren::RTC::Gst

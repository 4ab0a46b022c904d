/*
 * Asks webrtcbin for offers and answers, edits their text into what the observer receives, and
 * applies given descriptions to webrtcbin. Both directions have one shape: a heap-allocated
 * request travels with a GstPromise, the promise's callback takes out the result or the error, and
 * the rest runs in a task posted through the connection. An applied description is stored in the
 * connection, then webrtcbin's transceivers are matched with the parsed remote sections to make
 * receivers, tracks and streams. The connection's mutex_ covers that shared state and is released
 * before the observer hears of new tracks.
 */
#include "rtc/gst/PeerConnectionDescriptions.h"

#include "rtc/gst/PeerConnection.h"
#include "rtc/gst/PeerConnectionRtcp.h"

#include "log/Logger.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/gst/AudioCodecCaps.h"
#include "rtc/gst/GstUtils.h"
#include "rtc/gst/MediaEngine.h"
#include "rtc/gst/SendChain.h"
#include "rtc/gst/Transceiver.h"
#include "rtc/gst/VideoFmtp.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/pc/SdpMessage.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
// webrtcbin's library API is marked unstable; 1.22 is the version we build against.
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <random>
#include <set>

namespace Halvoren::RTC::Gst {

namespace {

constexpr const char* kCategory = "WebRTC";

// An empty result means success, so callers only test error.empty(). A promise that was
// interrupted or expired gives "no reply", while one that was answered without a structure counts
// as success, since a request need not have anything to hand back.
std::string PromiseError(GstPromise* promise, GstPromiseResult result)
{
    if (result != GST_PROMISE_RESULT_REPLIED)
        return "no reply";
    const GstStructure* reply = gst_promise_get_reply(promise);
    if (!reply)
        return {};
    GError* error = nullptr;
    // The GError that gst_structure_get hands out is a copy owned by us, so its message is taken
    // over into a string before it is freed.
    if (gst_structure_has_field(reply, "error") && gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr)
        && error) {
        std::string message = error->message;
        g_error_free(error);
        // An error without a message must not come back empty, as the callers would take it for
        // success.
        return message.empty() ? "error" : message;
    }
    return {};
}

// webrtcbin writes no media-level msid: add one line per stream to each sending section that lacks
// one, so that the far side names our tracks and streams.
std::string AddMsidLines(const std::string& text, const std::map<int, SenderIds>& senders)
{
    SdpMessage sdp = SdpMessage::Parse(text);
    // Maps a line's index to the lines that take its place. The original line has to be the first
    // of them, or it would vanish from the output.
    std::map<size_t, std::vector<std::string>> replaced;
    for (const auto& section : sdp.sections) {
        const SenderIds* ids = nullptr;
        // The first format that is one of our payload types names the sender. With formats 97 and
        // 96 and a sender at 96, 97 finds nothing and 96 matches. The digit test keeps out names
        // such as webrtc-datachannel, which atoi would turn into payload type 0.
        for (const auto& format : section.formats)
            if (!ids && format.find_first_not_of("0123456789") == std::string::npos && senders.count(std::atoi(format.c_str())))
                ids = &senders.at(std::atoi(format.c_str()));
        if (!ids || !section.msids.empty())
            continue;
        // The new lines go directly behind the section's a=mid line; a section without one is left
        // as it is.
        for (size_t i = section.first_line; i < section.end_line; ++i) {
            if (sdp.lines[i].attribute != "mid")
                continue;
            auto& lines = replaced[i] = {sdp.lines[i].text};
            // A lone "-" in place of the stream ID says that the track belongs to no stream. With
            // streams a and b and track cam, the loop below writes "a=msid:a cam" and "a=msid:b
            // cam" instead.
            if (ids->streamIds.empty())
                lines.push_back("a=msid:- " + ids->trackId);
            for (const auto& streamId : ids->streamIds)
                lines.push_back("a=msid:" + streamId + " " + ids->trackId);
        }
    }
    // SDP ends its lines with CRLF, the last one included, whatever the parsed text used.
    sdp.line_ending = "\r\n";
    sdp.final_line_ending = true;
    return sdp.ToString(replaced);
}

// webrtcbin keeps the bundle's credentials of its last offer and cannot restart ICE itself: a restart
// offer gets fresh ones, which webrtcbin hands to the ICE agent when the description is applied.
std::string WithFreshIceCredentials(const std::string& text)
{
    // The 64 characters that ICE allows in credentials. The index modulo 64 stays within 0 to 63,
    // so it does not reach the terminating zero, and as 64 divides the range of random_device no
    // character is favoured.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::random_device random;
    auto make = [&](size_t length) {
        std::string value;
        for (size_t i = 0; i < length; ++i)
            value += kAlphabet[random() % 64];
        return value;
    };
    // Six random bits per character give 96 bits for the ufrag and 192 for the password, above
    // ICE's minimum of 24 and 128.
    const std::string ufrag = make(16);
    const std::string pwd = make(32);
    SdpMessage sdp = SdpMessage::Parse(text);
    std::map<size_t, std::vector<std::string>> replaced;
    // One pair goes into all sections, because bundled sections share one transport. Only lines
    // that are already there are replaced; a section without credentials gets none.
    for (size_t i = 0; i < sdp.lines.size(); ++i)
        if (sdp.lines[i].attribute == "ice-ufrag")
            replaced[i] = {"a=ice-ufrag:" + ufrag};
        else if (sdp.lines[i].attribute == "ice-pwd")
            replaced[i] = {"a=ice-pwd:" + pwd};
    sdp.line_ending = "\r\n";
    sdp.final_line_ending = true;
    return sdp.ToString(replaced);
}

// webrtcbin's answer leaves out the plain NACK feedback that the offer gives a video codec, whatever the
// transceiver says, and the far side then does not answer our NACKs: it goes back into each video section
// for the codecs the section answers. The offer's RTX stays out: webrtcbin 1.22 does not reliably set up
// its RTX receiver for an answer, and without RTX the server sends lost packets again on the media SSRC,
// as libwebrtc does, which the jitter buffer takes like any other.
std::string WithOfferedNack(const std::string& answer, const std::string& offer)
{
    const SdpMessage offered = SdpMessage::Parse(offer);
    SdpMessage sdp = SdpMessage::Parse(answer);
    std::map<size_t, std::vector<std::string>> replaced;
    // Sections are paired by index, since an answer keeps the order of the offer's m-lines.
    for (size_t index = 0; index < sdp.sections.size() && index < offered.sections.size(); ++index) {
        const auto& section = sdp.sections[index];
        const auto& offerSection = offered.sections[index];
        // Port 0 marks a section that the answer rejects, so there is no codec to give feedback
        // for.
        if (section.media != "video" || offerSection.media != "video" || section.port == 0)
            continue;
        // Compares whole lines: "a=rtcp-fb:96 nack pli" must not pass for "a=rtcp-fb:96 nack", as
        // the first asks for a key frame and the second for lost packets.
        auto hasLine = [&](size_t from, size_t to, const std::string& text, const SdpMessage& in) {
            for (size_t i = from; i < to; ++i)
                if (in.lines[i].text == text)
                    return true;
            return false;
        };
        for (const auto& rtpmap : section.rtpmaps) {
            if (rtpmap.name == "rtx")
                continue;
            // The answer's payload type is looked up unchanged in the offer. If the offer has
            // "a=rtcp-fb:96 nack" and the answer only "a=rtcp-fb:96 nack pli", the plain line is
            // added behind the answer's rtpmap line of 96. If the answer has it already, nothing
            // is added twice.
            const std::string pt = std::to_string(rtpmap.payload_type);
            const std::string nack = "a=rtcp-fb:" + pt + " nack";
            if (hasLine(offerSection.first_line, offerSection.end_line, nack, offered)
                && !hasLine(section.first_line, section.end_line, nack, sdp))
                replaced[rtpmap.line] = {sdp.lines[rtpmap.line].text, nack};
        }
    }
    // With nothing to add, the answer goes back unchanged, line endings included.
    if (replaced.empty())
        return answer;
    sdp.line_ending = "\r\n";
    sdp.final_line_ending = true;
    return sdp.ToString(replaced);
}

} // namespace

void PeerConnectionDescriptions::CreateOffer(CreateSessionDescriptionObserver* observer,
                                             const PeerConnectionInterface::RTCOfferAnswerOptions& options)
{
    // The exchange uses up a requested restart, so one request restarts one offer. It has to stand
    // left of the ||: behind options.ice_restart it would be skipped when that is set, and the
    // flag would restart the following offer as well.
    const bool restart = connection_.restartIce_.exchange(false) || options.ice_restart;
    CreateDescription(true, observer, restart);
}

void PeerConnectionDescriptions::CreateAnswer(CreateSessionDescriptionObserver* observer,
                                              const PeerConnectionInterface::RTCOfferAnswerOptions&)
{
    bool restart = false;
    {
        // The lock covers just this read and must end before CreateDescription, which takes the
        // same mutex; a std::mutex cannot be locked twice by one thread.
        std::lock_guard lock(connection_.mutex_);
        restart = connection_.iceRestartPending_;
    }
    // The answer to a restarting offer restarts too.
    CreateDescription(false, observer, restart);
}

namespace {
// Travels through the promise as its user data. The references keep the connection and the
// observer alive until webrtcbin has answered or dropped the promise.
struct DescriptionRequest {
    scoped_refptr<PeerConnection> connection;
    scoped_refptr<CreateSessionDescriptionObserver> observer;
    bool offer;
    bool iceRestart;
};
// The same for applying a description; done updates the connection and runs before the observer is
// told the outcome.
struct SetRequest {
    scoped_refptr<PeerConnection> connection;
    scoped_refptr<SetSessionDescriptionObserver> observer;
    std::function<void(bool ok)> done;
};
} // namespace

// Returns before the description exists: the result reaches the observer later, in a task on the
// signalling thread. Offers and answers differ only in the signal, the name of the reply's field
// and the NACK lines added to an answer.
void PeerConnectionDescriptions::CreateDescription(bool offer, CreateSessionDescriptionObserver* observer, bool iceRestart)
{
    scoped_refptr<CreateSessionDescriptionObserver> keep(observer);
    // Goes straight to the thread, because the connection's own Post drops tasks once it is closed
    // and the observer would not hear of the failure.
    if (connection_.closed_) {
        connection_.signalingThread_->PostTask([keep] {
            if (keep)
                keep->OnFailure(RTCError(RTCErrorType::INVALID_STATE, "The connection is closed"));
        });
        return;
    }
    {
        // The send chains come before the request to webrtcbin, because the edits of its reply
        // find each sender's fmtp and msid by the payload type of its chain.
        std::lock_guard lock(connection_.mutex_);
        for (const auto& transceiver : connection_.transceivers_)
            EnsureSendChain(connection_.impl_->pipeline, *transceiver, *connection_.engine_, connection_.impl_->nextPayloadType);
    }
    // Each request goes with its promise: webrtcbin drops the requests it has not answered when it
    // stops, and a request freed only by its answer would keep this connection alive for good.
    auto* request = new DescriptionRequest {scoped_refptr<PeerConnection>(&connection_), keep, offer, iceRestart};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            auto* request = static_cast<DescriptionRequest*>(data);
            // The callback runs once the promise is settled, so this does not block but only reads
            // the outcome.
            const GstPromiseResult result = gst_promise_wait(promise);
            std::string error = PromiseError(promise, result);
            std::string text;
            if (error.empty()) {
                const GstStructure* reply = gst_promise_get_reply(promise);
                GstWebRTCSessionDescription* description = nullptr;
                // The reply's field is named after the request, "offer" or "answer". The structure
                // gives out a copy, which is freed below once its text is taken; if the field is
                // absent the pointer stays null and the request fails.
                gst_structure_get(reply, request->offer ? "offer" : "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION,
                                  &description, nullptr);
                if (description) {
                    text = NormaliseCodecNames(ToStdString(gst_sdp_message_as_text(description->sdp)));
                    gst_webrtc_session_description_free(description);
                } else {
                    error = "no description";
                }
            }
            // Taken out of the request because it is freed with the promise, which may happen
            // before the posted task runs.
            auto connection = request->connection;
            auto observer = request->observer;
            const bool offer = request->offer;
            const bool iceRestart = request->iceRestart;
            // If the connection closes before this task runs, Post drops it and the observer gets
            // no call for this request.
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
                // The NACK lines are compared with the remote description as it stands when this
                // task runs, which for an answer is the offer being answered.
                if (!offer)
                    sdp = WithOfferedNack(sdp, connection->RemoteDescriptionText());
                if (iceRestart)
                    sdp = WithFreshIceCredentials(sdp);
                // The edited text is parsed again, so an edit that broke it shows up here as a
                // failure. On success release() hands the description over to the observer.
                auto description = CreateSessionDescription(offer ? SdpType::kOffer : SdpType::kAnswer, sdp, &parseError);
                if (!description)
                    observer->OnFailure(RTCError(RTCErrorType::INTERNAL_ERROR, parseError.description));
                else
                    observer->OnSuccess(description.release());
            });
        },
        request, [](gpointer data) { delete static_cast<DescriptionRequest*>(data); });
    g_signal_emit_by_name(connection_.impl_->webrtc, offer ? "create-offer" : "create-answer", nullptr, promise);
    // webrtcbin holds its own reference while it works. Once ours is gone, the last one to let go
    // of the promise also deletes the request.
    gst_promise_unref(promise);
}

// Takes ownership of desc on all paths, also when it is refused. Refusals that are found here are
// posted to the signalling thread, so the observer is not called from within this method;
// webrtcbin's own verdict comes later through the promise.
void PeerConnectionDescriptions::SetDescription(bool local, SetSessionDescriptionObserver* observer, SessionDescriptionInterface* desc)
{
    std::unique_ptr<SessionDescriptionInterface> owned(desc);
    scoped_refptr<SetSessionDescriptionObserver> keep(observer);
    auto failLater = [&](RTCErrorType type, const std::string& message) {
        LOG(Halvoren::Logger::Error, kCategory, "Session description refused: %s", message.c_str());
        // Captures copies, since the task runs after this method and its locals are gone. It
        // bypasses Post for the same reason as in CreateDescription: a closed connection still
        // reports its failure.
        connection_.signalingThread_->PostTask([keep, type, message] {
            if (keep)
                keep->OnFailure(RTCError(type, message));
        });
    };
    if (connection_.closed_)
        return failLater(RTCErrorType::INVALID_STATE, "The connection is closed");
    if (!owned)
        return failLater(RTCErrorType::INVALID_PARAMETER, "No session description");
    if (owned->GetType() == SdpType::kRollback)
        return failLater(RTCErrorType::UNSUPPORTED_OPERATION, "Rollback is not supported");
    std::string text;
    owned->ToString(&text);
    // Only the text for webrtcbin is rewritten. The connection later stores a clone of the object
    // itself, so local code reads the layouts as the far side wrote them.
    if (!local && connection_.engine_->audioDecoderFactory)
        text = WithStandardMultiopusLayouts(text, connection_.engine_->audioDecoderFactory->GetSupportedDecoders());
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new(&sdp) != GST_SDP_OK
        || gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(text.data()), guint(text.size()), sdp) != GST_SDP_OK) {
        // A message that fails to parse has still been allocated. Until
        // gst_webrtc_session_description_new takes it over, each early return has to free it.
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
    // Rollback was refused above, so what is neither an offer nor a provisional answer is an
    // answer.
    const GstWebRTCSDPType gstType = type == SdpType::kOffer ? GST_WEBRTC_SDP_TYPE_OFFER
        : type == SdpType::kPrAnswer                           ? GST_WEBRTC_SDP_TYPE_PRANSWER
                                                               : GST_WEBRTC_SDP_TYPE_ANSWER;
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(gstType, sdp);
    scoped_refptr<PeerConnection> self(&connection_);
    // The done callback is a std::function, whose captures must be copyable, so the description
    // moves from a unique_ptr to a shared_ptr.
    auto shared = std::shared_ptr<SessionDescriptionInterface>(std::move(owned));
    auto* request = new SetRequest {self, keep, [self, local, shared](bool ok) {
                                        // When webrtcbin refuses the description, the stored ones
                                        // and the pending flag stay as they were.
                                        if (!ok)
                                            return;
                                        {
                                            std::lock_guard lock(self->mutex_);
                                            if (local) {
                                                self->localDescription_ = shared->Clone();
                                            } else {
                                                self->remoteDescription_ = shared->Clone();
                                                // A remote offer is pending until it is answered,
                                                // while a remote answer is current at once. So a
                                                // remote offer sets the flag and our local answer,
                                                // provisional or final, clears it below.
                                                self->remoteIsPending_ = shared->GetType() == SdpType::kOffer;
                                            }
                                            if (local && shared->GetType() != SdpType::kOffer)
                                                self->remoteIsPending_ = false;
                                        }
                                        // Called after the lock's scope has ended, as
                                        // OnRemoteDescriptionApplied below takes mutex_ itself. A
                                        // provisional answer counts as an answer here.
                                        self->FollowIceCredentials(shared->GetType() != SdpType::kOffer);
                                        // webrtcbin assigns mids and m-line indexes only once both
                                        // descriptions exist, so look again after each one.
                                        self->descriptions_->OnRemoteDescriptionApplied();
                                        self->rtcp_->WatchRtcp();
                                    }};
    // Freed with its promise, as in CreateDescription.
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            auto* request = static_cast<SetRequest*>(data);
            const std::string error = PromiseError(promise, gst_promise_wait(promise));
            auto connection = request->connection;
            auto observer = request->observer;
            auto done = request->done;
            connection->Post([observer, done, error] {
                // Comes before the observer's call, so that in OnSuccess the new description is
                // stored and the remote tracks have been announced.
                done(error.empty());
                if (!observer)
                    return;
                if (error.empty())
                    observer->OnSuccess();
                else
                    observer->OnFailure(RTCError(RTCErrorType::INVALID_PARAMETER, error));
            });
        },
        request, [](gpointer data) { delete static_cast<SetRequest*>(data); });
    g_signal_emit_by_name(connection_.impl_->webrtc, local ? "set-local-description" : "set-remote-description", description, promise);
    gst_promise_unref(promise);
    // webrtcbin works on its own copy after the signal returns, so ours can go now, together with
    // the SDP message it owns.
    gst_webrtc_session_description_free(description);
}

// Remote tracks come from our own parse of the remote description (webrtcbin's msid is empty with the
// media server); media binds on pad-added by the transceiver's mid.
void PeerConnectionDescriptions::OnRemoteDescriptionApplied()
{
    // Runs after local descriptions too and may run many times over the same remote one: what
    // exists already is found again and only missing transceivers and receivers are made. Without
    // a remote description there is nothing to do.
    std::string text;
    {
        std::lock_guard lock(connection_.mutex_);
        if (!connection_.remoteDescription_)
            return;
        connection_.remoteDescription_->ToString(&text);
    }
    const auto sections = SdpMessage::Parse(text).sections;
    std::vector<scoped_refptr<Transceiver>> added;
    {
        std::lock_guard lock(connection_.mutex_);
        GArray* gstTransceivers = nullptr;
        g_signal_emit_by_name(connection_.impl_->webrtc, "get-transceivers", &gstTransceivers);
        for (guint i = 0; gstTransceivers && i < gstTransceivers->len; ++i) {
            auto* gstTransceiver = g_array_index(gstTransceivers, GstWebRTCRTPTransceiver*, i);
            // The mid is not assigned before the answer exists: match by m-line index.
            guint mline = G_MAXUINT;
            // A transceiver without an m-line yet keeps G_MAXUINT, which fails the range check
            // below and is passed over until a later call.
            g_object_get(gstTransceiver, "mlineindex", &mline, nullptr);
            if (mline >= sections.size())
                continue;
            const SdpMediaSection* section = &sections[mline];
            const std::string midText = section->mid;
            if (midText.empty() || (section->media != "audio" && section->media != "video"))
                continue;
            scoped_refptr<Transceiver> transceiver;
            // Our wrapper is found by the identity of webrtcbin's object, which holds even while
            // no mid is set.
            for (const auto& t : connection_.transceivers_)
                if (t->gstTransceiver() == gstTransceiver)
                    transceiver = t;
            const MediaType kind = section->media == "video" ? MediaType::VIDEO : MediaType::AUDIO;
            // The direction is written from the far side's view: its sendrecv or sendonly means
            // that we receive.
            const bool remoteSends = section->direction == RtpTransceiverDirection::kSendRecv
                || section->direction == RtpTransceiverDirection::kSendOnly;
            // No wrapper means that webrtcbin made this transceiver itself for the remote
            // description. It starts as receive-only with a sender that has no streams.
            if (!transceiver) {
                auto sender = make_ref_counted<Sender>(kind, "sender" + std::to_string(connection_.impl_->nextSenderId++),
                                                       std::vector<std::string>());
                transceiver = make_ref_counted<Transceiver>(kind, sender, nullptr, RtpTransceiverDirection::kRecvOnly,
                                                            gstTransceiver);
                connection_.transceivers_.push_back(transceiver);
            }
            if (transceiver->mid() != midText)
                transceiver->set_mid(midText);
            // The mid above is set even if the far side sends nothing. A transceiver that has its
            // receiver keeps it, so a renegotiation neither replaces the track nor announces it
            // again.
            if (!remoteSends || transceiver->receiverImpl())
                continue;
            // The receiver is created once per transceiver with a track named by the remote msid.
            // With several msid lines, the last one names the track.
            const SdpMsid msid = section->msids.empty() ? SdpMsid() : section->msids.back();
            // Without a track ID the mid serves as one: a section with mid 0 and no msid gets a
            // track named "0".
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
            // Tracks without a stream ID share one stream. Audio with mid 0 and video with mid 1,
            // both without msid, end up together in "default".
            const std::string streamId = msid.stream_id.empty() || msid.stream_id == "-" ? "default" : msid.stream_id;
            // A new ID inserts an empty pointer, filled below. The map outlives this call, so a
            // track that a later description adds to a known stream ID joins the existing stream
            // object.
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
    // The observer is called only now that mutex_ is released, since it may call back into the
    // connection, whose methods need that mutex. By this point all new tracks have joined their
    // streams.
    for (const auto& transceiver : added) {
        auto receiver = transceiver->receiver();
        connection_.observer_->OnTrack(transceiver);
        connection_.observer_->OnAddTrack(receiver, receiver->streams());
    }
    // Audio and video of one stream would announce it twice; the set lets each stream through once
    // per call, after the track callbacks.
    std::set<MediaStreamInterface*> announced;
    for (const auto& transceiver : added)
        for (const auto& stream : transceiver->receiver()->streams())
            if (announced.insert(stream.get()).second)
                connection_.observer_->OnAddStream(stream);
}

} // namespace Halvoren::RTC::Gst

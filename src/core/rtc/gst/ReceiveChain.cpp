#include "rtc/gst/ReceiveChain.h"

#include "log/Logger.h"
#include "rtc/gst/AudioCodecCaps.h"
#include "rtc/gst/CodecTable.h"
#include "rtc/gst/GstUtils.h"
#include "rtc/gst/KeyFrameCatchUp.h"
#include "rtc/gst/MediaEngine.h"
#include "rtc/gst/Transceiver.h"
#include "rtc/pc/SdpMessage.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gst/video/video.h>
// webrtcbin's library API is marked unstable; 1.22 is the version we build against.
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

namespace Halvoren::RTC::Gst {

namespace {
constexpr const char* kCategory = "WebRTC";
// Marks the key-frame requests of the receive stream, which limits their rate.
constexpr const char* kOurKeyFrameRequest = "halvoren-receive-stream";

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
        if (context->video) {
            // How long the access unit waited behind the decoder: its running time against the clock's.
            int64_t waitedUs = 0;
            const GstSegment* segment = gst_sample_get_segment(sample);
            const GstClockTime now = gst_element_get_current_running_time(GST_ELEMENT(sink));
            if (segment && GST_BUFFER_PTS_IS_VALID(buffer) && GST_CLOCK_TIME_IS_VALID(now)) {
                const GstClockTime at = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
                if (GST_CLOCK_TIME_IS_VALID(at) && now > at)
                    waitedUs = int64_t((now - at) / GST_USECOND);
            }
            context->video->OnAccessUnit(buffer, gst_sample_get_caps(sample), waitedUs);
        }
        if (context->audio)
            context->audio->OnPayload(buffer);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void OnRtpPacket(GstBuffer* buffer, VideoReceiveStream& stream)
{
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp))
        return;
    const uint16_t sequenceNumber = gst_rtp_buffer_get_seq(&rtp);
    // Padding has no payload either, but its padding bit.
    const bool placeholder = gst_rtp_buffer_get_payload_len(&rtp) == 0 && !gst_rtp_buffer_get_padding(&rtp);
    gst_rtp_buffer_unmap(&rtp);
    stream.OnRtpPacket(sequenceNumber, placeholder);
}

void WatchSequenceNumbers(GstElement* depayloader, const std::shared_ptr<VideoReceiveStream>& stream)
{
    GstPad* sinkPad = gst_element_get_static_pad(depayloader, "sink");
    gst_pad_add_probe(
        sinkPad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto stream = static_cast<std::weak_ptr<VideoReceiveStream>*>(data)->lock();
            if (!stream)
                return GST_PAD_PROBE_OK;
            if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
                OnRtpPacket(GST_PAD_PROBE_INFO_BUFFER(info), *stream);
            if (GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info); list && (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST))
                for (guint i = 0; i < gst_buffer_list_length(list); ++i)
                    OnRtpPacket(gst_buffer_list_get(list, i), *stream);
            return GST_PAD_PROBE_OK;
        },
        new std::weak_ptr<VideoReceiveStream>(stream),
        [](gpointer data) { delete static_cast<std::weak_ptr<VideoReceiveStream>*>(data); });
    // The depayloader asks for a key frame, as a FIR, with every frame it drops while it waits for one:
    // only the receive stream's requests go on, as PLIs at its rate.
    gst_pad_add_probe(
        sinkPad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer) {
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            const GstStructure* s = gst_event_get_structure(event);
            return gst_video_event_is_force_key_unit(event) && !(s && gst_structure_has_field(s, kOurKeyFrameRequest))
                ? GST_PAD_PROBE_DROP
                : GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_object_unref(sinkPad);
}

} // namespace

std::string MidOfPad(GstPad* pad)
{
    GstWebRTCRTPTransceiver* gstTransceiver = nullptr;
    g_object_get(pad, "transceiver", &gstTransceiver, nullptr);
    gchar* mid = nullptr;
    if (gstTransceiver) {
        g_object_get(gstTransceiver, "mid", &mid, nullptr);
        gst_object_unref(gstTransceiver);
    }
    const std::string text = mid ? mid : "";
    g_free(mid);
    return text;
}

void LinkReceiveChain(GstElement* pipeline, GstPad* pad, const std::string& midText, Transceiver* transceiver,
                      const std::string& remoteSdp, MediaEngine& engine)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const std::string encoding = s ? StructureString(s, "encoding-name") : "";
    int payload = -1;
    guint ssrc = 0;
    if (s) {
        gst_structure_get_int(s, "payload", &payload);
        gst_structure_get_uint(s, "ssrc", &ssrc);
    }
    if (caps)
        gst_caps_unref(caps);
    const CodecInfo* codec = FindCodec(encoding);
    auto discard = [&] {
        // Unbound media still has to flow somewhere, or webrtcbin stalls the bundle.
        GstElement* fakesink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(fakesink, "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(pipeline), fakesink);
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
        // Either may have been made without the other; the one made is still floating and ours to free.
        for (GstElement* made : {depayloader, appsink})
            if (made)
                gst_object_unref(gst_object_ref_sink(made));
        LOG(Halvoren::Logger::Warning, kCategory, "Could not make the receive chain of %s for mid %s", encoding.c_str(),
            midText.c_str());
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
        for (const auto& section : SdpMessage::Parse(remoteSdp).sections) {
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
            // Upstream through the depayloader to webrtcbin's RTP session, which sends a PLI (all-headers
            // would make it a FIR, which libwebrtc keeps for a stream's start).
            GstPad* sinkPad = gst_element_get_static_pad(sinkElement, "sink");
            GstEvent* request = gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, FALSE, 0);
            gst_structure_set(gst_event_writable_structure(request), kOurKeyFrameRequest, G_TYPE_BOOLEAN, TRUE, nullptr);
            gst_pad_push_event(sinkPad, request);
            gst_object_unref(sinkPad);
            gst_object_unref(sinkElement);
        };
        context->video = std::make_shared<VideoReceiveStream>(engine.videoDecoderFactory.get(), format,
                                                              receiver->videoSource(), requestKeyFrame);
        static_cast<ReceiverVideoSource*>(receiver->videoSource().get())->SetKeyFrameRequester(requestKeyFrame);
        // After loss nothing fills, the depayloader drops what it cannot complete up to the next key
        // frame, and the receive stream hears of the gap from the sequence numbers.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(depayloader), "wait-for-keyframe"))
            g_object_set(depayloader, "wait-for-keyframe", TRUE, nullptr);
        WatchSequenceNumbers(depayloader, context->video);
        // After the receive stream counted them in the sequence.
        DropPlaceholderPackets(depayloader);
        std::lock_guard lock(receiver->streamMutex);
        receiver->videoStream = context->video;
        receiver->codecName = codec->name;
        receiver->ssrc = ssrc;
    } else {
        SdpAudioFormat format("opus", 48000, 2);
        for (const auto& section : SdpMessage::Parse(remoteSdp).sections)
            if (const SdpRtpMap* rtpmap = section.mid == midText ? section.RtpMap(payload) : nullptr) {
                const SdpFmtp* fmtp = section.Fmtp(payload);
                format = SdpAudioFormat(rtpmap->name, rtpmap->clock_rate, size_t(rtpmap->channels),
                                        fmtp ? fmtp->parameters : CodecParameterMap());
            }
        if (engine.audioDecoderFactory)
            format = WithStandardMultiopusLayout(std::move(format), engine.audioDecoderFactory->GetSupportedDecoders());
        auto track = scoped_refptr<AudioTrack>(static_cast<AudioTrack*>(receiver->track().get()));
        context->audio = std::make_shared<AudioReceiveStream>(engine.audioDecoderFactory, format, receiver->audioSource(), track);
        engine.audioState.AddStream(context->audio.get());
        std::lock_guard lock(receiver->streamMutex);
        receiver->audioStream = context->audio;
        receiver->codecName = codec->name;
        receiver->ssrc = ssrc;
    }
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = OnNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, context, [](gpointer p) {
        delete static_cast<SinkContext*>(p);
    });
    gst_bin_add_many(GST_BIN(pipeline), depayloader, appsink, nullptr);
    gst_element_link(depayloader, appsink);
    gst_element_sync_state_with_parent(appsink);
    gst_element_sync_state_with_parent(depayloader);
    GstPad* sinkPad = gst_element_get_static_pad(depayloader, "sink");
    if (gst_pad_link(pad, sinkPad) != GST_PAD_LINK_OK)
        LOG(Halvoren::Logger::Error, kCategory, "Could not link the receiver of mid %s", midText.c_str());
    gst_object_unref(sinkPad);
}

} // namespace Halvoren::RTC::Gst

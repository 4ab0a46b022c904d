/*
 * Builds the sending half of a transceiver inside a GStreamer pipeline. One call goes from codec
 * choice to a running chain: it picks a format, creates and configures the elements, links them
 * from the sink pad's side of the payloader back to appsrc, describes the stream to webrtcbin as
 * caps, and hands the sender a video or audio stream that feeds appsrc. Payload type, SSRC and
 * header extensions are set on the payloader and repeated in the caps, and the two must agree. For
 * video, one RtpPacer is shared by the pacing element, the send stream, the retransmission buffer
 * and the sender.
 */
#include "rtc/gst/SendChain.h"

#include "log/Logger.h"
#include "rtc/gst/AudioCodecCaps.h"
#include "rtc/gst/CodecTable.h"
#include "rtc/gst/MediaEngine.h"
#include "rtc/gst/RetransmissionBuffer.h"
#include "rtc/gst/RtpPacer.h"
#include "rtc/gst/RtpPacketSize.h"
#include "rtc/gst/Transceiver.h"
#include "rtc/gst/TransportSequence.h"
#include "rtc/gst/VideoFmtp.h"

#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gst/video/video.h>
// webrtcbin's library API is marked unstable; 1.22 is the version we build against.
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

namespace Halvoren::RTC::Gst {

namespace {
constexpr const char* kCategory = "WebRTC";
}

void EnsureSendChain(GstElement* pipeline, Transceiver& transceiver, MediaEngine& engine, int& nextPayloadType)
{
    // appsrc is stored near the end, after the last early return, so a call that gave up leaves it
    // null and a later call tries again.
    if (transceiver.appsrc || !transceiver.sinkPad)
        return;
    const MediaType kind = transceiver.media_type();
    const auto preferences = transceiver.codec_preferences();
    // For video this default is a placeholder: without a matching candidate codec stays null and
    // the call ends with the error below. For audio, opus at 48000 Hz with 2 channels is a real
    // fallback.
    SdpVideoFormat videoFormat("VP8");
    SdpAudioFormat audioFormat("opus", 48000, 2);
    const CodecInfo* codec = nullptr;
    if (kind == MediaType::VIDEO) {
        std::vector<SdpVideoFormat> candidates;
        for (const auto& preference : preferences)
            candidates.emplace_back(preference.name, CodecParameterMap(preference.parameters.begin(), preference.parameters.end()));
        // The factory is asked only when there are no preferences at all. Preferences that match
        // nothing in the codec table do not bring its formats back in.
        if (candidates.empty() && engine.videoEncoderFactory)
            candidates = engine.videoEncoderFactory->GetSupportedFormats();
        // The order of the candidates decides: the first name FindCodec knows wins. The assignment
        // in the condition leaves codec null when the last candidate fails too.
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
        // An audio candidate needs both a table entry and elementary caps; one that has just the
        // first is passed over for the next in order.
        for (const auto& candidate : candidates)
            if (FindCodec(candidate.name) && AudioElementaryCaps(candidate)) {
                codec = FindCodec(candidate.name);
                audioFormat = candidate;
                break;
            }
        if (!codec)
            codec = FindCodec(audioFormat.name);
    }
    // Empty for video by design. The check below returns when audio has no caps, which is what
    // makes the later *audioCaps valid.
    const auto audioCaps = kind == MediaType::AUDIO ? AudioElementaryCaps(audioFormat) : std::nullopt;
    if (!codec || (kind == MediaType::VIDEO ? !codec->elementaryCaps : !audioCaps)) {
        LOG(Halvoren::Logger::Error, kCategory, "%s", "No codec the network side can carry for this sender");
        return;
    }
    // Taken after the codec check, so a sender without a usable codec uses up no number. If
    // nextPayloadType is 100 on entry, this chain gets 100 and the next one 101.
    const int pt = nextPayloadType++;
    GstElement* appsrc = gst_element_factory_make("appsrc", nullptr);
    GstElement* payloader = gst_element_factory_make(codec->payloader, nullptr);
    if (!appsrc || !payloader) {
        LOG(Halvoren::Logger::Error, kCategory, "Missing GStreamer element %s", codec->payloader);
        return;
    }
    const std::string elementary = kind == MediaType::AUDIO ? *audioCaps : std::string(codec->elementaryCaps);
    GstCaps* caps = gst_caps_from_string(elementary.c_str());
    // With block off, a thread that pushes a frame does not wait when the queue reaches 8 MiB
    // (8,388,608 bytes). do-timestamp stamps buffers with the running time at which they arrive.
    // The guint64 cast matters: g_object_set is variadic and reads a 64-bit value for max-bytes.
    g_object_set(appsrc, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "block", FALSE,
                 "max-bytes", guint64(8 * 1024 * 1024), nullptr);
    gst_caps_unref(caps);
    // Our own SSRC, so that RTCP feedback finds its sender.
    const uint32_t ssrc = uint32_t(g_random_int_range(1, G_MAXINT32));
    // The random range excludes its upper bound, so the SSRC lies between 1 and G_MAXINT32 - 1 and
    // is never 0, which the statistics code takes to mean "not known yet".
    g_object_set(payloader, "pt", guint(pt), "mtu", guint(kRtpPacketSize), "ssrc", guint(ssrc), nullptr);
    transceiver.senderImpl()->set_ssrc(ssrc);
    // Not every payloader has this property, hence the lookup first. On the H.264 and H.265
    // payloaders, -1 sends the parameter sets with each IDR frame, so a receiver that joins late
    // can start at any of them.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(payloader), "config-interval"))
        g_object_set(payloader, "config-interval", -1, nullptr);
    // H.264's single NAL unit mode allows no aggregation packets.
    const bool singleNalUnit = kind == MediaType::VIDEO && g_ascii_strcasecmp(codec->name, "H264") == 0
        && videoFormat.parameters.count("packetization-mode") && videoFormat.parameters.at("packetization-mode") == "0";
    // Set by its text form, so the payloader's own enum type is not needed here. "none" puts each
    // NAL unit in a packet of its own; "zero-latency" may bundle units without waiting for a later
    // frame.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(payloader), "aggregate-mode"))
        gst_util_set_object_arg(G_OBJECT(payloader), "aggregate-mode", singleNalUnit ? "none" : "zero-latency");
    GstRTPHeaderExtension* colourExtension =
        kind == MediaType::VIDEO ? gst_rtp_header_extension_create_from_uri(kColourSpaceUri) : nullptr;
    // The ID has to be set before add-extension, as the payloader refuses an extension without
    // one. If the extension could not be created, both this step and the extmap field below are
    // skipped, so packets and caps stay in step.
    if (colourExtension) {
        gst_rtp_header_extension_set_id(colourExtension, kColourSpaceExtensionId);
        g_signal_emit_by_name(payloader, "add-extension", colourExtension);
    }
    // Room for the transport-wide sequence number in every video packet; the number itself is
    // written as the packet leaves the RTP session (TransportSequence).
    GstRTPHeaderExtension* sequenceExtension =
        kind == MediaType::VIDEO ? gst_rtp_header_extension_create_from_uri(kTransportSequenceUri) : nullptr;
    if (sequenceExtension) {
        gst_rtp_header_extension_set_id(sequenceExtension, kTransportSequenceExtensionId);
        g_signal_emit_by_name(payloader, "add-extension", sequenceExtension);
    }
    // Video packets leave paced, after the payloader: a large frame's packets are spread out.
    std::shared_ptr<RtpPacer> pacer = kind == MediaType::VIDEO ? std::make_shared<RtpPacer>() : nullptr;
    // May be null for video as well, when the identity element is missing. The payloader is then
    // linked straight to the sink pad, while the pacer still serves the stream and the
    // retransmission buffer.
    GstElement* pacing = pacer ? MakePacingElement(pacer) : nullptr;
    // The bin takes ownership of the elements, and elements must share a parent before they can be
    // linked.
    gst_bin_add_many(GST_BIN(pipeline), appsrc, payloader, nullptr);
    gst_element_link(appsrc, payloader);
    GstElement* last = payloader;
    if (pacing) {
        gst_bin_add(GST_BIN(pipeline), pacing);
        gst_element_link(payloader, pacing);
        last = pacing;
    }
    GstPad* src = gst_element_get_static_pad(last, "src");
    gst_pad_link(src, transceiver.sinkPad);
    gst_object_unref(src);
    if (transceiver.gstTransceiver()) {
        // For a codec named VP8 with clock rate 90000 and pt 100, the text starts
        // "application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000,payload=100". The
        // rtcp-fb fields become the feedback lines of the description.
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
        if (sequenceExtension)
            gst_caps_set_simple(preferred, ("extmap-" + std::to_string(kTransportSequenceExtensionId)).c_str(), G_TYPE_STRING,
                                kTransportSequenceUri, nullptr);
        // The offer names our SSRC even before the first frame: the media server drops unknown SSRCs.
        gst_caps_set_simple(preferred, "ssrc", G_TYPE_UINT, guint(ssrc), nullptr);
        g_object_set(transceiver.gstTransceiver(), "codec-preferences", preferred, nullptr);
        gst_caps_unref(preferred);
    }
    if (colourExtension)
        gst_object_unref(colourExtension);
    if (sequenceExtension)
        gst_object_unref(sequenceExtension);
    // Elements added to a pipeline that already runs do not take its state by themselves. The
    // order is from downstream to upstream, so that whatever appsrc sends meets elements that are
    // ready for it.
    if (pacing)
        gst_element_sync_state_with_parent(pacing);
    gst_element_sync_state_with_parent(payloader);
    gst_element_sync_state_with_parent(appsrc);
    // From here on the transceiver counts as having its chain.
    transceiver.appsrc = appsrc;
    transceiver.payloadType = pt;
    if (kind == MediaType::VIDEO) {
        transceiver.sendFmtp = FmtpText(videoFormat.parameters);
        auto stream = std::make_shared<VideoSendStream>(appsrc, engine.videoEncoderFactory.get(), videoFormat, pacer);
        // A PLI or FIR from the far side arrives as an upstream force-key-unit event from rtpbin.
        GstPad* srcPad = gst_element_get_static_pad(appsrc, "src");
        // The probe holds a weak pointer, so the pad does not keep the stream alive; once the
        // stream is gone, lock() yields null and the request is dropped. The heap-allocated
        // weak_ptr belongs to the probe and is deleted by its destroy callback.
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
        // NACKed packets go again on the media SSRC itself: no RTX stream is offered.
        auto retransmission = std::make_shared<RetransmissionBuffer>();
        retransmission->SetPacer(pacer);
        // The pad is the payloader's own, not that of the last element: it lies ahead of the
        // pacing element, so packets pass it before they wait.
        GstPad* payloaderSrc = gst_element_get_static_pad(payloader, "src");
        retransmission->Attach(payloaderSrc);
        gst_object_unref(payloaderSrc);
        stream->SetRetransmission(retransmission);
        // Has to follow SetRetransmission, since the move empties the local pointer.
        transceiver.senderImpl()->set_retransmission(std::move(retransmission));
        transceiver.senderImpl()->set_pacer(pacer);
        transceiver.senderImpl()->AttachVideo(stream);
    } else {
        // Audio gets no pacer, key-frame probe or retransmission buffer.
        auto stream = std::make_shared<AudioSendStream>(appsrc, engine.audioEncoderFactory, audioFormat, pt);
        transceiver.senderImpl()->AttachAudio(stream);
    }
}

} // namespace Halvoren::RTC::Gst

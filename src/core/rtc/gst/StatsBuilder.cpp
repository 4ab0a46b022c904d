/*
 * Merges webrtcbin's statistics with the counters of our own streams into one report.
 * CollectOwnStats first copies the state of the transceivers into plain values; BuildStatsReport
 * then works from that copy and webrtcbin's structure. It adds webrtcbin's records, replaces the
 * RTP records of our streams with completed copies, and last writes the summed bytes into
 * transports and candidate pairs. That order matters: the sums exist only after the stream loops,
 * and a record's kind, unset in webrtcbin's records, marks it as already taken by one of our
 * streams.
 */
#include "rtc/gst/StatsBuilder.h"

#include "rtc/gst/GstUtils.h"
#include "rtc/gst/NiceAgent.h"
#include "rtc/gst/Transceiver.h"

#include <gst/gst.h>

#include <map>
#include <optional>
#include <set>

namespace Halvoren::RTC::Gst {

namespace {

// The local candidate of every candidate pair in webrtcbin's statistics.
std::set<std::string> PairedLocalCandidateIds(const GstStructure* stats)
{
    // A null structure ends the loop before its first round and gives an empty set, which the
    // caller reads as "no pairs". Pairs that share a local candidate add its ID once.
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

// The records of webrtcbin's reply as they are; SSRC → record ID of the RTP streams.
void AddWebrtcbinRecords(RTCStatsReport& report, const GstStructure* gstStats, int64_t now,
                         std::map<uint32_t, std::string>& outboundBySsrc, std::map<uint32_t, std::string>& inboundBySsrc)
{
    // Gathered in a pass of its own, because a candidate's record may come before the pair that
    // names it.
    const std::set<std::string> pairedLocalCandidates = PairedLocalCandidateIds(gstStats);
    // The system's interfaces are listed once a report, and only when it has a local candidate.
    std::optional<std::map<std::string, std::string>> interfacesByAddress;
    const int fields = gst_structure_n_fields(gstStats);
    for (int i = 0; i < fields; ++i) {
        const char* fieldName = gst_structure_nth_field_name(gstStats, guint(i));
        const GValue* value = gst_structure_get_value(gstStats, fieldName);
        // Fields that hold no nested structure are not records and are skipped.
        if (!GST_VALUE_HOLDS_STRUCTURE(value))
            continue;
        const GstStructure* s = gst_value_get_structure(value);
        const std::string type = gst_structure_get_name(s);
        // Every record needs an ID in the report; one without an "id" field goes under the name of
        // the field that holds it.
        const std::string id = StructureString(s, "id").empty() ? fieldName : StructureString(s, "id");
        double number = 0;
        // A missing field gives nullopt and leaves the member unset, which is different from 0:
        // the merge below fills in our own counts only where a member is unset. The value is
        // copied out, so sharing number between calls does no harm.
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
            if (auto v = num("fir-count")) stats->fir_count = uint32_t(*v);
            if (auto v = num("nack-count")) stats->nack_count = uint32_t(*v);
            // Packets that a NACK brought back in time, as the jitter buffer counts them.
            const GstStructure* jitterBuffer = nullptr;
            // gst_structure_get hands out a copy of a nested structure, so it is ours to free. The
            // const_cast is there because the pointer is declared const.
            if (gst_structure_get(s, "gst-rtpjitterbuffer-stats", GST_TYPE_STRUCTURE, &jitterBuffer, nullptr) && jitterBuffer) {
                if (StructureNumber(jitterBuffer, "rtx-success-count", &number))
                    stats->retransmitted_packets_received = uint64_t(number);
                gst_structure_free(const_cast<GstStructure*>(jitterBuffer));
            }
            stats->transport_id = StructureString(s, "transport-id");
            // Lets the merge find this record by SSRC. A record without an SSRC stays out of the
            // map, and RecordOf can reach it only through its search for the first untaken record.
            if (stats->ssrc)
                inboundBySsrc[*stats->ssrc] = id;
            report.AddStats(std::move(stats));
        } else if (type == "outbound-rtp") {
            auto stats = std::make_unique<RTCOutboundRtpStreamStats>(id, now);
            if (auto v = num("ssrc")) stats->ssrc = uint32_t(*v);
            if (auto v = num("packets-sent")) stats->packets_sent = uint64_t(*v);
            if (auto v = num("bytes-sent")) stats->bytes_sent = uint64_t(*v);
            if (auto v = num("pli-count")) stats->pli_count = uint32_t(*v);
            if (auto v = num("fir-count")) stats->fir_count = uint32_t(*v);
            if (auto v = num("nack-count")) stats->nack_count = uint32_t(*v);
            stats->transport_id = StructureString(s, "transport-id");
            // Same rule as for inbound streams, in a map of its own: RecordOf casts what it finds
            // to the type the map stands for, so IDs of the two directions must not mix.
            if (stats->ssrc)
                outboundBySsrc[*stats->ssrc] = id;
            report.AddStats(std::move(stats));
        } else if (type == "remote-inbound-rtp") {
            auto stats = std::make_unique<RTCRemoteInboundRtpStreamStats>(id, now);
            if (auto v = num("ssrc")) stats->ssrc = uint32_t(*v);
            if (auto v = num("packets-lost")) stats->packets_lost = int64_t(*v);
            if (auto v = num("jitter")) stats->jitter = *v;
            if (auto v = num("round-trip-time")) stats->round_trip_time = *v;
            if (auto v = num("fraction-lost")) stats->fraction_lost = *v;
            stats->local_id = StructureString(s, "local-id");
            report.AddStats(std::move(stats));
        } else if (type == "candidate-pair") {
            auto stats = std::make_unique<RTCIceCandidatePairStats>(id, now);
            stats->local_candidate_id = StructureString(s, "local-candidate-id");
            stats->remote_candidate_id = StructureString(s, "remote-candidate-id");
            // Neither value is read from webrtcbin: each pair it lists is reported as nominated
            // and succeeded.
            stats->nominated = true;
            stats->state = "succeeded";
            report.AddStats(std::move(stats));
        } else if (type == "local-candidate" || type == "remote-candidate") {
            // webrtcbin 1.22 names local candidates "remote-candidate" and the other way round;
            // the candidate pair tells which end is ours.
            const bool remote = pairedLocalCandidates.empty() ? type == "remote-candidate" : !pairedLocalCandidates.count(id);
            // Say one pair names "a" as its local candidate. Record "a" then gets remote = false
            // whatever its type says, and a record "b" that no pair names as local gets true.
            // Without any pair the type's name decides.
            auto stats = std::make_unique<RTCIceCandidateStats>(id, now, remote);
            stats->address = StructureString(s, "address");
            if (auto v = num("port")) stats->port = int32_t(*v);
            stats->candidate_type = StructureString(s, "candidate-type");
            stats->protocol = StructureString(s, "protocol");
            if (!remote && stats->address) {
                // The optional tells "not asked yet" from "asked, and nothing found", so an empty
                // listing is not repeated for the next local candidate.
                if (!interfacesByAddress)
                    interfacesByAddress = InterfacesByAddress();
                if (const auto found = interfacesByAddress->find(*stats->address); found != interfacesByAddress->end())
                    stats->network_interface = found->second;
            }
            report.AddStats(std::move(stats));
        } else if (type == "transport") {
            report.AddStats(std::make_unique<RTCTransportStats>(id, now));
        }
    }
}

// The record of our stream: the one of its SSRC; without an SSRC (not known yet), the first record
// that no stream of ours took.
template <typename T>
const T* RecordOf(const RTCStatsReport& report, uint32_t ssrc, const std::map<uint32_t, std::string>& bySsrc)
{
    // A known SSRC is matched exactly or not at all. If its record is absent, or has a kind
    // because another stream took it, the result is null and the caller makes a new record instead
    // of borrowing a stranger's.
    if (ssrc) {
        const auto found = bySsrc.find(ssrc);
        const auto* record = found == bySsrc.end() ? nullptr : static_cast<const T*>(report.Get(found->second));
        return record && !record->kind ? record : nullptr;
    }
    // The kind check keeps two streams without an SSRC from getting the same record: the first
    // one's merged copy has its kind set, so the second moves on to the next record.
    for (const auto* record : report.GetStatsOfType<T>())
        if (!record->kind)
            return record;
    return nullptr;
}

} // namespace

OwnStats CollectOwnStats(const std::vector<scoped_refptr<Transceiver>>& transceivers)
{
    // The result holds copied values rather than streams, so building the report later touches
    // neither the transceivers nor their locks.
    OwnStats own;
    for (const auto& transceiver : transceivers) {
        // Just the senders with a video stream are collected; the outbound record of an audio
        // sender stays as webrtcbin gave it.
        if (auto video = transceiver->senderImpl()->videoStream())
        {
            const auto retransmission = transceiver->senderImpl()->retransmission();
            // A sender without a retransmission buffer reports default counters. Reading
            // encodings[0] relies on GetParameters returning at least one encoding.
            own.videoSenders.push_back({transceiver->mid(), transceiver->senderImpl()->ssrc(), video->counters(),
                                        retransmission ? retransmission->counters() : RetransmissionCounters(),
                                        transceiver->senderImpl()->GetParameters().encodings[0].active});
        }
        auto receiver = transceiver->receiverImpl();
        if (!receiver)
            continue;
        OwnStats::Receiver state;
        std::shared_ptr<VideoReceiveStream> video;
        std::shared_ptr<AudioReceiveStream> audio;
        {
            // The lock covers just the copying, so that the streams, codec name and SSRC belong
            // together. The shared pointers keep the streams alive afterwards, and their counters
            // are read without holding streamMutex.
            std::lock_guard lock(receiver->streamMutex);
            video = receiver->videoStream;
            audio = receiver->audioStream;
            state.codecName = receiver->codecName;
            state.ssrc = receiver->ssrc;
        }
        // A receiver that has no stream yet adds nothing; a record webrtcbin may have for it goes
        // into the report unmerged.
        if (!video && !audio)
            continue;
        state.kind = transceiver->media_type();
        state.mid = transceiver->mid();
        state.trackId = receiver->track()->id();
        if (video)
            state.video = video->counters();
        if (audio)
            state.audio = OwnStats::Receiver::Audio {audio->audioLevel(), audio->totalSamples(), audio->totalEnergy()};
        own.receivers.push_back(std::move(state));
    }
    return own;
}

scoped_refptr<RTCStatsReport> BuildStatsReport(const GstStructure* gstStats, const OwnStats& own, int64_t now)
{
    auto report = RTCStatsReport::Create(now);
    std::map<uint32_t, std::string> outboundBySsrc, inboundBySsrc;
    // Without webrtcbin's structure both maps stay empty and the report consists of our own
    // streams alone.
    if (gstStats)
        AddWebrtcbinRecords(*report, gstStats, now, outboundBySsrc, inboundBySsrc);

    // Kind, codec, track and frame counters from our own state.
    uint64_t bytesSent = 0, bytesReceived = 0;
    for (const auto& sender : own.videoSenders) {
        // match points into the report, so it is good only until RemoveForUpdate below; its ID and
        // contents are copied before that.
        const auto* match = RecordOf<RTCOutboundRtpStreamStats>(*report, sender.ssrc, outboundBySsrc);
        // Keeping webrtcbin's ID means that records which refer to this one, such as a
        // remote-inbound record through its local_id, still find it. Without a match the ID comes
        // from the mid: "outbound-0" for mid "0", "outbound-?" when there is none yet.
        auto stats = std::make_unique<RTCOutboundRtpStreamStats>(match ? match->id() : "outbound-" + sender.mid.value_or("?"), now);
        // Copied first, so that the assignments below win over webrtcbin's values, while members
        // they leave alone, such as packets and bytes, survive.
        if (match)
            *stats = *match;
        stats->kind = "video";
        stats->mid = sender.mid;
        stats->frames_encoded = sender.counters.framesEncoded;
        stats->total_encode_time = sender.counters.totalEncodeTime;
        stats->key_frames_encoded = sender.counters.keyFramesEncoded;
        stats->frames_dropped = sender.counters.framesDropped;
        stats->frame_width = sender.counters.width;
        stats->frame_height = sender.counters.height;
        stats->frames_per_second = sender.counters.framesPerSecond;
        stats->target_bitrate = sender.counters.targetBps;
        stats->retransmitted_packets_sent = sender.retransmission.packetsSent;
        stats->retransmitted_bytes_sent = sender.retransmission.bytesSent;
        // The NACKs and key-frame requests that reached our sender, where webrtcbin gave no count.
        if (!stats->nack_count)
            stats->nack_count = uint32_t(sender.retransmission.requests);
        // A count of 0 from webrtcbin is a count and stays; just an unset one is replaced.
        if (!stats->pli_count)
            stats->pli_count = sender.counters.keyFrameRequests;
        stats->active = sender.active;
        // Summed from the merged record; a stream for which webrtcbin gave no byte count adds 0.
        bytesSent += stats->bytes_sent.value_or(0);
        // The merged copy carries the same ID as the record it was made from, so the old one
        // leaves the report before the new one enters.
        report->RemoveForUpdate(stats->id());
        report->AddStats(std::move(stats));
    }
    for (const auto& receiver : own.receivers) {
        // The same steps as for senders: find, copy, complete, exchange. Receivers of both kinds
        // go through here, so bytesReceived covers audio and video.
        const auto* match = RecordOf<RTCInboundRtpStreamStats>(*report, receiver.ssrc, inboundBySsrc);
        auto stats = std::make_unique<RTCInboundRtpStreamStats>(match ? match->id() : "inbound-" + receiver.mid.value_or("?"), now);
        if (match)
            *stats = *match;
        stats->kind = receiver.kind == MediaType::VIDEO ? "video" : "audio";
        stats->mid = receiver.mid;
        stats->track_identifier = receiver.trackId;
        stats->codec_id = receiver.codecName;
        if (const auto& video = receiver.video) {
            stats->frames_received = video->framesReceived;
            stats->frames_decoded = video->framesDecoded;
            stats->total_decode_time = video->totalDecodeTime;
            stats->key_frames_decoded = video->keyFramesDecoded;
            stats->frames_dropped = video->framesDropped;
            stats->frame_width = video->width;
            stats->frame_height = video->height;
            stats->frames_per_second = video->framesPerSecond;
            stats->freeze_count = video->freezeCount;
            stats->total_freezes_duration = video->totalFreezesDuration;
            // The key-frame requests we made, where webrtcbin gave no count of the PLIs it sent.
            if (!stats->pli_count)
                stats->pli_count = video->keyFrameRequests;
            // For video, counts webrtcbin left out are reported as 0 instead of being absent.
            // Audio records skip this block and keep them unset.
            if (!stats->fir_count)
                stats->fir_count = 0;
            if (!stats->nack_count)
                stats->nack_count = 0;
            if (!stats->retransmitted_packets_received)
                stats->retransmitted_packets_received = 0;
        }
        if (const auto& audio = receiver.audio) {
            stats->audio_level = audio->level;
            stats->total_samples_received = audio->totalSamples;
            stats->total_audio_energy = audio->totalEnergy;
        }
        bytesReceived += stats->bytes_received.value_or(0);
        report->RemoveForUpdate(stats->id());
        report->AddStats(std::move(stats));
    }
    // Runs after both stream loops, since it needs their final sums. Two senders with 1000 and 500
    // bytes give bytes_sent = 1500, and each transport gets that whole sum, not a share of it.
    for (const auto* transport : report->GetStatsOfType<RTCTransportStats>()) {
        auto stats = std::make_unique<RTCTransportStats>(*transport);
        stats->bytes_sent = bytesSent;
        stats->bytes_received = bytesReceived;
        // The assignment repeats for each pair, so with several pairs the last one listed is
        // named; with none, the member stays unset.
        for (const auto* pair : report->GetStatsOfType<RTCIceCandidatePairStats>())
            stats->selected_candidate_pair_id = pair->id();
        report->RemoveForUpdate(stats->id());
        report->AddStats(std::move(stats));
    }
    // Pairs carry the same totals as the transports. As above, the change is made on a copy, which
    // then takes the old record's place under the same ID, so selected_candidate_pair_id still
    // points to it.
    for (const auto* pair : report->GetStatsOfType<RTCIceCandidatePairStats>()) {
        auto stats = std::make_unique<RTCIceCandidatePairStats>(*pair);
        stats->bytes_sent = bytesSent;
        stats->bytes_received = bytesReceived;
        report->RemoveForUpdate(stats->id());
        report->AddStats(std::move(stats));
    }
    return report;
}

} // namespace Halvoren::RTC::Gst

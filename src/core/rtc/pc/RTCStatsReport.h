/*
 * Holds the statistics of one request as typed records in a reference-counted report that owns
 * them. AddStats takes ownership of a record, and readers then find it by ID, by type or by
 * iterating over the report. The type string ties a record at run time to its C++ class:
 * GetStatsOfType and GetCandidates match on it before they cast, so each concrete class needs a
 * string of its own. A report reaches its requester as a pointer to const through
 * OnStatsDelivered.
 */
#pragma once

#include "rtc/base/RefCountInterface.h"
#include "rtc/base/ScopedRefptr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Halvoren::RTC {

// One statistics record; the fields that have no value were not measured.
class RTCStats {
public:
    RTCStats(std::string id, int64_t timestamp_us) : id_(std::move(id)), timestampUs_(timestamp_us) {}
    // Virtual because the report destroys its records through a unique_ptr to this base class.
    virtual ~RTCStats() = default;
    virtual const char* type() const = 0;
    const std::string& id() const { return id_; }
    int64_t timestamp_us() const { return timestampUs_; }

    // Unchecked downcast: T must be the record's real class or one of its bases, so compare type()
    // first. A wrong T is undefined behaviour, not an error the caller can catch.
    template <typename T>
    const T& cast_to() const
    {
        return static_cast<const T&>(*this);
    }

private:
    // Set once at construction and without a setter, so the key under which a report files the
    // record keeps matching it.
    std::string id_;
    int64_t timestampUs_;
};

class RTCCodecStats final : public RTCStats {
public:
    using RTCStats::RTCStats;
    // Static as well as returned by type(): GetStatsOfType reads T::kType without having an
    // object. A new record class needs both, with the same string.
    static constexpr const char kType[] = "codec";
    const char* type() const override { return kType; }
    std::optional<uint32_t> payload_type;
    std::optional<std::string> mime_type;
    std::optional<uint32_t> clock_rate;
    std::optional<uint32_t> channels;
    std::optional<std::string> sdp_fmtp_line;
};

// Fields shared by the RTP stream records. It leaves type() pure and has no kType, so it cannot be
// created by itself or be asked for with GetStatsOfType; query the derived classes instead.
class RTCRtpStreamStats : public RTCStats {
public:
    using RTCStats::RTCStats;
    std::optional<uint32_t> ssrc;
    std::optional<std::string> kind; // "audio" or "video"
    std::optional<std::string> transport_id;
    std::optional<std::string> codec_id;
};

class RTCInboundRtpStreamStats final : public RTCRtpStreamStats {
public:
    using RTCRtpStreamStats::RTCRtpStreamStats;
    static constexpr const char kType[] = "inbound-rtp";
    const char* type() const override { return kType; }
    std::optional<std::string> track_identifier;
    std::optional<std::string> mid;
    std::optional<uint64_t> packets_received;
    std::optional<uint64_t> bytes_received;
    // Signed, because RTP computes loss as packets expected less packets received, and duplicates
    // can push that below zero.
    std::optional<int64_t> packets_lost;
    std::optional<double> jitter; // seconds
    std::optional<uint32_t> frames_decoded;
    // A running total: divide by frames_decoded for the mean. 1.5 seconds over 300 frames is 5 ms
    // a frame. Check that both fields have a value and that the count is not zero.
    std::optional<double> total_decode_time; // seconds
    std::optional<uint32_t> key_frames_decoded;
    std::optional<uint32_t> frames_dropped;
    std::optional<uint32_t> frames_received;
    std::optional<uint32_t> frame_width;
    std::optional<uint32_t> frame_height;
    std::optional<double> frames_per_second;
    std::optional<uint32_t> freeze_count;
    std::optional<double> total_freezes_duration;
    std::optional<double> audio_level; // 0..1
    std::optional<double> total_audio_energy;
    std::optional<uint64_t> total_samples_received;
    // In WebRTC statistics these are also part of total_samples_received, so the concealed share
    // is this field over that one, without adding the two first.
    std::optional<uint64_t> concealed_samples;
    std::optional<uint32_t> pli_count;
    std::optional<uint32_t> fir_count;
    std::optional<uint32_t> nack_count;
    std::optional<uint64_t> retransmitted_packets_received;
    // Milliseconds, unlike the microseconds of timestamp_us(); multiply by 1000 before comparing
    // the two.
    std::optional<double> last_packet_received_timestamp; // ms
};

class RTCOutboundRtpStreamStats final : public RTCRtpStreamStats {
public:
    using RTCRtpStreamStats::RTCRtpStreamStats;
    static constexpr const char kType[] = "outbound-rtp";
    const char* type() const override { return kType; }
    std::optional<std::string> media_source_id;
    std::optional<std::string> mid;
    std::optional<uint64_t> packets_sent;
    std::optional<uint64_t> bytes_sent;
    std::optional<double> target_bitrate;
    std::optional<uint32_t> frames_encoded;
    // A total like the decoder's: the mean over an interval is the difference of two reports'
    // values divided by the difference of their frames_encoded.
    std::optional<double> total_encode_time; // seconds
    std::optional<uint32_t> key_frames_encoded;
    // Frames of the track given up before the encoder (it was still busy with earlier ones).
    std::optional<uint32_t> frames_dropped;
    std::optional<uint32_t> frame_width;
    std::optional<uint32_t> frame_height;
    std::optional<double> frames_per_second;
    std::optional<uint32_t> pli_count;
    std::optional<uint32_t> fir_count;
    std::optional<uint32_t> nack_count;
    std::optional<uint64_t> retransmitted_packets_sent;
    std::optional<uint64_t> retransmitted_bytes_sent;
    std::optional<bool> active;
};

// What the remote end reports about a stream sent from here, which in RTP arrives in RTCP receiver
// reports. Its loss and jitter therefore describe the outgoing direction, not the incoming one.
class RTCRemoteInboundRtpStreamStats final : public RTCRtpStreamStats {
public:
    using RTCRtpStreamStats::RTCRtpStreamStats;
    static constexpr const char kType[] = "remote-inbound-rtp";
    const char* type() const override { return kType; }
    std::optional<std::string> local_id;
    std::optional<int64_t> packets_lost;
    std::optional<double> jitter; // seconds
    std::optional<double> round_trip_time; // seconds
    std::optional<double> fraction_lost;
    std::optional<uint64_t> round_trip_time_measurements;
};

class RTCIceCandidatePairStats final : public RTCStats {
public:
    using RTCStats::RTCStats;
    static constexpr const char kType[] = "candidate-pair";
    const char* type() const override { return kType; }
    std::optional<std::string> transport_id;
    std::optional<std::string> local_candidate_id;
    std::optional<std::string> remote_candidate_id;
    std::optional<std::string> state;
    std::optional<bool> nominated;
    std::optional<uint64_t> bytes_sent;
    std::optional<uint64_t> bytes_received;
    std::optional<double> current_round_trip_time; // seconds
    std::optional<double> available_outgoing_bitrate;
};

// One class for both ends of a candidate pair. It has no kType, since its type string depends on
// the object, so GetStatsOfType does not compile for it; GetCandidates collects these records.
class RTCIceCandidateStats final : public RTCStats {
public:
    RTCIceCandidateStats(std::string id, int64_t timestamp_us, bool is_remote)
        : RTCStats(std::move(id), timestamp_us), is_remote(is_remote)
    {
    }
    const char* type() const override { return is_remote ? "remote-candidate" : "local-candidate"; }
    // Selects the string that type() returns, so changing it after construction also changes how
    // the record is classified.
    bool is_remote;
    std::optional<std::string> address;
    std::optional<int32_t> port;
    std::optional<std::string> protocol;
    std::optional<std::string> candidate_type; // "host", "srflx", "prflx", "relay"
    std::optional<std::string> relay_protocol;
    // The local network interface that carries a local candidate's address.
    std::optional<std::string> network_interface;
};

class RTCTransportStats final : public RTCStats {
public:
    using RTCStats::RTCStats;
    static constexpr const char kType[] = "transport";
    const char* type() const override { return kType; }
    std::optional<uint64_t> bytes_sent;
    std::optional<uint64_t> bytes_received;
    // In WebRTC statistics this is the ID of a candidate-pair record, to be looked up with Get;
    // expect null when the report has no such record.
    std::optional<std::string> selected_candidate_pair_id;
    std::optional<std::string> dtls_state;
};

// All records of one statistics request, by ID.
class RTCStatsReport : public RefCountInterface {
public:
    static scoped_refptr<RTCStatsReport> Create(int64_t timestamp_us);

    int64_t timestamp_us() const { return timestampUs_; }
    // False when a record with that ID exists already.
    bool AddStats(std::unique_ptr<RTCStats> stats);
    // Null when the ID is unknown. The report keeps ownership: the pointer is valid until the
    // record is removed or the report is destroyed, so hold a reference to the report while using
    // it.
    const RTCStats* Get(const std::string& id) const;
    // Removes a record so that a completed copy can take its place.
    void RemoveForUpdate(const std::string& id) { stats_.erase(id); }
    size_t size() const { return stats_.size(); }

    // Works for classes with a kType. The strings are compared by content, as comparing the char
    // pointers would only compare addresses. The result is in ID order, empty when nothing
    // matches, and its pointers belong to the report.
    template <typename T>
    std::vector<const T*> GetStatsOfType() const
    {
        std::vector<const T*> result;
        for (const auto& [id, stats] : stats_)
            if (std::string(stats->type()) == T::kType)
                result.push_back(static_cast<const T*>(stats.get()));
        return result;
    }
    std::vector<const RTCIceCandidateStats*> GetCandidates() const;

    // Iterates over pairs of ID and unique_ptr in the string order of the IDs, not in the order of
    // insertion. RemoveForUpdate invalidates an iterator to the record it erases.
    auto begin() const { return stats_.begin(); }
    auto end() const { return stats_.end(); }

protected:
    // Protected, like the destructor, so that reports are made through Create and end with their
    // last reference rather than on a stack or by a plain delete.
    explicit RTCStatsReport(int64_t timestamp_us) : timestampUs_(timestamp_us) {}
    ~RTCStatsReport() override = default;

private:
    int64_t timestampUs_;
    // Each key equals its record's id(), and no entry is null, because AddStats is what fills the
    // map. Adding other records does not move existing ones, so pointers handed out earlier stay
    // valid.
    std::map<std::string, std::unique_ptr<RTCStats>> stats_;
};

// Called once per request on the signalling thread.
class RTCStatsCollectorCallback : public RefCountInterface {
public:
    // The report comes by reference to the caller's pointer; copy the scoped_refptr to use the
    // records after this call returns.
    virtual void OnStatsDelivered(const scoped_refptr<const RTCStatsReport>& report) = 0;

protected:
    ~RTCStatsCollectorCallback() override = default;
};

} // namespace Halvoren::RTC

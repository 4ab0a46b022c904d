/*
 * Implements storing and looking up records in a statistics report, keyed by each record's own ID.
 */
#include "rtc/pc/RTCStatsReport.h"

#include "rtc/base/RefCountedObject.h"

namespace Halvoren::RTC {

scoped_refptr<RTCStatsReport> RTCStatsReport::Create(int64_t timestamp_us)
{
    return make_ref_counted<RTCStatsReport>(timestamp_us);
}

bool RTCStatsReport::AddStats(std::unique_ptr<RTCStats> stats)
{
    if (!stats)
        return false;
    const std::string id = stats->id();
    // A duplicate ID keeps the stored record; the new one is destroyed, since the caller has
    // already given up ownership.
    return stats_.emplace(id, std::move(stats)).second;
}

const RTCStats* RTCStatsReport::Get(const std::string& id) const
{
    const auto it = stats_.find(id);
    return it == stats_.end() ? nullptr : it->second.get();
}

std::vector<const RTCIceCandidateStats*> RTCStatsReport::GetCandidates() const
{
    std::vector<const RTCIceCandidateStats*> candidates;
    for (const auto& [id, stats] : stats_) {
        const std::string type = stats->type();
        // Both strings come from RTCIceCandidateStats alone, which is what makes the static_cast
        // valid.
        if (type == "local-candidate" || type == "remote-candidate")
            candidates.push_back(static_cast<const RTCIceCandidateStats*>(stats.get()));
    }
    return candidates;
}

} // namespace Halvoren::RTC

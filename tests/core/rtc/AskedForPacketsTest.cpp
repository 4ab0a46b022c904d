// Which received packets count as sent again: only one that answers a request of the jitter buffer,
// once, and only while the request is recent. A stale request must not mark the original packet that
// carries the same sequence number after the numbers wrapped, nor a duplicate the second time.
#include "rtc/gst/RetransmissionBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Halvoren::RTC::Gst::AskedForPackets;

namespace {

struct AskStep {
    bool ask; // a request, else a packet arriving
    uint16_t sequenceNumber;
    int64_t atUs;
    bool answers; // for a packet: marked as sent again
};

struct AskCase {
    const char* name;
    std::vector<AskStep> steps;
};

TEST(AskedForPackets, MarksOnlyAnswersToRecentRequests)
{
    constexpr int64_t keep = AskedForPackets::kKeepUs;
    const AskCase cases[] = {
        {"never asked for", {{false, 10, 0, false}}},
        {"asked for, then came", {{true, 10, 0, false}, {false, 11, 1000, false}, {false, 10, 40'000, true}}},
        {"a duplicate after the answer", {{true, 10, 0, false}, {false, 10, 40'000, true}, {false, 10, 50'000, false}}},
        {"asked for three times, answered once",
         {{true, 10, 0, false}, {true, 10, 30'000, false}, {true, 10, 60'000, false}, {false, 10, 70'000, true},
          {false, 10, 80'000, false}}},
        {"the request has expired", {{true, 10, 0, false}, {false, 10, keep + 1, false}}},
        {"across the wrap of sequence numbers",
         {{true, 65535, 0, false}, {true, 0, 0, false}, {false, 0, 20'000, true}, {false, 65535, 30'000, true}}},
        {"a new request after an old one expired",
         {{true, 10, 0, false}, {true, 20, keep + 10, false}, {false, 10, keep + 20, false}, {false, 20, keep + 30, true}}},
    };
    for (const auto& c : cases) {
        AskedForPackets asked;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const AskStep& step = c.steps[i];
            if (step.ask)
                asked.Asked(step.sequenceNumber, step.atUs);
            else
                EXPECT_EQ(asked.Answers(step.sequenceNumber, step.atUs), step.answers) << c.name << ", step " << i;
        }
    }
}

// Requests beyond the bound push out the oldest, so a receiver asking without answers keeps a bounded list.
TEST(AskedForPackets, KeepsABoundedNumberOfRequests)
{
    AskedForPackets asked;
    for (size_t n = 0; n <= AskedForPackets::kMaxAsked; ++n)
        asked.Asked(uint16_t(n), 0);
    EXPECT_FALSE(asked.Answers(0, 1));
    EXPECT_TRUE(asked.Answers(1, 1));
    EXPECT_TRUE(asked.Answers(uint16_t(AskedForPackets::kMaxAsked), 1));
}

} // namespace

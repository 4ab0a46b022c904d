#include "rtc/gst/RtpPacer.h"

#include "rtc/base/TimeUtils.h"

#include <gst/gst.h>

#include <algorithm>

namespace Halvoren::RTC::Gst {

void RtpPacer::SetTargetBitrate(int bps)
{
    targetBps_ = std::max(bps, 0);
}

void RtpPacer::SetLinkLimited(bool limited)
{
    linkLimited_ = limited;
}

int RtpPacer::PacingRateBps() const
{
    const int floor = linkLimited_ ? kLeastRateBps : kRoomyRateBps;
    return std::max(floor, int(std::min(double(targetBps_.load()) * kRateFactor, 2e9)));
}

int64_t RtpPacer::Book(size_t bytes, int64_t nowUs)
{
    const double rate = PacingRateBps();
    std::lock_guard lock(mutex_);
    // An idle line earns at most one interval's budget.
    lineFreeUs_ = std::max(lineFreeUs_, nowUs - kIntervalUs);
    const int64_t wait = std::max<int64_t>(0, lineFreeUs_ - nowUs);
    lineFreeUs_ += int64_t(double(bytes) * 8e6 / rate);
    return wait;
}

bool RtpPacer::AdmitRetransmission(size_t bytes, int64_t nowUs)
{
    // A share of the target even at the least: retransmissions never stand above a narrow link.
    const double target = std::max(double(targetBps_.load()), kLeastRateBps / kRateFactor);
    const double perUs = target * kRetransmissionShare / 8e6;
    const double capacity = perUs * double(kRetransmissionWindowUs);
    std::lock_guard lock(mutex_);
    retransmissionCredit_ = retransmissionCredit_ < 0
        ? capacity
        : std::min(capacity, retransmissionCredit_ + perUs * double(std::max<int64_t>(0, nowUs - retransmissionAtUs_)));
    retransmissionAtUs_ = nowUs;
    if (retransmissionCredit_ < double(bytes))
        return false;
    retransmissionCredit_ -= double(bytes);
    return true;
}

GstElement* MakePacingElement(std::shared_ptr<RtpPacer> pacer)
{
    // identity passes buffers on unchanged and signals each one on the streaming thread before it goes;
    // as it takes no lists, GStreamer hands it a list's packets one by one, in order.
    GstElement* identity = gst_element_factory_make("identity", nullptr);
    if (!identity)
        return nullptr;
    g_object_set(identity, "signal-handoffs", TRUE, "silent", TRUE, nullptr);
    g_signal_connect_data(
        identity, "handoff",
        G_CALLBACK(+[](GstElement*, GstBuffer* buffer, gpointer data) {
            auto& paced = **static_cast<std::shared_ptr<RtpPacer>*>(data);
            const int64_t wait = paced.Book(gst_buffer_get_size(buffer), TimeMicros());
            if (wait >= RtpPacer::kLeastSleepUs)
                g_usleep(gulong(wait));
        }),
        new std::shared_ptr<RtpPacer>(std::move(pacer)),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<RtpPacer>*>(data); }, GConnectFlags(0));
    return identity;
}

} // namespace Halvoren::RTC::Gst

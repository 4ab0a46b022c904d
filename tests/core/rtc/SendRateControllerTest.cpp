#include "rtc/SendRateController.h"

#include <gtest/gtest.h>

using namespace Halvoren::RTC;

namespace {

TEST(SendRateController, LossTableRembCapAndBounds)
{
    SendRateController controller(std::nullopt, std::nullopt);
    EXPECT_EQ(controller.TargetBps(), 300000);
    controller.OnReceiverReport(0.01); // low loss: +8 %
    EXPECT_EQ(controller.TargetBps(), 324000);
    controller.OnReceiverReport(0.05); // moderate loss: hold
    EXPECT_EQ(controller.TargetBps(), 324000);
    controller.OnReceiverReport(0.20); // heavy loss: × (1 − 0.5 × loss)
    EXPECT_EQ(controller.TargetBps(), 291600);
    controller.OnRemb(100000); // the receiver's cap wins when lower
    EXPECT_EQ(controller.TargetBps(), 100000);
    controller.OnRemb(5000000);
    EXPECT_EQ(controller.TargetBps(), 291600);

    // Bounds of the encoding: start capped by the maximum, never below the minimum.
    SendRateController capped(std::nullopt, 200000);
    EXPECT_EQ(capped.TargetBps(), 200000);
    for (int i = 0; i < 20; ++i)
        capped.OnReceiverReport(0.0);
    EXPECT_EQ(capped.TargetBps(), 200000);
    capped.SetBounds(250000, 400000);
    EXPECT_EQ(capped.TargetBps(), 250000);
    capped.OnReceiverReport(1.0);
    EXPECT_EQ(capped.TargetBps(), 250000);
    capped.OnReceiverReport(-3.0); // nonsense from the network is clamped
    EXPECT_GE(capped.TargetBps(), 250000);
}

} // namespace

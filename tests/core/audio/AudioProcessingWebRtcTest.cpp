/*
 * Feeds synthetic signals to the WebRTC audio processing wrapper. One test plays noise, returns a
 * delayed copy as microphone input and measures how much of it is removed; the other passes
 * formats that must be refused. For each 10 ms block the played side goes through
 * ProcessReverseStream first, then the delay is set, then ProcessStream handles the capture side.
 */
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "audio/AudioProcessingWebRtc.h"

using namespace Halvoren;
using namespace Halvoren::Stream;

namespace {

double Energy(const std::vector<int16_t>& samples, size_t begin, size_t end)
{
    // Summed in double, because one full-scale sample squared is already 2^30 and a 32-bit total
    // would overflow at the second.
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

} // namespace

// What is played comes back into the microphone 20 ms later at half strength; with echo
// cancellation on, the capture side hears far less of it once the canceller has converged.
TEST(AudioProcessingWebRtc, CancelsTheEchoOfWhatIsPlayed)
{
    auto processing = AudioProcessingWebRtc::Create();
    RTC::AudioProcessing::Config config;
    config.echo_canceller.enabled = true;
    processing->ApplyConfig(config);
    ASSERT_EQ(processing->Initialize(), 0);
    EXPECT_TRUE(processing->GetConfig().echo_canceller.enabled);

    const int rate = 16000;
    const RTC::AudioProcessing::StreamConfig stream(rate, 1);
    const size_t block = stream.num_frames();
    // 16000 / 50 = 320 samples, which is 20 ms and has to agree with set_stream_delay_ms below.
    const size_t delay = static_cast<size_t>(rate) / 50;
    // The fixed seed gives the same noise on every run, so the measured reduction is repeatable.
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0.0, 3000.0);
    const size_t blocks = 600; // six seconds
    std::vector<int16_t> far(block * blocks), input(block * blocks), output(block * blocks);
    for (auto& sample : far)
        sample = static_cast<int16_t>(std::clamp(gauss(random), -32767.0, 32767.0));
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = i >= delay ? static_cast<int16_t>(far[i - delay] / 2) : 0;

    for (size_t b = 0; b < blocks; ++b) {
        // A copy, because the call writes its output over its input and far should stay as
        // generated.
        std::vector<int16_t> played(far.begin() + static_cast<long>(b * block),
                                    far.begin() + static_cast<long>((b + 1) * block));
        ASSERT_EQ(processing->ProcessReverseStream(played.data(), stream, stream, played.data()), 0);
        ASSERT_EQ(processing->set_stream_delay_ms(20), 0);
        ASSERT_EQ(processing->ProcessStream(input.data() + b * block, stream, stream, output.data() + b * block), 0);
    }
    // Only the sixth second is measured, which leaves the first five for the canceller to
    // converge. The 10 dB demanded below mean a tenth of the energy.
    const size_t lastSecond = input.size() - static_cast<size_t>(rate);
    const double reduction = 10 * std::log10(Energy(input, lastSecond, input.size()) / Energy(output, lastSecond, output.size()));
    std::cout << "echo reduced by " << reduction << " dB" << std::endl;
    EXPECT_GT(reduction, 10.0);
}

TEST(AudioProcessingWebRtc, RefusesBlocksItCannotTake)
{
    auto processing = AudioProcessingWebRtc::Create();
    std::vector<int16_t> samples(4800 * 8, 0);
    // Each format breaks one rule: 44100 Hz is no accepted rate, mono in with stereo out does not
    // match, and eight channels are too many for the capture side.
    const RTC::AudioProcessing::StreamConfig odd(44100, 2), mono(48000, 1), stereo(48000, 2), wide(48000, 8);
    EXPECT_EQ(processing->ProcessStream(samples.data(), odd, odd, samples.data()),
              RTC::AudioProcessing::kBadSampleRateError);
    EXPECT_EQ(processing->ProcessStream(samples.data(), mono, stereo, samples.data()),
              RTC::AudioProcessing::kBadParameterError);
    EXPECT_EQ(processing->ProcessStream(samples.data(), wide, wide, samples.data()),
              RTC::AudioProcessing::kBadNumberChannelsError);
    // A surround mix is analysed as mono and played unchanged.
    std::vector<int16_t> mix(480 * 8, 1234), out(480 * 8, 0);
    EXPECT_EQ(processing->ProcessReverseStream(mix.data(), wide, wide, out.data()), 0);
    EXPECT_EQ(out, mix);
}

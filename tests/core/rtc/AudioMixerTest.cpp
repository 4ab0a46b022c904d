/*
 * Judges resampling and mixing by what would be heard: known sine tones go in, and the strength of
 * single frequencies in the output shows which of them arrived and how loud. Each tone source
 * makes 10 ms blocks at its own rate and resamples them to the rate the mixer asks for. Several
 * calls of Mix are joined into one long signal, and the start, where filters or the limiter are
 * still settling, is left out of most measurements. Refused input, silence and overflow are
 * checked on single blocks or samples.
 */
#include "rtc/audio/AudioFrame.h"
#include "rtc/audio/AudioMixerImpl.h"
#include "rtc/audio/FrameCombiner.h"
#include "rtc/audio/PushResampler.h"
#include "support/AudioTone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Halvoren::RTC;
using Halvoren::Test::Tone;

namespace {

// Strength of one frequency in a channel of interleaved samples (Goertzel), normalised to amplitude.
double Amplitude(const std::vector<int16_t>& samples, size_t channels, size_t channel, double hz, int rate)
{
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0;
    size_t n = 0;
    // Starts at the wanted channel and steps over the others; n counts the samples taken from that
    // channel, not the whole interleaved length.
    for (size_t i = channel; i < samples.size(); i += channels, ++n) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Under the root is the squared magnitude at this frequency. A sine of amplitude A gives about
    // A * n / 2, so the factor 2 / n brings back A. Rounding can take the value slightly below
    // zero when the tone is absent, hence the max. The channel needs at least one sample, as n is
    // the divisor.
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) / double(n);
}

// A source with a tone of its own at its own rate; counts the calls it gets.
class ToneSource : public AudioMixer::Source {
public:
    ToneSource(int rate, size_t channels, double hz, double amplitude)
        : rate_(rate), channels_(channels), hz_(hz), amplitude_(amplitude)
    {
    }
    AudioFrameInfo GetAudioFrameWithInfo(int sample_rate_hz, AudioFrame* frame) override
    {
        // Counted before the muted check, so the number shows that the mixer asked, whatever it
        // got back.
        ++calls;
        if (muted)
            return AudioFrameInfo::kMuted;
        // 10 ms at the source's own rate, 160 samples per channel at 16000 Hz. position_ carries
        // the phase on: 10 ms of 440 Hz are 4.4 periods, so starting every block at 0 would put a
        // jump at each seam.
        const auto block = Tone(rate_, channels_, hz_, amplitude_, position_, size_t(rate_ / 100));
        position_ += size_t(rate_ / 100);
        std::vector<int16_t> out(size_t(sample_rate_hz / 100) * channels_);
        if (resampler_.InitializeIfNeeded(rate_, sample_rate_hz, channels_) != 0 || resampler_.Resample(block, out) < 0)
            return AudioFrameInfo::kError;
        frame->UpdateFrame(0, out.data(), size_t(sample_rate_hz / 100), sample_rate_hz, AudioFrame::kNormalSpeech,
                           AudioFrame::kVadUnknown, channels_);
        return AudioFrameInfo::kNormal;
    }
    // All tone sources give the same number, so the mixer has to tell them apart by their
    // pointers: different ones are accepted together, and only the same object is refused a second
    // time.
    int Ssrc() const override { return 1; }
    int PreferredSampleRate() const override { return rate_; }

    int calls = 0;
    bool muted = false;

private:
    const int rate_;
    const size_t channels_;
    const double hz_;
    const double amplitude_;
    size_t position_ = 0;
    PushResampler resampler_;
};

std::vector<int16_t> MixSeconds(AudioMixer& mixer, size_t channels, double seconds, int* rate = nullptr)
{
    std::vector<int16_t> out;
    AudioFrame frame;
    // A block is 10 ms, so one second takes 100 calls. The rate handed back is that of the last
    // block.
    for (int block = 0; block < int(seconds * 100); ++block) {
        mixer.Mix(channels, &frame);
        EXPECT_EQ(frame.num_channels(), channels);
        out.insert(out.end(), frame.data(), frame.data() + frame.samples_per_channel() * channels);
        if (rate)
            *rate = frame.sample_rate_hz();
    }
    return out;
}

} // namespace

TEST(PushResampler, KeepsToneAndBlockLengthAcrossRates)
{
    const std::pair<int, int> rates[] = {{44100, 48000}, {48000, 44100}, {16000, 48000}, {48000, 8000}, {32000, 32000}};
    for (const auto& [from, to] : rates) {
        PushResampler resampler;
        ASSERT_EQ(resampler.InitializeIfNeeded(from, to, 2), 0);
        std::vector<int16_t> out;
        // Room for 10 ms of two channels at the target rate, 480 * 2 = 960 samples at 48000. The
        // return value checked below counts the samples of both channels together.
        std::vector<int16_t> block(size_t(to / 100) * 2);
        for (size_t b = 0; b < 100; ++b) {
            const auto in = Tone(from, 2, 1000, 10000, b * size_t(from / 100), size_t(from / 100));
            ASSERT_EQ(resampler.Resample(in, block), int(block.size())) << from << "→" << to;
            out.insert(out.end(), block.begin(), block.end());
        }
        out.erase(out.begin(), out.begin() + long(out.size() / 10)); // past the filter's start-up
        EXPECT_NEAR(Amplitude(out, 2, 1, 1000, to), 10000, 300) << from << "→" << to;
        // The input holds nothing at 1500 Hz, so whatever shows there was added by the resampler;
        // it must stay below 1% of the tone's 10000.
        EXPECT_LT(Amplitude(out, 2, 1, 1500, to), 100) << from << "→" << to;
    }
}

TEST(PushResampler, RefusesWhatItCannotResample)
{
    PushResampler resampler;
    // Besides zero and negative rates and a channel count of 0, this covers 44101, which has no
    // whole number of samples in 10 ms, and 17 channels.
    for (const auto& [from, to, channels] : std::vector<std::tuple<int, int, size_t>> {
             {0, 48000, 2}, {48000, -1, 2}, {44101, 48000, 1}, {48000, 48000, 0}, {48000, 48000, 17}})
        EXPECT_EQ(resampler.InitializeIfNeeded(from, to, channels), -1) << from << " " << to << " " << channels;
    std::vector<int16_t> out(960);
    const std::vector<int16_t> in(441);
    EXPECT_EQ(resampler.Resample(in, out), -1); // not initialised
    // From here a block is 441 samples in and 480 out. One sample too few on either side, 440 or
    // 479, is refused. out has 960 places, and the result is the 480 written, not its size.
    ASSERT_EQ(resampler.InitializeIfNeeded(44100, 48000, 1), 0);
    EXPECT_EQ(resampler.Resample(std::vector<int16_t>(440), out), -1);
    EXPECT_EQ(resampler.Resample(in, std::span<int16_t>(out.data(), 479)), -1);
    EXPECT_EQ(resampler.Resample(in, out), 480);
}

TEST(AudioMixer, MixesSourcesOfEveryRateAndLayoutAtTheHighestNeededRate)
{
    // The highest rate among the sources decides, so 32000 wins over 8000. 44100 is mixed at
    // 48000, and so is an empty mixer.
    const struct {
        std::vector<int> rates;
        int mixRate;
    } rows[] = {{{}, 48000}, {{16000}, 16000}, {{8000, 32000}, 32000}, {{44100}, 48000}, {{16000, 44100}, 48000}};
    for (const auto& row : rows) {
        auto mixer = AudioMixerImpl::Create();
        std::vector<std::unique_ptr<ToneSource>> sources;
        for (int rate : row.rates) {
            sources.push_back(std::make_unique<ToneSource>(rate, 1, 440, 1000));
            mixer->AddSource(sources.back().get());
        }
        EXPECT_EQ(mixer->OutputRateHz(), row.mixRate);
    }

    auto mixer = AudioMixerImpl::Create();
    ToneSource voice(16000, 1, 440, 6000);
    ToneSource music(48000, 2, 2000, 4000);
    ToneSource muted(48000, 2, 3000, 4000);
    muted.muted = true;
    ASSERT_TRUE(mixer->AddSource(&voice));
    ASSERT_TRUE(mixer->AddSource(&music));
    ASSERT_TRUE(mixer->AddSource(&muted));
    EXPECT_FALSE(mixer->AddSource(&voice));
    int rate = 0;
    auto out = MixSeconds(*mixer, 2, 1.0, &rate);
    EXPECT_EQ(rate, 48000);
    // 9600 values are 4800 samples for each of two channels, the first 0.1 second at 48000, in
    // which the voice's resampler is still starting up.
    out.erase(out.begin(), out.begin() + 9600);
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_NEAR(Amplitude(out, 2, c, 440, 48000), 6000, 300) << c; // mono on both channels
        EXPECT_NEAR(Amplitude(out, 2, c, 2000, 48000), 4000, 200) << c;
        EXPECT_LT(Amplitude(out, 2, c, 3000, 48000), 50) << c;
    }
    // Down to mono; a removed source is not asked again.
    out = MixSeconds(*mixer, 1, 0.5);
    // Both channels carry the same music, so the mono mix keeps 4000 if they are averaged; a plain
    // sum would give 8000.
    EXPECT_NEAR(Amplitude(out, 1, 0, 2000, 48000), 4000, 200);
    mixer->RemoveSource(&music);
    // Silence at 2000 Hz could also come from a source that is still asked but not mixed, so the
    // calls are compared as well.
    const int callsBefore = music.calls;
    out = MixSeconds(*mixer, 1, 0.2);
    EXPECT_EQ(music.calls, callsBefore);
    EXPECT_LT(Amplitude(out, 1, 0, 2000, 48000), 50);
}

TEST(AudioMixer, NothingToMixIsSilenceAndLoudSumsDoNotWrapAround)
{
    auto mixer = AudioMixerImpl::Create();
    AudioFrame frame;
    // With no sources the frame is still filled in: 480 samples are 10 ms at the default 48000,
    // marked as muted.
    mixer->Mix(2, &frame);
    EXPECT_EQ(frame.samples_per_channel(), 480u);
    EXPECT_TRUE(frame.muted());

    // Three sources near full scale: the sum is far beyond 16 bits.
    std::vector<std::unique_ptr<ToneSource>> loud;
    for (int i = 0; i < 3; ++i) {
        loud.push_back(std::make_unique<ToneSource>(48000, 1, 500, 30000));
        mixer->AddSource(loud.back().get());
    }
    // The three tones are in phase and add up to 90000, against a limit of 32767. At full scale a
    // 500 Hz tone moves by at most 2 * pi * 500 / 48000 * 32767, about 2145, from one sample to
    // the next. The bound of 8000 leaves room for that, while a wrapped sum would jump by tens of
    // thousands.
    const auto out = MixSeconds(*mixer, 1, 1.0);
    // The limiter keeps the waveform: no sample jumps as a wrapped sum would.
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_LT(std::abs(int(out[i]) - int(out[i - 1])), 8000) << i;
    // The last 0.1 second, when the limiter has had time to settle. The tone must stay above
    // 25000, so turning the mix far down is no way to pass the check on jumps.
    const std::vector<int16_t> tail(out.end() - 4800, out.end());
    EXPECT_GT(Amplitude(tail, 1, 0, 500, 48000), 25000);

    // Built with false, the combiner cuts the sum off at the end of the 16-bit range: 30000 +
    // 30000 = 60000 comes out as 32767, where wrapping around would give 60000 - 65536 = -5536.
    FrameCombiner saturating(false);
    AudioFrame a, b, sum;
    std::vector<int16_t> high(480, 30000);
    a.UpdateFrame(0, high.data(), 480, 48000, AudioFrame::kNormalSpeech, AudioFrame::kVadUnknown, 1);
    b.UpdateFrame(0, high.data(), 480, 48000, AudioFrame::kNormalSpeech, AudioFrame::kVadUnknown, 1);
    AudioFrame* list[] = {&a, &b};
    saturating.Combine(list, 1, 48000, 2, &sum);
    EXPECT_EQ(sum.data()[0], 32767);
}

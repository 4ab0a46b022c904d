/*
 * Gives audio tests their devices on the default PulseAudio server and the means to play, record
 * and measure sound there. Devices are managed by running pactl, whose printed text is the only
 * sign of success: a module number after loading, nothing after other commands. Sound goes through
 * blocking streams of the simple API as interleaved 16-bit samples, and the level and frequency
 * functions read one channel out of such a recording. The waiting helpers repeat short recordings
 * until the level is right or the attempts run out.
 */
#include "support/PulseAudioTestServer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <pulse/channelmap.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <gtest/gtest.h>

namespace Halvoren::Test::PulseAudio {

// Error text is merged into the output and the exit status is dropped, so callers judge by the
// text. A shell splits the arguments, so names and descriptions must be single plain words.
std::string Pactl(const std::string& arguments)
{
    std::string output;
    FILE* pipe = popen(("pactl " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char chunk[512];
    size_t read;
    while ((read = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        output.append(chunk, read);
    pclose(pipe);
    return output;
}

int LoadNullSink(const std::string& name, const std::string& description, int channels, const std::string& channelMap)
{
    std::string arguments = "load-module module-null-sink sink_name=" + name + " rate=48000 channels="
                            + std::to_string(channels) + " sink_properties=device.description=" + description;
    if (!channelMap.empty())
        arguments += " channel_map=" + channelMap;
    const std::string output = Pactl(arguments);
    try {
        // pactl prints the new module's index, so "23" gives 23; an error message does not start
        // with a number, makes stoi throw and ends as -1.
        return std::stoi(output);
    } catch (...) {
        return -1;
    }
}

int LoadNullSource(const std::string& name, const std::string& description)
{
    const std::string output = Pactl("load-module module-null-source source_name=" + name
                                     + " rate=48000 channels=2 description=" + description);
    try {
        return std::stoi(output);
    } catch (...) {
        return -1;
    }
}

bool UnloadModule(int module)
{
    return Pactl("unload-module " + std::to_string(module)).empty();
}

bool SetDefaultSink(const std::string& name)
{
    return Pactl("set-default-sink " + name).empty();
}

std::vector<int16_t> Record(const std::string& source, int rate, int channels, int milliseconds,
                            const std::string& channelMap)
{
    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<uint32_t>(rate), static_cast<uint8_t>(channels)};
    pa_channel_map map{};
    if (!channelMap.empty() && !pa_channel_map_parse(&map, channelMap.c_str()))
        return {};
    int error = 0;
    // Small fragments, so that the recording starts at once instead of after the default latency.
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    // Ten milliseconds in bytes: 48000 / 100 * 2 channels * 2 bytes = 1920.
    attributes.fragsize = static_cast<uint32_t>(rate / 100 * channels * 2);
    pa_simple* simple = pa_simple_new(nullptr, "HalvorenTest", PA_STREAM_RECORD, source.c_str(), "record", &spec,
                                      channelMap.empty() ? nullptr : &map, &attributes, &error);
    std::vector<int16_t> samples;
    if (!simple)
        return samples;
    // Rounded to whole frames before multiplying by the channels: 400 ms of 48000 Hz stereo is
    // 19200 frames, 38400 samples. The read below blocks until all of them have arrived.
    samples.resize(static_cast<size_t>(rate) * milliseconds / 1000 * channels);
    // A failed read empties the result, so zeros left by resize() are not taken for recorded
    // silence.
    if (pa_simple_read(simple, samples.data(), samples.size() * 2, &error) < 0)
        samples.clear();
    pa_simple_free(simple);
    return samples;
}

bool Play(const std::string& sink, const std::vector<int16_t>& samples, int rate, int channels)
{
    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<uint32_t>(rate), static_cast<uint8_t>(channels)};
    int error = 0;
    pa_simple* simple = pa_simple_new(nullptr, "HalvorenTest", PA_STREAM_PLAYBACK, sink.c_str(), "play", &spec,
                                      nullptr, nullptr, &error);
    if (!simple)
        return false;
    // Draining waits until everything written has been played; freeing the stream without it would
    // cut off what is still buffered.
    const bool ok = pa_simple_write(simple, samples.data(), samples.size() * 2, &error) >= 0
                    && pa_simple_drain(simple, &error) >= 0;
    pa_simple_free(simple);
    return ok;
}

// Returns the second of two sounding recordings in a row, so that the sound did not just begin
// within it. It needs at least two attempts, and a silent or failed recording starts the count
// again. Only the first channel is judged.
std::vector<int16_t> RecordSound(const std::string& source, double minLevel, int attempts)
{
    bool heard = false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        auto recording = Record(source, 48000, 2, 400);
        const bool sounding = !recording.empty() && ChannelLevel(recording, 2, 0) > minLevel;
        if (sounding && heard)
            return recording;
        heard = sounding;
    }
    return {};
}

bool FallsSilent(const std::string& source, double maxLevel, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const auto recording = Record(source, 48000, 2, 200);
        // An empty recording has level 0 but means that recording failed, so it does not count as
        // silence.
        if (!recording.empty() && ChannelLevel(recording, 2, 0) < maxLevel)
            return true;
    }
    return false;
}

// Root mean square with full scale as 1.0: a sine with a peak of 0.25 gives about 0.177. No
// samples give 0.
double ChannelLevel(const std::vector<int16_t>& samples, int channels, int channel)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = static_cast<size_t>(channel); i < samples.size(); i += static_cast<size_t>(channels)) {
        const double value = samples[i] / 32768.0;
        sum += value * value;
        ++count;
    }
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

double ChannelFrequency(const std::vector<int16_t>& samples, int channels, int channel, int rate)
{
    // Periods between rising zero crossings. A busy machine can drop or repeat a few milliseconds
    // of a recording, so periods far from the typical one are left out before averaging.
    std::vector<long> periods;
    long previousCrossing = -1;
    const long frames = static_cast<long>(samples.size()) / channels;
    for (long f = 1; f < frames; ++f) {
        const int previous = samples[static_cast<size_t>((f - 1) * channels + channel)];
        const int current = samples[static_cast<size_t>(f * channels + channel)];
        // Reaching zero counts as the crossing, so -5, 0, 3 is counted once, at the 0.
        if (previous < 0 && current >= 0) {
            if (previousCrossing >= 0)
                periods.push_back(f - previousCrossing);
            previousCrossing = f;
        }
    }
    if (periods.empty())
        return 0.0;
    std::vector<long> sorted = periods;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double median = static_cast<double>(sorted[sorted.size() / 2]);
    double total = 0.0;
    long counted = 0;
    for (long period : periods) {
        // With a median of 48 frames, periods from 44 to 52 are kept. Ten periods of 48 at 48000
        // Hz then give 48000 * 10 / 480 = 1000 Hz.
        if (std::abs(static_cast<double>(period) - median) <= median * 0.1) {
            total += static_cast<double>(period);
            ++counted;
        }
    }
    return counted == 0 ? 0.0 : rate * counted / total;
}

ScopedSink::ScopedSink(const std::string& name, int channels, const std::string& map)
    : name_(name), map_(map), module_(LoadNullSink(name, name + "Sink", channels, map))
{
    // A failed load marks the test as failed but lets it run on, with module_ at -1.
    EXPECT_GE(module_, 0) << name;
}

void ScopedSink::Unload()
{
    if (module_ >= 0)
        UnloadModule(module_);
    // Makes a second call do nothing, even when the server refused the first.
    module_ = -1;
}

} // namespace Halvoren::Test::PulseAudio

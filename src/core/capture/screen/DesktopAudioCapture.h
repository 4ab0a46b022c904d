#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;

namespace Halvoren {

namespace Stream {
class PulseAudioConnection;
}

// The desktop's sound without this process's own: every other application's playback stream on
// the default sink is recorded on its own (a monitor stream that follows that one sink input) and
// the streams are mixed in 10 ms blocks at 48 kHz, as 32-bit float in the sink's own channel
// count and layout. Streams that start or end during the capture are followed.
// Threads: Start and Stop from the owner; every PulseAudio callback, the mixing and the handler
// run on the connection's main loop thread, under its lock, which guards inputs_.
class DesktopAudioCapture {
public:
    // Interleaved float planes (one), AVSampleFormat, rate, channel count, FFmpeg channel mask,
    // frames, capture time in microseconds.
    using Handler = std::function<void(const std::vector<uint8_t*>& planes, int sampleFormat, int sampleRate,
                                       int channelCount, uint64_t channelMask, int frames, int64_t captureTimeUs)>;

    static constexpr int kSampleRate = 48000;
    static constexpr int kBlockFrames = kSampleRate / 100;

    DesktopAudioCapture();
    ~DesktopAudioCapture();

    // False (logged) without a sound server or a default sink.
    bool Start(Handler handler);
    void Stop();

    // FFmpeg's channel mask for PulseAudio channel positions; 0 when one has no FFmpeg twin.
    static uint64_t ChannelMask(const std::vector<int>& positions);

private:
    struct Input;

    void Follow(uint32_t sinkInput);
    void Forget(uint32_t sinkInput);
    void Read(Input& input);
    void Mix();

    std::unique_ptr<Stream::PulseAudioConnection> connection_;
    Handler handler_;
    uint32_t sinkIndex_ = 0;
    std::string monitor_;
    std::vector<int> positions_;
    uint64_t channelMask_ = 0;
    std::map<uint32_t, std::unique_ptr<Input>> inputs_;
    std::vector<float> mixed_;
};

} // namespace Halvoren

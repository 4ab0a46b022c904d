/*
 * Records other processes' playback streams on the default sink, each through its own PulseAudio
 * record stream, and sums them into interleaved float blocks for the handler. Start connects,
 * stores the sink's details, then lets sink input events and a first listing feed Follow, which
 * opens a stream for each input it accepts. PulseAudio then calls Read, which queues samples in
 * that stream's Input and runs Mix, and Mix passes finished blocks on. Forget undoes Follow, on a
 * remove event or from Stop.
 */
#include "capture/screen/DesktopAudioCapture.h"

#include "audio/PulseAudioConnection.h"
#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <pulse/pulseaudio.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Halvoren {

namespace {
constexpr const char* kCategory = "ScreenCapture";
}

struct DesktopAudioCapture::Input {
    DesktopAudioCapture* owner = nullptr;
    uint32_t sinkInput = 0;
    pa_stream* stream = nullptr;
    std::vector<float> samples;  // interleaved, waiting to be mixed
};

DesktopAudioCapture::DesktopAudioCapture() = default;

DesktopAudioCapture::~DesktopAudioCapture()
{
    Stop();
}

// Gives up with 0 as soon as a position is unknown or its bit is already taken, so a nonzero mask
// has exactly one bit per channel. Front left and front right give 0x1 | 0x2 = 0x3; mono next to
// front center gives 0, since both map to the same bit.
uint64_t DesktopAudioCapture::ChannelMask(const std::vector<int>& positions)
{
    uint64_t mask = 0;
    for (int position : positions) {
        uint64_t bit = 0;
        switch (position) {
        case PA_CHANNEL_POSITION_MONO:
        case PA_CHANNEL_POSITION_FRONT_CENTER:
            bit = AV_CH_FRONT_CENTER;
            break;
        case PA_CHANNEL_POSITION_FRONT_LEFT:
            bit = AV_CH_FRONT_LEFT;
            break;
        case PA_CHANNEL_POSITION_FRONT_RIGHT:
            bit = AV_CH_FRONT_RIGHT;
            break;
        case PA_CHANNEL_POSITION_LFE:
            bit = AV_CH_LOW_FREQUENCY;
            break;
        case PA_CHANNEL_POSITION_REAR_LEFT:
            bit = AV_CH_BACK_LEFT;
            break;
        case PA_CHANNEL_POSITION_REAR_RIGHT:
            bit = AV_CH_BACK_RIGHT;
            break;
        case PA_CHANNEL_POSITION_REAR_CENTER:
            bit = AV_CH_BACK_CENTER;
            break;
        case PA_CHANNEL_POSITION_SIDE_LEFT:
            bit = AV_CH_SIDE_LEFT;
            break;
        case PA_CHANNEL_POSITION_SIDE_RIGHT:
            bit = AV_CH_SIDE_RIGHT;
            break;
        case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
            bit = AV_CH_FRONT_LEFT_OF_CENTER;
            break;
        case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
            bit = AV_CH_FRONT_RIGHT_OF_CENTER;
            break;
        default:
            return 0;
        }
        if (mask & bit)
            return 0;
        mask |= bit;
    }
    return mask;
}

// The early returns drop the connection again, because Stop takes a non-null connection_ to mean a
// running capture. The sink's fields and the handler are stored before the callbacks are
// registered, since those read them on the main loop thread.
bool DesktopAudioCapture::Start(Handler handler)
{
    Stop();
    connection_ = std::make_unique<Stream::PulseAudioConnection>();
    std::string error;
    if (!connection_->Connect("Halvoren desktop audio", error)) {
        LOG(Logger::Error, kCategory, "No desktop audio: %s", error.c_str());
        connection_.reset();
        return false;
    }
    const auto sinkName = connection_->DefaultSinkName();
    const auto sink = sinkName ? connection_->SinkByName(*sinkName) : std::nullopt;
    if (!sink || sink->positions.empty()) {
        LOG(Logger::Error, kCategory, "No desktop audio: no default sink");
        connection_->Disconnect();
        connection_.reset();
        return false;
    }
    sinkIndex_ = sink->index;
    monitor_ = sink->name + ".monitor";
    positions_ = sink->positions;
    channelMask_ = ChannelMask(positions_);
    handler_ = std::move(handler);

    Stream::PulseAudioConnection::Locker lock(*connection_);
    pa_context* context = connection_->Context();
    pa_context_set_subscribe_callback(
        context,
        [](pa_context*, pa_subscription_event_type_t type, uint32_t index, void* data) {
            auto* self = static_cast<DesktopAudioCapture*>(data);
            if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
                return;
            if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE)
                self->Forget(index);
            else
                self->Follow(index);
        },
        this);
    if (auto* op = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr))
        pa_operation_unref(op);
    // Sent after the subscription, so a stream that starts between the two is not missed. One that
    // is reported by both is looked up twice, and inputs_ keeps it from being recorded twice.
    if (auto* op = pa_context_get_sink_input_info_list(
            context,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
                if (eol == 0 && info)
                    static_cast<DesktopAudioCapture*>(data)->Follow(info->index);
            },
            this))
        pa_operation_unref(op);
    return true;
}

// Does nothing without a connection, so Start and the destructor can call it in any state. The
// inner scope lets go of the lock before the connection it belongs to is disconnected and
// destroyed.
void DesktopAudioCapture::Stop()
{
    if (!connection_)
        return;
    {
        Stream::PulseAudioConnection::Locker lock(*connection_);
        pa_context_set_subscribe_callback(connection_->Context(), nullptr, nullptr);
        while (!inputs_.empty())
            Forget(inputs_.begin()->first);
    }
    connection_->Disconnect();
    connection_.reset();
    handler_ = nullptr;
}

void DesktopAudioCapture::Follow(uint32_t sinkInput)
{
    if (inputs_.count(sinkInput))
        return;
    // Look at the sink input before recording it: only other processes' streams on our sink.
    auto* op = pa_context_get_sink_input_info(
        connection_->Context(), sinkInput,
        [](pa_context* context, const pa_sink_input_info* info, int eol, void* data) {
            auto* self = static_cast<DesktopAudioCapture*>(data);
            // inputs_ is checked again because two lookups of the same index can be under way
            // before the first reply fills it. PulseAudio ends a lookup with a call whose eol is
            // not 0 and that carries no info.
            if (eol != 0 || !info || info->sink != self->sinkIndex_ || self->inputs_.count(info->index))
                return;
            const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
            if (pid && std::to_string(getpid()) == pid)
                return;
            pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(kSampleRate), uint8_t(self->positions_.size())};
            pa_channel_map map;
            pa_channel_map_init(&map);
            map.channels = spec.channels;
            for (size_t i = 0; i < self->positions_.size(); ++i)
                map.map[i] = pa_channel_position_t(self->positions_[i]);
            pa_stream* stream = pa_stream_new(context, "Desktop audio", &spec, &map);
            if (!stream)
                return;
            // The read callback keeps the raw pointer. Moving the unique_ptr into inputs_ leaves
            // the Input at the same address, so the pointer holds until Forget erases the entry.
            auto input = std::make_unique<Input>();
            input->owner = self;
            input->sinkInput = info->index;
            input->stream = stream;
            pa_stream_set_monitor_stream(stream, info->index);
            pa_stream_set_read_callback(
                stream, [](pa_stream*, size_t, void* data) {
                    auto* in = static_cast<Input*>(data);
                    in->owner->Read(*in);
                },
                input.get());
            pa_buffer_attr attributes;
            // All bits set tells PulseAudio to choose a field itself. Only fragsize is given: one
            // block in bytes, for stereo 480 * 2 * 4 = 3840.
            std::memset(&attributes, 0xff, sizeof attributes);
            attributes.fragsize = uint32_t(kBlockFrames * spec.channels * sizeof(float));
            if (pa_stream_connect_record(stream, self->monitor_.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY) < 0) {
                LOG(Logger::Warning, kCategory, "Desktop audio: cannot record playback stream %u", info->index);
                pa_stream_unref(stream);
                return;
            }
            self->inputs_[info->index] = std::move(input);
        },
        this);
    if (op)
        pa_operation_unref(op);
}

// The callback is removed first, since its user data is the Input that the erase frees. An index
// that was not followed, such as a stream on another sink, is ignored.
void DesktopAudioCapture::Forget(uint32_t sinkInput)
{
    const auto it = inputs_.find(sinkInput);
    if (it == inputs_.end())
        return;
    pa_stream_set_read_callback(it->second->stream, nullptr, nullptr);
    pa_stream_disconnect(it->second->stream);
    pa_stream_unref(it->second->stream);
    inputs_.erase(it);
}

void DesktopAudioCapture::Read(Input& input)
{
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(input.stream) > 0 && pa_stream_peek(input.stream, &data, &bytes) == 0) {
        // Zero bytes means the buffer is empty and there is nothing to drop. A hole has a size but
        // no data: zeros take its place so that later samples keep their position in time.
        if (bytes == 0)
            break;
        const size_t count = bytes / sizeof(float);
        if (data) {
            const auto* samples = static_cast<const float*>(data);
            input.samples.insert(input.samples.end(), samples, samples + count);
        } else {
            input.samples.insert(input.samples.end(), count, 0.0f);  // a hole in the stream
        }
        pa_stream_drop(input.stream);
    }
    Mix();
}

// Delivers as many blocks as the queues allow. In stereo a block is 480 * 2 = 960 samples: if one
// stream holds 2880 and another none, the first pass mixes 960, and the second returns at 1920,
// below 3 * 960. Without inputs nothing is delivered, not even silence.
void DesktopAudioCapture::Mix()
{
    const size_t channels = positions_.size();
    const size_t block = size_t(kBlockFrames) * channels;
    for (;;) {
        size_t most = 0;
        bool allReady = true;
        for (const auto& [index, input] : inputs_) {
            most = std::max(most, input->samples.size());
            allReady = allReady && input->samples.size() >= block;
        }
        // A stream that has paused must not hold the others back for more than a few blocks.
        if (most < block || (!allReady && most < 3 * block))
            return;
        mixed_.assign(block, 0.0f);
        for (auto& [index, input] : inputs_) {
            // A stream with less than a block gives what it has, and the rest of its share stays
            // silent.
            const size_t take = std::min(block, input->samples.size());
            for (size_t i = 0; i < take; ++i)
                mixed_[i] += input->samples[i];
            input->samples.erase(input->samples.begin(), input->samples.begin() + std::ptrdiff_t(take));
        }
        // The plane points into mixed_, which the next block overwrites, so the handler must use
        // or copy the samples before it returns.
        if (handler_) {
            const std::vector<uint8_t*> planes{reinterpret_cast<uint8_t*>(mixed_.data())};
            handler_(planes, AV_SAMPLE_FMT_FLT, kSampleRate, int(channels), channelMask_, kBlockFrames,
                     RTC::TimeMicros());
        }
    }
}

} // namespace Halvoren

// Our openh264 encoder on camera-like 1080p30 and 2160p30 content (generated moving pattern, the
// encoder's own thread rule), against GStreamer's openh264enc (the same library) at the same bitrate on
// the same frames and against libx264 (veryfast, zerolatency) through FFmpeg; then our FFmpeg decoder
// on the streams our encoder made. Frames encoded per second of wall time in items_per_second (the
// GStreamer element encodes on its own streaming thread, so the calling thread's CPU time says nothing
// there). Both openh264 encoders get the clip's frames as they are, without a copy, and each encoder's
// output bitrate is printed against the target after the run.
#include "H264TestSupport.h"
#include "codecs/FFmpegAVCDecoder.h"
#include "codecs/OpenH264Encoder.h"
#include "rtc/codecs/VideoCodec.h"

#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <wels/codec_api.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>

using namespace Halvoren;

namespace {

constexpr int kClipFrames = 20;

struct Format {
    int width;
    int height;
    unsigned kbps;
};

Format FormatOf(const benchmark::State& state)
{
    return state.range(0) == 2160 ? Format {3840, 2160, 20000} : Format {1920, 1080, 6000};
}

// One clip per size at a time: a 2160p clip is a quarter of a gigabyte.
const std::vector<RTC::scoped_refptr<RTC::I420Buffer>>& Clip(const Format& format)
{
    static int height = 0;
    static std::vector<RTC::scoped_refptr<RTC::I420Buffer>> frames;
    if (height != format.height) {
        frames.clear();
        for (int i = 0; i < kClipFrames; ++i)
            frames.push_back(Test::MovingPattern(format.width, format.height, i));
        height = format.height;
    }
    return frames;
}

// Held to its bitrate: the maximum is the start rate.
RTC::VideoCodec Codec(const Format& format)
{
    auto codec = Test::H264Codec(format.width, format.height, format.kbps);
    codec.maxBitrate = format.kbps;
    return codec;
}

// The encoder's settings on a two-core machine with no thread limit: one openh264 thread.
RTC::VideoEncoder::Settings EncoderSettings()
{
    return RTC::VideoEncoder::Settings(RTC::VideoEncoder::Capabilities(false), 2, 1200);
}

// The encoders are asked for the same bitrate; their speeds compare only if they deliver it alike. The
// summary after the run gives each one's output against the target, counted after the opening key
// frame: how many frames follow it depends on how fast the machine is at the time.
constexpr double kBitrateTolerance = 0.15;
constexpr const char* kBitrateCounter = "kbit/s at 30 fps";
constexpr const char* kTargetCounter = "target kbit/s";

struct OutputSize {
    size_t frames = 0;
    size_t bytesAfterFirst = 0;

    void Add(size_t bytes)
    {
        if (frames++ > 0)
            bytesAfterFirst += bytes;
    }
    void Report(benchmark::State& state, const Format& format) const
    {
        state.counters[kBitrateCounter] =
            double(bytesAfterFirst) * 8 * 30 / 1000 / double(std::max<size_t>(frames, 2) - 1);
        state.counters[kTargetCounter] = format.kbps;
    }
};

void OurOpenH264Encoder(benchmark::State& state)
{
    const Format format = FormatOf(state);
    const auto& clip = Clip(format);
    OpenH264Encoder encoder({});
    const auto codec = Codec(format);
    if (encoder.InitEncode(&codec, EncoderSettings()) != 0) {
        state.SkipWithError("InitEncode failed");
        return;
    }
    Test::EncodedCollector collector;
    encoder.RegisterEncodeCompleteCallback(&collector);
    size_t n = 0;
    OutputSize output;
    for (auto _ : state) {
        encoder.Encode(Test::MakeFrame(clip[n % clip.size()], uint32_t(n * 3000)), nullptr);
        ++n;
        for (const auto& encoded : collector.outputs)
            output.Add(encoded.image.size());
        collector.outputs.clear();
    }
    state.SetItemsProcessed(int64_t(n));
    output.Report(state, format);
}

// openh264's default complexity, so the GStreamer element runs the same configuration as ours.
const char* DefaultComplexity()
{
    ISVCEncoder* encoder = nullptr;
    if (WelsCreateSVCEncoder(&encoder) != 0 || !encoder)
        return "medium";
    SEncParamExt params {};
    encoder->GetDefaultParams(&params);
    const int mode = params.iComplexityMode;
    WelsDestroySVCEncoder(encoder);
    return mode == LOW_COMPLEXITY ? "low" : mode == HIGH_COMPLEXITY ? "high" : "medium";
}

// The clip as GStreamer buffers over the frames' own memory, with their plane layout in a video meta:
// prepared once, as our encoder's frames are.
std::vector<GstBuffer*> PreparedBuffers(const std::vector<RTC::scoped_refptr<RTC::I420Buffer>>& clip)
{
    std::vector<GstBuffer*> buffers;
    for (const auto& frame : clip) {
        const uint8_t* base = frame->DataY();
        const size_t size = size_t(frame->DataV() - base) + size_t(frame->StrideV()) * frame->ChromaHeight();
        frame->AddRef();
        GstBuffer* buffer = gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<uint8_t*>(base), size, 0,
                                                        size, frame.get(), [](gpointer p) {
                                                            static_cast<RTC::I420Buffer*>(p)->Release();
                                                        });
        gsize offsets[GST_VIDEO_MAX_PLANES] = {0, gsize(frame->DataU() - base), gsize(frame->DataV() - base)};
        gint strides[GST_VIDEO_MAX_PLANES] = {frame->StrideY(), frame->StrideU(), frame->StrideV()};
        gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_I420, guint(frame->width()),
                                       guint(frame->height()), 3, offsets, strides);
        buffers.push_back(buffer);
    }
    return buffers;
}

// What the element's streaming thread hands out, counted as it comes.
struct EncodedCounter {
    std::atomic<size_t> frames {0};
    OutputSize size;
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer data)
    {
        auto* self = static_cast<EncodedCounter*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_EOS;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        self->size.Add(buffer ? gst_buffer_get_size(buffer) : 0);
        ++self->frames;
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
};

// Frames go in without waiting for their output, two at most queued ahead of the encoder, as in a
// pipeline run from the command line; the items are the frames encoded while the clock ran.
void GStreamerOpenH264Enc(benchmark::State& state)
{
    gst_init(nullptr, nullptr);
    const Format format = FormatOf(state);
    const auto& clip = Clip(format);
    const std::string description = "appsrc name=src is-live=false format=time block=true max-buffers=2 ! "
                                    "openh264enc name=enc rate-control=bitrate multi-thread=1 slice-mode=n-slices "
                                    "num-slices=1 gop-size=3000 usage-type=camera complexity="
        + std::string(DefaultComplexity()) + " bitrate=" + std::to_string(format.kbps * 1000)
        + " ! appsink name=sink sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        state.SkipWithError(error ? error->message : "no pipeline");
        g_clear_error(&error);
        return;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                        format.width, "height", G_TYPE_INT, format.height, "framerate",
                                        GST_TYPE_FRACTION, 30, 1, nullptr);
    g_object_set(src, "caps", caps, nullptr);
    gst_caps_unref(caps);
    EncodedCounter encoded;
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = EncodedCounter::OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &encoded, nullptr);
    const auto prepared = PreparedBuffers(clip);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    size_t n = 0;
    size_t encodedWhileTimed = 0;
    for (auto _ : state) {
        // A shallow copy: the frame's memory is shared, only the timestamps are the copy's own.
        GstBuffer* buffer = gst_buffer_copy(prepared[n % prepared.size()]);
        GST_BUFFER_PTS(buffer) = GST_SECOND * n / 30;
        GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
        encodedWhileTimed = encoded.frames;
        ++n;
    }
    state.SetItemsProcessed(int64_t(encodedWhileTimed));
    // Every frame out before the bitrate is read.
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    GstBus* bus = gst_element_get_bus(pipeline);
    if (GstMessage* end = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
        gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    // Read once the end of stream came: the streaming thread no longer counts.
    encoded.size.Report(state, format);
    for (GstBuffer* buffer : prepared)
        gst_buffer_unref(buffer);
    gst_object_unref(src);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
}

void FFmpegLibx264(benchmark::State& state)
{
    const Format format = FormatOf(state);
    const auto& clip = Clip(format);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        state.SkipWithError("no libx264");
        return;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = format.width;
    context->height = format.height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = {1, 30};
    context->framerate = {30, 1};
    context->bit_rate = int64_t(format.kbps) * 1000;
    context->thread_count = int(state.range(1));
    av_opt_set(context->priv_data, "preset", "veryfast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        state.SkipWithError("avcodec_open2 failed");
        avcodec_free_context(&context);
        return;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    frame->width = format.width;
    frame->height = format.height;
    frame->format = AV_PIX_FMT_YUV420P;
    size_t n = 0;
    OutputSize output;
    for (auto _ : state) {
        const auto& source = clip[n % clip.size()];
        frame->data[0] = source->MutableDataY();
        frame->data[1] = source->MutableDataU();
        frame->data[2] = source->MutableDataV();
        frame->linesize[0] = source->StrideY();
        frame->linesize[1] = source->StrideU();
        frame->linesize[2] = source->StrideV();
        frame->pts = int64_t(n);
        avcodec_send_frame(context, frame);
        while (avcodec_receive_packet(context, packet) == 0) {
            output.Add(size_t(packet->size));
            av_packet_unref(packet);
        }
        ++n;
    }
    state.SetItemsProcessed(int64_t(n));
    output.Report(state, format);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
}

void OurFFmpegAVCDecoder(benchmark::State& state)
{
    const Format format = FormatOf(state);
    static std::map<int, std::vector<RTC::EncodedImage>> streams;
    auto& stream = streams[format.height];
    if (stream.empty()) {
        const auto& clip = Clip(format);
        OpenH264Encoder encoder({});
        const auto codec = Codec(format);
        encoder.InitEncode(&codec, EncoderSettings());
        Test::EncodedCollector collector;
        encoder.RegisterEncodeCompleteCallback(&collector);
        for (int i = 0; i < 3 * kClipFrames; ++i)
            encoder.Encode(Test::MakeFrame(clip[size_t(i) % clip.size()], uint32_t(i * 3000)), nullptr);
        for (const auto& out : collector.outputs)
            stream.push_back(out.image);
    }
    FFmpegAVCDecoder decoder;
    RTC::VideoDecoder::Settings settings;
    settings.set_codec_type(RTC::kVideoCodecH264);
    decoder.Configure(settings);
    struct Sink : RTC::DecodedImageCallback {
        int32_t Decoded(RTC::VideoFrame&) override { return 0; }
    } sink;
    decoder.RegisterDecodeCompleteCallback(&sink);
    size_t n = 0;
    for (auto _ : state) {
        // Start again from the key frame at the end of the stream.
        if (n % stream.size() == 0 && n > 0) {
            state.PauseTiming();
            decoder.Configure(settings);
            decoder.RegisterDecodeCompleteCallback(&sink);
            state.ResumeTiming();
        }
        if (decoder.Decode(stream[n % stream.size()], false, 0) != 0)
            state.SkipWithError("decode failed");
        ++n;
    }
    state.SetItemsProcessed(int64_t(n));
}

} // namespace

BENCHMARK(OurOpenH264Encoder)->ArgName("height")->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(GStreamerOpenH264Enc)->ArgName("height")->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(FFmpegLibx264)->ArgNames({"height", "threads"})->Args({1080, 1})->Args({1080, 0})->Args({2160, 1})->Args({2160, 0})
    ->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(OurFFmpegAVCDecoder)->ArgName("height")->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

namespace {

// Collects the encoders' bitrates, to print them against their target after the run.
class BitrateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            const auto bitrate = run.counters.find(kBitrateCounter);
            const auto target = run.counters.find(kTargetCounter);
            if (!run.error_occurred && run.run_type == Run::RT_Iteration && bitrate != run.counters.end()
                && target != run.counters.end())
                outputs.push_back({run.benchmark_name(), bitrate->second.value, target->second.value});
        }
        ConsoleReporter::ReportRuns(runs);
    }

    struct Output {
        std::string name;
        double kbps;
        double target;
    };
    std::vector<Output> outputs;
};

} // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    BitrateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.outputs.empty())
        return 0;
    std::printf("\nEncoder output against its target (within %.0f %%):\n", kBitrateTolerance * 100);
    for (const auto& output : reporter.outputs) {
        const double off = output.kbps / output.target - 1;
        std::printf("  %-50s %8.0f kbit/s, target %6.0f: %+5.1f %%%s\n", output.name.c_str(), output.kbps,
                    output.target, off * 100, std::abs(off) > kBitrateTolerance ? "  MISSES THE TARGET" : "");
    }
    return 0;
}

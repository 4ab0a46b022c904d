// Our openh264 encoder on camera-like 1080p30 and 2160p30 content (generated moving pattern, the
// encoder's own thread rule), against GStreamer's openh264enc (the same library) at the same bitrate on
// the same frames and against libx264 (veryfast, zerolatency) through FFmpeg; then our FFmpeg decoder
// on the streams our encoder made. Frames per second of wall time in items_per_second (the GStreamer
// element encodes on its own streaming thread, so the calling thread's CPU time says nothing there).
#include "H264TestSupport.h"
#include "codecs/FFmpegAVCDecoder.h"
#include "codecs/OpenH264Encoder.h"
#include "rtc/codecs/VideoCodec.h"

#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <wels/codec_api.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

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
    size_t bytes = 0;
    for (auto _ : state) {
        encoder.Encode(Test::MakeFrame(clip[n % clip.size()], uint32_t(n * 3000)), nullptr);
        ++n;
        bytes += collector.outputs.empty() ? 0 : collector.outputs.back().image.size();
        collector.outputs.clear();
    }
    state.SetItemsProcessed(int64_t(n));
    state.counters["kbit/s at 30 fps"] = double(bytes) * 8 * 30 / 1000 / double(std::max<size_t>(n, 1));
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

void GStreamerOpenH264Enc(benchmark::State& state)
{
    gst_init(nullptr, nullptr);
    const Format format = FormatOf(state);
    const auto& clip = Clip(format);
    const std::string description = "appsrc name=src is-live=false format=time ! openh264enc name=enc "
                                    "rate-control=bitrate multi-thread=1 slice-mode=n-slices num-slices=1 "
                                    "gop-size=3000 usage-type=camera complexity="
        + std::string(DefaultComplexity()) + " bitrate=" + std::to_string(format.kbps * 1000)
        + " ! appsink name=sink sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        state.SkipWithError(error ? error->message : "no pipeline");
        return;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                        format.width, "height", G_TYPE_INT, format.height, "framerate",
                                        GST_TYPE_FRACTION, 30, 1, nullptr);
    g_object_set(src, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const size_t frameSize = size_t(format.width) * format.height * 3 / 2;
    size_t n = 0;
    for (auto _ : state) {
        const auto& frame = clip[n % clip.size()];
        // The clip's planes are contiguous with no padding: one copy into the buffer, as any appsrc
        // user makes.
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, frameSize, nullptr);
        gst_buffer_fill(buffer, 0, frame->DataY(), frameSize);
        GST_BUFFER_PTS(buffer) = GST_SECOND * n / 30;
        GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
        if (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink)))
            gst_sample_unref(sample);
        ++n;
    }
    state.SetItemsProcessed(int64_t(n));
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_element_set_state(pipeline, GST_STATE_NULL);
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
        while (avcodec_receive_packet(context, packet) == 0)
            av_packet_unref(packet);
        ++n;
    }
    state.SetItemsProcessed(int64_t(n));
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

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

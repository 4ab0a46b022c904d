/*
 * Builds and runs an FFmpeg filter chain: source buffer, optional channel remap, volume, format
 * conversion, sink. InitFilter assembles a new graph beside the current one and swaps it in once
 * it is configured, so a failure before the swap leaves the old graph working. FilterFrame then
 * pushes a frame in at one end and reads the result back into the same AVFrame. InitFilter must
 * have succeeded before FilterFrame or SetVolume can do anything; until then, and after CleanUp,
 * both return false.
 */
#include "audio/AudioConverter.h"

#include <cstdio>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include "audio/AudioUtils.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {
constexpr const char* kCategory = "AudioConverter";

std::string ErrorText(int error)
{
    char text[64] = {};
    // av_strerror writes a generic message even for a code it does not know, so the text is usable
    // in either case.
    av_strerror(error, text, sizeof(text));
    return text;
}

// Creates a named filter of a kind in the graph, logging the Part's three failure texts.
AVFilterContext* CreateFilter(AVFilterGraph* graph, const char* kind, const char* name, const char* options,
                              const char* getMessage, const char* allocMessage, const char* initMessage)
{
    const AVFilter* filter = avfilter_get_by_name(kind);
    if (!filter) {
        LOG(Logger::Error, kCategory, "%s", getMessage);
        return nullptr;
    }
    // The new context belongs to the graph. The error paths below therefore release nothing: the
    // caller frees the graph, and the filter goes with it.
    AVFilterContext* context = avfilter_graph_alloc_filter(graph, filter, name);
    if (!context) {
        LOG(Logger::Error, kCategory, "%s", allocMessage);
        return nullptr;
    }
    const int result = avfilter_init_str(context, options);
    if (result < 0) {
        // initMessage is itself the format string and must contain exactly one %s for the error
        // text; the other two messages are printed as plain strings.
        LOG(Logger::Error, kCategory, initMessage, ErrorText(result).c_str());
        return nullptr;
    }
    return context;
}
} // namespace

AudioConverter::AudioConverter()
    : inputLayout_(std::make_unique<AVChannelLayout>())
    , volumePosition_(static_cast<float>(AudioUtils::GetDefaultVolumePosition()))
{
}

AudioConverter::~AudioConverter()
{
    // Frees the filters along with the graph, so source_ and sink_ need no release of their own. A
    // null graph is accepted.
    avfilter_graph_free(&graph_);
    av_channel_layout_uninit(inputLayout_.get());
}

void AudioConverter::CleanUp()
{
    std::lock_guard lock(mutex_);
    avfilter_graph_free(&graph_);
    // Both pointers refer to filters inside the graph just freed. With graph_ null, the next
    // InitFilter builds again even when its parameters have not changed.
    source_ = nullptr;
    sink_ = nullptr;
    av_channel_layout_uninit(inputLayout_.get());
}

bool AudioConverter::InitFilter(int inputFormat, int inputRate, StreamAudioSampleRate targetRate,
                                const AVChannelLayout* inputLayout, StreamAudioChannelLayout targetLayout,
                                const std::string& channelMap, float volumePosition)
{
    std::lock_guard lock(mutex_);

    // Callers can pass the parameters with each block: an exact match keeps the running graph. The
    // volume is compared exactly too, so the smallest change of position causes a rebuild.
    if (graph_ && inputFormat == inputFormat_ && inputRate == inputRate_ && inputLayout
        && av_channel_layout_compare(inputLayout, inputLayout_.get()) == 0 && targetRate == targetRate_
        && targetLayout == targetLayout_ && channelMap == channelMap_ && volumePosition == volumePosition_)
        return true;

    // Rejected before anything is allocated or replaced, so a graph that already exists stays in
    // use although the result is false.
    if (targetRate == 0 || inputRate == 0 || inputFormat == AV_SAMPLE_FMT_NONE
        || targetLayout == StreamAudioChannelLayoutUnset || targetLayout == StreamAudioChannelLayoutNone
        || !inputLayout || !av_channel_layout_check(inputLayout))
        return false;

    char inputLayoutText[64] = {};
    if (av_channel_layout_describe(inputLayout, inputLayoutText, sizeof(inputLayoutText)) < 0) {
        LOG(Logger::Error, kCategory, "Failed to describe source channel layout");
        return false;
    }
    LOG(Logger::Debug, kCategory, "Source channel layout: %s", inputLayoutText);

    AVChannelLayout target{};
    // A target layout that has no FFmpeg counterpart falls back to stereo instead of failing.
    if (!AudioUtils::GetFFmpegChannelLayout(&target, targetLayout))
        av_channel_layout_from_mask(&target, AV_CH_LAYOUT_STEREO);
    char targetLayoutText[64] = {};
    const int described = av_channel_layout_describe(&target, targetLayoutText, sizeof(targetLayoutText));
    // Only the text form is needed from here on, so the layout is released before the result is
    // checked, which covers both outcomes.
    av_channel_layout_uninit(&target);
    if (described < 0) {
        LOG(Logger::Error, kCategory, "Failed to describe target channel layout");
        return false;
    }
    LOG(Logger::Debug, kCategory, "Target channel layout: %s", targetLayoutText);

    AVFilterGraph* graph = avfilter_graph_alloc();
    if (!graph) {
        LOG(Logger::Error, kCategory, "Failed to create audio filter graph");
        return false;
    }
    // Frees the unfinished graph with the filters already in it; graph_ is not touched.
    auto fail = [&graph] {
        avfilter_graph_free(&graph);
        return false;
    };

    const char* formatName = av_get_sample_fmt_name(static_cast<AVSampleFormat>(inputFormat));
    char options[256];
    // The time base is one sample, so timestamps count samples: at 48000 Hz a step of 480 is 10
    // ms.
    std::snprintf(options, sizeof(options), "channel_layout=%s:sample_fmt=%s:time_base=1/%d:sample_rate=%d",
                  inputLayoutText, formatName ? formatName : "", inputRate, inputRate);
    AVFilterContext* source = CreateFilter(graph, "abuffer", "src", options, "Failed to get abuffer filter",
                                           "Failed to allocate abuffer filter",
                                           "Failed to initialize abuffer instance: %s");
    if (!source)
        return fail();

    // The stored value is a slider position, not a factor; the filter needs the gain derived from
    // it.
    std::snprintf(options, sizeof(options), "volume=%f", AudioUtils::ConvertVolumePositionToGain(volumePosition));
    AVFilterContext* volume = CreateFilter(graph, "volume", "volume", options, "Failed to get volume filter",
                                           "Failed to allocate volume filter",
                                           "Failed to initialize volume filter instance: %s");
    if (!volume)
        return fail();

    // s16 is FFmpeg's packed format, so the samples of the channels come out interleaved in a
    // single plane.
    std::snprintf(options, sizeof(options), "channel_layouts=%s:sample_fmts=s16:sample_rates=%d", targetLayoutText,
                  static_cast<int>(targetRate));
    AVFilterContext* format = CreateFilter(graph, "aformat", "aformat", options, "Failed to get aformat filter",
                                           "Failed to allocate aformat filter",
                                           "Failed to initialize aformat filter instance: %s");
    if (!format)
        return fail();

    AVFilterContext* remap = nullptr;
    if (!channelMap.empty()) {
        // The remap keeps the input's layout and only changes which channel feeds which. For a
        // stereo input, the map 0|0 gives "map=0|0:channel_layout=stereo", and both sides carry
        // the first channel.
        const std::string mapOptions = "map=" + channelMap + ":channel_layout=" + inputLayoutText;
        remap = CreateFilter(graph, "channelmap", "channelmap", mapOptions.c_str(), "Failed to get channelmap filter",
                             "Failed to allocate channelmap filter", "Failed to initialize channelmap filter: %s");
        if (!remap)
            return fail();
    }

    AVFilterContext* sink = CreateFilter(graph, "abuffersink", "sink", nullptr, "Failed to get abuffersink filter",
                                         "Failed to allocate abuffersink filter",
                                         "Failed to connect audio output buffer: %s");
    if (!sink)
        return fail();

    // Five slots fit the longest chain, the one with a remap. The remap comes directly after the
    // source because its indices refer to the input's channels, before aformat changes the layout.
    AVFilterContext* chain[5];
    int length = 0;
    chain[length++] = source;
    if (remap)
        chain[length++] = remap;
    chain[length++] = volume;
    chain[length++] = format;
    chain[length++] = sink;
    // Links each filter's first output to the next one's first input: four filters need three
    // links, five need four.
    for (int i = 0; i + 1 < length; ++i) {
        const int result = avfilter_link(chain[i], 0, chain[i + 1], 0);
        if (result < 0) {
            LOG(Logger::Error, kCategory, "Failed to connect audio filter graph: %s", ErrorText(result).c_str());
            return fail();
        }
    }
    // Formats are negotiated here, and FFmpeg inserts the resampler that aformat's constraints
    // call for. A combination it cannot convert shows up as an error at this point.
    const int configured = avfilter_graph_config(graph, nullptr);
    if (configured < 0) {
        LOG(Logger::Error, kCategory, "Failed to configure audio filter graph: %s", ErrorText(configured).c_str());
        return fail();
    }

    // The new graph is ready, so the old one can go, together with the pointers into it.
    avfilter_graph_free(&graph_);
    source_ = nullptr;
    sink_ = nullptr;
    av_channel_layout_uninit(inputLayout_.get());
    if (av_channel_layout_copy(inputLayout_.get(), inputLayout) < 0) {
        LOG(Logger::Error, kCategory, "Failed to copy source channel layout");
        return fail();
    }
    graph_ = graph;
    source_ = source;
    sink_ = sink;
    // Recorded only on success, so that the comparison at the top describes the graph in use.
    inputFormat_ = inputFormat;
    inputRate_ = inputRate;
    targetRate_ = targetRate;
    targetLayout_ = targetLayout;
    channelMap_ = channelMap;
    volumePosition_ = volumePosition;
    return true;
}

bool AudioConverter::SetVolume(float volumePosition)
{
    std::lock_guard lock(mutex_);
    // The position is not remembered without a graph; it has to be passed to the next InitFilter.
    if (!graph_)
        return false;
    return InitFilter(inputFormat_, inputRate_, targetRate_, inputLayout_.get(), targetLayout_, channelMap_,
                      volumePosition);
}

bool AudioConverter::FilterFrame(AVFrame* frame)
{
    std::lock_guard lock(mutex_);
    if (!graph_ || !frame)
        return false;
    // On success this takes over the references of a reference-counted frame and resets it, so the
    // same AVFrame can receive the output below.
    int result = av_buffersrc_add_frame(source_, frame);
    if (result < 0) {
        LOG(Logger::Error, kCategory, "Failed to add frame to filter: %s", ErrorText(result).c_str());
        return false;
    }
    // A sink with nothing ready yet reports an error as well, so false can also mean that the
    // filters are holding the samples back. The input has been consumed by then, and the caller
    // must not use the frame.
    result = av_buffersink_get_frame(sink_, frame);
    if (result < 0) {
        LOG(Logger::Error, kCategory, "Failed to filter frame: %s", ErrorText(result).c_str());
        return false;
    }
    return true;
}

} // namespace Halvoren

/*
 * Cleans 10 ms blocks in an FFmpeg graph that runs from source to float conversion, arnndn, s16
 * conversion and sink. ProcessAudio has InitLocked build the graph when there is none or the
 * format has changed, which first writes the model to a per-user file for the filter to load. It
 * then pushes one block, drains the sink into pending_ and hands one block back in place.
 * FreeGraph serves format changes, failed builds and shutdown alike, so a failed build leaves
 * nothing behind and the next call tries again.
 */
#include "audio/FFmpegNoiseSuppressor.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include "audio/NoiseSuppressionModels.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {

constexpr const char* kCategory = "NoiseSuppression";
constexpr const char* kModelFileName = "halvoren_arnndn_std.rnnn";

std::string PrivateFolder()
{
    // An unusable TMPDIR stays what it is, so that writing there fails rather than moving elsewhere.
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) {
        const char* variable = std::getenv("TMPDIR");
        temp = variable ? variable : "/tmp";
    }
    // The user ID in the name keeps users who share one temporary directory apart.
    return (temp / ("halvoren-" + std::to_string(getuid()))).string();
}

bool WriteAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = write(fd, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure, or the loop could spin without progress. Short writes
        // simply go on from where they stopped.
        if (result <= 0)
            return false;
        written += static_cast<size_t>(result);
    }
    return true;
}

// The model goes into a folder only this user can enter (so nobody can plant a link under its
// name) and replaces the old file in one rename (so a graph being built elsewhere never reads half
// a model).
bool WriteModelFile(const std::string& folder)
{
    // A folder left by an earlier run is fine here; its type, owner and mode are checked below.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // The checks and file operations below go through this descriptor, so they concern the same
    // folder even if the path is renamed meanwhile. O_NOFOLLOW refuses a symbolic link in the
    // folder's place.
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0)
        return false;
    struct stat info {};
    bool ok = fstat(directory, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid();
    // Any permission for group or others is taken away; a mode of 0755, for example, becomes 0700.
    if (ok && (info.st_mode & 077) != 0)
        ok = fchmod(directory, 0700) == 0;
    if (!ok) {
        close(directory);
        return false;
    }

    // Process ID, counter and random number keep concurrent writers on separate temporary files,
    // and O_EXCL makes the open fail if the name exists after all.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    char temporary[128];
    std::snprintf(temporary, sizeof(temporary), "%s.%d.%u.%u", kModelFileName, static_cast<int>(getpid()),
                  counter++, static_cast<unsigned>(random()));
    const int file = openat(directory, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        close(directory);
        return false;
    }
    ok = WriteAll(file, NoiseSuppressionModels::GetArnndnStdModel());
    // close stands on the left so that it runs even after a failed write. Its own result counts
    // because a write error may be reported only here.
    ok = close(file) == 0 && ok;
    ok = ok && renameat(directory, temporary, directory, kModelFileName) == 0;
    if (!ok)
        unlinkat(directory, temporary, 0);
    close(directory);
    return ok;
}

} // namespace

FFmpegNoiseSuppressor::FFmpegNoiseSuppressor() : layout_(std::make_unique<AVChannelLayout>()) {}

FFmpegNoiseSuppressor::~FFmpegNoiseSuppressor()
{
    FreeGraph();
    av_channel_layout_uninit(layout_.get());
}

std::string FFmpegNoiseSuppressor::ModelFilePath()
{
    return PrivateFolder() + "/" + kModelFileName;
}

void FFmpegNoiseSuppressor::FreeGraph()
{
    // Freeing the graph also frees its filter contexts and nulls graph_, so the other pointers
    // only need clearing.
    avfilter_graph_free(&graph_);
    source_ = nullptr;
    sink_ = nullptr;
    arnndn_ = nullptr;
    sampleRate_ = 0;
    // Left-over samples belong to the old rate and channel count and must not reach a block of the
    // new format.
    pending_.clear();
}

bool FFmpegNoiseSuppressor::Init(int sampleRate, int channels)
{
    std::lock_guard lock(mutex_);
    return InitLocked(sampleRate, channels);
}

bool FFmpegNoiseSuppressor::InitLocked(int sampleRate, int channels)
{
    // An unchanged format keeps the graph, the network's running state and the queue, which is
    // what lets ProcessAudio call this for every block.
    if (graph_ && sampleRate == sampleRate_ && channels == channels_)
        return true;
    FreeGraph();
    auto fail = [this](const char* message) {
        LOG(Logger::Error, kCategory, "%s", message);
        FreeGraph();
        return false;
    };

    av_channel_layout_uninit(layout_.get());
    av_channel_layout_default(layout_.get(), channels);
    graph_ = avfilter_graph_alloc();
    if (!graph_)
        return fail("Failed to allocate filter graph");
    const AVFilter* buffer = avfilter_get_by_name("abuffer");
    const AVFilter* arnndn = avfilter_get_by_name("arnndn");
    const AVFilter* bufferSink = avfilter_get_by_name("abuffersink");
    const AVFilter* format = avfilter_get_by_name("aformat");
    if (!buffer || !arnndn || !bufferSink || !format)
        return fail("Required filters not found");

    char layoutText[128] = {};
    av_channel_layout_describe(layout_.get(), layoutText, sizeof(layoutText));
    char arguments[256];
    // For 48 kHz stereo this gives
    // time_base=1/48000:sample_rate=48000:sample_fmt=s16:channel_layout=stereo.
    std::snprintf(arguments, sizeof(arguments), "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s",
                  sampleRate, sampleRate, "s16", layoutText);
    if (avfilter_graph_create_filter(&source_, buffer, "in", arguments, nullptr, graph_) < 0)
        return fail("Failed to create abuffer");
    // arnndn works on planar float samples, while the blocks arrive as interleaved s16.
    AVFilterContext* toFloat = nullptr;
    if (avfilter_graph_create_filter(&toFloat, format, "to_fltp", "sample_fmts=fltp", nullptr, graph_) < 0)
        return fail("Failed to create aformat to fltp");
    if (avfilter_graph_create_filter(&sink_, bufferSink, "out", nullptr, nullptr, graph_) < 0)
        return fail("Failed to create abuffersink");

    const std::string folder = PrivateFolder();
    const std::string modelPath = ModelFilePath();
    // The file has to be in place before arnndn is initialised below, because the filter loads the
    // model at that point.
    if (!WriteModelFile(folder)) {
        LOG(Logger::Error, kCategory, "Failed to write model file to %s", modelPath.c_str());
        FreeGraph();
        return false;
    }
    // The path goes in as an option value, never through the filter-argument parser.
    arnndn_ = avfilter_graph_alloc_filter(graph_, arnndn, "arnndn");
    // The filter is allocated and initialised in separate steps so that the option can be set in
    // between. The search flag reaches the filter's private options.
    if (!arnndn_ || av_opt_set(arnndn_, "model", modelPath.c_str(), AV_OPT_SEARCH_CHILDREN) < 0
        || avfilter_init_str(arnndn_, nullptr) < 0)
        return fail("Failed to create arnndn filter");
    // Back to the caller's rate as well: the network runs at 48 kHz only.
    AVFilterContext* toS16 = nullptr;
    std::snprintf(arguments, sizeof(arguments), "sample_fmts=s16:sample_rates=%d", sampleRate);
    if (avfilter_graph_create_filter(&toS16, format, "to_s16", arguments, nullptr, graph_) < 0)
        return fail("Failed to create aformat to s16");

    if (avfilter_link(source_, 0, toFloat, 0) < 0 || avfilter_link(toFloat, 0, arnndn_, 0) < 0
        || avfilter_link(arnndn_, 0, toS16, 0) < 0 || avfilter_link(toS16, 0, sink_, 0) < 0)
        return fail("Failed to link filters");
    // Configuring negotiates the formats and inserts resamplers where neighbouring filters
    // disagree on the rate.
    if (avfilter_graph_config(graph_, nullptr) < 0)
        return fail("Graph config failed");
    // Recorded only after success, so a failed build cannot pass for a matching graph on the next
    // call.
    sampleRate_ = sampleRate;
    channels_ = channels;
    return true;
}

bool FFmpegNoiseSuppressor::ProcessAudio(int16_t* samples, int sampleRate, int channels)
{
    // Below 100 Hz a 10 ms block would hold no frames.
    if (sampleRate < 100 || !samples || channels < 1)
        return false;
    std::lock_guard lock(mutex_);
    if (!InitLocked(sampleRate, channels))
        return false;

    // 48000 Hz stereo gives 480 frames and 960 samples, 44100 Hz mono gives 441 of each.
    const int frames = sampleRate / 100;
    const size_t blockSamples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        return false;
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = sampleRate;
    frame->nb_samples = frames;
    bool ok = av_channel_layout_copy(&frame->ch_layout, layout_.get()) == 0 && av_frame_get_buffer(frame, 0) == 0;
    if (ok) {
        std::memcpy(frame->data[0], samples, blockSamples * sizeof(int16_t));
        // With KEEP_REF the source takes its own reference, so this frame can be emptied and
        // reused for the output below.
        ok = av_buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
    }
    av_frame_unref(frame);
    // One block in may bring no frame, one or several out; the loop ends when the sink has nothing
    // more to give.
    while (ok && av_buffersink_get_frame(sink_, frame) >= 0) {
        const auto* data = reinterpret_cast<const int16_t*>(frame->data[0]);
        pending_.insert(pending_.end(), data, data + static_cast<size_t>(frame->nb_samples) * channels);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
    // The caller's samples are still unchanged on this and the earlier failure paths.
    if (!ok)
        return false;
    // The network works in 480-sample steps at 48 kHz: at other rates the resampled output arrives
    // in other sizes, so it is queued and handed out a block at a time. A short queue is topped up
    // with leading silence once, which keeps the delay constant afterwards.
    if (pending_.size() < blockSamples)
        pending_.insert(pending_.begin(), blockSamples - pending_.size(), 0);
    // If only 300 of 441 samples had come out, 141 zeros now stand in front of them. Anything
    // beyond one block stays queued for the next call.
    std::memcpy(samples, pending_.data(), blockSamples * sizeof(int16_t));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(blockSamples));
    return true;
}

void FFmpegNoiseSuppressor::Deinit()
{
    // The suppressor stays usable: the next Init or ProcessAudio builds a new graph.
    std::lock_guard lock(mutex_);
    FreeGraph();
    channels_ = 0;
    av_channel_layout_uninit(layout_.get());
}

} // namespace Halvoren

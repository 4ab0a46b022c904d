#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVChannelLayout;
struct AVFilterContext;
struct AVFilterGraph;

namespace Halvoren {

// Removes background noise from 10 ms blocks of s16 audio with FFmpeg's "arnndn" filter and the
// compiled-in network. One suppressor belongs to one capture; every call holds mutex_, which
// guards all members.
class FFmpegNoiseSuppressor {
public:
    FFmpegNoiseSuppressor();
    ~FFmpegNoiseSuppressor();
    FFmpegNoiseSuppressor(const FFmpegNoiseSuppressor&) = delete;
    FFmpegNoiseSuppressor& operator=(const FFmpegNoiseSuppressor&) = delete;

    bool Init(int sampleRate, int channels);
    bool ProcessAudio(int16_t* samples, int sampleRate, int channels);
    void Deinit();

    // Where the model is written: "halvoren_arnndn_std.rnnn" in this user's private folder of the
    // temporary directory.
    static std::string ModelFilePath();

private:
    bool InitLocked(int sampleRate, int channels);
    void FreeGraph();

    std::mutex mutex_;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::unique_ptr<AVChannelLayout> layout_;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFilterContext* arnndn_ = nullptr;
    std::vector<int16_t> pending_; // filtered samples not yet handed out
};

} // namespace Halvoren

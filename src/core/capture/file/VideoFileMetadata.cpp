/*
 * Opens a media file or URL through FFmpegVideoFile and copies its picture and sound properties
 * into a plain value. A failed open, or audio whose channel layout cannot be read, gives nullopt.
 * The receiver is one slot for the whole process, which the setter and Read share under
 * receiverMutex.
 */
#include "capture/file/VideoFileMetadata.h"

#include "audio/AudioUtils.h"
#include "capture/file/FFmpegVideoFile.h"
#include "log/Logger.h"

#include <chrono>
#include <mutex>

namespace Halvoren {

namespace {
constexpr const char* kCategory = "VideoFile";

std::mutex receiverMutex;
VideoFileMetadata::CachedFileReceiver receiver;
} // namespace

void VideoFileMetadata::SetCachedFileReceiver(CachedFileReceiver newReceiver)
{
    std::lock_guard lock(receiverMutex);
    receiver = std::move(newReceiver);
}

std::optional<VideoFileMetadata> VideoFileMetadata::Read(const FileLocation& location, bool keepFile,
                                                         const std::optional<Backend::AuthToken>& token)
{
    const auto started = std::chrono::steady_clock::now();
    auto file = std::make_shared<FFmpegVideoFile>(location, true, false, false, token);
    if (!file->IsInitialized()) {
        LOG(Logger::Error, kCategory, "%s", "Failed to read file metadata");
        return std::nullopt;
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    LOG(Logger::Debug, kCategory, "Took %llu ms to open file", static_cast<unsigned long long>(took.count()));

    // The receiver runs with receiverMutex held, so it must not call SetCachedFileReceiver. It
    // gets the file before the audio check below, even if Read then returns nullopt.
    if (keepFile) {
        std::lock_guard lock(receiverMutex);
        if (receiver)
            receiver(file);
    }

    VideoFileMetadata metadata;
    metadata.width = file->GetWidth();
    metadata.height = file->GetHeight();
    metadata.frameRate = file->GetEstimatedFrameRate();
    metadata.pixelFormat = file->GetBestPixelFormat();
    metadata.colorCharacteristics = file->GetColorCharacteristics();
    metadata.hardwareAccelerationAvailable = file->IsHardwareAccelerationAvailable();
    // Without audio the rate and layout keep their None and Unset defaults.
    if (file->HasAudio()) {
        metadata.audioSampleRate = AudioUtils::GetClosestSupportedSampleRate(file->GetAudioSampleRate());
        AVChannelLayout layout{};
        if (!file->GetFFmpegAudioChannelLayout(&layout))
            return std::nullopt;
        metadata.audioChannelLayout = AudioUtils::GetClosestSupportedChannelLayout(&layout);
        // A channel layout can own heap memory, which FFmpeg leaves to the caller to release.
        av_channel_layout_uninit(&layout);
    }
    return metadata;
}

} // namespace Halvoren

/*
 * Reads an editing application's metadata, video and audio from shared-memory channels and writes
 * control records through a fourth, all opened under the same id_. Each receiving or sending call
 * first opens its channel if that is still closed, so a failed open is simply tried again on the
 * next call. A stamp kept for each incoming channel is handed to every Take or Receive. Metadata
 * calls share one mutex; video and audio have none and rely on being used from one thread each.
 */
#include "capture/editor/OVLSource.h"

#include "capture/editor/OVLUtils.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {
const std::string kCategory = "OVLSource";
}

OVLSource::OVLSource(std::string id, OVLSourceType type)
    : id_(std::move(id))
    , type_(type)
{
}

OVLSource::~OVLSource() = default;

// Only the metadata channel decides the result; the other three just log a warning, since a later
// receive or send tries them again.
bool OVLSource::Open()
{
    {
        std::lock_guard lock(metadataMutex_);
        if (!metadata_.IsOpen() && metadata_.Open(id_, false, false, true) != TessalineSync::kSuccess) {
            LOG(Logger::Error, kCategory, "Failed to open stream metadata channel");
            return false;
        }
    }
    if (!control_.IsOpen() && control_.Open(id_, true, true, true) != TessalineSync::kSuccess)
        LOG(Logger::Warning, kCategory, "Failed to open stream control channel");
    if (!video_.IsOpen() && video_.Open(id_, false, false, true) != TessalineSync::kSuccess)
        LOG(Logger::Warning, kCategory, "Failed to open video channel");
    if (!audio_.IsOpen() && audio_.Open(id_, false, false, true) != TessalineSync::kSuccess)
        LOG(Logger::Warning, kCategory, "Failed to open audio channel");
    return true;
}

void OVLSource::Close()
{
    {
        std::lock_guard lock(metadataMutex_);
        metadata_.Close();
    }
    // These channels close without a lock, so the threads that receive from them must have stopped
    // first.
    control_.Close();
    video_.Close();
    audio_.Close();
}

bool OVLSource::TakeStreamMetadata()
{
    if (!metadata_.IsOpen() && metadata_.Open(id_, false, false, true) != TessalineSync::kSuccess)
        return false;
    return metadata_.Take(metadataStamp_);
}

bool OVLSource::ReceiveStreamMetadata(OVLMetadata& metadata)
{
    std::lock_guard lock(metadataMutex_);
    if (!TakeStreamMetadata())
        return false;
    metadata = OVLUtils::GetMetadata(metadata_.Record());
    return true;
}

bool OVLSource::HasVideo()
{
    std::lock_guard lock(metadataMutex_);
    // With nothing taken, the answer still comes from whatever record metadata_ holds.
    TakeStreamMetadata();
    return metadata_.Record().hasVideo != 0;
}

bool OVLSource::HasAudio()
{
    std::lock_guard lock(metadataMutex_);
    TakeStreamMetadata();
    return metadata_.Record().hasAudio != 0;
}

int OVLSource::ReceiveVideo(unsigned char* target, size_t size, int timeoutUs)
{
    if (!video_.IsOpen()) {
        const int opened = video_.Open(id_, false, false, true);
        // Hands the open's failure code back in place of a receive result; timeoutUs is not waited
        // out then, so a polling caller gets its answer early.
        if (opened != TessalineSync::kSuccess)
            return opened;
    }
    return video_.Receive(target, size, timeoutUs, videoStamp_);
}

int OVLSource::ReceiveAudio(unsigned char* target, size_t size, int timeoutUs)
{
    if (!audio_.IsOpen()) {
        const int opened = audio_.Open(id_, false, false, true);
        if (opened != TessalineSync::kSuccess)
            return opened;
    }
    return audio_.Receive(target, size, timeoutUs, audioStamp_);
}

TessalineSync::VideoFrame OVLSource::GetCurrentVideoFrame() const
{
    return video_.Current();
}

TessalineSync::AudioSegment OVLSource::GetCurrentAudioSegment() const
{
    return audio_.Current();
}

bool OVLSource::SendStreamControlParams(TessalineSync::StreamControlParams params)
{
    if (!control_.IsOpen() && control_.Open(id_, true, true, true) != TessalineSync::kSuccess) {
        LOG(Logger::Error, kCategory, "Failed to open stream control channel");
        return false;
    }
    return control_.Write(params);
}

} // namespace Halvoren

#include "room/OutgoingStreamManager.h"

#include <algorithm>

#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "log/Logger.h"
#include "capture/StreamCapture.h"
#include "room/stream/CodecSelection.h"
#include "room/VideoRoomDelegate.h"
#include "rtc/pc/PeerConnectionInterface.h"

namespace Halvoren {

namespace {
const char* kCategory = "OutgoingStreamManager";

// The stream's codecs: configured defaults, the participant camera's apart from every other stream's.
struct StreamCodecs {
    VideoCodec video = VideoCodec::None;
    AudioCodec audio = AudioCodec::Opus;
    StreamPixelFormat pixelFormat = kStreamPixelFormatNone;
    StreamAudioSampleRate sampleRate = StreamAudioSampleRateNone;
    StreamAudioChannelLayout channelLayout = StreamAudioChannelLayoutStereo;
};

StreamCodecs CodecsOf(const BasicStreamSettings& basic)
{
    StreamCodecs codecs;
    const bool camera = basic.type == StreamType::Participant;
    codecs.video = static_cast<VideoCodec>(
        camera ? Configuration::GetPropertyInt(Configuration::UserCameraVideoCodecConfigKey, static_cast<int>(VideoCodec::VP8))
               : Configuration::GetPropertyInt(Configuration::ContentStreamVideoCodecConfigKey, static_cast<int>(VideoCodec::VP9)));
    codecs.audio = camera ? AudioCodec::Opus
                          : static_cast<AudioCodec>(Configuration::GetPropertyInt(Configuration::ContentStreamAudioCodecConfigKey,
                                                                                  static_cast<int>(AudioCodec::Opus)));
    codecs.channelLayout = basic.audio.channelLayout;
    return codecs;
}

// The first transceiver whose sender carries a track of the kind: a renegotiation reuses it.
RTC::scoped_refptr<RTC::RtpTransceiverInterface> FindTransceiver(const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection,
                                                                 const char* kind)
{
    for (const auto& transceiver : peerConnection->GetTransceivers()) {
        const auto sender = transceiver->sender();
        const auto track = sender ? sender->track() : nullptr;
        if (track && track->kind() == kind)
            return transceiver;
    }
    return nullptr;
}

// Puts the track on the connection's transceiver of its kind, making one when there is none.
RTC::scoped_refptr<RTC::RtpTransceiverInterface> AttachTrack(const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection,
                                                             const std::string& streamId, const char* kind,
                                                             const RTC::scoped_refptr<RTC::MediaStreamTrackInterface>& track,
                                                             const std::optional<RTC::RtpEncodingParameters>& encoding)
{
    auto transceiver = FindTransceiver(peerConnection, kind);
    if (!transceiver) {
        LOG(Logger::Debug, kCategory, "Creating new %s transceiver for stream: %s", kind, streamId.c_str());
        RTC::RtpTransceiverInit init;
        init.direction = RTC::RtpTransceiverDirection::kSendOnly;
        init.stream_ids = {streamId};
        if (encoding)
            init.send_encodings = {*encoding};
        auto result = peerConnection->AddTransceiver(track, init);
        if (!result.ok()) {
            LOG(Logger::Error, kCategory, "Failed to create %s transceiver: %s", kind, result.error().message());
            return nullptr;
        }
        transceiver = result.value();
    } else {
        LOG(Logger::Debug, kCategory, "Using existing %s transceiver for stream: %s", kind, streamId.c_str());
        const auto error = transceiver->SetDirectionWithError(RTC::RtpTransceiverDirection::kSendOnly);
        if (!error.ok()) {
            LOG(Logger::Error, kCategory, "Failed to set %s transceiver direction: %s", kind, error.message());
            return nullptr;
        }
        if (encoding) {
            auto parameters = transceiver->sender()->GetParameters();
            parameters.encodings = {*encoding};
            transceiver->sender()->SetParameters(parameters);
        }
    }
    if (!transceiver->sender()->SetTrack(track.get()))
        return nullptr;
    return transceiver;
}
} // namespace

void OutgoingStreamManager::Init(std::weak_ptr<VideoRoomDelegate> roomDelegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(roomDelegate);
}

void OutgoingStreamManager::Deinit()
{
    std::map<std::string, std::shared_ptr<OutgoingStream>> released;
    std::lock_guard lock(mutex_);
    released.swap(streams_);
}

void OutgoingStreamManager::SetCaptureFactory(CaptureFactory factory)
{
    std::lock_guard lock(mutex_);
    captureFactory_ = std::move(factory);
}

void OutgoingStreamManager::ApplyStreamSettings(const std::string& streamId, const StreamSettings& settings)
{
    std::lock_guard lock(mutex_);
    auto& stream = streams_[streamId];
    if (!stream) {
        stream = std::make_shared<OutgoingStream>();
        stream->streamId = streamId;
    }
    stream->settings = settings.Clone();
}

std::shared_ptr<OutgoingStreamManager::OutgoingStream> OutgoingStreamManager::GetStream(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto it = streams_.find(streamId);
    return it == streams_.end() ? nullptr : it->second;
}

std::shared_ptr<StreamCapture> OutgoingStreamManager::GetCapture(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto it = streams_.find(streamId);
    return it == streams_.end() ? nullptr : it->second->capture;
}

std::shared_ptr<StreamSettings> OutgoingStreamManager::GetStreamSettings(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto it = streams_.find(streamId);
    return it == streams_.end() ? nullptr : it->second->settings;
}

std::vector<std::shared_ptr<OutgoingStreamManager::OutgoingStream>>
OutgoingStreamManager::GetStreamsWithTypes(const std::vector<StreamType>& types)
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<OutgoingStream>> result;
    for (const auto& [id, stream] : streams_)
        if (stream->settings &&
            std::find(types.begin(), types.end(), stream->settings->GetBasicSettings().type) != types.end())
            result.push_back(stream);
    return result;
}

bool OutgoingStreamManager::StartCapture(const std::string& streamId, bool reinitialise)
{
    CaptureFactory factory;
    std::shared_ptr<StreamSettings> settings;
    {
        std::lock_guard lock(mutex_);
        const auto it = streams_.find(streamId);
        if (it == streams_.end() || !it->second->settings) {
            LOG(Logger::Error, kCategory, "No settings for stream: %s", streamId.c_str());
            return false;
        }
        if (it->second->capture && !reinitialise)
            return true;
        factory = captureFactory_;
        settings = it->second->settings;
    }
    if (!factory) {
        LOG(Logger::Error, kCategory, "No capture available for stream: %s", streamId.c_str());
        return false;
    }
    auto capture = factory(streamId, *settings);
    if (!capture) {
        LOG(Logger::Error, kCategory, "Capture did not start for stream: %s", streamId.c_str());
        return false;
    }
    std::lock_guard lock(mutex_);
    auto& stream = streams_[streamId];
    if (!stream) {
        stream = std::make_shared<OutgoingStream>();
        stream->streamId = streamId;
        stream->settings = settings;
    }
    stream->capture = std::move(capture);
    return true;
}

void OutgoingStreamManager::EndCapture(const std::string& streamId, bool removeStream)
{
    std::shared_ptr<VideoRoomDelegate> roomDelegate;
    std::shared_ptr<StreamCapture> capture;
    {
        std::lock_guard lock(mutex_);
        const auto it = streams_.find(streamId);
        if (it == streams_.end())
            return;
        capture = std::move(it->second->capture);
        it->second->videoTrack = nullptr;
        it->second->audioTrack = nullptr;
        roomDelegate = delegate_.lock();
    }
    // The capture stops when its last owner lets go, outside the lock.
    capture.reset();
    if (roomDelegate) {
        roomDelegate->OnStreamStopped(streamId);
        if (removeStream)
            roomDelegate->RemoveStream(streamId);
    }
}

void OutgoingStreamManager::AddOutgoingStream(const std::string& streamId)
{
    std::shared_ptr<VideoRoomDelegate> roomDelegate;
    std::shared_ptr<StreamCapture> capture;
    {
        std::lock_guard lock(mutex_);
        roomDelegate = delegate_.lock();
        if (auto it = streams_.find(streamId); it != streams_.end())
            capture = it->second->capture;
    }
    if (!capture) {
        LOG(Logger::Error, kCategory, "Failed to add publisher stream: no capture");
        return;
    }
    if (roomDelegate)
        roomDelegate->AddOutgoingStream(capture, streamId, roomDelegate->GetDisplayNameOfStreamOwner(streamId));
}

bool OutgoingStreamManager::HasOnlyOtherMedium(const StreamCapture& capture, const std::string& streamId, bool video)
{
    if (video ? capture.HasVideoSource() : capture.HasAudioSource())
        return false;
    if (video ? !capture.HasAudioSource() : !capture.HasVideoSource())
        return false;
    LOG(Logger::Debug, kCategory, "Stream %s has no %s: published without it", streamId.c_str(), video ? "video" : "audio");
    return true;
}

void OutgoingStreamManager::SelectVideoCodec(const RTC::scoped_refptr<RTC::RtpTransceiverInterface>& transceiver,
                                             const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                             VideoCodec codec, StreamPixelFormat pixelFormat)
{
    if (!transceiver || !factory)
        return;
    const auto selection =
        CodecSelection::MatchVideo(factory->GetRtpSenderCapabilities(RTC::MediaType::VIDEO).codecs, codec, pixelFormat);
    if (selection.empty()) {
        LOG(Logger::Error, "Codec", "Unable to select target video encoder");
        return;
    }
    transceiver->SetCodecPreferences(selection);
}

void OutgoingStreamManager::SelectAudioCodec(const RTC::scoped_refptr<RTC::RtpTransceiverInterface>& transceiver,
                                             const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                             AudioCodec codec, StreamAudioSampleRate sampleRate,
                                             StreamAudioChannelLayout channelLayout)
{
    if (!transceiver || !factory)
        return;
    const auto selection = CodecSelection::MatchAudio(factory->GetRtpSenderCapabilities(RTC::MediaType::AUDIO).codecs,
                                                      codec, sampleRate, channelLayout);
    if (selection.empty()) {
        LOG(Logger::Error, "Codec", "Unable to select target audio encoder");
        return;
    }
    transceiver->SetCodecPreferences(selection);
}

bool OutgoingStreamManager::CreateAudioTrack(const std::string& streamId,
                                             const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                             const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection)
{
    const auto stream = GetStream(streamId);
    if (!stream || !stream->capture || !stream->settings)
        return false;
    if (HasOnlyOtherMedium(*stream->capture, streamId, false))
        return true;
    if (!factory || !peerConnection)
        return false;
    const auto codecs = CodecsOf(stream->settings->GetBasicSettings());
    stream->audioTrack = stream->capture->CreateAudioTrack(factory, streamId);
    if (!stream->audioTrack)
        return false;
    const auto transceiver = AttachTrack(peerConnection, streamId, "audio", stream->audioTrack, std::nullopt);
    if (!transceiver)
        return false;
    SelectAudioCodec(transceiver, factory, codecs.audio, codecs.sampleRate, codecs.channelLayout);
    return true;
}

bool OutgoingStreamManager::CreateVideoTrack(const std::string& streamId,
                                             const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                             const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection)
{
    const auto stream = GetStream(streamId);
    if (!stream || !stream->capture || !stream->settings)
        return false;
    if (HasOnlyOtherMedium(*stream->capture, streamId, true))
        return true;
    if (!factory || !peerConnection)
        return false;
    const auto basic = stream->settings->GetBasicSettings();
    const auto codecs = CodecsOf(basic);
    stream->videoTrack = stream->capture->CreateVideoTrack(factory, streamId);
    if (!stream->videoTrack)
        return false;
    RTC::RtpEncodingParameters encoding;
    encoding.max_bitrate_bps = basic.maxBitRate;
    encoding.min_bitrate_bps = basic.minBitRate;
    const auto transceiver = AttachTrack(peerConnection, streamId, "video", stream->videoTrack, encoding);
    if (!transceiver)
        return false;
    SelectVideoCodec(transceiver, factory, codecs.video, codecs.pixelFormat);
    return true;
}

} // namespace Halvoren

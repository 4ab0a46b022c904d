/*
 * Implements the factory through which callers get peer connections, tracks, audio sources and
 * codec capabilities. The codec factories, the audio device and the mixer are gathered in one
 * MediaEngine, which the factory shares with the connections it makes. A process-wide registry
 * decides which factory's audio mix a device plays: a factory enters it on construction and leaves
 * it on destruction. A few functions that turn enum values into text stand beside it.
 */
#include "rtc/pc/PeerConnectionInterface.h"

#include "log/Logger.h"
#include "rtc/audio/AudioMixer.h"
#include "rtc/audio/AudioProcessing.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/gst/GstUtils.h"
#include "rtc/gst/MediaEngine.h"
#include "rtc/gst/PeerConnection.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include <strings.h>

namespace Halvoren::RTC {

// The switch has no default, so that a compiler can warn about a new value without a name. A value
// outside the enum ends in the same text as UNSUPPORTED.
const char* MediaTypeToString(MediaType type)
{
    switch (type) {
    case MediaType::AUDIO: return "audio";
    case MediaType::VIDEO: return "video";
    case MediaType::DATA: return "data";
    case MediaType::UNSUPPORTED: break;
    }
    return "unsupported";
}

// The first four names are the direction attributes of SDP; "stopped" exists only in the API.
const char* RtpTransceiverDirectionToString(RtpTransceiverDirection direction)
{
    switch (direction) {
    case RtpTransceiverDirection::kSendRecv: return "sendrecv";
    case RtpTransceiverDirection::kSendOnly: return "sendonly";
    case RtpTransceiverDirection::kRecvOnly: return "recvonly";
    case RtpTransceiverDirection::kInactive: return "inactive";
    case RtpTransceiverDirection::kStopped: return "stopped";
    }
    return "";
}

const char* DataChannelInterface::DataStateString(DataState state)
{
    switch (state) {
    case kConnecting: return "connecting";
    case kOpen: return "open";
    case kClosing: return "closing";
    case kClosed: return "closed";
    }
    return "";
}

namespace {

// A device module plays the mix of one factory: the newest living one. A factory that goes away
// hands the device back to the one made before it, so an older factory released late cannot
// silence a newer one. The device refuses a new transport while it plays (but always lets one go),
// so what it actually plays is kept apart from the list: a factory going away clears it from the
// device whenever the device still has it, and the device never pulls from a factory that is gone.
// Any thread; the mutex keeps each module's list and transport in step with the device.
class AudioTransportRegistry {
public:
    // The newest transport stands last in the list, and one that the device refuses stays there as
    // a candidate. If B registers while A plays and is refused, the list is A, B and playing stays
    // A. When A leaves, the device goes to B; if B leaves first, A plays on untouched.
    static void Register(AudioDeviceModule* device, AudioTransport* transport)
    {
        std::lock_guard lock(mutex_);
        auto& entry = devices_[device];
        entry.transports.push_back(transport);
        if (device->RegisterAudioCallback(transport) == 0)
            entry.playing = transport;
    }
    static void Unregister(AudioDeviceModule* device, AudioTransport* transport)
    {
        std::lock_guard lock(mutex_);
        auto& entry = devices_[device];
        // Removed before a successor is chosen, so that back() cannot be the transport that is
        // leaving.
        std::erase(entry.transports, transport);
        if (entry.playing == transport) {
            // The device has to let go of the old transport first, as it takes no new one while it
            // plays. If it refuses the successor too, playing stays null.
            device->RegisterAudioCallback(nullptr);
            entry.playing = nullptr;
            if (!entry.transports.empty() && device->RegisterAudioCallback(entry.transports.back()) == 0)
                entry.playing = entry.transports.back();
        }
        // The key is a bare address. An entry left behind could be taken for that of a later
        // device at the same address.
        if (entry.transports.empty())
            devices_.erase(device);
    }

private:
    // The pointers are not owned: each transport must be unregistered before it is destroyed.
    // playing is either null or one of transports.
    struct Entry {
        std::vector<AudioTransport*> transports;
        AudioTransport* playing = nullptr;
    };
    static inline std::mutex mutex_;
    static inline std::map<AudioDeviceModule*, Entry> devices_;
};

// The codecs the network side can carry (payloaders exist).
bool Carried(const std::string& name)
{
    // Codec names in SDP ignore case, so "OPUS" and "opus" both pass.
    for (const char* known : {"VP8", "VP9", "AV1", "H264", "opus", "multiopus", "L16"})
        if (strcasecmp(known, name.c_str()) == 0)
            return true;
    return false;
}

// Thread: any; the engine is shared read-only with the connections; threads_ are owned here.
class PeerConnectionFactory : public PeerConnectionFactoryInterface {
public:
    PeerConnectionFactory(Thread* signalingThread, std::shared_ptr<Gst::MediaEngine> engine)
        : signalingThread_(signalingThread), engine_(std::move(engine))
    {
        // Without a thread from the caller the factory runs one of its own, and signalingThread_
        // points to it. The rest of the class need not tell the two cases apart.
        if (!signalingThread_) {
            ownThread_ = Thread::Create();
            ownThread_->SetName("rtc-signaling");
            ownThread_->Start();
            signalingThread_ = ownThread_.get();
        } else {
            signalingThread_->Start();
        }
        // The registry keeps the bare address of audioState, which lives inside the engine;
        // engine_ keeps it valid until the destructor has unregistered it.
        if (engine_->audioDeviceModule)
            AudioTransportRegistry::Register(engine_->audioDeviceModule.get(), &engine_->audioState);
    }
    ~PeerConnectionFactory() override
    {
        // The body of a destructor runs before the members go, so the engine still exists here.
        // Connections may hold the engine for longer, but the device no longer pulls from it for
        // this factory.
        if (engine_->audioDeviceModule)
            AudioTransportRegistry::Unregister(engine_->audioDeviceModule.get(), &engine_->audioState);
    }

    RTCErrorOr<scoped_refptr<PeerConnectionInterface>> CreatePeerConnectionOrError(
        const PeerConnectionInterface::RTCConfiguration& configuration, PeerConnectionDependencies dependencies) override
    {
        if (!dependencies.observer)
            return RTCError(RTCErrorType::INVALID_PARAMETER, "A peer connection needs an observer");
        for (const auto& server : configuration.servers)
            for (const auto& url : server.urls)
                if (url.rfind("stun:", 0) != 0 && url.rfind("turn:", 0) != 0 && url.rfind("turns:", 0) != 0)
                    return RTCError(RTCErrorType::INVALID_PARAMETER, "Unsupported ICE server URL: " + url);
        RTCError error;
        auto connection = Gst::PeerConnection::Create(configuration, dependencies.observer, signalingThread_, engine_, &error);
        if (!connection)
            return error;
        return scoped_refptr<PeerConnectionInterface>(connection);
    }

    scoped_refptr<VideoTrackInterface> CreateVideoTrack(scoped_refptr<VideoTrackSourceInterface> source,
                                                        const std::string& label) override
    {
        return VideoTrack::Create(label, std::move(source));
    }

    scoped_refptr<AudioSourceInterface> CreateAudioSource(const AudioOptions& options) override
    {
        // The false marks a local source; the sources of received tracks are created with true.
        return AudioSource::Create(false, options);
    }

    scoped_refptr<AudioTrackInterface> CreateAudioTrack(const std::string& label, AudioSourceInterface* source) override
    {
        return AudioTrack::Create(label, scoped_refptr<AudioSourceInterface>(source));
    }

    RtpCapabilities GetRtpSenderCapabilities(MediaType kind) const override { return Capabilities(kind, true); }
    RtpCapabilities GetRtpReceiverCapabilities(MediaType kind) const override { return Capabilities(kind, false); }

private:
    // Sending lists what the encoder factory supports and receiving what the decoder factory does.
    // Without that factory, or for a kind other than audio and video, the list is empty.
    RtpCapabilities Capabilities(MediaType kind, bool send) const
    {
        RtpCapabilities capabilities;
        if (kind == MediaType::VIDEO) {
            std::vector<SdpVideoFormat> formats;
            if (send && engine_->videoEncoderFactory)
                formats = engine_->videoEncoderFactory->GetSupportedFormats();
            if (!send && engine_->videoDecoderFactory)
                formats = engine_->videoDecoderFactory->GetSupportedFormats();
            for (const auto& format : formats) {
                // A codec that can be encoded or decoded but not carried over RTP is left out, so
                // that nobody negotiates it.
                if (!Carried(format.name))
                    continue;
                RtpCodecCapability codec;
                codec.name = format.name;
                codec.kind = MediaType::VIDEO;
                // RTP video uses a 90 kHz clock whatever the codec.
                codec.clock_rate = 90000;
                codec.parameters = {format.parameters.begin(), format.parameters.end()};
                codec.scalability_modes = format.scalability_modes;
                // The same for all video codecs: bandwidth estimates from the receiver,
                // retransmission by plain nack, and key frame requests by pli and fir.
                codec.rtcp_feedback = {{"goog-remb", {}}, {"nack", {}}, {"nack", "pli"}, {"ccm", "fir"}};
                capabilities.codecs.push_back(codec);
            }
        } else if (kind == MediaType::AUDIO) {
            std::vector<AudioCodecSpec> specs;
            if (send && engine_->audioEncoderFactory)
                specs = engine_->audioEncoderFactory->GetSupportedEncoders();
            if (!send && engine_->audioDecoderFactory)
                specs = engine_->audioDecoderFactory->GetSupportedDecoders();
            for (const auto& spec : specs) {
                if (!Carried(spec.format.name))
                    continue;
                RtpCodecCapability codec;
                codec.name = spec.format.name;
                codec.kind = MediaType::AUDIO;
                // Unlike video, the clock rate and channel count come from the codec's own
                // specification.
                codec.clock_rate = spec.format.clockrate_hz;
                codec.num_channels = int(spec.format.num_channels);
                codec.parameters = {spec.format.parameters.begin(), spec.format.parameters.end()};
                capabilities.codecs.push_back(codec);
            }
        }
        return capabilities;
    }

    // Connections receive this bare pointer. When it points to ownThread_, they must be done with
    // it before the factory goes.
    Thread* signalingThread_;
    std::unique_ptr<Thread> ownThread_;
    std::shared_ptr<Gst::MediaEngine> engine_;
};

} // namespace

scoped_refptr<PeerConnectionFactoryInterface> CreatePeerConnectionFactory(
    Thread*, Thread*, Thread* signaling_thread, scoped_refptr<AudioDeviceModule> default_adm,
    scoped_refptr<AudioEncoderFactory> audio_encoder_factory, scoped_refptr<AudioDecoderFactory> audio_decoder_factory,
    std::unique_ptr<VideoEncoderFactory> video_encoder_factory, std::unique_ptr<VideoDecoderFactory> video_decoder_factory,
    scoped_refptr<AudioMixer> audio_mixer, scoped_refptr<AudioProcessing>)
{
    // GStreamer has to be initialised before any element can be made; if that fails, the caller
    // gets null instead of a factory.
    if (!Gst::EnsureInitialized())
        return nullptr;
    auto engine = std::make_shared<Gst::MediaEngine>();
    engine->audioEncoderFactory = std::move(audio_encoder_factory);
    engine->audioDecoderFactory = std::move(audio_decoder_factory);
    engine->videoEncoderFactory = std::move(video_encoder_factory);
    engine->videoDecoderFactory = std::move(video_decoder_factory);
    engine->audioDeviceModule = std::move(default_adm);
    // The mixer is set before the factory is made, because its constructor registers audioState
    // with the device, which may ask for audio from then on.
    engine->audioState.SetMixer(std::move(audio_mixer));
    return make_ref_counted<PeerConnectionFactory>(signaling_thread, std::move(engine));
}

} // namespace Halvoren::RTC

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "audio/AudioTypes.h"
#include "capture/StreamDirection.h"
#include "capture/StreamIdentifier.h"
#include "capture/StreamTypes.h"
#include "colour/VideoColorCharacteristics.h"
#include "modules/Drawings/DrawingsSource.h"
#include "room/ConnectionParameters.h"
#include "video/VideoFrameBuffer.h"

namespace Halvoren {
class StreamCapture;
class DeckLinkOutputDevice;
} // namespace Halvoren

class RoomAccess;
class RoomDataChannel;
class RoomDrawings;
class RoomInformation;
class RoomServices;
class StreamItemRoom;
class StreamRoom;
struct RoomParts;

// One stream of a room: its state for QML, its newest frame, its switches (carried out on the local
// capture or the core's incoming stream manager) and, as a DrawingsSource, the drawings over it. What
// it asks of its room goes through the links the room hands it (StreamItemRoom.h).
// Threads: the GUI thread builds it and calls every setter and query; media threads call
// SetCurrentFrame and HandleAudioSegment. frameMutex_ guards currentFrame_, frameRate_ and
// deckLinkOutput_; the values frame delivery updates for the GUI thread are atomics; componentMutex_
// guards components_. The two locks are never held together, and no signal is raised under either.
class StreamItem : public DrawingsSource {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the room model makes its stream items")
    Q_PROPERTY(QString id READ GetId NOTIFY IdChanged)
    Q_PROPERTY(QString name READ GetName NOTIFY NameChanged)
    Q_PROPERTY(QString sourceName READ GetSourceName NOTIFY SourceNameChanged)
    Q_PROPERTY(float sourceFrameRate READ GetSourceFrameRate NOTIFY SourceFrameRateChanged)
    Q_PROPERTY(float sourceWidth READ GetSourceWidthF NOTIFY SourceWidthChanged)
    Q_PROPERTY(float sourceHeight READ GetSourceHeightF NOTIFY SourceHeightChanged)
    Q_PROPERTY(int streamType READ GetStreamTypeValue NOTIFY StreamTypeChanged)
    Q_PROPERTY(int streamDirection READ GetStreamDirectionValue NOTIFY StreamDirectionChanged)
    Q_PROPERTY(bool isPublisher READ IsPublisher NOTIFY IsPublisherChanged)
    Q_PROPERTY(bool isLocalParticipant READ IsLocalParticipant NOTIFY IsLocalParticipantChanged)
    Q_PROPERTY(bool isActiveSpeaker READ IsActiveSpeaker NOTIFY IsActiveSpeakerChanged)
    Q_PROPERTY(bool isPinned READ IsPinned WRITE SetPinned NOTIFY IsPinnedChanged)
    Q_PROPERTY(bool isPoppedOut READ IsPoppedOut WRITE SetPoppedOut NOTIFY IsPoppedOutChanged)
    Q_PROPERTY(bool hasConnectionIssues READ HasConnectionIssues NOTIFY HasConnectionIssuesChanged)
    Q_PROPERTY(bool hasVideoSource READ HasVideoSource NOTIFY HasVideoSourceChanged)
    Q_PROPERTY(bool isVideoVisible READ IsVideoVisible WRITE SetVideoVisible NOTIFY IsVideoVisibleChanged)
    Q_PROPERTY(bool sourceReceivingFrames READ IsSourceReceivingFrames NOTIFY IsSourceReceivingFramesChanged)
    Q_PROPERTY(bool videoCaptureEnabled READ IsVideoCaptureEnabledQml WRITE SetVideoCaptureEnabled NOTIFY
                   IsVideoCaptureEnabledChanged)
    Q_PROPERTY(bool videoRenderEnabled READ IsVideoRenderEnabled WRITE SetVideoRenderEnabled NOTIFY
                   IsVideoRenderEnabledChanged)
    Q_PROPERTY(float videoDisplayEnabled READ GetVideoDisplayEnabled WRITE SetVideoDisplayEnabledF NOTIFY
                   IsVideoDisplayEnabledChanged)
    Q_PROPERTY(bool hasAudioSource READ HasAudioSource NOTIFY HasAudioSourceChanged)
    Q_PROPERTY(bool audioCaptureEnabled READ IsAudioCaptureEnabledQml WRITE SetAudioCaptureEnabled NOTIFY
                   IsAudioCaptureEnabledChanged)
    Q_PROPERTY(bool hasAudioPlaybackDevice READ HasAudioPlaybackDevice NOTIFY HasAudioPlaybackDeviceChanged)
    Q_PROPERTY(bool audioPlaybackEnabled READ IsAudioPlaybackEnabledQml WRITE SetAudioPlaybackEnabled NOTIFY
                   IsAudioPlaybackEnabledChanged)
    Q_PROPERTY(bool localSoundMixed READ IsLocalSoundMixed NOTIFY PlaybackVolumeChanged)
    Q_PROPERTY(float playbackVolume READ GetPlaybackVolume WRITE SetPlaybackVolume NOTIFY PlaybackVolumeChanged)
    Q_PROPERTY(float maxAudioPlaybackVolume READ GetMaxAudioPlaybackVolume NOTIFY MaxAudioPlaybackVolumeChanged)
    Q_PROPERTY(bool isDeckLinkOutputActive READ IsDeckLinkOutputActive NOTIFY IsDeckLinkOutputActiveChanged)
    Q_PROPERTY(QString userNameInitials READ GetUserNameInitials NOTIFY UserNameInitialsChanged)
    Q_PROPERTY(RoomAccess* roomAccess READ GetRoomAccess NOTIFY RoomAccessChanged)

public:
    // Frames stop counting as arriving after this long without a new one.
    static constexpr std::chrono::milliseconds kNoFrameThreshold{5000};

    static std::shared_ptr<StreamItem> CreateOutgoing(std::shared_ptr<StreamItemRoom> room, const std::string& id,
                                                      const std::string& name,
                                                      std::shared_ptr<Halvoren::StreamCapture> capture);
    static std::shared_ptr<StreamItem> CreateIncoming(std::shared_ptr<StreamItemRoom> room, const std::string& id,
                                                      const std::string& name, bool publisher);
    static std::shared_ptr<StreamItem> CreateDummy(std::shared_ptr<StreamItemRoom> room, const std::string& id,
                                                   const std::string& name);

    // The item is destroyed on its own thread even when a media thread drops the last reference.
    static std::shared_ptr<StreamItem> Create(const std::shared_ptr<StreamItemRoom>& room, const std::string& id,
                                              Halvoren::StreamType type, Halvoren::StreamDirection direction,
                                              const std::string& name, bool publisher,
                                              const std::shared_ptr<Halvoren::StreamCapture>& capture);

    StreamItem(const std::shared_ptr<StreamItemRoom>& room, const std::string& id, Halvoren::StreamType type,
               Halvoren::StreamDirection direction, const std::string& name, bool publisher,
               const std::shared_ptr<Halvoren::StreamCapture>& capture);
    ~StreamItem() override;

    // The whole room model; null once the room has gone.
    std::weak_ptr<StreamRoom> GetParentRoom() const;
    // The parts of the stream's room, for the views over the stream; each keeps the room alive while
    // held, and is null once the room has gone.
    std::shared_ptr<RoomInformation> GetRoomInformation() const;
    std::shared_ptr<RoomDrawings> GetRoomDrawings() const;
    std::shared_ptr<RoomDataChannel> GetRoomDataChannel() const;
    std::shared_ptr<RoomServices> GetRoomServices() const;
    RoomParts GetRoomParts() const;
    Halvoren::StreamIdentifier GetID() const { return identifier_; }
    // The ID text: the identifier's ToString(true).
    const std::string& GetKey() const { return key_; }
    QString GetId() const { return QString::fromStdString(key_); }
    QString GetName() const { return name_; }
    void SetName(const QString& name);
    QString GetSourceName() const { return sourceName_; }
    void SetSourceName(const QString& name);
    QString GetUserNameInitials() const;
    Halvoren::StreamType GetStreamType() const { return type_; }
    Halvoren::StreamDirection GetStreamDirection() const { return direction_; }
    bool IsParticipant() const { return type_ == Halvoren::StreamType::Participant; }
    bool IsContentStream() const;
    bool IsPublisher() const { return publisher_; }
    void SetIsPublisher(bool publisher);
    bool HasConnectionIssues() const { return connectionIssues_; }
    void SetHasConnectionIssues(bool issues);
    bool IsVideoVisible() const { return videoVisible_; }
    void SetVideoVisible(bool visible);
    bool IsPoppedOut() const { return poppedOut_; }
    void SetPoppedOut(bool poppedOut);

    int GetSourceWidth() const { return sourceWidth_.load(std::memory_order_relaxed); }
    int GetSourceHeight() const { return sourceHeight_.load(std::memory_order_relaxed); }
    QSize GetSourceSize() const { return {GetSourceWidth(), GetSourceHeight()}; }
    float GetSourceFrameRate() const { return sourceFrameRate_; }
    void SetSourceFrameRate(float rate);
    Halvoren::VideoColorCharacteristics GetSourceColorCharacteristics() const;
    Halvoren::PixelFormat GetSourceFrameBufferType() const { return bufferType_.load(std::memory_order_relaxed); }
    // Frames a second, and when that was measured.
    std::pair<float, std::chrono::steady_clock::time_point> GetActualFrameRate() const;
    bool IsSourceReceivingFrames() const { return receiving_.load(std::memory_order_relaxed); }

    // Media threads. Handing over the buffer that is already current does nothing.
    void SetCurrentFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    std::shared_ptr<Halvoren::VideoFrameBuffer> GetCurrentFrame() const;
    void HandleAudioSegment(const void* samples, int bitsPerSample, int sampleRate, size_t channels,
                            size_t frames, int64_t timestamp);

    bool IsVideoCaptureEnabled(bool ownOnly) const;
    void SetVideoCaptureEnabled(bool on);
    bool IsVideoRenderEnabled() const;
    void SetVideoRenderEnabled(bool on);
    bool IsVideoDisplayEnabled() const;
    void SetVideoDisplayEnabled(bool on);
    bool HasVideoSource() const;
    bool HasAudioSource() const;
    bool IsAudioCaptureEnabled(bool ownOnly) const;
    void SetAudioCaptureEnabled(bool on);
    bool IsAudioPlaybackEnabled(bool ownOnly) const;
    void SetAudioPlaybackEnabled(bool on);
    bool HasAudioPlaybackDevice() const;
    bool IsAudioLossless() const;
    void SetNoiseSuppression(Halvoren::NoiseSuppressionLevel level);
    float GetPlaybackVolume() const;
    void SetPlaybackVolume(float volume);
    float GetMaxAudioPlaybackVolume() const;
    bool IsLocalSoundMixed() const;
    bool IsLocalParticipant() const;
    // Whether this view of the stream shows its picture mirrored (the own camera's preview); what is
    // sent, and what drawings are kept in, is the picture as it stands.
    bool IsPictureMirrored() const;

    void ConfigureStreamVideoComponent(bool on);
    // Whether the video was last asked to be received; empty before any request.
    std::optional<bool> GetConfiguredVideoComponent() const;
    void ConfigureStreamAudioComponent(bool on);
    void ConfigureStreamComponents(const Halvoren::StreamComponentConfiguration& configuration);
    void SetStreamBlocked(bool blocked);
    bool IsStreamBlocked() const { return blocked_; }

    bool IsPinned() const;
    void SetPinned(bool pinned);
    bool IsPrimaryStream() const;
    bool IsActiveSpeaker() const;
    // The stage named its speaker: the item announces only a change of its own state, since every
    // notice re-sets a tile's border and so draws the window again.
    void UpdateActiveSpeaker();
    bool ShouldControlRenderSettings() const;
    RoomAccess* GetRoomAccess() const;
    std::string GetRemoteAppID() const;
    // Ends the stream's participation for everyone; acts only with the matching right in the room.
    Q_INVOKABLE void removeFromRoom();
    Q_INVOKABLE void muteForAll();

    void SetDeckLinkOutputDevice(std::shared_ptr<Halvoren::DeckLinkOutputDevice> device);
    void DisableDeckLinkOutput() { SetDeckLinkOutputDevice(nullptr); }
    std::shared_ptr<Halvoren::DeckLinkOutputDevice> GetDeckLinkOutputDevice() const;
    bool IsDeckLinkOutputActive() const;

    // Tests: the clock the no-frame check reads, in microseconds of the system clock.
    void SetClockForTesting(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    void CheckForFrames();

Q_SIGNALS:
    void IdChanged();
    void NameChanged();
    void SourceNameChanged();
    void SourceWidthChanged();
    void SourceHeightChanged();
    void SourceFrameRateChanged();
    void SourceColorCharacteristicsChanged();
    void SourceBufferTypeChanged();
    void StreamTypeChanged();
    void StreamDirectionChanged();
    void IsPublisherChanged();
    void IsLocalParticipantChanged();
    void IsActiveSpeakerChanged();
    void IsPinnedChanged();
    void IsPoppedOutChanged();
    void HasConnectionIssuesChanged();
    void HasVideoSourceChanged();
    void IsVideoVisibleChanged();
    void IsSourceReceivingFramesChanged();
    void IsVideoCaptureEnabledChanged();
    void IsVideoRenderEnabledChanged();
    void IsVideoDisplayEnabledChanged();
    void CurrentFrameChanged(std::shared_ptr<Halvoren::VideoFrameBuffer> frame);
    void HasAudioSourceChanged();
    void IsAudioCaptureEnabledChanged();
    void HasAudioPlaybackDeviceChanged();
    void IsAudioPlaybackEnabledChanged();
    void PlaybackVolumeChanged();
    void MaxAudioPlaybackVolumeChanged();
    void IsDeckLinkOutputActiveChanged();
    void UserNameInitialsChanged();
    void RoomAccessChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The last frame times, a fixed ring so that frame delivery allocates nothing.
    class FrameRateCounter {
    public:
        float Tick(std::chrono::steady_clock::time_point now);

    private:
        static constexpr size_t kSize = 32;
        std::array<std::chrono::steady_clock::time_point, kSize> times_{};
        size_t next_ = 0;
        size_t count_ = 0;
    };

    std::shared_ptr<Halvoren::StreamCapture> Capture() const { return capture_.lock(); }
    bool IsIncoming() const { return direction_ == Halvoren::StreamDirection::Incoming; }
    // A recording room keeps every stream's media coming, whatever a view asks.
    bool IsRecordingRoom() const;
    void ConnectSignals(const std::shared_ptr<StreamItemRoom>& room,
                        const std::shared_ptr<Halvoren::StreamCapture>& capture);
    void ApplyRender(bool on);
    int GetStreamTypeValue() const { return static_cast<int>(type_); }
    int GetStreamDirectionValue() const { return static_cast<int>(direction_); }
    float GetSourceWidthF() const { return static_cast<float>(GetSourceWidth()); }
    float GetSourceHeightF() const { return static_cast<float>(GetSourceHeight()); }
    bool IsVideoCaptureEnabledQml() const { return IsVideoCaptureEnabled(false); }
    bool IsAudioCaptureEnabledQml() const { return IsAudioCaptureEnabled(false); }
    bool IsAudioPlaybackEnabledQml() const { return IsAudioPlaybackEnabled(false); }
    float GetVideoDisplayEnabled() const { return IsVideoDisplayEnabled() ? 1.0f : 0.0f; }
    void SetVideoDisplayEnabledF(float on) { SetVideoDisplayEnabled(on != 0.0f); }
    void UpdateSize(int width, int height);

    const std::weak_ptr<StreamItemRoom> room_;
    const std::weak_ptr<Halvoren::StreamCapture> capture_;
    const Halvoren::StreamIdentifier identifier_;
    const std::string key_;
    const Halvoren::StreamType type_;
    const Halvoren::StreamDirection direction_;
    QString name_;
    QString sourceName_;
    float sourceFrameRate_ = -1.0f;
    bool connectionIssues_ = false;
    bool videoVisible_ = true;
    bool poppedOut_ = false;
    bool publisher_ = false;

    mutable std::mutex componentMutex_;
    Halvoren::StreamComponentConfiguration components_{true, true};

    std::atomic<int> sourceWidth_{0};
    std::atomic<int> sourceHeight_{0};
    std::atomic<Halvoren::PixelFormat> bufferType_{Halvoren::kPixelFormatYUV8_420};
    std::atomic<bool> receiving_{false};
    // What the last IsActiveSpeakerChanged told (GUI thread).
    bool activeSpeaker_ = false;
    std::atomic<int64_t> lastFrameTime_{0};

    mutable std::mutex frameMutex_;
    std::shared_ptr<Halvoren::VideoFrameBuffer> currentFrame_;
    Halvoren::VideoColorCharacteristics colorCharacteristics_ = Halvoren::VideoColorCharacteristics::BT709();
    FrameRateCounter frameRateCounter_;
    std::pair<float, std::chrono::steady_clock::time_point> frameRate_{};
    std::shared_ptr<Halvoren::DeckLinkOutputDevice> deckLinkOutput_;

    int noFrameTimer_ = 0;
    std::function<int64_t()> clock_;

    bool blocked_ = false;
    bool rememberedVideoComponent_ = false;
    bool rememberedRender_ = false;
};

Q_DECLARE_METATYPE(StreamItem*)

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "capture/StreamIdentifier.h"
#include "modules/Room/RoomTypes.h"

class SharedPlaybackManagerInterface;
class StreamItem;
class RoomInformation;
class RoomServices;
class VideoFrameController;
class VulkanRenderHost;

// The time text of the bar: [h:]mm:ss, remainders truncated; hours of 100 and more in full.
QString ComposeTimeString(int64_t millis);

// The controller behind every play bar (a tile's, the stage's, a popped-out window's): shows the
// active stream's playback (position, duration, pause, volume, audio levels per channel), forwards
// play, pause, steps, seeks and volume to the playback manager that serves the stream's type, fetches
// scrubber previews, and has the room broadcast the status of this client's own shared files.
// The invokables do not check the user's rights: the views gate on canControlPlayback and
// volumeControlEnabled.
//
// Threads: the GUI thread, except the audio meter's level callback, which hands its levels to the GUI
// thread queued. mutex_ (recursive: the poll runs inside SetActiveStream) guards the active stream,
// its ID and the meter subscription; it is held while the managers are called.
class PlayBarController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool playBarVisible READ IsPlayBarVisible NOTIFY PlayBarVisibleChanged)
    Q_PROPERTY(bool playBarPoppedOut READ IsPlayBarPoppedOut NOTIFY PlayBarPoppedOutChanged)
    Q_PROPERTY(bool isFullScreen READ IsFullScreen WRITE SetFullScreen NOTIFY FullScreenChanged)
    Q_PROPERTY(QString streamName READ GetStreamName NOTIFY StreamNameChanged)
    Q_PROPERTY(bool playbackControlsVisible READ IsPlaybackControlsVisible NOTIFY PlaybackControlsVisibleChanged)
    Q_PROPERTY(bool canControlPlayback READ CanControlPlayback NOTIFY CanControlPlaybackChanged)
    Q_PROPERTY(bool currentTimeVisible READ IsCurrentTimeVisible NOTIFY CurrentTimeVisibleChanged)
    Q_PROPERTY(QString currentTime READ GetCurrentTime NOTIFY CurrentTimeChanged)
    Q_PROPERTY(QString totalTime READ GetTotalTime NOTIFY TotalTimeChanged)
    Q_PROPERTY(double videoProgress READ GetVideoProgress NOTIFY VideoProgressChanged)
    Q_PROPERTY(bool isPaused READ IsPaused NOTIFY IsPausedChanged)
    Q_PROPERTY(bool isBuffering READ IsBuffering NOTIFY IsBufferingChanged)
    Q_PROPERTY(bool audioLevelsVisible READ IsAudioLevelsVisible NOTIFY AudioLevelsVisibleChanged)
    Q_PROPERTY(QList<double> audioLevels READ GetAudioLevels NOTIFY AudioLevelsChanged)
    Q_PROPERTY(int audioChannelCount READ GetAudioChannelCount NOTIFY AudioLevelsChanged)
    Q_PROPERTY(bool isAudioLossless READ IsAudioLossless NOTIFY IsAudioLosslessChanged)
    Q_PROPERTY(bool volumeControlVisible READ IsVolumeControlVisible NOTIFY VolumeControlVisibleChanged)
    Q_PROPERTY(bool volumeControlEnabled READ IsVolumeControlEnabled NOTIFY VolumeControlEnabledChanged)
    Q_PROPERTY(double currentVolume READ GetCurrentVolume NOTIFY CurrentVolumeChanged)
    Q_PROPERTY(double defaultVolumePosition READ GetDefaultVolumePosition NOTIFY CurrentVolumeChanged)
    Q_PROPERTY(QString currentVolumeDB READ GetCurrentVolumeDB NOTIFY CurrentVolumeChanged)
    Q_PROPERTY(bool hasPreview READ HasPreview WRITE SetHasPreview NOTIFY HasPreviewChanged)
    Q_PROPERTY(bool previewLoading READ IsPreviewLoading WRITE SetPreviewLoading NOTIFY IsPreviewLoadingChanged)
    Q_PROPERTY(double previewProgress READ GetPreviewProgress WRITE SetPreviewProgress NOTIFY PreviewProgressChanged)
    Q_PROPERTY(bool metadataButtonVisible READ IsMetadataButtonVisible NOTIFY MetadataButtonVisibleChanged)
    Q_PROPERTY(bool canExportNextFrame READ CanExportNextFrame NOTIFY CanExportNextFrameChanged)
public:
    static constexpr int kPollIntervalMs = 30;
    static constexpr int kBroadcastIntervalMs = 250;

    explicit PlayBarController(QQuickItem* parent = nullptr);
    ~PlayBarController() override;

    // Asset-library, media-file and URL streams.
    static bool IsControllableStreamType(Halvoren::StreamType type);

    // The stream's room: its playback managers play the stream, its information says who may control
    // it.
    void SetRoom(std::weak_ptr<RoomServices> services, std::weak_ptr<RoomInformation> information);
    void SetVulkanWindow(VulkanRenderHost* window);
    void SetActiveStream(std::shared_ptr<StreamItem> stream);
    std::shared_ptr<StreamItem> GetActiveStream();
    bool HasActiveStream() { return GetActiveStream() != nullptr; }
    // Drops the stream's shared-playback record, and the stream itself when it is the active one.
    void RemoveStreamIfExists(const std::string& streamId);
    VideoFrameController* GetPreviewController() const { return preview_; }
    SharedPlaybackManagerInterface* GetActivePlaybackManager();
    // The 30 ms poll of the active stream's playback snapshot.
    void UpdateActiveStreamPlaybackState();
    void AskAgainForLoadingPreview();
    // Normalises a meter reading (levels per channel in dB) as the level callback does; GUI thread.
    void ApplyMeterLevels(const std::vector<double>& levels, double minimumDB, double maximumDB);

    bool IsPlayBarVisible() const { return playBarVisible_; }
    bool IsPlayBarPoppedOut() const { return poppedOut_; }
    bool IsFullScreen() const { return fullScreen_; }
    QString GetStreamName() const { return streamName_; }
    bool IsPlaybackControlsVisible() const { return playbackControlsVisible_; }
    bool CanControlPlayback() const { return canControlPlayback_; }
    bool IsCurrentTimeVisible() const { return currentTimeVisible_; }
    QString GetCurrentTime() const { return ComposeTimeString(positionMs_); }
    QString GetTotalTime() const { return ComposeTimeString(durationMs_); }
    double GetVideoProgress() const;
    bool IsPaused() const { return paused_; }
    bool IsBuffering() const { return buffering_; }
    bool IsAudioLevelsVisible() const { return audioLevelsVisible_; }
    QList<double> GetAudioLevels() const { return audioLevels_; }
    int GetAudioChannelCount() const { return static_cast<int>(audioLevels_.size()); }
    bool IsAudioLossless() const { return audioLossless_; }
    bool IsVolumeControlVisible() const { return volumeControlVisible_; }
    bool IsVolumeControlEnabled() const { return volumeControlEnabled_; }
    double GetCurrentVolume() const { return currentVolume_; }
    double GetDefaultVolumePosition() const;
    QString GetCurrentVolumeDB() const;
    bool HasPreview() const { return hasPreview_; }
    bool IsPreviewLoading() const { return previewLoading_; }
    double GetPreviewProgress() const { return previewProgress_; }
    bool IsMetadataButtonVisible() const { return metadataButtonVisible_; }
    bool CanExportNextFrame() const { return false; }
    int64_t GetDurationMillis() const { return durationMs_; }
    int64_t GetPositionMillis() const { return positionMs_; }

    void SetPlayBarPoppedOut(bool poppedOut);
    void SetFullScreen(bool fullScreen);
    void SetPlayBarVisible(bool visible);
    void SetStreamName(const QString& name);
    void SetPlaybackControlsVisible(bool visible);
    void SetCurrentTimeVisible(bool visible);
    void SetAudioLevelsVisible(bool visible);
    void SetAudioLossless(bool lossless);
    void SetVolumeControlVisible(bool visible);
    void SetVolumeControlEnabled(bool enabled);
    void SetMetadataButtonVisible(bool visible);
    void SetTotalTime(int64_t millis);
    void SetCurrentTimeMillis(int64_t millis);
    void SetPaused(bool paused);
    void SetCanControlPlayback(bool can);
    void SetCurrentVolume(double volume);
    void SetBuffering(bool buffering);
    void SetHasPreview(bool hasPreview);
    void SetPreviewLoading(bool loading);
    void SetPreviewProgress(double progress);
    void SetAudioLevels(const QList<double>& levels);

    Q_INVOKABLE void activeStreamPlay();
    Q_INVOKABLE void activeStreamPause();
    Q_INVOKABLE void activeStreamNextFrame();
    Q_INVOKABLE void activeStreamPrevFrame();
    Q_INVOKABLE void activeStreamSeek(double progress);
    Q_INVOKABLE void activeStreamSetVolume(double volume);
    Q_INVOKABLE QString getTimeForProgress(double progress) const;
    Q_INVOKABLE void exportNextFrame() {}
    Q_INVOKABLE void toggleFullScreen() { SetFullScreen(!fullScreen_); }

    // The audio meter's subscription, for tests: empty while none is held.
    std::string GetMeterSubscriberID();

Q_SIGNALS:
    void PlayBarVisibleChanged();
    void PlayBarPoppedOutChanged();
    void FullScreenChanged(bool on);
    void StreamNameChanged();
    void PlaybackControlsVisibleChanged();
    void CanControlPlaybackChanged();
    void CurrentTimeVisibleChanged();
    void CurrentTimeChanged();
    void TotalTimeChanged();
    void VideoProgressChanged();
    void IsPausedChanged();
    void IsBufferingChanged();
    void AudioLevelsVisibleChanged();
    void AudioLevelsChanged();
    void IsAudioLosslessChanged();
    void VolumeControlVisibleChanged();
    void VolumeControlEnabledChanged();
    void CurrentVolumeChanged();
    void HasPreviewChanged();
    void IsPreviewLoadingChanged();
    void PreviewProgressChanged();
    void MetadataButtonVisibleChanged();
    void CanExportNextFrameChanged();
    void streamRemoved();

protected:
    void componentComplete() override;
    void timerEvent(QTimerEvent* event) override;

private:
    std::shared_ptr<RoomServices> LiveRoom() const;
    // The room's local user and mode; empty and a conference once the room has gone.
    std::string LocalUserID() const;
    RoomMode LocalRoomMode() const;
    void Unsubscribe();
    int64_t MillisForProgress(double progress) const;

    std::weak_ptr<RoomServices> room_;
    std::weak_ptr<RoomInformation> information_;
    std::recursive_mutex mutex_;
    std::shared_ptr<StreamItem> stream_;
    std::string streamId_;
    std::string meterSubscriberId_;
    struct MeterRelay;
    std::shared_ptr<MeterRelay> meterRelay_;
    QPointer<VideoFrameController> preview_;
    QMetaObject::Connection poppedOutConnection_;

    int64_t positionMs_ = 0;
    int64_t durationMs_ = 0;
    int64_t lastPreviewMs_ = -1;
    int pollTimer_ = 0;
    int broadcastTimer_ = 0;

    bool playBarVisible_ = false;
    bool poppedOut_ = false;
    bool fullScreen_ = false;
    QString streamName_;
    bool playbackControlsVisible_ = false;
    bool canControlPlayback_ = false;
    bool currentTimeVisible_ = false;
    bool paused_ = false;
    bool buffering_ = false;
    bool audioLevelsVisible_ = false;
    QList<double> audioLevels_;
    bool audioLossless_ = false;
    bool volumeControlVisible_ = false;
    bool volumeControlEnabled_ = false;
    double currentVolume_ = 1.0;
    bool hasPreview_ = false;
    bool previewLoading_ = false;
    double previewProgress_ = 0.0;
    bool metadataButtonVisible_ = false;
};

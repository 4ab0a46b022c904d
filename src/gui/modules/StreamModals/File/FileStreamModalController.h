#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "StreamUIUtils.h"
#include "audio/AudioTypes.h"
#include "capture/StreamIdentifier.h"
#include "capture/file/VideoFileMetadata.h"
#include "colour/VideoColorCharacteristics.h"
#include "platform/FileLocation.h"
#include "video/StreamPixelFormat.h"

class RoomModalHost;
class MainWindowServices;
class SourcePreview;

// The modal that publishes a media file or a URL (isURL, fixed when made): it probes the location on
// the global thread pool and shows what it found in the preview, offers the stream's options (each
// list headed by "Default for source", which names the detected value after a probe), keeps the last
// started settings per mode and exports or imports them, and START publishes the stream.
// Threads: the GUI thread, except the probe, which works on its own copy of the location and reaches
// the controller through probeGuard_ (cleared by the destructor); a result whose location is no longer
// the current one is dropped, so the last location typed is the one shown.
class FileStreamModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<OptionItem*> resolutionList READ GetResolutionList NOTIFY ResolutionListChanged)
    Q_PROPERTY(QList<OptionItem*> frameRateList READ GetFrameRateList NOTIFY FrameRateListChanged)
    Q_PROPERTY(QList<OptionItem*> pixelFormatList READ GetPixelFormatList NOTIFY PixelFormatListChanged)
    Q_PROPERTY(QList<OptionItem*> audioChannelLayoutList READ GetAudioChannelLayoutList NOTIFY
                   AudioChannelLayoutListChanged)
    Q_PROPERTY(QList<OptionItem*> audioSampleRateList READ GetAudioSampleRateList NOTIFY AudioSampleRateListChanged)
    Q_PROPERTY(QList<OptionItem*> playbackPrivilegesList READ GetPlaybackPrivilegesList CONSTANT)
    Q_PROPERTY(QString fileLocation READ GetFileLocation WRITE SetFileLocation NOTIFY FileLocationChanged)
    Q_PROPERTY(bool isURL READ IsURL CONSTANT)
    // Why the typed URL cannot be streamed (no URL, or nothing playable behind it); empty otherwise.
    Q_PROPERTY(QString locationProblem READ GetLocationProblem NOTIFY LocationProblemChanged)
    Q_PROPERTY(bool displayFileName READ DisplayFileName CONSTANT)
    Q_PROPERTY(bool startStreamEnabled READ IsStartStreamEnabled NOTIFY StartStreamEnabledChanged)
    Q_PROPERTY(bool isStreamOnlyMode READ IsStreamOnlyMode CONSTANT)
    // The help centre's article on the URLs and formats that stream.
    Q_PROPERTY(QString helpLink READ GetHelpLink CONSTANT)
    Q_PROPERTY(int resolutionSelected READ GetResolution WRITE SetResolution NOTIFY ResolutionChanged)
    Q_PROPERTY(double frameRateSelected READ GetFrameRate WRITE SetFrameRate NOTIFY FrameRateChanged)
    Q_PROPERTY(QString frameRateSelectedString READ GetFrameRateString NOTIFY FrameRateChanged)
    Q_PROPERTY(int pixelFormatSelected READ GetPixelFormatInt WRITE SetPixelFormatInt NOTIFY PixelFormatChanged)
    Q_PROPERTY(bool enableTessalineScaling READ IsTessalineScalingEnabled WRITE SetTessalineScalingEnabled NOTIFY
                   EnableTessalineScalingChanged)
    Q_PROPERTY(int audioSampleRateSelected READ GetAudioSampleRateInt WRITE SetAudioSampleRateSelected NOTIFY
                   AudioSampleRateSelectedChanged)
    Q_PROPERTY(int audioChannelLayoutSelected READ GetAudioChannelLayoutSelectedInt WRITE SetAudioChannelLayoutSelected
                   NOTIFY AudioChannelLayoutSelectedChanged)
    Q_PROPERTY(int bitRate READ GetBitRate WRITE SetBitRateByUser NOTIFY BitRateChanged)
    Q_PROPERTY(int minBitRate READ GetBitRateLimitMin CONSTANT)
    Q_PROPERTY(int maxBitRate READ GetBitRateLimitMax CONSTANT)
    Q_PROPERTY(int playbackPrivilegesSelected READ GetPlaybackPrivilegesInt WRITE SetPlaybackPrivilegesSelected NOTIFY
                   PlaybackPrivilegesSelectedChanged)
public:
    explicit FileStreamModalController(QQuickItem* parent = nullptr);
    ~FileStreamModalController() override;

    // Null without window, parent, engine or a host with a room, or when the document cannot be made.
    static FileStreamModalController* Create(const std::shared_ptr<MainWindowServices>& window, const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent, bool isURL,
                                             bool displayFileName, const std::string& location,
                                             const std::string& displayName);

    QList<OptionItem*> GetResolutionList() const { return resolutionList_; }
    QList<OptionItem*> GetFrameRateList() const { return frameRateList_; }
    QList<OptionItem*> GetPixelFormatList() const { return pixelFormatList_; }
    QList<OptionItem*> GetAudioChannelLayoutList() const { return audioChannelLayoutList_; }
    QList<OptionItem*> GetAudioSampleRateList() const { return audioSampleRateList_; }
    QList<OptionItem*> GetPlaybackPrivilegesList() const { return playbackPrivilegesList_; }

    QString GetFileLocation() const { return QString::fromStdString(location_.path); }
    void SetFileLocation(const QString& path);
    void SetFileLocation(const std::string& path, const std::string& bookmark);
    bool IsURL() const { return isURL_; }
    QString GetLocationProblem() const { return locationProblem_; }
    bool DisplayFileName() const { return displayFileName_; }
    bool IsStartStreamEnabled() const { return startStreamEnabled_; }
    bool IsStreamOnlyMode() const;
    static QString GetHelpLink();

    int GetResolution() const { return resolution_; }
    void SetResolution(int resolution);
    double GetFrameRate() const { return frameRate_; }
    void SetFrameRate(double rate);
    QString GetFrameRateString() const;
    Halvoren::StreamPixelFormat GetPixelFormat() const { return pixelFormat_; }
    int GetPixelFormatInt() const { return static_cast<int>(pixelFormat_); }
    void SetPixelFormat(Halvoren::StreamPixelFormat format);
    void SetPixelFormatInt(int format) { SetPixelFormat(static_cast<Halvoren::StreamPixelFormat>(format)); }
    bool IsTessalineScalingEnabled() const { return tessalineScaling_; }
    void SetTessalineScalingEnabled(bool on);
    int GetAudioSampleRateInt() const { return audioSampleRate_; }
    // Only the listed rates (0, 44100, 48000); others are refused.
    void SetAudioSampleRateSelected(int rate);
    int GetAudioChannelLayoutSelectedInt() const { return audioChannelLayout_; }
    // -1, 0, 1, 2, 6 and 8; -1 selects the detected layout.
    void SetAudioChannelLayoutSelected(int layout);
    int GetBitRate() const { return bitRate_; }
    void SetBitRateByUser(int kbps);
    int GetBitRateLimitMin() const { return StreamUIUtils::GetDefaultMinBitRate(); }
    int GetBitRateLimitMax() const { return StreamUIUtils::GetDefaultMaxBitRate(); }
    int GetPlaybackPrivilegesInt() const { return playbackPrivileges_; }
    void SetPlaybackPrivilegesSelected(int privileges);
    Halvoren::VideoColorCharacteristics GetColorCharacteristics() const { return colorCharacteristics_; }

    Q_INVOKABLE void selectDefaultFrameRateOption(bool isDefault) { defaultFrameRateChosen_ = isDefault; }
    Q_INVOKABLE void importSettings();
    Q_INVOKABLE void exportSettings();
    Q_INVOKABLE void execute();
    // START without a location: says so in the form and keeps the modal open (true).
    Q_INVOKABLE bool refuseStart();
    Q_INVOKABLE void resetSettings();
    Q_INVOKABLE void closeModal();
    // Probes the current location; with setValues the detected values become the selections.
    Q_INVOKABLE void readVideoFileMetadata(bool setValues = true);

    bool LoadSavedConfiguration(const std::string& path);
    void SetLocationProblem(const QString& problem);
    void SaveConfiguration(const std::string& path);
    // Applies a probe's outcome as the continuation does (tests hand in their own).
    void UpdateSettings(const std::optional<Halvoren::VideoFileMetadata>& metadata, bool setValues);
    // How many probes are still out.
    int GetProbesInFlight() const { return probesInFlight_; }

    // Where the export and import dialogs are asked for a path; tests hand in their own answer.
    using PathDialog = StreamUIUtils::PathDialog;
    static void SetPathDialog(PathDialog dialog);

Q_SIGNALS:
    void StartStreamEnabledChanged();
    void LocationProblemChanged();
    void FileLocationChanged();
    void ResolutionListChanged();
    void ResolutionChanged();
    void FrameRateListChanged();
    void FrameRateChanged();
    void PixelFormatListChanged();
    void PixelFormatChanged();
    void EnableTessalineScalingChanged();
    void AudioChannelLayoutListChanged();
    void AudioChannelLayoutSelectedChanged();
    void AudioSampleRateListChanged();
    void AudioSampleRateSelectedChanged();
    void BitRateChanged();
    void PlaybackPrivilegesSelectedChanged();

protected:
    void componentComplete() override;

private:
    void ApplyDefaultBitRate();
    void SetBitRate(int kbps);
    void ReplaceFirst(QList<OptionItem*>& list, const QString& detectedName, int value);
    void OnProbed(const std::string& path, const std::optional<Halvoren::VideoFileMetadata>& metadata, bool setValues);
    QString Filter() const;
    std::shared_ptr<RoomModalHost> Host() const { return host_.lock(); }

    struct ProbeGuard {
        std::mutex mutex;
        FileStreamModalController* controller = nullptr;
    };
    std::shared_ptr<ProbeGuard> probeGuard_;
    int probesInFlight_ = 0;

    std::weak_ptr<RoomModalHost> host_;
    std::weak_ptr<MainWindowServices> mainWindow_;
    QPointer<SourcePreview> sourcePreview_;
    std::optional<Halvoren::VideoFileMetadata> lastMetadata_;
    Halvoren::FileLocation location_;
    std::string displayName_;
    bool isURL_ = false;
    QString locationProblem_;
    bool displayFileName_ = false;
    bool startStreamEnabled_ = false;
    int resolution_ = 1080;
    int detectedResolution_ = 1080;
    double frameRate_ = 24.0;
    double sourceFrameRate_ = 24.0;
    Halvoren::StreamPixelFormat pixelFormat_ = static_cast<Halvoren::StreamPixelFormat>(1);
    Halvoren::StreamPixelFormat detectedPixelFormat_ = static_cast<Halvoren::StreamPixelFormat>(1);
    bool tessalineScaling_ = true;
    int bitRate_ = 5000;
    bool savedBitRatePending_ = false;
    bool bitRateSetByUser_ = false;
    bool defaultFrameRateChosen_ = false;
    int playbackPrivileges_ = 0;
    int audioSampleRate_ = 48000;
    int detectedAudioSampleRate_ = 48000;
    int audioChannelLayout_ = 2;
    int detectedAudioChannelLayout_ = 2;
    Halvoren::VideoColorCharacteristics colorCharacteristics_ = Halvoren::VideoColorCharacteristics::BT709();
    QList<OptionItem*> resolutionList_;
    QList<OptionItem*> frameRateList_;
    QList<OptionItem*> pixelFormatList_;
    QList<OptionItem*> audioChannelLayoutList_;
    QList<OptionItem*> audioSampleRateList_;
    QList<OptionItem*> playbackPrivilegesList_;
};

/*
 * Holds the choices made for one editor input and offers them to QML as properties, with option
 * lists for the pickers and int forms of the enum values beside the typed C++ accessors.
 * Resolution, frame rate, pixel format and audio layout are each kept as a value from the source,
 * a selected value and a flag for whether the selection still follows the source. The source's
 * description arrives through slots driven by the preview, while captured frames arrive through a
 * callback that posts to the GUI thread. QML re-reads a property on its NOTIFY signal, so a change
 * to a member without that signal leaves the modal showing the old value.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QStandardItemModel>
#include <QtQml/qqmlregistration.h>

#include "StreamUIUtils.h"
#include "audio/AudioTypes.h"
#include "capture/StreamTypes.h"
#include "capture/editor/OVLTypes.h"
#include "colour/VideoColorCharacteristics.h"
#include "video/StreamPixelFormat.h"

// Only pointers to the preview appear in this header, so a forward declaration is enough; code
// that calls into the preview needs the full type.
class SourcePreview;

// The modal kinds; each narrows the source list to its editing application.
enum class OVLSpecialization : int { Generic = 0, Avid = 1, PremierePro = 2 };

// One discovered source as the source picker shows it.
class OVLSourceItem : public QStandardItemModel {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name_ CONSTANT)
    Q_PROPERTY(QString value MEMBER value_ CONSTANT)

public:
    // Takes the strings by value and moves them into place, which spares a copy when the caller
    // passes temporaries. No parent goes to the base class, so Qt's parent-child deletion does not
    // cover the item until setParent is called, and until then its creator has to manage its
    // lifetime.
    OVLSourceItem(QString name, QString value, Halvoren::OVLSourceType type)
        : name_(std::move(name)), value_(std::move(value)), type_(type) {}
    QString GetName() const { return name_; }
    QString GetValue() const { return value_; }
    Halvoren::OVLSourceType GetType() const { return type_; }

private:
    // Name and value are CONSTANT properties, so QML does not watch them for changes. A source
    // whose name changes needs a new item in the list rather than an edit of this one.
    QString name_;
    QString value_;
    // Not declared as a property, so QML bindings see the name and value only, and C++ reads the
    // type through GetType().
    Halvoren::OVLSourceType type_;
};

// The choices of the editor-input modal: which source, and the picture, colour, audio and bit rate it
// is sent with. Until the person overrides them (or a saved file is loaded) resolution, frame rate,
// pixel format, colour and audio layout follow what the running preview reports of the source; a new
// content ID releases the override. The restart hint stays until a captured frame matches the choices.
// Everything runs on the GUI thread: discovery and the frame-metadata observer call in from core threads
// and only post their copies here.
class OVLSettingsController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<OVLSourceItem*> sources READ GetSources NOTIFY SourcesListChanged)
    Q_PROPERTY(QList<OptionItem*> videoRangeList READ GetVideoRangeList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> predefinedColorCodePointsList READ GetPredefinedColorCodePointsList NOTIFY
                   PredefinedColorCodePointsListChanged)
    Q_PROPERTY(QList<OptionItem*> colorSpacePrimariesList READ GetColorSpacePrimariesList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> transferCharacteristicsList READ GetTransferCharacteristicsList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> audioChannelLayoutList READ GetAudioChannelLayoutList NOTIFY
                   AudioChannelLayoutListChanged)
    Q_PROPERTY(QList<OptionItem*> pixelFormatList READ GetPixelFormatList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> resolutionList READ GetResolutionList CONSTANT)
    Q_PROPERTY(QList<OptionItem*> frameRateList READ GetFrameRateList CONSTANT)
    Q_PROPERTY(int specialization READ GetSpecializationInt NOTIFY SpecializationChanged)
    Q_PROPERTY(QString sourceIdSelected READ GetSourceId WRITE SetSourceId NOTIFY SourceIdChanged)
    Q_PROPERTY(int resolutionSelected READ GetResolutionInt WRITE SetResolutionInt NOTIFY ResolutionChanged)
    Q_PROPERTY(double frameRateSelected READ GetFrameRate WRITE SetFrameRate NOTIFY FrameRateChanged)
    Q_PROPERTY(QString frameRateSelectedString READ GetFrameRateString NOTIFY FrameRateChanged)
    Q_PROPERTY(int pixelFormatSelected READ GetPixelFormatInt WRITE SetPixelFormatInt NOTIFY PixelFormatChanged)
    Q_PROPERTY(int predefinedColorCodePointsSelected READ GetPredefinedColorCodePointsInt WRITE
                   SetPredefinedColorCodePointsInt NOTIFY ColorCharacteristicsChanged)
    Q_PROPERTY(int colorSpacePrimariesSelected READ GetColorSpacePrimariesInt WRITE SetColorSpacePrimariesInt NOTIFY
                   ColorCharacteristicsChanged)
    Q_PROPERTY(int transferCharacteristicSelected READ GetTransferCharacteristicInt WRITE SetTransferCharacteristicInt
                   NOTIFY ColorCharacteristicsChanged)
    Q_PROPERTY(int videoRangeSelected READ GetVideoRangeInt WRITE SetVideoRangeInt NOTIFY ColorCharacteristicsChanged)
    Q_PROPERTY(bool canSelectVideoRange READ CanSelectVideoRange NOTIFY SpecializationChanged)
    Q_PROPERTY(bool allowApproximateGamma READ IsApproximateGammaAllowed WRITE SetApproximateGammaAllowed NOTIFY
                   AllowApproximateGammaChanged)
    Q_PROPERTY(bool enableTessalineScaling READ IsTessalineScalingEnabled WRITE SetTessalineScalingEnabled NOTIFY
                   EnableTessalineScalingChanged)
    Q_PROPERTY(int audioChannelLayoutSelected READ GetAudioChannelLayoutInt WRITE SetAudioChannelLayoutInt NOTIFY
                   AudioChannelLayoutChanged)
    Q_PROPERTY(int bitRate READ GetBitRate WRITE SetBitRateByUser NOTIFY BitRateChanged)
    Q_PROPERTY(int minBitRate READ GetBitRateLimitMin CONSTANT)
    Q_PROPERTY(int maxBitRate READ GetBitRateLimitMax CONSTANT)
    Q_PROPERTY(bool optimizeTransport READ ShouldOptimizeTransport WRITE SetOptimizeTransport NOTIFY
                   OptimizeTransportChanged)
    Q_PROPERTY(bool enableFrameSync READ IsFrameSyncEnabled WRITE SetFrameSyncEnabled NOTIFY EnableFrameSyncChanged)
    Q_PROPERTY(bool enhanceQuality READ IsQualityEnhancementEnabled WRITE SetQualityEnhancementEnabled NOTIFY
                   EnableQualityEnhancementChanged)
    Q_PROPERTY(bool settingsOverriddenByUser READ IsSettingsOverriddenByUser WRITE SetSettingsOverriddenByUser NOTIFY
                   SettingsOverriddenByUserChanged)
    Q_PROPERTY(bool showUpdateSettingsMessage READ IsShowUpdateSettingsMessage WRITE SetShowUpdateSettingsMessage
                   NOTIFY ShowUpdateSettingsMessageChanged)
    Q_PROPERTY(QString supportRoot READ GetSupportRoot CONSTANT)

public:
    // The default null parent matters: QML_ELEMENT registers the class for creation from QML,
    // which needs a constructor callable without arguments.
    explicit OVLSettingsController(QQuickItem* parent = nullptr);
    ~OVLSettingsController() override;

    // Discovery, then the default settings file; announces every value once either way.
    void Init();
    // The preview is remembered in a QPointer and not owned, so handing it over here does not
    // extend its life.
    void SetSourcePreview(SourcePreview* preview);
    SourcePreview* GetSourcePreview() const;
    void StartSourceDiscovery();
    // A list posted from a core thread can still be waiting in the GUI thread's queue when
    // discovery stops. Moving discoveryGeneration_ on makes it recognisable: a list posted under
    // generation 0 no longer matches once a stop has moved the counter to 1.
    void StopSourceDiscovery();
    void UpdateSources(const std::vector<Halvoren::OVLSourceInfo>& sources);
    void SetSources(const std::vector<Halvoren::OVLSourceInfo>& sources);
    // Returned as a copy in an optional: test it before reading, as an ID may have no entry. The
    // copy does not point into sourceInfos_, so it stays usable after a later discovery replaces
    // the list.
    std::optional<Halvoren::OVLSourceInfo> GetSourceInfo(const QString& id) const;

    // Copying the list copies pointers, not items, so holding on to the returned list does not
    // keep its items alive.
    QList<OVLSourceItem*> GetSources() const { return sources_; }
    QList<OptionItem*> GetVideoRangeList() const { return videoRangeList_; }
    // This list and the audio layout list can be rebuilt while the modal is open, which is why
    // their properties have a NOTIFY signal. The other option lists are CONSTANT, so QML would
    // miss a change made to them later.
    QList<OptionItem*> GetPredefinedColorCodePointsList() const { return presetList_; }
    QList<OptionItem*> GetColorSpacePrimariesList() const { return primariesList_; }
    QList<OptionItem*> GetTransferCharacteristicsList() const { return transferList_; }
    QList<OptionItem*> GetAudioChannelLayoutList() const { return audioLayoutList_; }
    QList<OptionItem*> GetPixelFormatList() const { return pixelFormatList_; }
    QList<OptionItem*> GetResolutionList() const { return resolutionList_; }
    QList<OptionItem*> GetFrameRateList() const { return frameRateList_; }

    OVLSpecialization GetSpecialization() const { return specialization_; }
    int GetSpecializationInt() const { return static_cast<int>(specialization_); }
    // The specialization property has no WRITE accessor, so QML can read the modal kind but only
    // C++ code can set it.
    void SetSpecialization(OVLSpecialization specialization);

    QString GetSourceId() const { return sourceIdSelected_; }
    void SetSourceId(const QString& id);

    Halvoren::StreamVideoResolution GetResolution() const { return resolutionSelected_; }
    // The resolution enum is unscoped and converts to int by itself. The colour enums are scoped,
    // so their int getters need a cast.
    int GetResolutionInt() const { return resolutionSelected_; }
    void SetResolution(Halvoren::StreamVideoResolution resolution);
    // Casts the number straight to the enum, so QML must write the enum's own value here and not
    // the row index of the picker.
    void SetResolutionInt(int resolution) { SetResolution(static_cast<Halvoren::StreamVideoResolution>(resolution)); }

    double GetFrameRate() const { return frameRateSelected_; }
    void SetFrameRate(double rate);
    // Shares FrameRateChanged with the numeric property, so one signal refreshes the number and
    // its text together.
    QString GetFrameRateString() const;

    Halvoren::StreamPixelFormat GetPixelFormat() const { return pixelFormatSelected_; }
    int GetPixelFormatInt() const { return pixelFormatSelected_; }
    void SetPixelFormat(Halvoren::StreamPixelFormat format);
    void SetPixelFormatInt(int format);

    // The primaries, transfer and matrix getters all read through this method, so a change to how
    // it works out its result reaches the three of them at once.
    Halvoren::VideoColorCharacteristics GetColorCharacteristics() const;
    PredefinedColorCodePoints GetPredefinedColorCodePoints() const;
    int GetPredefinedColorCodePointsInt() const { return static_cast<int>(GetPredefinedColorCodePoints()); }
    void SetPredefinedColorCodePoints(PredefinedColorCodePoints preset);
    void SetPredefinedColorCodePointsInt(int preset);
    Halvoren::ColorSpacePrimaries GetColorSpacePrimaries() const { return GetColorCharacteristics().colorSpacePrimaries; }
    int GetColorSpacePrimariesInt() const { return static_cast<int>(GetColorSpacePrimaries()); }
    void SetColorSpacePrimaries(Halvoren::ColorSpacePrimaries primaries);
    void SetColorSpacePrimariesInt(int primaries);
    Halvoren::TransferCharacteristic GetTransferCharacteristic() const
    {
        return GetColorCharacteristics().transferCharacteristic;
    }
    int GetTransferCharacteristicInt() const { return static_cast<int>(GetTransferCharacteristic()); }
    void SetTransferCharacteristic(Halvoren::TransferCharacteristic transfer);
    void SetTransferCharacteristicInt(int transfer);
    // The matrix has neither a QML property nor a setter of its own; it is carried as one part of
    // a complete colour description.
    Halvoren::LumaChromaMatrix GetLumaChromaMatrix() const { return GetColorCharacteristics().lumaChromaMatrix; }
    // Reads the range straight from selectedColor_, unlike the getters above, which go through
    // GetColorCharacteristics(). Special handling added there would therefore not show up in this
    // value.
    Halvoren::VideoRange GetVideoRange() const { return selectedColor_.videoRange; }
    int GetVideoRangeInt() const { return static_cast<int>(GetVideoRange()); }
    void SetVideoRange(Halvoren::VideoRange range);
    void SetVideoRangeInt(int range);
    // Its property is refreshed by SpecializationChanged alone. If the answer came to depend on
    // anything else, QML would need a further signal to notice.
    bool CanSelectVideoRange() const;
    // Passes the whole colour on in one call, so primaries, transfer, matrix and range are
    // assigned together rather than through four separate steps.
    void SetColorCharacteristics(const Halvoren::VideoColorCharacteristics& colour) { AssignColor(colour); }
    void SetAllColorSettings(const Halvoren::VideoColorCharacteristics& colour);

    bool IsApproximateGammaAllowed() const { return allowApproximateGamma_; }
    void SetApproximateGammaAllowed(bool on);
    bool IsTessalineScalingEnabled() const { return enableTessalineScaling_; }
    void SetTessalineScalingEnabled(bool on);

    Halvoren::StreamAudioChannelLayout GetAudioChannelLayout() const;
    int GetAudioChannelLayoutInt() const { return GetAudioChannelLayout(); }
    void SetAudioChannelLayout(Halvoren::StreamAudioChannelLayout layout);
    void SetAudioChannelLayoutInt(int layout);

    int GetBitRate() const { return bitRate_; }
    // Static, because the limits come from StreamUIUtils and not from the state of one modal. The
    // matching properties are CONSTANT, so the limits must not move while the modal is open.
    static int GetBitRateLimitMin() { return StreamUIUtils::GetDefaultMinBitRate(); }
    static int GetBitRateLimitMax() { return StreamUIUtils::GetDefaultMaxBitRate(); }
    void SetBitRate(int kbps);
    // The bitRate property writes through this method and not through SetBitRate(), so a number
    // entered in the modal can be told apart from one set by C++ code.
    void SetBitRateByUser(int kbps);

    bool ShouldOptimizeTransport() const { return optimizeTransport_; }
    void SetOptimizeTransport(bool on);
    bool IsFrameSyncEnabled() const { return enableFrameSync_; }
    void SetFrameSyncEnabled(bool on);
    bool IsQualityEnhancementEnabled() const { return enhanceQuality_; }
    void SetQualityEnhancementEnabled(bool on);
    bool IsSettingsOverriddenByUser() const { return settingsOverriddenByUser_; }
    void SetSettingsOverriddenByUser(bool on);
    bool IsShowUpdateSettingsMessage() const { return showUpdateSettingsMessage_; }
    void SetShowUpdateSettingsMessage(bool on);

    // No property or signal goes with this flag, so a caller has to ask at the moment it needs the
    // answer.
    bool IsUpdatingMetadata() const { return updatingMetadata_; }
    // Only raises the flag: it requests no metadata and emits no signal.
    void AwaitMetadataUpdate() { awaitingMetadataUpdate_ = true; }
    void StartFrameMetadataObserver();
    void StopFrameMetadataObserver();
    void ResetUserSelectionState();
    void ResetFieldsToDefault();
    void SaveConfiguration(const std::string& path);
    bool LoadSavedConfiguration(const std::string& path);

    // What the source's own description proposes; the resolution may be "default for source" (0).
    int GetDefaultResolution(const Halvoren::OVLMetadata& metadata) const;
    // Static like the colour version below, so it can be called without a controller and cannot
    // consult the current selection. It returns an int, the form ApplyPixelFormat() takes.
    static int GetDefaultPixelFormat(const Halvoren::OVLMetadata& metadata);
    static Halvoren::VideoColorCharacteristics GetDefaultColorCharacteristics(const Halvoren::OVLMetadata& metadata);
    void UpdateSourceColorCharacteristics(const Halvoren::OVLMetadata& metadata);
    void UpdateSourceAudioChannelLayout(const Halvoren::OVLMetadata& metadata);

    // The bodies of the two slots, for metadata that did not come through the preview.
    void ApplySourceMetadata(const Halvoren::OVLMetadata& metadata);
    // Compares against state kept between calls in lastContentId_, so the order in which
    // descriptions are passed in matters.
    void ApplyContentID(const Halvoren::OVLMetadata& metadata);
    // One captured frame's metadata, on the GUI thread: clears the restart hint when it matches.
    void CheckFrameMetadata(const Halvoren::OVLMetadata& metadata);
    // A callback for the capture's threads; it only posts a copy to this object's thread.
    std::function<void(Halvoren::OVLMetadata)> MakeFrameMetadataCallback();
    Halvoren::OVLMetadata GetLastFrameMetadata() const { return lastFrameMetadata_; }

    // The help centre's address, without a path.
    static QString GetSupportRoot();

    // QML calls this and exportSettings() by name at run time, so a rename still compiles here but
    // breaks the QML that uses the old name.
    Q_INVOKABLE void importSettings();
    Q_INVOKABLE void exportSettings();

public Q_SLOTS:
    // The preview's signals: both read the source's metadata the preview holds.
    void OnMetadataChanged();
    // The slot receives no arguments, so it works with what the preview holds when the slot runs,
    // not with a snapshot from the moment of the signal.
    void OnContentIDChanged();

Q_SIGNALS:
    void SpecializationChanged();
    void SourcesListChanged();
    void FrameMetadataChanged();
    void SourceIdChanged();
    void ResolutionChanged();
    void FrameRateChanged();
    void PixelFormatChanged();
    // Serves four properties: preset, primaries, transfer and video range. One emission makes QML
    // re-read them all, which suits values that change together.
    void ColorCharacteristicsChanged();
    void AllowApproximateGammaChanged();
    void EnableTessalineScalingChanged();
    void AudioChannelLayoutChanged();
    void BitRateChanged();
    void OptimizeTransportChanged();
    void EnableFrameSyncChanged();
    void EnableQualityEnhancementChanged();
    void StartStreamEnabledChanged();
    // Not the NOTIFY signal of any property, so no binding refreshes because of it; a listener has
    // to connect to it explicitly.
    void SettingsChanged();
    void SettingsOverriddenByUserChanged();
    void ShowUpdateSettingsMessageChanged();
    void PredefinedColorCodePointsListChanged();
    void AudioChannelLayoutListChanged();

private:
    void ApplyResolution(int value);
    void ApplyFrameRate(double rate);
    void ApplyPixelFormat(int value);
    void ApplyAudioLayout(int value);
    void ApplyDefaultBitRate();
    // Takes its argument by value on purpose worth keeping: a caller may pass sourceColor_ or even
    // selectedColor_ itself, and the copy is complete before any member is changed.
    void AssignColor(Halvoren::VideoColorCharacteristics colour);
    void RebuildPresetList();
    void RebuildAudioLayoutList();
    // Being const, this cannot refresh the list, so it has to be asked after RebuildPresetList()
    // when the offered presets may have changed. AudioLayoutListed() stands in the same relation
    // to RebuildAudioLayoutList().
    bool PresetListed(int preset) const;
    bool AudioLayoutListed(int layout) const;
    // Empty when there is nothing to read, for instance because the preview is gone, so callers
    // must test the result first.
    std::optional<Halvoren::OVLMetadata> CurrentPreviewMetadata() const;

    OVLSpecialization specialization_ = OVLSpecialization::Generic;
    // Holds UINT64_MAX until a listener's ID is stored, which leaves 0 free to be a real ID.
    uint64_t discoveryListenerId_ = UINT64_MAX;
    // Which listener's lists are taken; a stop moves it on (GUI thread only).
    uint64_t discoveryGeneration_ = 0;
    // The core's full descriptions, while sources_ holds the items QML shows. Both describe the
    // same sources, so they need to be replaced together.
    std::vector<Halvoren::OVLSourceInfo> sourceInfos_;
    QList<OVLSourceItem*> sources_;
    QString sourceIdSelected_;
    QString savedSourceId_;
    // Starts at -1, so a first content ID of 0 already differs from it and counts as new.
    int lastContentId_ = -1;
    // An int rather than the enum, so it can hold the 0 that GetDefaultResolution() may return for
    // "default for source".
    int sourceResolution_ = 0;
    Halvoren::StreamVideoResolution resolutionSelected_ = Halvoren::k1080p;
    // True from the start, so 1080p is only a placeholder that the first described source may
    // replace.
    bool resolutionFollowsSource_ = true;
    double sourceFrameRate_ = 0.0;
    double frameRateSelected_ = 0.0;
    bool frameRateFollowsSource_ = true;
    Halvoren::StreamPixelFormat sourcePixelFormat_ = Halvoren::kStreamPixelFormat8Bit420;
    Halvoren::StreamPixelFormat pixelFormatSelected_ = Halvoren::kStreamPixelFormat8Bit420;
    bool pixelFormatFollowsSource_ = true;
    // Unspecified in every field until a source reports its colour, which keeps "nothing reported"
    // distinct from a source that really is BT.709. The two members below start with a usable
    // BT.709 colour instead.
    Halvoren::VideoColorCharacteristics sourceColor_{Halvoren::ColorSpacePrimaries::Unspecified,
        Halvoren::TransferCharacteristic::Unspecified, Halvoren::LumaChromaMatrix::Unspecified,
        Halvoren::VideoRange::Unspecified, {}};
    Halvoren::VideoColorCharacteristics sourceDefaultColor_ = Halvoren::VideoColorCharacteristics::BT709();
    Halvoren::VideoColorCharacteristics selectedColor_ = Halvoren::VideoColorCharacteristics::BT709();
    // Stored beside selectedColor_, so the two have to be kept in step. Changing one starting
    // value without the other could open the modal with a preset that does not describe the
    // selected colour.
    PredefinedColorCodePoints selectedPreset_ = PredefinedColorCodePoints::Rec709Gamma24;
    bool allowApproximateGamma_ = true;
    bool enableTessalineScaling_ = true;
    Halvoren::StreamAudioChannelLayout sourceAudioChannelLayout_ = Halvoren::StreamAudioChannelLayoutUnset;
    Halvoren::StreamAudioChannelLayout audioChannelLayoutSelected_ = Halvoren::StreamAudioChannelLayoutUnset;
    bool audioLayoutFollowsSource_ = true;
    // Counted in kbps like the setters' parameter, so the starting value of 1000 is 1 Mbit/s.
    int bitRate_ = 1000;
    bool optimizeTransport_ = false;
    bool enableFrameSync_ = false;
    bool enhanceQuality_ = false;
    // Kept apart from settingsOverriddenByUser_, since the bit rate is not one of the values that
    // follow the source.
    bool bitRateSetByUser_ = false;
    bool bitRateHeld_ = false;
    bool updatingMetadata_ = false;
    bool awaitingMetadataUpdate_ = false;
    bool settingsOverriddenByUser_ = false;
    bool showUpdateSettingsMessage_ = false;
    // Becomes null by itself when the preview is destroyed, so test it before each use instead of
    // keeping a raw copy.
    QPointer<SourcePreview> preview_;
    std::string observedStreamId_;
    Halvoren::OVLMetadata lastFrameMetadata_;

    // These lists hold raw pointers, and clearing a QList of pointers deletes nothing. The items'
    // lifetime has to come from a QObject parent or an explicit delete, also when the preset and
    // audio layout lists are rebuilt.
    QList<OptionItem*> resolutionList_;
    QList<OptionItem*> frameRateList_;
    QList<OptionItem*> pixelFormatList_;
    QList<OptionItem*> videoRangeList_;
    QList<OptionItem*> primariesList_;
    QList<OptionItem*> transferList_;
    QList<OptionItem*> presetList_;
    QList<OptionItem*> audioLayoutList_;
};

/*
 * Backs the settings page. The three codec choices are held in members and written through to the
 * configuration on each change. The two switches keep no copy: their state is asked of the
 * application or the configuration whenever it is read. The value setters return early on an equal
 * value, so a control that writes back what it was just told starts no signal loop.
 */
#include "SettingsViewController.h"

#include "CodecLists.h"
#include "AppServices.h"
#include "config/Configuration.h"

namespace {

constexpr char kCameraVideoCodecKey[] = "UserCameraVideoCodec";
constexpr char kContentVideoCodecKey[] = "ContentStreamVideoCodec";
constexpr char kContentAudioCodecKey[] = "ContentStreamAudioCodec";
constexpr char kRecordingAgentTestingKey[] = "EnableRecordingAgentTesting";

} // namespace

// The fallbacks 1, 2 and 1 are VP8, VP9 and Opus in the lists built here, so a fallback has to
// stay a number its list contains.
SettingsViewController::SettingsViewController(QQuickItem* parent)
    : QQuickItem(parent)
    , cameraVideoCodecs_(CreateUserCameraVideoCodecList())
    , contentVideoCodecs_(CreateContentStreamVideoCodecList())
    , contentAudioCodecs_(CreateContentStreamAudioCodecList())
    , cameraVideoCodec_(Halvoren::Configuration::GetPropertyInt(kCameraVideoCodecKey, 1))
    , contentVideoCodec_(Halvoren::Configuration::GetPropertyInt(kContentVideoCodecKey, 2))
    , contentAudioCodec_(Halvoren::Configuration::GetPropertyInt(kContentAudioCodecKey, 1))
{
}

SettingsViewController::~SettingsViewController()
{
    // The getters hand out these same item pointers, so an item must not be used once the
    // controller is gone.
    qDeleteAll(cameraVideoCodecs_);
    qDeleteAll(contentVideoCodecs_);
    qDeleteAll(contentAudioCodecs_);
}

void SettingsViewController::StoreCodec(int& stored, int codec, const char* key, ChangeSignal changed)
{
    if (stored == codec)
        return;
    // Updated before the signal, because bindings read the getter again while the signal is being
    // delivered.
    stored = codec;
    // A value the configuration cannot store is still the one shown: the configuration logs it.
    Halvoren::Configuration::SetPropertyInt(key, codec);
    Q_EMIT(this->*changed)();
}

void SettingsViewController::SetUserCameraVideoCodec(int codec)
{
    StoreCodec(cameraVideoCodec_, codec, kCameraVideoCodecKey, &SettingsViewController::UserCameraVideoCodecChanged);
}

void SettingsViewController::SetContentStreamVideoCodec(int codec)
{
    StoreCodec(contentVideoCodec_, codec, kContentVideoCodecKey,
               &SettingsViewController::ContentStreamVideoCodecChanged);
}

void SettingsViewController::SetContentStreamAudioCodec(int codec)
{
    StoreCodec(contentAudioCodec_, codec, kContentAudioCodecKey,
               &SettingsViewController::ContentStreamAudioCodecChanged);
}

void SettingsViewController::SetApplication(AppServices* app)
{
    app_ = app;
    // The debug state depends on the application, so a binding that read false before one was set
    // has to read it again.
    Q_EMIT DebugInfoStateChanged();
}

bool SettingsViewController::IsDebugInfoEnabled() const
{
    return app_ && app_->DebugMode();
}

void SettingsViewController::SetDebugInfoEnabled(bool enabled)
{
    if (enabled == IsDebugInfoEnabled())
        return;
    if (app_)
        app_->SetDebugMode(enabled);
    // Sent even when no application took the value: the state then still reads false, and a switch
    // bound to it can fall back.
    Q_EMIT DebugInfoStateChanged();
}

bool SettingsViewController::IsRecordingAgentTestingEnabled() const
{
    return Halvoren::Configuration::GetPropertyBool(kRecordingAgentTestingKey, false);
}

void SettingsViewController::SetRecordingAgentTestingEnabled(bool enabled)
{
    if (enabled == IsRecordingAgentTestingEnabled())
        return;
    Halvoren::Configuration::SetPropertyBool(kRecordingAgentTestingKey, enabled);
    Q_EMIT RecordingAgentTestingStateChanged();
}

void SettingsViewController::componentComplete()
{
    QQuickItem::componentComplete();
    Q_EMIT UserCameraVideoCodecChanged();
    Q_EMIT ContentStreamVideoCodecChanged();
    Q_EMIT ContentStreamAudioCodecChanged();
    Q_EMIT DebugInfoStateChanged();
    Q_EMIT RecordingAgentTestingStateChanged();
}

/*
 * Holds a list of cards and one chosen id, and derives names, a label and stream settings from
 * them on request. SetDevices swaps the list and, when the chosen id is no longer in it, moves the
 * choice through SelectDevice. That method signals only on a real change, so labels bound to
 * SettingLabelsChanged are re-read just then or when the preview capture starts.
 */
#include "DeckLinkSettingsController.h"

#include <algorithm>

DeckLinkSettingsController::DeckLinkSettingsController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

void DeckLinkSettingsController::SetDevices(std::vector<Device> devices)
{
    devices_ = std::move(devices);
    const bool present = std::any_of(devices_.begin(), devices_.end(),
                                     [this](const Device& d) { return static_cast<int64_t>(d.first) == selected_; });
    // Sent before the selection moves, so a handler still reads the old id here. With 7 chosen and
    // cards 3 and 5 handed in, 3 is chosen next; an empty list gives -1.
    Q_EMIT DeviceListChanged();
    if (!present)
        SelectDevice(devices_.empty() ? -1 : static_cast<int64_t>(devices_.front().first));
}

QStringList DeckLinkSettingsController::GetDeviceNames() const
{
    QStringList names;
    for (const auto& [id, name] : devices_)
        names << QString::fromStdString(name);
    return names;
}

void DeckLinkSettingsController::SelectDevice(int64_t deviceId)
{
    if (deviceId == selected_)
        return;
    selected_ = deviceId;
    Q_EMIT DeviceIDSelectedChanged();
    Q_EMIT SettingLabelsChanged();
}

Halvoren::DeckLinkStreamSettings DeckLinkSettingsController::MakeStreamSettings() const
{
    Halvoren::DeckLinkStreamSettings settings;
    // The settings field is unsigned: cast directly, -1 would become the largest 64-bit id, so no
    // card is passed as 0.
    settings.deviceID = selected_ < 0 ? 0 : static_cast<uint64_t>(selected_);
    settings.connectionType = Halvoren::DeckLinkConnectionType::SDI;
    settings.video.colorCharacteristics = Halvoren::VideoColorCharacteristics::BT709();
    settings.video.enhanceQuality = true;
    settings.audio.channelLayout = Halvoren::StreamAudioChannelLayoutStereo;
    settings.minBitRate = 1000 * 1000;
    settings.maxBitRate = 8000 * 1000;
    return settings;
}

void DeckLinkSettingsController::StartVideoViewIntegrationCapture()
{
    Q_EMIT SettingLabelsChanged();
    Q_EMIT IntegrationVideoViewStarted();
}

QString DeckLinkSettingsController::GetDeviceLabel() const
{
    for (const auto& [id, name] : devices_) {
        if (static_cast<int64_t>(id) == selected_)
            return QString::fromStdString(name);
    }
    return QStringLiteral("--");
}

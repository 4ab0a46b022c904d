#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "capture/StreamSettings.h"

class LiveRoom;

// The video-card settings of a source form: the cards present, the chosen one and the input settings
// a card stream starts with, with their labels. Here in its least form: the cards are handed in by
// SetDevices, every card starts with its defaults, and the preview capture only refreshes the labels.
// GUI thread only.
class DeckLinkSettingsController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList deviceNames READ GetDeviceNames NOTIFY DeviceListChanged)
    Q_PROPERTY(qint64 deviceIDSelected READ GetDeviceIDSelectedValue NOTIFY DeviceIDSelectedChanged)
    Q_PROPERTY(QString deviceLabel READ GetDeviceLabel NOTIFY SettingLabelsChanged)
    Q_PROPERTY(QString displayModeLabel READ GetDisplayModeLabel NOTIFY SettingLabelsChanged)
    Q_PROPERTY(QString lumaChromaMatrixLabel READ GetLumaChromaMatrixLabel NOTIFY SettingLabelsChanged)
    Q_PROPERTY(QString resolutionLabel READ GetResolutionLabel NOTIFY SettingLabelsChanged)
    Q_PROPERTY(QString frameRateLabel READ GetFrameRateLabel NOTIFY SettingLabelsChanged)
    Q_PROPERTY(QString pixelFormatLabel READ GetPixelFormatLabel NOTIFY SettingLabelsChanged)
public:
    using Device = std::pair<uint64_t, std::string>;

    explicit DeckLinkSettingsController(QQuickItem* parent = nullptr);

    void SetLiveRoom(std::weak_ptr<LiveRoom> room) { room_ = std::move(room); }
    void Init() {}
    // The cards present; the selection falls on the first when the chosen one went.
    void SetDevices(std::vector<Device> devices);
    const std::vector<Device>& GetDeviceList() const { return devices_; }
    QStringList GetDeviceNames() const;
    // -1 without a card.
    int64_t GetDeviceIDSelected() const { return selected_; }
    qint64 GetDeviceIDSelectedValue() const { return selected_; }
    void SelectDevice(int64_t deviceId);

    // The chosen card's stream settings, as the card modal would start them.
    Halvoren::DeckLinkStreamSettings MakeStreamSettings() const;

    void StartVideoViewIntegrationCapture();
    void StopVideoViewIntegrationCapture() {}

    QString GetDeviceLabel() const;
    QString GetDisplayModeLabel() const { return QStringLiteral("1080p30"); }
    QString GetLumaChromaMatrixLabel() const { return QStringLiteral("Rec. 709"); }
    QString GetResolutionLabel() const { return QStringLiteral("1920 x 1080"); }
    QString GetFrameRateLabel() const { return QStringLiteral("30.00"); }
    QString GetPixelFormatLabel() const { return QStringLiteral("8-bit 4:2:2"); }

Q_SIGNALS:
    void DeviceListChanged();
    void DeviceIDSelectedChanged();
    void IntegrationVideoViewStarted();
    void SettingLabelsChanged();

private:
    std::weak_ptr<LiveRoom> room_;
    std::vector<Device> devices_;
    int64_t selected_ = -1;
};

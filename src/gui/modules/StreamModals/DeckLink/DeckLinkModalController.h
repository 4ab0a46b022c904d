#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "capture/StreamSettings.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/StreamModals/StreamModalCreate.h"

class RoomModalHost;
class MainWindowServices;

// "Stream DeckLink": a card input with its signal settings beside a live preview of that input;
// START publishes the input as a room stream and keeps the choices as the default card settings.
// The preview restarts on every change that alters what the card delivers (not on bit rate or
// quality), once at the end while the settings adapt to a detected signal; it keeps one registration
// with the live room for the dialog's life. GUI thread only.
class DeckLinkModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool startStreamEnabled READ IsStartStreamEnabled NOTIFY StartStreamEnabledChanged)
public:
    explicit DeckLinkModalController(QQuickItem* parent = nullptr);
    ~DeckLinkModalController() override;

    // Null without the window's scene, the parent or a host with a room, or when the document fails.
    static DeckLinkModalController* Create(const std::shared_ptr<MainWindowServices>& mainWindow, const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent);

    Q_INVOKABLE void execute();
    Q_INVOKABLE void resetSettings();
    Q_INVOKABLE void closeModal();
    bool IsStartStreamEnabled() const;

    // The record the preview and the published stream start with.
    Halvoren::DeckLinkStreamSettings MakeStreamSettings() const;
    DeckLinkSettingsController* GetSettingsController() const { return settings_; }
    SourcePreview* GetSourcePreview() const { return preview_; }
    int GetVideoViewID() const { return registration_.GetHandle(); }

    void StopPreview();
    void ReloadPreview();

Q_SIGNALS:
    void StartStreamEnabledChanged();

private Q_SLOTS:
    void OnDeviceListChanged();
    void OnMetadataChanged();
    void OnSettingsChanged();

private:
    void VideoViewStartDeckLinkCapture();

    std::weak_ptr<RoomModalHost> host_;
    QPointer<SourcePreview> preview_;
    QPointer<DeckLinkSettingsController> settings_;
    StreamModals::PreviewRegistration registration_;
};

#pragma once

#include <memory>
#include <string>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "modules/StreamModals/OVL/OVLSettingsController.h"
#include "modules/StreamModals/StreamModalCreate.h"

class RoomModalHost;
class MainWindowServices;
class SourcePreview;

namespace Halvoren {
class OVLStreamSettings;
}

// The modal that publishes an editing application's output: the settings form beside a live preview
// of the chosen source. The preview capture restarts when a setting that shapes it changes (not for
// frame rate, frame sync or quality enhancement); START ends it and publishes the source when the room
// allows one more editor stream. GUI thread only; the source's metadata reaches the settings through
// the preview's signals.
class OVLModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int specialization READ GetSpecializationInt CONSTANT)
    Q_PROPERTY(bool startStreamEnabled READ IsStartStreamEnabled NOTIFY StartStreamEnabledChanged)

public:
    explicit OVLModalController(QQuickItem* parent = nullptr);
    ~OVLModalController() override;

    // Null without window, parent, engine or a host with a room, or when the document cannot be made.
    static OVLModalController* Create(const std::shared_ptr<MainWindowServices>& window, const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent,
                                      OVLSpecialization specialization);

    void SetSpecialization(OVLSpecialization specialization) { specialization_ = specialization; }
    OVLSpecialization GetSpecialization() const { return specialization_; }
    int GetSpecializationInt() const { return static_cast<int>(specialization_); }
    bool IsStartStreamEnabled() const;
    OVLSettingsController* GetSettingsController() const { return settings_.data(); }

    // What the preview capture (false) or the publication (true) is started with; false without a
    // settings controller or a listed source.
    bool BuildSettings(Halvoren::OVLStreamSettings& settings, bool publication) const;

    void VideoViewStartOVLCapture();
    void StopPreview();
    void ReloadPreview();
    std::string GetPreviewStreamID() const { return previewStreamId_; }

    Q_INVOKABLE void execute();
    Q_INVOKABLE void resetSettings();
    Q_INVOKABLE void closeModal();

public Q_SLOTS:
    void OnSettingsChanged();

Q_SIGNALS:
    void StartStreamEnabledChanged();

private:
    void Wire();

    OVLSpecialization specialization_ = OVLSpecialization::Generic;
    std::weak_ptr<MainWindowServices> mainWindow_;
    std::weak_ptr<RoomModalHost> host_;
    QPointer<OVLSettingsController> settings_;
    QPointer<SourcePreview> preview_;
    // One registration of the preview with the room however often it restarts.
    StreamModals::PreviewRegistration registration_;
    std::string previewStreamId_;
};

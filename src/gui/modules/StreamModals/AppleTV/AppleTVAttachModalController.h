#pragma once

#include <memory>
#include <string>

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "modules/LoadableState/LoadableState.h"
#include "modules/StreamModals/RoomModalHost.h"

class MainWindowServices;
struct ToastNotification;

// Where the attach dialog was opened, and so how the code travels: from the dashboard by the room's
// REST endpoint, from inside the room over its moderation channel.
enum class AppleTVAttachPresentationType : int { Dashboard = 0, Room = 1 };

// The set-top device attach dialog: the person types the code their television shows and submits it;
// an accepted code closes the dialog with a note that the room admin decides, a refusal is shown and
// the dialog stays for another try. Its owner deletes it on CloseAppleTVModal. GUI thread only (the
// service's future may finish elsewhere; the state's watcher brings the outcome here).
class AppleTVAttachModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LoadableStateBase* attachState READ GetAttachState CONSTANT)
    Q_PROPERTY(QString deviceCode READ GetDeviceCode WRITE SetDeviceCode NOTIFY DeviceCodeChanged)
    Q_PROPERTY(bool deviceCodeReusable READ GetDeviceCodeReusable WRITE SetDeviceCodeReusable NOTIFY
                   DeviceCodeReusableChanged)
    Q_PROPERTY(bool attachEnabled READ GetAttachEnabled NOTIFY AttachEnabledChanged)
public:
    explicit AppleTVAttachModalController(QQuickItem* parent = nullptr);

    // Null when the window, its scene or the parent is missing or the document does not load.
    static AppleTVAttachModalController* Create(std::weak_ptr<MainWindowServices> mainWindow, QQuickItem* parent,
                                                const std::string& roomId, AppleTVAttachPresentationType type);

    LoadableStateBase* GetAttachState() const { return attachState_; }
    QString GetDeviceCode() const { return deviceCode_; }
    // Kept without the white space around it; a new code forgets the last attempt's outcome.
    void SetDeviceCode(const QString& code);
    bool GetDeviceCodeReusable() const { return deviceCodeReusable_; }
    void SetDeviceCodeReusable(bool reusable);
    // A code is there and no attempt runs.
    bool GetAttachEnabled() const { return !deviceCode_.isEmpty() && !attachState_->IsLoading(); }
    AppleTVAttachPresentationType GetPresentationType() const { return type_; }

    Q_INVOKABLE void attachDevice();
    Q_INVOKABLE void closeModal();

Q_SIGNALS:
    void CloseAppleTVModal(AppleTVModal modal);
    void DeviceCodeChanged(const QString& code);
    void AttachEnabledChanged();
    void DeviceCodeReusableChanged();

protected Q_SLOTS:
    void componentComplete() override;

private:
    void AttachComplete();
    void ShowError(const QString& message);
    void ShowToastInMainWindow(const ToastNotification& toast) const;

    QString deviceCode_;
    LoadableState<bool>* attachState_;
    std::string roomId_;
    AppleTVAttachPresentationType type_ = AppleTVAttachPresentationType::Room;
    bool deviceCodeReusable_ = false;
    std::weak_ptr<MainWindowServices> mainWindow_;
};

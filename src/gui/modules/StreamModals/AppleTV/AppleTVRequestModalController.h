#pragma once

#include <memory>
#include <string>

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "modules/LoadableState/LoadableState.h"
#include "modules/StreamModals/AppleTV/AppleTVAttachModalController.h"

class MainWindowServices;

// A set-top device's request to join the room, put to a participant: ACCEPT or DENY goes back over the
// room's moderation channel, and the dialog asks to be closed once the service took the decision. A
// refusal is shown and the dialog stays. While a decision is pending nothing else can be decided: a
// second one would cancel it in the service. GUI thread only.
class AppleTVRequestModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString deviceName READ GetDeviceName CONSTANT)
    Q_PROPERTY(LoadableStateBase* approveState READ GetApproveState CONSTANT)
public:
    explicit AppleTVRequestModalController(QQuickItem* parent = nullptr);

    // Null when the window, its scene or the parent is missing or the document does not load.
    static AppleTVRequestModalController* Create(std::weak_ptr<MainWindowServices> mainWindow, QQuickItem* parent,
                                                 const std::string& deviceCodeId, const std::string& deviceName);

    QString GetDeviceName() const { return QString::fromStdString(deviceName_); }
    LoadableStateBase* GetApproveState() const { return approveState_; }

    // Nothing while a decision is pending.
    Q_INVOKABLE void approveRequest(bool isApproved);
    Q_INVOKABLE void closeModal();

Q_SIGNALS:
    void CloseAppleTVModal(AppleTVModal modal);

protected Q_SLOTS:
    void componentComplete() override;

private:
    void ShowError(const QString& message);

    LoadableState<bool>* approveState_;
    std::string deviceName_;
    std::string deviceCodeId_;
    std::weak_ptr<MainWindowServices> mainWindow_;
};

/*
 * Runs the dialog that sends a device code to the service. Create loads the QML document, fills in
 * the room and window and opens the dialog, while componentComplete connects the load state to the
 * handlers here. attachDevice then starts the request and gives its future to attachState_, whose
 * signals lead to AttachComplete or ShowError. The owner hears of the end through
 * CloseAppleTVModal alone.
 */
#include "AppleTVAttachModalController.h"

#include "backend/AppleTVServiceClient.h"
#include "MainWindowServices.h"
#include "modules/ToastNotifications/ToastNotification.h"

// The load state is a child of the dialog, so Qt deletes it together with the dialog.
AppleTVAttachModalController::AppleTVAttachModalController(QQuickItem* parent)
    : QQuickItem(parent)
    , attachState_(new LoadableState<bool>(this))
{
}

AppleTVAttachModalController* AppleTVAttachModalController::Create(std::weak_ptr<MainWindowServices> mainWindow, QQuickItem* parent,
                                                                   const std::string& roomId,
                                                                   AppleTVAttachPresentationType type)
{
    if (!parent || mainWindow.expired())
        return nullptr;
    AppleTVAttachModalController* modal = GUI::CreateInScene<AppleTVAttachModalController>(
        mainWindow, QStringLiteral("components/StreamModals/AppleTV/AppleTVAttachModal.qml"), parent,
        [&](AppleTVAttachModalController* created) {
            // The constructor takes just a parent, as QML needs it, so the remaining data comes in
            // through this callback.
            created->roomId_ = roomId;
            created->type_ = type;
            created->mainWindow_ = mainWindow;
        });
    // The method is found by name, so the QML document has to provide "open". The direct call
    // finishes before Create returns.
    if (modal)
        QMetaObject::invokeMethod(modal, "open", Qt::DirectConnection);
    return modal;
}

void AppleTVAttachModalController::ShowToastInMainWindow(const ToastNotification& toast) const
{
    // The window may be gone by now; the toast is then dropped.
    if (const auto window = mainWindow_.lock())
        window->ShowToast(toast, false);
}

void AppleTVAttachModalController::componentComplete()
{
    QQuickItem::componentComplete();
    // GetAttachEnabled depends on the loading state, so each change of it has to be passed on as a
    // change of attachEnabled.
    connect(attachState_, &LoadableStateBase::IsLoadingChanged, this, &AppleTVAttachModalController::AttachEnabledChanged);
    connect(attachState_, &LoadableStateBase::ValueLoaded, this, &AppleTVAttachModalController::AttachComplete);
    connect(attachState_, &LoadableStateBase::ErrorMessageChanged, this, &AppleTVAttachModalController::ShowError);
    Q_EMIT AttachEnabledChanged();
}

void AppleTVAttachModalController::SetDeviceCode(const QString& code)
{
    // Trimming comes before the comparison: going from "AB12" to "AB12 " changes nothing and keeps
    // the last outcome.
    const QString trimmed = code.trimmed();
    if (trimmed == deviceCode_)
        return;
    deviceCode_ = trimmed;
    Q_EMIT DeviceCodeChanged(deviceCode_);
    attachState_->Reset();
    // Needed beside the loading signal: the first character typed into an empty field enables the
    // button though nothing was loading.
    Q_EMIT AttachEnabledChanged();
}

void AppleTVAttachModalController::SetDeviceCodeReusable(bool reusable)
{
    if (reusable == deviceCodeReusable_)
        return;
    deviceCodeReusable_ = reusable;
    Q_EMIT DeviceCodeReusableChanged();
}

void AppleTVAttachModalController::attachDevice()
{
    const std::string code = deviceCode_.toStdString();
    const auto client = Halvoren::Backend::AppleTVServiceClient::Instance();
    // Dashboard has to name the room, Room uses the overload without it. The future has no value,
    // so the continuation supplies true for the bool state; a failed request skips the
    // continuation and its exception travels on.
    QFuture<void> sent = type_ == AppleTVAttachPresentationType::Room ? client->AttachDevice(code, deviceCodeReusable_)
                                                                      : client->AttachDevice(code, deviceCodeReusable_, roomId_);
    // Touches nothing but the future: it may run on the thread that finishes it.
    attachState_->PerformAction(sent.then(QtFuture::Launch::Sync, [] { return true; }));
}

void AppleTVAttachModalController::closeModal()
{
    Q_EMIT CloseAppleTVModal(AppleTVModal::Attach);
}

void AppleTVAttachModalController::AttachComplete()
{
    // The toast goes first, because the owner deletes the dialog on the signal below.
    ShowToastInMainWindow(
        {Toast::Type::Info, QStringLiteral("Code accepted"), QStringLiteral("Waiting for approval from room admin"), false});
    Q_EMIT CloseAppleTVModal(AppleTVModal::Attach);
}

void AppleTVAttachModalController::ShowError(const QString& message)
{
    // Empty at each start and reset.
    if (message.isEmpty())
        return;
    ShowToastInMainWindow({Toast::Type::Error, {}, message, false});
}

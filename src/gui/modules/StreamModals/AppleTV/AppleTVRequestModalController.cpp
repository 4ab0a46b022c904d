/*
 * Puts a device's join request to the user and sends back the answer. Create fills in the device
 * and opens the dialog, and approveRequest passes the service's future to approveState_. A loaded
 * value closes the dialog through closeModal, an error goes to ShowError and leaves it open.
 */
#include "AppleTVRequestModalController.h"

#include "backend/AppleTVServiceClient.h"
#include "log/Logger.h"
#include "MainWindowServices.h"
#include "modules/ToastNotifications/ToastNotification.h"

AppleTVRequestModalController::AppleTVRequestModalController(QQuickItem* parent)
    : QQuickItem(parent)
    , approveState_(new LoadableState<bool>(this))
{
}

AppleTVRequestModalController* AppleTVRequestModalController::Create(std::weak_ptr<MainWindowServices> mainWindow,
                                                                     QQuickItem* parent, const std::string& deviceCodeId,
                                                                     const std::string& deviceName)
{
    if (!parent || mainWindow.expired())
        return nullptr;
    AppleTVRequestModalController* modal = GUI::CreateInScene<AppleTVRequestModalController>(
        mainWindow, QStringLiteral("components/StreamModals/AppleTV/AppleTVRequestModal.qml"), parent,
        [&](AppleTVRequestModalController* created) {
            // Set before the dialog is opened below; deviceName is a CONSTANT property, so QML
            // would not notice a later change.
            created->deviceName_ = deviceName;
            created->deviceCodeId_ = deviceCodeId;
            created->mainWindow_ = mainWindow;
        });
    // "open" is looked up by name in the loaded document and runs to its end before Create
    // returns.
    if (modal)
        QMetaObject::invokeMethod(modal, "open", Qt::DirectConnection);
    return modal;
}

void AppleTVRequestModalController::componentComplete()
{
    QQuickItem::componentComplete();
    // Closes after a denial as well: the loaded value is then false, but loading it still means
    // that the service took the answer.
    connect(approveState_, &LoadableStateBase::ValueLoaded, this, &AppleTVRequestModalController::closeModal);
    connect(approveState_, &LoadableStateBase::ErrorMessageChanged, this, &AppleTVRequestModalController::ShowError);
}

void AppleTVRequestModalController::approveRequest(bool isApproved)
{
    // The first decision stands: pressing accept while a denial is on its way leaves the denial in
    // force and just writes a warning.
    if (approveState_->IsLoading()) {
        LOG(Halvoren::Logger::Warning, "AppleTV", "A decision on the device is pending: %s ignored",
            isApproved ? "accepting" : "denying");
        return;
    }
    // ApproveDevice yields no value, so the continuation hands on the decision itself. If the
    // request fails, the continuation is skipped and the exception reaches the state instead.
    QFuture<void> sent = Halvoren::Backend::AppleTVServiceClient::Instance()->ApproveDevice(deviceCodeId_, isApproved);
    // Touches nothing but the future: it may run on the thread that finishes it.
    approveState_->PerformAction(sent.then(QtFuture::Launch::Sync, [isApproved] { return isApproved; }));
}

void AppleTVRequestModalController::closeModal()
{
    Q_EMIT CloseAppleTVModal(AppleTVModal::Request);
}

void AppleTVRequestModalController::ShowError(const QString& message)
{
    // Empty at each start and reset.
    if (message.isEmpty())
        return;
    // Logged before the window is looked up, so the message is kept even when no window is left to
    // show the toast.
    LOG(Halvoren::Logger::Error, "AppleTV", "%s", message.toUtf8().constData());
    if (const auto window = mainWindow_.lock())
        window->ShowToast({Toast::Type::Error, {}, message, false}, false);
}

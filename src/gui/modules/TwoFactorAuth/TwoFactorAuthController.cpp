/*
 * Two items drive two-factor sign-in: one checks a typed code for a room, the other requests
 * activation for the account. Both hand a backend future to a LoadableState<bool> they own and
 * turn its ValueLoaded signal into their own completion signal. That connection does not look at
 * the value, so a refusal has to arrive as a failed future.
 */
#include "TwoFactorAuthController.h"

#include "DigitCodeInputController.h"
#include "backend/AccountService.h"
#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "MainWindowServices.h"

namespace {

// Fixed here: the code input's own length does not decide when a code is sent.
constexpr qsizetype kCodeLength = 6;

} // namespace

TwoFactorAuthController::TwoFactorAuthController(QQuickItem* parent)
    : QQuickItem(parent)
    , mfaState(new LoadableState<bool>(this))
{
}

// Returns null without a window or a parent. The room hash is set through the callback because
// verification sends it with each code.
TwoFactorAuthController* TwoFactorAuthController::Create(std::shared_ptr<MainWindowServices> window, QPointer<QQuickItem> parent,
                                                         const std::string& roomHash)
{
    if (!window || !parent)
        return nullptr;
    return GUI::CreateInScene<TwoFactorAuthController>(
        window, QStringLiteral("components/TwoFactorAuth/TwoFactorAuth.qml"), parent.data(),
        [&](TwoFactorAuthController* created) { created->roomHash = roomHash; });
}

// The children can be looked up only once the item is complete. Without a code input nothing is
// connected to it and verify does nothing.
void TwoFactorAuthController::componentComplete()
{
    QQuickItem::componentComplete();
    codeInput = findChild<DigitCodeInputController*>(QStringLiteral("codeTextInput"));
    if (codeInput) {
        codeInput->forceActiveFocus();
        connect(codeInput, &DigitCodeInputController::CodeChanged, this, &TwoFactorAuthController::CodeChanged);
    }
    connect(mfaState, &LoadableStateBase::ValueLoaded, this, &TwoFactorAuthController::CodeVerified);
}

// Runs on each edit. The earlier result is reset even when the code is too short: five characters
// only clear the state, the sixth sends the request.
void TwoFactorAuthController::CodeChanged(const QString& code)
{
    mfaState->Reset();
    if (code.size() != kCodeLength)
        return;
    mfaState->PerformAction(Halvoren::Backend::AccountService::Instance()
                                ->VerifyRoomMFA(roomHash, code.toStdString())
                                .then(QtFuture::Launch::Sync, [](bool accepted) {
                                    // Turns a refusal into a failure, so that ValueLoaded, and
                                    // with it CodeVerified, stands for an accepted code.
                                    if (!accepted)
                                        throw Halvoren::Backend::Exception("The code is invalid!", "");
                                    return true;
                                }));
}

// Sends the code already typed once more, under the same length rule.
void TwoFactorAuthController::verify()
{
    if (codeInput)
        CodeChanged(codeInput->GetCode());
}

TwoFactorAuthSetupController::TwoFactorAuthSetupController(QQuickItem* parent)
    : QQuickItem(parent)
    , mfaState(new LoadableState<bool>(this))
{
}

TwoFactorAuthSetupController* TwoFactorAuthSetupController::Create(std::shared_ptr<MainWindowServices> window,
                                                                   QPointer<QQuickItem> parent)
{
    if (!window || !parent)
        return nullptr;
    return GUI::CreateInScene<TwoFactorAuthSetupController>(
        window, QStringLiteral("components/TwoFactorAuth/TwoFactorAuthSetup.qml"), parent.data());
}

void TwoFactorAuthSetupController::componentComplete()
{
    QQuickItem::componentComplete();
    connect(mfaState, &LoadableStateBase::ValueLoaded, this, &TwoFactorAuthSetupController::SetupComplete);
}

void TwoFactorAuthSetupController::setupMfa()
{
    // The activation request yields no value, so the continuation supplies the true that the bool
    // state loads. It touches no member, so it does not matter which thread runs it.
    mfaState->PerformAction(Halvoren::Backend::BackendAPIService::Instance()->RequestMFAActivation().then(
        QtFuture::Launch::Sync, [] { return true; }));
}

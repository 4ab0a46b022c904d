/*
 * Drives a room entry as a loop of requests and child screens. AccessRoom sends a hash straight to
 * the hash request, and an invite through validation and acceptance, which end in the same hash
 * request. A refusal goes to HandleAccessError, which picks the child screen; the success signals
 * of the code entry and the two sign-in screens start the access again with the target they were
 * opened for. The methods that place a child share one order: InvalidateContent, window check,
 * creation, connections, ShowContent. Children and replies may outlive what they refer to, hence
 * the guarded pointers and the weak window.
 */
#include "RoomAccessViewController.h"

#include <QCoreApplication>

#include "GuestLoginViewController.h"
#include "LoginViewController.h"
#include "RoomAccessRequests.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "log/Logger.h"
#include "modules/TwoFactorAuth/TwoFactorAuthController.h"
#include "MainWindowServices.h"
#include "modules/ToastNotifications/ToastNotification.h"

namespace {

using Entity = Halvoren::Backend::RoomAccessEntity;
using Halvoren::RoomAccessError;

const char* const kCategory = "RoomAccess";

} // namespace

RoomAccessViewController::RoomAccessViewController(QQuickItem* parent)
    : QQuickItem(parent)
    , accessState(new LoadableState<std::optional<Entity>>(this))
{
}

RoomAccessViewController* RoomAccessViewController::Create(const std::weak_ptr<MainWindowServices>& window)
{
    RoomAccessViewController* view = GUI::CreateInScene<RoomAccessViewController>(
        window, QStringLiteral("components/RoomAccessView/RoomAccessView.qml"), nullptr,
        [window](RoomAccessViewController* created) {
            created->mainWindow = window;
            // The container is found by its QML objectName, so renaming it in the document leaves
            // this pointer null.
            created->container = created->findChild<QQuickItem*>(QStringLiteral("containerItem"));
        });
    // Every child screen is created with the container as parent, so a view without one is of no
    // use. The caller sees the same nullptr as when the creation itself failed.
    if (view && !view->container) {
        LOG(Halvoren::Logger::Error, "QML", "Error loading QML: the room access screen has no container");
        delete view;
        return nullptr;
    }
    return view;
}

void RoomAccessViewController::componentComplete()
{
    QQuickItem::componentComplete();
    connect(accessState, &LoadableStateBase::ErrorMessageChanged, this, &RoomAccessViewController::ShowErrorToast);
}

// Also the way back in after a sign-in, which is why the sign-in screens keep a whole Target: an
// invite starts again at its validation, a hash at its request.
void RoomAccessViewController::AccessRoom(const Target& target)
{
    if (const auto* hash = std::get_if<std::string>(&target)) {
        AccessRoomWithHash(*hash);
        return;
    }
    // With the hash ruled out, the pair is the one alternative left. A third alternative in Target
    // would need a branch of its own, as std::get throws when another one is held.
    const auto& [inviteCode, roomId] = std::get<1>(target);
    AccessRoomWithSpecialInvite(inviteCode, roomId);
}

void RoomAccessViewController::AccessRoomWithHash(const std::string& hash)
{
    // Takes the earlier child screen out of the scene while the new answer is pending.
    InvalidateContent();
    // Each request keeps its own number. Example: requests 1 and 2 are both under way; when 1
    // succeeds it compares 1 with lastHashRequest 2 and emits nothing, while 2 still emits
    // AccessAvailable.
    const quint64 request = ++lastHashRequest;
    // Replies continue on the application and reach the screen through its guard: Qt 6.4 asserts (debug)
    // or leaves the future unfinished when a continuation's context went first, and the screen is
    // released whenever its window changes screens.
    const QPointer<RoomAccessViewController> self(this);
    accessState->PerformAction(Halvoren::RoomAccessWithHash(hash)
                                   .then(qApp,
                                         [self, request](const Entity& access) {
                                             if (self && request == self->lastHashRequest)
                                                 Q_EMIT self->AccessAvailable(access);
                                             return std::optional<Entity>(access);
                                         })
                                   .onFailed(qApp, [self](const Halvoren::RoomAccessException& error) {
                                       if (self)
                                           self->HandleAccessError(error);
                                       // An empty optional ends the future normally, since the
                                       // refusal already has its own screen. Failures of another
                                       // type match no handler here and stay in the future given
                                       // to accessState.
                                       return std::optional<Entity>();
                                   }));
}

// Runs validate, login check, accept and hash request in this order. The outer future is not
// handed to accessState, so failures before the hash request are shown by the handlers below and
// not through its error message.
void RoomAccessViewController::AccessRoomWithSpecialInvite(const std::string& inviteCode, const std::string& roomId)
{
    const QPointer<RoomAccessViewController> self(this);
    // Captures the guard by value, so the handler can be copied into both chains and does nothing
    // once the screen is gone.
    auto refused = [self](const Halvoren::RoomAccessException& error) {
        if (self)
            self->HandleAccessError(error);
    };
    // An invite that cannot be checked or accepted at all (the service out of reach) still needs a
    // screen with a way out: it is shown as an unknown refusal.
    auto unknown = [refused] { refused(Halvoren::RoomAccessException(RoomAccessError::Unknown, std::nullopt)); };
    // Of the two closing handlers the typed one must come first: it takes a RoomAccessException
    // and thereby ends the failure, so the one without a parameter runs for the other failures.
    // Reversed, each refusal would show as unknown.
    Halvoren::ValidateSpecialInvite(inviteCode, roomId)
        .then(qApp,
              [self, inviteCode, roomId, refused, unknown] {
                  if (!self)
                      return;
                  // Asked after the validation, so that nobody has to sign in for an invite that
                  // turns out to be invalid.
                  if (!Halvoren::Backend::BackendAPIService::Instance()->GetAuthProvider()->IsLoggedIn()) {
                      // The whole pair goes along, so the invite is validated again and then
                      // accepted once an account is there.
                      self->GuestLogin(std::make_pair(inviteCode, roomId));
                      return;
                  }
                  // The inner future is not returned to the outer chain, so the outer handlers
                  // never see its failures; it needs both handlers itself.
                  Halvoren::AcceptSpecialInvite(inviteCode, roomId)
                      .then(qApp,
                            [self](const std::string& hash) {
                                if (self)
                                    self->AccessRoomWithHash(hash);
                            })
                      .onFailed(qApp, refused)
                      .onFailed(qApp, unknown);
              })
        .onFailed(qApp, refused)
        .onFailed(qApp, unknown);
}

void RoomAccessViewController::HandleAccessError(const Halvoren::RoomAccessException& error)
{
    // The two sign-in cases below do not use this helper: they are ordinary steps on the way into
    // a room.
    auto log = [](const char* line) { LOG(Halvoren::Logger::Error, kCategory, "%s", line); };
    switch (error.error) {
    case RoomAccessError::MfaCodeInput:
        log("RoomAccessError::MfaCodeInput");
        // The text is the room's hash, which Decide attaches to this refusal. Without it there is
        // nothing to retry with, and reading the empty optional would be undefined behaviour.
        if (error.text)
            MfaCodeInput(*error.text);
        return;
    case RoomAccessError::MfaSetup:
        log("RoomAccessError::MfaSetup");
        // The hash that comes with this refusal is not needed: set-up ends the attempt instead of
        // asking for the room again.
        MfaSetup();
        return;
    case RoomAccessError::PrivateRoomError:
        log("RoomAccessError::PrivateRoomError");
        ShowError(QStringLiteral("Private Room."),
                  QStringLiteral("Oops, you don't have access to this private room.\n"
                                 "Please contact the room owner and ask for an invite."));
        return;
    case RoomAccessError::GuestLoginRequired:
        // The text becomes the hash alternative of Target, so signing in leads back to
        // AccessRoomWithHash.
        if (error.text)
            GuestLogin(*error.text);
        return;
    case RoomAccessError::LoginRequired:
        if (error.text)
            PrivateRoomLogin(*error.text);
        return;
    case RoomAccessError::InviteInvalid:
        log("RoomAccessError::InviteInvalid");
        ShowError(QStringLiteral("Invalid invite"),
                  QStringLiteral("The invite to this room is no longer valid. Please contact a room administrator "
                                 "and ask for a new invite."));
        return;
    case RoomAccessError::InviteNotAccepted:
        log("RoomAccessError::InviteNotAccepted");
        ShowError(QStringLiteral("Private Room."),
                  QStringLiteral("It looks like this link is expired. It looks like you\u2019re not invited to this "
                                 "private room. Please contact the owner for access."));
        return;
    case RoomAccessError::RoomNotFound:
        log("RoomAccessError::RoomNotFound");
        ShowError(QStringLiteral("Room not found."),
                  QStringLiteral("There is no room at this link. It may be mistyped, or the room may have been "
                                 "deleted. Please check the link or ask the room owner for a new one."));
        return;
    case RoomAccessError::Unknown:
    // Shares the Unknown case, so a value outside the enum still gets a screen.
    default:
        log("RoomAccessError::Unknown");
        ShowError(QStringLiteral("Let's try this again."),
                  QStringLiteral("An unexpected error occurred. If this issue continues, please contact support."));
        return;
    }
}

void RoomAccessViewController::MfaCodeInput(const std::string& hash)
{
    InvalidateContent();
    const auto window = mainWindow.lock();
    if (!window)
        return;
    auto* child = TwoFactorAuthController::Create(window, container, hash);
    if (child) {
        // The verified code is not taken as admission: the room is asked for again and the
        // service's new answer decides. The hash is captured by value, as the reference parameter
        // is gone when the signal comes.
        connect(child, &TwoFactorAuthController::CodeVerified, this, [this, hash] { AccessRoomWithHash(hash); });
        connect(child, &TwoFactorAuthController::OnCancelled, this, &RoomAccessViewController::OnCancelled);
    }
    // If creation failed, child is null and this clears content, so GetContent does not return the
    // screen just removed.
    ShowContent(child);
}

void RoomAccessViewController::MfaSetup()
{
    InvalidateContent();
    const auto window = mainWindow.lock();
    if (!window)
        return;
    auto* child = TwoFactorAuthSetupController::Create(window, container);
    if (child) {
        // Set-up does not lead into the room: the user must first act on the email, so after the
        // toast the entry is given up through OnCancelled.
        connect(child, &TwoFactorAuthSetupController::SetupComplete, this, [this] {
            if (const auto main = mainWindow.lock()) {
                main->ShowToast(ToastNotification{Toast::Type::Success, {},
                                                  QStringLiteral("Please check your email for instructions on how to activate 2FA"),
                                                  false},
                                false);
            }
            Q_EMIT OnCancelled();
        });
        connect(child, &TwoFactorAuthSetupController::OnCancelled, this, &RoomAccessViewController::OnCancelled);
    }
    ShowContent(child);
}

void RoomAccessViewController::PrivateRoomLogin(const Target& target)
{
    InvalidateContent();
    if (!mainWindow.lock())
        return;
    auto* child = LoginViewController::Create(mainWindow, container, LoginViewAccessType::PrivateRoom);
    if (child) {
        // Repeats the original target, so an invite is still accepted after the sign-in and not
        // lost.
        connect(child, &LoginViewController::AccountAvailable, this, [this, target] { AccessRoom(target); });
        connect(child, &LoginViewController::OnCancelled, this, &RoomAccessViewController::OnCancelled);
    }
    ShowContent(child);
}

void RoomAccessViewController::GuestLogin(const Target& target)
{
    InvalidateContent();
    if (!mainWindow.lock())
        return;
    auto* child = GuestLoginViewController::Create(mainWindow, container);
    if (child) {
        connect(child, &GuestLoginViewController::AccountAvailable, this, [this, target] { AccessRoom(target); });
        // Swaps the guest screen for the full sign-in and hands on the same target. The guest
        // screen is still emitting at that moment, so it may leave the scene but must not be
        // deleted.
        connect(child, &GuestLoginViewController::OnSignInRequested, this, [this, target] { PrivateRoomLogin(target); });
        connect(child, &GuestLoginViewController::OnCancelled, this, &RoomAccessViewController::OnCancelled);
    }
    ShowContent(child);
}

void RoomAccessViewController::ShowError(const QString& title, const QString& message)
{
    InvalidateContent();
    if (!mainWindow.lock())
        return;
    auto* child = RoomAccessErrorViewController::Create(mainWindow, container, title, message);
    if (child)
        connect(child, &RoomAccessErrorViewController::OnCancelled, this, &RoomAccessViewController::OnCancelled);
    ShowContent(child);
}

void RoomAccessViewController::ShowContent(QQuickItem* child)
{
    // A guarded pointer, so it turns null by itself when the child is destroyed with the
    // container.
    content = child;
}

// A replaced screen only leaves the scene: it stays a child of the container and goes with this screen.
void RoomAccessViewController::InvalidateContent()
{
    // Clears the visual parent; the QObject parent, which owns the child, is untouched. A child
    // whose signal led here can therefore finish its handler.
    if (content)
        content->setParentItem(nullptr);
}

void RoomAccessViewController::ShowErrorToast(const QString& message)
{
    // An error message that is reset to empty also arrives as a change, and is nothing to show.
    if (message.isEmpty())
        return;
    LOG(Halvoren::Logger::Error, kCategory, "%s", message.toUtf8().constData());
    if (const auto window = mainWindow.lock())
        window->ShowToast(ToastNotification{Toast::Type::Error, {}, message, false}, false);
}

void RoomAccessViewController::SetViewState(ViewState state)
{
    // Without this check, writing back the same value from QML would signal a change that never
    // happened and could set bindings off again.
    if (state == viewState)
        return;
    viewState = state;
    Q_EMIT ViewStateChanged();
}

RoomAccessErrorViewController* RoomAccessErrorViewController::Create(const std::weak_ptr<MainWindowServices>& window,
                                                                     QPointer<QQuickItem> parent, const QString& title,
                                                                     const QString& message)
{
    if (!parent)
        return nullptr;
    // The lambda captures by reference, so it has to run before this call returns. The texts must
    // be set before the document reads them, as both properties are CONSTANT and have no change
    // signal.
    return GUI::CreateInScene<RoomAccessErrorViewController>(
        window, QStringLiteral("components/RoomAccessView/RoomAccessErrorView.qml"), parent.data(),
        [&](RoomAccessErrorViewController* created) {
            created->title = title;
            created->message = message;
        });
}

/*
 * Turns a room hash or a special invite into one access request and reports the result as either
 * AccessAvailable or an error text. An invite takes one more step, as its acceptance supplies the
 * hash that RequestAccess needs. OnAccess judges the answer, and refusals and failed requests
 * alike end in ShowError. Continuations are bound to this object, so they run on its thread and
 * are dropped when it is destroyed.
 */
#include "RoomAccessViewController.h"

#include "QmlItems.h"
#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "log/Logger.h"
#include "windows/MainWindow/MainWindow.h"

namespace {

const char* const kCategory = "RoomAccess";

QString Describe(const Halvoren::HTTP::Exception& error)
{
    const QString text = QString::fromStdString(error.GetDescription());
    return text.isEmpty() ? QStringLiteral("The room could not be reached") : text;
}

} // namespace

RoomAccessViewController* RoomAccessViewController::Create(const std::weak_ptr<MainWindow>& window)
{
    return MainWindow::CreateInScene<RoomAccessViewController>(window, QStringLiteral("components/RoomAccess/RoomAccessView.qml"));
}

void RoomAccessViewController::AccessRoom(const std::variant<std::string, std::pair<std::string, std::string>>& target)
{
    // Cleared first, so the message of an earlier attempt does not stand beside the new one.
    errorText.clear();
    Q_EMIT errorTextChanged();
    if (const auto* hash = std::get_if<std::string>(&target)) {
        roomReference = QString::fromStdString(*hash);
        Q_EMIT roomReferenceChanged();
        RequestAccess(*hash);
        return;
    }
    // The pair holds the code first, while AcceptSpecialInvite takes the room id first. Both are
    // strings, so the compiler would not notice a mix-up.
    const auto& [code, roomId] = std::get<1>(target);
    roomReference = QString::fromStdString(roomId);
    Q_EMIT roomReferenceChanged();
    // The invite is accepted first; its answer names the room's hash.
    Halvoren::Backend::BackendAPIService::Instance()
        ->AcceptSpecialInvite(roomId, code)
        .then(this,
              [this](const Halvoren::Backend::AcceptedSpecialInviteEntity& accepted) {
                  if (accepted.roomHash.empty()) {
                      ShowError(QStringLiteral("The invite does not name a room"));
                      return;
                  }
                  // Starts a separate chain with its own failure handlers; the ones below cover
                  // only the acceptance.
                  RequestAccess(accepted.roomHash);
              })
        .onFailed(this, [this](const Halvoren::HTTP::Exception& error) { ShowError(Describe(error)); })
        .onFailed(this, [this] { ShowError(QStringLiteral("The invite could not be accepted")); });
}

void RoomAccessViewController::RequestAccess(const std::string& roomHash)
{
    // The typed handler must come before the general one, which would otherwise take HTTP errors
    // too and lose their description.
    Halvoren::Backend::BackendAPIService::Instance()
        ->GetRoomAccessByHash(roomHash)
        .then(this, [this](const Halvoren::Backend::RoomAccessEntity& access) { OnAccess(access); })
        .onFailed(this, [this](const Halvoren::HTTP::Exception& error) { ShowError(Describe(error)); })
        .onFailed(this, [this] { ShowError(QStringLiteral("The room could not be reached")); });
}

void RoomAccessViewController::OnAccess(const Halvoren::Backend::RoomAccessEntity& access)
{
    using Kind = Halvoren::Backend::RoomAccessEntity::AccessKind;
    if (access.accessKind == Kind::Anonymous) {
        ShowError(QStringLiteral("Sign in to enter this room"));
        return;
    }
    // The full user wins when both are present: if it has neither right, the room is refused
    // whatever the minimal user says. The pointer refers into access and is valid only during this
    // call.
    const Halvoren::Backend::RoomAccessEntity::MinimalUser* user =
        access.fullUser ? &*access.fullUser : (access.minimalUser ? &*access.minimalUser : nullptr);
    // Either right is enough, and an answer without a user counts as no access.
    const bool canJoin = user && (user->canJoinRoom || user->hasAccess);
    if (!canJoin) {
        ShowError(QStringLiteral("You do not have access to this room"));
        return;
    }
    LOG(Halvoren::Logger::Info, kCategory, "Room access granted");
    Q_EMIT AccessAvailable(access);
}

void RoomAccessViewController::ShowError(const QString& text)
{
    LOG(Halvoren::Logger::Warning, kCategory, "No access to the room: %s", qPrintable(text));
    errorText = text;
    Q_EMIT errorTextChanged();
}

void RoomAccessViewController::SetMode(int mode, bool direct)
{
    // Kept for the getters; no step of the access check reads these values.
    roomMode = mode;
    enterDirectly = direct;
}

void RoomAccessViewController::cancel()
{
    Q_EMIT OnCancelled();
}

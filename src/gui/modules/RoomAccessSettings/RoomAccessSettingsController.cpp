/*
 * Backs the room invites popup: it loads who is invited, builds the room link and the single-use
 * link, and sends invites and withdrawals to the service. CreatePopup finds the controller inside
 * the new popup and starts it through InitializeRoomAccess, which must set the room's id before
 * the requests that use it. Replies update the fields and then emit the change signals. Successful
 * changes to the invites fetch the list again, and an activated single-use link is followed by a
 * request for a new code. Continuations run in the application object's context and check a
 * QPointer before they touch the controller.
 */
#include "RoomAccessSettingsController.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QVariantMap>
#include <QtDebug>

#include "backend/BackendAPIService.h"
#include "log/Logger.h"
#include "modules/ToastNotifications/AppToast.h"
#include "MainWindowServices.h"

using Halvoren::Backend::RoomInviteEntity;

QQuickItem* RoomAccessSettingsController::CreatePopup(std::shared_ptr<MainWindowServices> mainWindow, QQuickItem* parent,
                                                      const std::string& roomHash, const std::string& roomId, bool isPublic)
{
    if (!mainWindow || !parent)
        return nullptr;
    QQuickItem* popup = GUI::CreateInScene<QQuickItem>(
        mainWindow, QStringLiteral("components/RoomAccessSettings/RoomAccessSettingsContainer.qml"), parent);
    // A popup that could not be made gives a null controller too, and deleting a null pointer does
    // nothing.
    RoomAccessSettingsController* controller = GetControllerFromPopUp(popup);
    if (!controller) {
        delete popup;
        return nullptr;
    }
    // Held weakly, so the popup does not keep the window's services alive.
    controller->mainWindow_ = mainWindow;
    controller->InitializeRoomAccess(roomHash, roomId, isPublic);
    return popup;
}

RoomAccessSettingsController* RoomAccessSettingsController::GetControllerFromPopUp(QQuickItem* popup)
{
    // Matches both the type and the object name among the popup's descendants. If the name in the
    // QML document changes, this returns null and CreatePopup discards the popup.
    return popup ? popup->findChild<RoomAccessSettingsController*>(QStringLiteral("roomAccessController")) : nullptr;
}

void RoomAccessSettingsController::InitializeRoomAccess(const std::string& hash, const std::string& id, bool isPublic)
{
    // The host name and both ids are set before anything else: the links are joined from them, and
    // the requests below read roomId. The room link carries the hash, while the invite calls use
    // the id.
    hostname = Halvoren::Backend::BackendAPIService::Instance()->GetHostname();
    roomHash = hash;
    roomId = id;
    privateRoom = !isPublic;
    // Joined as they are: the host alone, never a port, and nothing escaped.
    roomLink = QString::fromStdString("https://" + hostname + "/rooms/" + roomHash);
    Q_EMIT RoomLinkChanged();
    UpdateRoomInvites();
    GenerateRoomInvite();
}

void RoomAccessSettingsController::SetRoomLink(const QString& link)
{
    // An unchanged link sends no signal, which stops a two-way binding from triggering itself
    // again.
    if (link == roomLink)
        return;
    roomLink = link;
    Q_EMIT RoomLinkChanged();
}

void RoomAccessSettingsController::UpdateRoomInvites()
{
    QPointer<RoomAccessSettingsController> self(this);
    // Both lists are replaced together before the signal, so a reader of inviteList never sees new
    // viewers beside old contributors. A failed request skips this step and leaves the lists as
    // they were.
    Halvoren::Backend::BackendAPIService::Instance()->InvitesByRoomId(roomId).then(
        QCoreApplication::instance(), [self](const RoomInviteEntity& invites) {
            if (!self)
                return;
            self->viewers = invites.viewers;
            self->contributors = invites.contributors;
            Q_EMIT self->InviteListChanged();
        });
}

void RoomAccessSettingsController::GenerateRoomInvite()
{
    const auto api = Halvoren::Backend::BackendAPIService::Instance();
    QPointer<RoomAccessSettingsController> self(this);
    QObject* app = QCoreApplication::instance();
    // Requested before the features, so both requests are under way together and only the use of
    // the code has to wait.
    QFuture<Halvoren::Backend::GeneratedSpecialInviteEntity> code = api->GenerateSpecialInvite(roomId);
    // The code is applied after the features, so the link's text never shows before its rules are known.
    api->GetFeaturesByRoomID(roomId)
        .then(app,
              [self](const Halvoren::Backend::RoomAccessEntity::FeaturesResponse& answer) {
                  if (self)
                      self->SetRoomFeatures(answer.features);
              })
        .onFailed([] { qDebug("Room features unavailable"); })
        .then([code] { return code; })
        .unwrap()
        .then(app, [self](const Halvoren::Backend::GeneratedSpecialInviteEntity& generated) {
            if (!self)
                return;
            self->specialInviteCode = generated.code;
            Q_EMIT self->SpecialInviteLinkChanged();
            Q_EMIT self->RoomSpecialInviteAvailableChanged();
        });
    api->GetSpecialInviteExpiration(roomId).then(app, [self](const Halvoren::Backend::SpecialInviteExpirationTimeEntity& answer) {
        if (!self)
            return;
        // The remainder is dropped: 3600 gives 60 and 90 gives 1.
        self->expirationMinutes = answer.expirationTime / 60;
        Q_EMIT self->SpecialInviteExpirationChanged();
    });
}

void RoomAccessSettingsController::SetRoomFeatures(const std::set<BackendFeature>& next)
{
    // The set replaces the earlier one, so a feature missing from it switches its flag off. All
    // flags are set before the first signal, because the getters for the link and its availability
    // combine several of them.
    features = next;
    viewOnly = features.contains(BackendFeature::AllowRoomViewOnly);
    mfaRequired = features.contains(BackendFeature::AllowRequiredRoomMFA);
    forensicWatermark = features.contains(BackendFeature::AllowForensicWatermarking);
    Q_EMIT RoomSpecialInviteAvailableChanged();
    Q_EMIT SpecialInviteLinkChanged();
    Q_EMIT RoomIsViewOnlyChanged();
}

bool RoomAccessSettingsController::IsRoomSpecialInviteAvailable() const
{
    // All four conditions must hold: a public room has no single-use link even when a code has
    // arrived.
    return privateRoom && !mfaRequired && !forensicWatermark && !specialInviteCode.empty();
}

QString RoomAccessSettingsController::SingleUseLink(const std::string& code) const
{
    // The code is part of the path and the room id a query parameter; accepting an invite takes
    // both.
    return QString::fromStdString("https://" + hostname + "/accept_special_invite/" + code + "?roomId=" + roomId);
}

// The text is not always a link, so IsRoomSpecialInviteAvailable tells whether it can be used as
// one. The order of the tests decides which notice wins: with both MFA and watermarking on, the
// MFA text is returned; with watermarking alone, the watermark text. A public room with neither
// gives an empty string.
QString RoomAccessSettingsController::GetSpecialInviteLink() const
{
    if (mfaRequired)
        return QStringLiteral("Room requires MFA");
    if (privateRoom && !forensicWatermark && !specialInviteCode.empty())
        return SingleUseLink(specialInviteCode);
    if (forensicWatermark)
        return QStringLiteral("Forensic watermark");
    return {};
}

QVariantList RoomAccessSettingsController::GetInviteList() const
{
    QVariantList list;
    // Users and groups share one list and differ by their keys: a user has "email", a group has
    // "id" and "name". The role is the number that addRoomInvites and removeRoomInvite cast back
    // to InviteRole.
    const auto addBlock = [&list](const RoomInviteEntity::RoomInvites& invites, int role) {
        for (const QString& email : invites.users)
            list.append(QVariantMap{{"email", email}, {"role", role}});
        for (const RoomInviteEntity::AccountGroup& group : invites.accountGroups)
            list.append(QVariantMap{{"id", group.id}, {"name", group.name}, {"role", role}});
    };
    // Contributors come first: one contributing user and one viewing group give two rows, in that
    // order.
    addBlock(contributors, static_cast<int>(InviteRole::Contributor));
    addBlock(viewers, static_cast<int>(InviteRole::Viewer));
    return list;
}

void RoomAccessSettingsController::addRoomInvites(const QVariantList& emails, int role)
{
    QPointer<RoomAccessSettingsController> self(this);
    Halvoren::Backend::BackendAPIService::Instance()
        ->CreateRoomInvite(roomId, emails, static_cast<InviteRole>(role))
        .then(QCoreApplication::instance(),
              [self] {
                  if (!self)
                      return;
                  // Sent only on success, and before the list is fetched again; after a failure
                  // neither happens.
                  Q_EMIT self->RoomInvitesAdded();
                  self->UpdateRoomInvites();
              })
        .onFailed(QCoreApplication::instance(), [window = mainWindow_] {
            LOG(Halvoren::Logger::Error, "Dashboard", "Room invite failed");
            ShowAppToast(window, Toast::Type::Error, {}, QStringLiteral("Failed to invite to the room"));
        });
}

void RoomAccessSettingsController::removeRoomInvite(const QString& inviteId, int role)
{
    QPointer<RoomAccessSettingsController> self(this);
    Halvoren::Backend::BackendAPIService::Instance()
        ->DeleteRoomInvite(roomId, inviteId.toStdString(), static_cast<InviteRole>(role))
        .then(QCoreApplication::instance(),
              [self] {
                  if (self)
                      self->UpdateRoomInvites();
              })
        .onFailed(QCoreApplication::instance(), [window = mainWindow_] {
            LOG(Halvoren::Logger::Error, "Dashboard", "Withdrawing a room invite failed");
            ShowAppToast(window, Toast::Type::Error, {}, QStringLiteral("Failed to remove the room invite"));
        });
}

void RoomAccessSettingsController::activateRoomInvite()
{
    if (specialInviteCode.empty())
        return;
    // The link is handed out only once the service took its code; until then it would let nobody in.
    const QString link = SingleUseLink(specialInviteCode);
    QPointer<RoomAccessSettingsController> self(this);
    Halvoren::Backend::BackendAPIService::Instance()
        ->ActivateSpecialInvite(roomId, specialInviteCode)
        .then(QCoreApplication::instance(),
              [self, link, window = mainWindow_] {
                  // Copying and the toast do not depend on the controller, so closing the popup
                  // early still delivers the link. Only the request for the next code needs the
                  // controller alive.
                  QGuiApplication::clipboard()->setText(link, QClipboard::Clipboard);
                  ShowAppToast(window, Toast::Type::Success, {}, QStringLiteral("Single-use room link copied to your clipboard"));
                  if (self)
                      self->GenerateRoomInvite();
              })
        .onFailed(QCoreApplication::instance(), [window = mainWindow_] {
            LOG(Halvoren::Logger::Error, "Dashboard", "Activating a single-use room link failed");
            ShowAppToast(window, Toast::Type::Error, {}, QStringLiteral("Failed to generate a single-use room link"));
        });
}

void RoomAccessSettingsController::showCopyToast()
{
    // Shows the message only; the clipboard is not written here.
    ShowAppToast(mainWindow_, Toast::Type::Success, {}, QStringLiteral("Room link copied to your clipboard"));
}

/*
 * Builds the room settings popup from its QML document, fills its choices from backend replies and
 * sends the finished form back. In create mode the unused credits become the organisation list,
 * the first of them is selected if none was, and that selection asks for the organisation's
 * features, which decide the privacy list. In edit mode the room's own features decide it. Saving
 * in either mode goes through settingsState, and success, failure and a refused empty name end in
 * RoomSettingsPopupDeleted while the controller still exists.
 */
#include "RoomSettingsController.h"

#include <QCoreApplication>
#include <QPointer>

#include "backend/BackendAPIService.h"
#include "modules/ToastNotifications/AppToast.h"
#include "MainWindowServices.h"

namespace {

// Dropped entries go later: the combo box may still read them until it saw the list change.
QSharedPointer<ListItem> MakeItem(const QString& name, int value, const QString& stringValue)
{
    return QSharedPointer<ListItem>(new ListItem(name, value, stringValue), &QObject::deleteLater);
}

// The result borrows its entries: the shared pointers in the given list stay the owners. Once that
// list is cleared, the raw pointers last just until the event loop carries out the deferred
// deletes, so callers should fetch the list again after its change signal.
QList<ListItem*> Raw(const QList<QSharedPointer<ListItem>>& items)
{
    QList<ListItem*> result;
    for (const QSharedPointer<ListItem>& item : items)
        result.append(item.data());
    return result;
}

} // namespace

RoomSettingsController::RoomSettingsController(QQuickItem* parent)
    : QQuickItem(parent), settingsState(new LoadableState<bool>(this))
{
}

QQuickItem* RoomSettingsController::CreatePopup(std::shared_ptr<MainWindowServices> mainWindow, QQuickItem* parent, bool newRoom)
{
    // Callers get null here and must handle it; both mode-specific functions do so through the
    // controller lookup, which accepts a null popup.
    if (!mainWindow || !parent)
        return nullptr;
    // The mode is set before the document completes, so its bindings see it from the start.
    return GUI::CreateInScene<QQuickItem>(mainWindow, QStringLiteral("components/RoomSettings/RoomSettingsPopup.qml"), parent,
                                                 [newRoom, mainWindow](QQuickItem* popup) {
                                                     if (RoomSettingsController* controller = GetControllerFromPopUp(popup)) {
                                                         // The property is declared CONSTANT and has no
                                                         // change signal, so a binding that had read it
                                                         // earlier would keep the default false.
                                                         controller->isNewRoom = newRoom;
                                                         // Kept as a weak pointer, so an open popup does not
                                                         // keep the window alive.
                                                         controller->mainWindow_ = mainWindow;
                                                     }
                                                 });
}

// The search goes through all descendants by object name, so the controller's objectName in the
// QML document must match this string exactly. A null popup gives null, which lets callers pass on
// a creation result unchecked.
RoomSettingsController* RoomSettingsController::GetControllerFromPopUp(QQuickItem* popup)
{
    return popup ? popup->findChild<RoomSettingsController*>(QStringLiteral("roomSettingsController")) : nullptr;
}

QQuickItem* RoomSettingsController::CreateNewRoomPopup(std::shared_ptr<MainWindowServices> mainWindow, QQuickItem* parent)
{
    QQuickItem* popup = CreatePopup(std::move(mainWindow), parent, true);
    RoomSettingsController* controller = GetControllerFromPopUp(popup);
    // Covers two cases: no popup was made, where the delete does nothing, and a popup without a
    // controller, which would be of no use and is destroyed here.
    if (!controller) {
        delete popup;
        return nullptr;
    }
    // The continuation's context is the application object, so it runs on that object's thread
    // even after the popup has gone; this guard is what tells it so.
    QPointer<RoomSettingsController> self(controller);
    Halvoren::Backend::BackendAPIService::Instance()->GetUnusedCredits().then(
        QCoreApplication::instance(), [self](const std::vector<Halvoren::Backend::CreditEntity>& unused) {
            if (self)
                self->SetOrganizationList(unused);
        });
    return popup;
}

QQuickItem* RoomSettingsController::CreateEditRoomPopup(std::shared_ptr<MainWindowServices> mainWindow, QQuickItem* parent,
                                                        const QString& roomId, const QString& roomName, bool isPublic)
{
    QQuickItem* popup = CreatePopup(std::move(mainWindow), parent, false);
    RoomSettingsController* controller = GetControllerFromPopUp(popup);
    if (!controller) {
        delete popup;
        return nullptr;
    }
    // Runs after the document was created, unlike the mode, so these values reach existing
    // bindings through change signals.
    controller->Initialize(roomId.toStdString(), roomName, isPublic);
    return popup;
}

void RoomSettingsController::Initialize(const std::string& id, const QString& name, bool roomIsPublic)
{
    roomId = id;
    // The isPublic property notifies through PrivacyListChanged, so bindings that already read it
    // see this value when the features reply rebuilds the privacy list.
    isPublic = roomIsPublic;
    SetRoomName(name);
    QPointer<RoomSettingsController> self(this);
    Halvoren::Backend::BackendAPIService::Instance()->GetFeaturesByRoomID(roomId).then(
        QCoreApplication::instance(), [self](const Halvoren::Backend::RoomAccessEntity::FeaturesResponse& answer) {
            if (!self)
                return;
            // Must be stored before SetPrivacyList, which reads the member and receives just the
            // text as an argument.
            self->roomFeatures = answer.features;
            self->SetPrivacyList(true, GetPrivateRoomStateText(true, self->roomFeatures));
        });
}

void RoomSettingsController::SetRoomName(const QString& name)
{
    if (name == roomName)
        return;
    roomName = name;
    Q_EMIT RoomNameChanged();
}

void RoomSettingsController::SetOrganizationList(const std::vector<Halvoren::Backend::CreditEntity>& unused)
{
    organizationList.clear();
    for (const Halvoren::Backend::CreditEntity& credit : unused) {
        // The map has to hold the credit before it is selected below, because SetCreditSelected
        // looks up the customer id in it. Earlier entries stay in the map when a new list arrives.
        credits[credit.id] = credit;
        organizationList.append(MakeItem(QString::fromStdString(credit.companyName), 0, QString::fromStdString(credit.id)));
    }
    // A choice already made survives a new list. With nothing selected and credits "a" and "b",
    // "a" is selected and its features are requested.
    if (!unused.empty() && creditSelected.isEmpty())
        SetCreditSelected(QString::fromStdString(unused.front().id));
    Q_EMIT OrganizationListChanged();
}

void RoomSettingsController::SetCreditSelected(const QString& creditId)
{
    // Selecting the same credit again sends no second request and no signal, which also stops a
    // binding from looping.
    if (creditId == creditSelected)
        return;
    creditSelected = creditId;
    // An unknown id gets an empty credit, and the service is asked about an empty organisation.
    const std::string customerId = credits[creditId.toStdString()].customerId;
    // The selection is a credit id, but features are requested by that credit's customerId.
    // Choosing A, then B, then A again sends three requests: B's reply is dropped if it comes
    // after the last choice, while both replies for A pass the test, as they concern the same
    // credit.
    QPointer<RoomSettingsController> self(this);
    Halvoren::Backend::BackendAPIService::Instance()->GetFeaturesByOrganizationID(customerId).then(
        QCoreApplication::instance(), [self, creditId](const Halvoren::Backend::RoomAccessEntity::FeaturesResponse& answer) {
            // An answer for an organisation no longer chosen would offer that organisation's choices.
            if (!self || self->creditSelected != creditId)
                return;
            self->organizationFeatures = answer.features;
            self->SetPrivacyList(false, GetPrivateRoomStateText(false, self->organizationFeatures));
        });
    Q_EMIT CreditSelectedChanged();
}

QString RoomSettingsController::GetPrivateRoomStateText(bool fromRoomFeatures, std::set<BackendFeature> features)
{
    // The MFA wording is for existing rooms alone; organisation features give "Private" whatever
    // they contain.
    if (fromRoomFeatures && features.contains(BackendFeature::AllowRequiredRoomMFA))
        return QStringLiteral("Private MFA room");
    return QStringLiteral("Private");
}

void RoomSettingsController::SetPrivacyList(bool fromRoomFeatures, const QString& privateText)
{
    privacyList.clear();
    bool offerOpen = false;
    // An existing room needs AllowPublicRooms and neither of the other two features. With
    // AllowPublicRooms alone the list is Open, Private; adding AllowForensicWatermarking leaves
    // just the private entry.
    if (fromRoomFeatures) {
        offerOpen = roomFeatures.contains(BackendFeature::AllowPublicRooms)
                    && !roomFeatures.contains(BackendFeature::AllowForensicWatermarking)
                    && !roomFeatures.contains(BackendFeature::AllowRequiredRoomMFA);
    } else {
        // For a new room AllowPublicRooms is not consulted: any non-empty set without
        // AllowRequiredRoomMFA offers Open. An empty set offers the private entry alone.
        offerOpen = !organizationFeatures.empty() && !organizationFeatures.contains(BackendFeature::AllowRequiredRoomMFA);
    }
    if (offerOpen)
        privacyList.append(MakeItem(QStringLiteral("Open"), 1, {}));
    // Added in every case, so the list is never empty after this call. Its value is 0, against 1
    // for Open.
    privacyList.append(MakeItem(privateText, 0, {}));
    Q_EMIT PrivacyListChanged();
}

QList<ListItem*> RoomSettingsController::GetOrganizationList() const
{
    return Raw(organizationList);
}

QList<ListItem*> RoomSettingsController::GetPrivacyList() const
{
    return Raw(privacyList);
}

// Returns true when the name was refused, and the caller must then stop. A refusal also asks for
// the popup to be closed, so the form does not stay open for another try. The name is not trimmed,
// so one made of spaces passes.
bool RoomSettingsController::RefuseEmptyName(const QString& name)
{
    if (!name.isEmpty())
        return false;
    ShowAppToast(mainWindow_, Toast::Type::Error, {}, QStringLiteral("Room name cannot be empty"));
    Q_EMIT RoomSettingsPopupDeleted();
    return true;
}

void RoomSettingsController::createRoom(const QString& name, bool makePublic)
{
    if (RefuseEmptyName(name))
        return;
    QPointer<RoomSettingsController> self(this);
    QObject* app = QCoreApplication::instance();
    // Both handlers return a bool, so settingsState receives a future that yields true or false,
    // with a backend exception already turned into false. Since onFailed follows then, it also
    // catches an exception thrown by the success handler.
    settingsState->PerformAction(Halvoren::Backend::BackendAPIService::Instance()
                                     ->CreateRoom(creditSelected.toStdString(), name.toStdString(), makePublic)
                                     .then(app,
                                           [self](const Halvoren::Backend::DashboardRoomEntity& room) {
                                               if (self) {
                                                   // Sent before the closing request, so the opener has
                                                   // the new room's hash before it is asked to remove
                                                   // the popup.
                                                   Q_EMIT self->RoomCreated(room.hash);
                                                   Q_EMIT self->RoomSettingsPopupDeleted();
                                               }
                                               return true;
                                           })
                                     .onFailed(app, [self, window = mainWindow_] {
                                         ShowAppToast(window, Toast::Type::Error, {}, QStringLiteral("Error encountered creating room"));
                                         if (self)
                                             Q_EMIT self->RoomSettingsPopupDeleted();
                                         return false;
                                     }));
}

// Works on the room id stored by Initialize, so it belongs to popups opened for editing. The
// result is handled as in createRoom, but RoomUpdated carries no data, and the controller's own
// roomName and isPublic are left as they were.
void RoomSettingsController::editRoom(const QString& name, bool makePublic)
{
    if (RefuseEmptyName(name))
        return;
    QPointer<RoomSettingsController> self(this);
    QObject* app = QCoreApplication::instance();
    settingsState->PerformAction(Halvoren::Backend::BackendAPIService::Instance()
                                     ->EditRoom(roomId, name.toStdString(), makePublic)
                                     .then(app,
                                           [self] {
                                               if (self) {
                                                   Q_EMIT self->RoomUpdated();
                                                   Q_EMIT self->RoomSettingsPopupDeleted();
                                               }
                                               return true;
                                           })
                                     .onFailed(app, [self, window = mainWindow_] {
                                         ShowAppToast(window, Toast::Type::Error, {}, QStringLiteral("Error encountered editing room"));
                                         if (self)
                                             Q_EMIT self->RoomSettingsPopupDeleted();
                                         return false;
                                     }));
}

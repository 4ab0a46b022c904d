/*
 * Passes the moderation service's waiting list to QML and sends the user's answers back to it.
 * Reads and answers first lock the weakly held moderation and then ask it for its service; if
 * either is missing, the list is empty and answers are dropped. The service's change signal is
 * forwarded as WaitingListChanged, which makes QML read the count and the people again.
 */
#include "modules/DoNotDisturb/WaitingParticipantListController.h"

#include "backend/ModerationService.h"
#include "backend/WaitingParticipantItem.h"
#include "modules/Room/RoomModeration.h"

WaitingParticipantListController::WaitingParticipantListController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

void WaitingParticipantListController::SetModeration(const std::shared_ptr<RoomModeration>& moderation)
{
    // Stored before the null check, so passing null empties the list and stops further answers.
    moderation_ = moderation;
    if (!moderation)
        return;
    if (const auto service = moderation->GetService()) {
        connect(service.get(), &Halvoren::Backend::ModerationService::DnDAccessParticipantListChanged, this,
                &WaitingParticipantListController::WaitingListChanged);
    }
}

int WaitingParticipantListController::GetParticipantCount() const
{
    const auto owner = moderation_.lock();
    const auto moderation = owner ? owner->GetService() : nullptr;
    return moderation ? moderation->DnDGetAccessParticipantListCount() : 0;
}

QList<QObject*> WaitingParticipantListController::GetParticipants() const
{
    QList<QObject*> people;
    const auto owner = moderation_.lock();
    const auto moderation = owner ? owner->GetService() : nullptr;
    if (!moderation)
        return people;
    // Only bare pointers are copied out, so an entry is valid no longer than the service keeps
    // that person.
    for (const auto& person : moderation->DnDGetAccessRequestParticipants())
        people.append(person.get());
    return people;
}

void WaitingParticipantListController::Answer(const QString& id, bool approve) const
{
    const auto owner = moderation_.lock();
    const auto moderation = owner ? owner->GetService() : nullptr;
    if (!moderation)
        return;
    if (approve)
        moderation->DnDApproveAccess(id.toStdString());
    else
        moderation->DnDDenyAccess(id.toStdString());
}

void WaitingParticipantListController::admit(const QString& id)
{
    Answer(id, true);
}

void WaitingParticipantListController::deny(const QString& id)
{
    Answer(id, false);
}

void WaitingParticipantListController::admitAll()
{
    // The loop runs over GetParticipants' own list, not the service's container. The cast holds
    // because that list is filled from the service's waiting people only.
    for (QObject* person : GetParticipants())
        Answer(static_cast<Halvoren::Backend::WaitingParticipantItem*>(person)->GetId(), true);
}

void WaitingParticipantListController::denyAll()
{
    for (QObject* person : GetParticipants())
        Answer(static_cast<Halvoren::Backend::WaitingParticipantItem*>(person)->GetId(), false);
}

void WaitingParticipantListController::hideNotifications()
{
    // Sets a flag on the people themselves and sends no answer, so they go on waiting and stay in
    // the list.
    for (QObject* person : GetParticipants())
        static_cast<Halvoren::Backend::WaitingParticipantItem*>(person)->SetHidden(true);
}

void WaitingParticipantListController::openParticipantList()
{
    Q_EMIT OpenParticipantList();
}

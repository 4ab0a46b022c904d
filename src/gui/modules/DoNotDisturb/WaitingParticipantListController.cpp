#include "modules/DoNotDisturb/WaitingParticipantListController.h"

#include "backend/ModerationService.h"
#include "backend/WaitingParticipantItem.h"
#include "modules/Room/StreamRoom.h"

WaitingParticipantListController::WaitingParticipantListController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

void WaitingParticipantListController::SetStreamRoom(const std::shared_ptr<StreamRoom>& room)
{
    room_ = room;
    if (!room)
        return;
    if (const auto moderation = room->GetModerationService()) {
        connect(moderation.get(), &Halvoren::Backend::ModerationService::DnDAccessParticipantListChanged, this,
                &WaitingParticipantListController::WaitingListChanged);
    }
}

int WaitingParticipantListController::GetParticipantCount() const
{
    const auto room = room_.lock();
    const auto moderation = room ? room->GetModerationService() : nullptr;
    return moderation ? moderation->DnDGetAccessParticipantListCount() : 0;
}

QList<QObject*> WaitingParticipantListController::GetParticipants() const
{
    QList<QObject*> people;
    const auto room = room_.lock();
    const auto moderation = room ? room->GetModerationService() : nullptr;
    if (!moderation)
        return people;
    for (const auto& person : moderation->DnDGetAccessRequestParticipants())
        people.append(person.get());
    return people;
}

void WaitingParticipantListController::Answer(const QString& id, bool approve) const
{
    const auto room = room_.lock();
    const auto moderation = room ? room->GetModerationService() : nullptr;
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
    for (QObject* person : GetParticipants())
        static_cast<Halvoren::Backend::WaitingParticipantItem*>(person)->SetHidden(true);
}

void WaitingParticipantListController::openParticipantList()
{
    Q_EMIT OpenParticipantList();
}

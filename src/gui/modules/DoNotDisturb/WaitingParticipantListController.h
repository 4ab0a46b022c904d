#pragma once

#include <memory>

#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class RoomModeration;

// The people waiting to enter a locked room, as the room's moderation service holds them, with the
// answers to send for them. Nothing is kept here: every read asks the service, and a person leaves
// the list when the server confirms an answer; whether the user may answer is the server's call.
// GUI thread only.
class WaitingParticipantListController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int participantCount READ GetParticipantCount NOTIFY WaitingListChanged)
    Q_PROPERTY(QList<QObject*> waitingParticipants READ GetParticipants NOTIFY WaitingListChanged)
public:
    explicit WaitingParticipantListController(QQuickItem* parent = nullptr);

    // The room's moderation, whose service holds the waiting list.
    void SetModeration(const std::shared_ptr<RoomModeration>& moderation);
    int GetParticipantCount() const;
    // Every waiting person in arrival order; the service's list owns them.
    QList<QObject*> GetParticipants() const;

    Q_INVOKABLE void admit(const QString& id);
    Q_INVOKABLE void deny(const QString& id);
    Q_INVOKABLE void admitAll();
    Q_INVOKABLE void denyAll();
    // Marks every waiting person as seen, which keeps them off the notification cards.
    Q_INVOKABLE void hideNotifications();
    Q_INVOKABLE void openParticipantList();

Q_SIGNALS:
    void WaitingListChanged();
    void OpenParticipantList();

private:
    // Each answer, or nothing without a moderation channel.
    void Answer(const QString& id, bool approve) const;

    std::weak_ptr<RoomModeration> moderation_;
};

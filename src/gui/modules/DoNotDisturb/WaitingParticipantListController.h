#pragma once

#include <memory>

#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class StreamRoom;

// The people waiting to enter a locked room, as the room's moderation service holds them, with the
// answers to send for them. Nothing is kept here: every read asks the service, and a person leaves
// the list when the server confirms an answer. Answers go out only with the room's do-not-disturb
// admin right; without it they are refused and logged, and `canAnswer` hides the buttons.
// GUI thread only.
class WaitingParticipantListController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int participantCount READ GetParticipantCount NOTIFY WaitingListChanged)
    Q_PROPERTY(QList<QObject*> waitingParticipants READ GetParticipants NOTIFY WaitingListChanged)
    Q_PROPERTY(bool canAnswer READ CanAnswer NOTIFY CanAnswerChanged)
public:
    explicit WaitingParticipantListController(QQuickItem* parent = nullptr);

    void SetStreamRoom(const std::shared_ptr<StreamRoom>& room);
    int GetParticipantCount() const;
    // Every waiting person in arrival order; the service's list owns them.
    QList<QObject*> GetParticipants() const;
    bool CanAnswer() const;

    Q_INVOKABLE void admit(const QString& id);
    Q_INVOKABLE void deny(const QString& id);
    Q_INVOKABLE void admitAll();
    Q_INVOKABLE void denyAll();
    // Marks every waiting person as seen, which keeps them off the notification cards.
    Q_INVOKABLE void hideNotifications();
    Q_INVOKABLE void openParticipantList();

Q_SIGNALS:
    void WaitingListChanged();
    void CanAnswerChanged();
    void OpenParticipantList();

private:
    // Each answer, or nothing (logged) without the right or without a moderation channel.
    void Answer(const QString& id, bool approve) const;

    std::weak_ptr<StreamRoom> room_;
};

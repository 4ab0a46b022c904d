#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

class StreamRoom;

// Who is talking in the room: once a second, the loudest remote stream the core hears among the
// streams on the stage whose owner publishes (a viewer's or a popped-out stream is never chosen).
// The live room's least form of the stage layout's speaker choice: no primary stream and no lock.
// GUI thread only; the timer is this object's own.
class ActiveSpeakerTracker : public QObject {
    Q_OBJECT
public:
    // The core's question: the loudest stream not excluded, false and no ID when nobody is heard.
    using Query = std::function<bool(std::string& speaker, const std::vector<std::string>& excluded)>;

    explicit ActiveSpeakerTracker(Query query, QObject* parent = nullptr);
    ~ActiveSpeakerTracker() override;
    // Tests ask a core of their own.
    void SetQuery(Query query) { query_ = std::move(query); }

    // Evaluates the room's streams from now on, once a second; Stop forgets the speaker.
    void Start(const std::weak_ptr<StreamRoom>& room);
    void Stop();
    // One evaluation; nothing while the room is gone.
    void Update();

    const std::string& GetActiveSpeakerID() const { return activeSpeaker_; }

Q_SIGNALS:
    // After every evaluation, also when the speaker stayed the same: a speaker who goes on talking is
    // heard again, and receivers compare the two IDs where only a change matters.
    void ActiveSpeakerChanged(const std::string& activeSpeaker, const std::string& previousActiveSpeaker);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    Query query_;
    std::weak_ptr<StreamRoom> room_;
    std::string activeSpeaker_;
    int timerId_ = 0;
};

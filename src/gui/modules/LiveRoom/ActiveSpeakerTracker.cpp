/*
 * Polls for the active speaker on a one-second timer. Each tick, Update lists the streams to leave
 * out, asks query_ and emits the new and previous IDs.
 */
#include "modules/LiveRoom/ActiveSpeakerTracker.h"

#include <QTimerEvent>

#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamRoom.h"

ActiveSpeakerTracker::ActiveSpeakerTracker(Query query, QObject* parent) : QObject(parent), query_(std::move(query)) {}

ActiveSpeakerTracker::~ActiveSpeakerTracker()
{
    Stop();
}

void ActiveSpeakerTracker::Start(const std::weak_ptr<StreamRoom>& room)
{
    room_ = room;
    // A second Start only swaps the room; the running timer and the last speaker stay.
    if (!timerId_)
        timerId_ = startTimer(1000, Qt::CoarseTimer);
}

void ActiveSpeakerTracker::Stop()
{
    if (timerId_)
        killTimer(timerId_);
    timerId_ = 0;
    room_.reset();
    activeSpeaker_.clear();
}

void ActiveSpeakerTracker::Update()
{
    const auto room = room_.lock();
    if (!room || !query_)
        return;
    std::vector<std::string> excluded;
    for (const auto& item : room->GetStreams()) {
        if (!item->IsPublisher() || item->IsPoppedOut())
            excluded.push_back(item->GetKey());
    }
    std::string speaker;
    // Cleared in case the query wrote an ID before returning false.
    if (!query_(speaker, excluded))
        speaker.clear();
    // Stored before the signal, so receivers that call GetActiveSpeakerID get the new speaker.
    const std::string previous = std::exchange(activeSpeaker_, speaker);
    Q_EMIT ActiveSpeakerChanged(activeSpeaker_, previous);
}

void ActiveSpeakerTracker::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timerId_)
        Update();
    else
        QObject::timerEvent(event);
}

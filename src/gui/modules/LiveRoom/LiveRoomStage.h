#pragma once

#include <mutex>
#include <string>

#include <QObject>
#include <QPointer>

#include "modules/Room/MainViewerLayoutController.h"

class StreamRoom;

// The live room's stage: the layout controller it follows (the session's own, then the screen's once
// the screen took it over, the session's again when the screen goes), the copies of its choices for
// other threads, and starting a controller on the room once the connection completed. Its announcements
// are relayed as its own signals, which the room passes on as the room's. GUI thread, but for the two ID
// getters, which any thread may call (stageIdsMutex_ guards the copies).
class LiveRoomStage : public QObject {
    Q_OBJECT
public:
    LiveRoomStage(StreamRoom& room, QObject* parent);

    // The screen's controller once the screen took it over, until then the session's own.
    MainViewerLayoutController* GetLayout() { return viewStageLayout_ ? viewStageLayout_.data() : &stageLayout_; }
    // The screen's controller takes over the stage: the layout, count and lock so far, and, once the
    // connection completed, the room, the streams and a first choice, so nothing is left empty.
    void Adopt(MainViewerLayoutController* layout);
    // The connection completed: the controller deciding now gets the room and chooses.
    void Start();
    // The screen's controller decides nothing more (it goes with its screen).
    void StopAdopted();
    // The session ended: the session's own controller stops and the copies of the IDs are forgotten.
    void Stop();

    // Any thread: the IDs the controller last announced.
    std::string GetActiveSpeakerID() const;
    std::string GetPrimaryStreamID() const;

Q_SIGNALS:
    void ActiveSpeakerChanged(const std::string& speaker, const std::string& previous);
    void PrimaryStreamChanged(const std::string& primary, const std::string& previous);
    // Another controller decides now.
    void LayoutChanged();

private:
    // Relays the controller's announcements, keeping the copies of the IDs.
    void Follow(MainViewerLayoutController* layout);
    // Gives the controller the room and the streams, takes the lock (when any) and lets it choose.
    void StartLayout(MainViewerLayoutController& stage, const std::string& locked);

    StreamRoom& room_;
    MainViewerLayoutController stageLayout_;
    QPointer<MainViewerLayoutController> viewStageLayout_;
    // The connection completed: the stage's controller has the room.
    bool stageStarted_ = false;
    // Copies of the controller's IDs, for readers on other threads (the screen's controller goes with it).
    mutable std::mutex stageIdsMutex_;
    std::string activeSpeakerId_;
    std::string primaryStreamId_;
};

#pragma once

#include <memory>
#include <string>

#include <QObject>
#include <QPointer>

class DrawingsCanvasController;
class StreamRoom;

// Keeps the drawing canvas over the stage on the stream the stage shows: the room's primary stream
// when it names one, otherwise the last active speaker heard, for as long as that stream is in the
// room. Nobody talking keeps the last speaker on stage; the stream leaving clears the canvas. The
// stage's picture is fitted, so the canvas maps the pointer that way. GUI thread only.
class StageDrawingsBinder : public QObject {
    Q_OBJECT
public:
    StageDrawingsBinder(const std::shared_ptr<StreamRoom>& room, DrawingsCanvasController* canvas,
                        QObject* parent = nullptr);

    // Re-reads the room's choice; the room's change signals call it, and so may a stage that
    // decides on its own timer.
    void Update();
    // The stream the canvas now carries; empty when none.
    const std::string& GetStreamID() const { return streamId_; }

private:
    void Follow(const std::string& streamId);

    std::weak_ptr<StreamRoom> room_;
    QPointer<DrawingsCanvasController> canvas_;
    std::string lastSpeaker_;
    std::string streamId_;
};

/*
 * Turns the room's signals into one decision, which stream the canvas carries. Each signal leads
 * to Update, which picks an id, and Follow resolves it to a stream item and hands that to the
 * canvas.
 */
#include "modules/LiveRoom/StageDrawingsBinder.h"

#include "modules/DrawingsCanvas/DrawingsCanvasController.h"
#include "modules/Room/StreamRoom.h"

StageDrawingsBinder::StageDrawingsBinder(const std::shared_ptr<StreamRoom>& room, DrawingsCanvasController* canvas,
                                         QObject* parent)
    : QObject(parent), room_(room), canvas_(canvas)
{
    if (!room || !canvas)
        return;
    canvas->SetScaleMode(kFrameScaleModeFit);
    connect(room.get(), &StreamRoom::ActiveSpeakerChanged, this, [this](const std::string& speaker, const std::string&) {
        // An empty speaker leaves the last one in place.
        if (!speaker.empty())
            lastSpeaker_ = speaker;
        Update();
    });
    connect(room.get(), &StreamRoom::PrimaryStreamChanged, this, &StageDrawingsBinder::Update);
    connect(room.get(), &StreamRoom::ParticipantListChanged, this, &StageDrawingsBinder::Update);
    connect(room.get(), &StreamRoom::ContentStreamListChanged, this, &StageDrawingsBinder::Update);
    // The signals tell only of later changes, so the present state is read once here.
    Update();
}

void StageDrawingsBinder::Update()
{
    const auto room = room_.lock();
    if (!room) {
        Follow({});
        return;
    }
    const std::string primary = room->GetPrimaryStreamID();
    // With no primary and last speaker "b", "b" is followed; a primary "a" overrides it.
    Follow(primary.empty() ? lastSpeaker_ : primary);
}

void StageDrawingsBinder::Follow(const std::string& streamId)
{
    const auto room = room_.lock();
    const auto item = room && !streamId.empty() ? room->GetStream(streamId) : nullptr;
    // The id is kept only if the item was found, so GetStreamID agrees with the canvas.
    streamId_ = item ? streamId : std::string();
    if (canvas_)
        canvas_->SetStream(item);
}

#pragma once

#include <memory>

#include <QObject>

#include "modules/Drawings/DrawingsToolState.h"
#include "modules/Room/DrawingsManager.h"

class RoomInformation;

// The room's drawings as the panels see them: the drawings manager the session makes, the local
// user's drawing tool and whether drawing is on. Owned by the room model, which hands it to the draw
// panel and, through a stream's item, to the canvases over the streams. GUI thread.
class RoomDrawings : public QObject {
    Q_OBJECT
public:
    // The room's access says whether the room allows drawings at all.
    explicit RoomDrawings(const RoomInformation& information);
    ~RoomDrawings() override;

    // Makes the session's drawings manager over the room's parts, once; Stop lets it go.
    void Start(const DrawingsManager::RoomParts& room);
    void Stop();
    std::shared_ptr<DrawingsManager> GetDrawingsManager() const { return manager_; }

    void SetDrawingsToolState(const DrawingsToolState& state, bool save);
    DrawingsToolState GetDrawingsToolState() const;
    bool LoadDrawingsUIState(DrawingsToolState& state) { return state.Load(); }
    // A canvas of this room starts a shape of the local user's: the others let theirs go.
    void AnnounceLocalDrawingStarted(QObject* canvas) { Q_EMIT LocalDrawingStarted(canvas); }
    // The room allows drawings and the local user may draw.
    bool DrawingsEnabled() const;
    bool IsLocalDrawingEnabled() const;
    void ClearUserDrawings();

Q_SIGNALS:
    void DrawingsEnabledChanged();
    // The tool new shapes are drawn with is another one.
    void DrawingToolChanged();
    void LocalDrawingStarted(QObject* canvas);

private:
    const RoomInformation& information_;
    std::shared_ptr<DrawingsManager> manager_;
};

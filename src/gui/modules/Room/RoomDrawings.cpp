// The room's drawing tool and the session's drawings manager. GUI thread.
#include "modules/Room/RoomDrawings.h"

#include "modules/Room/DrawingsManager.h"
#include "modules/Room/RoomInformation.h"

RoomDrawings::RoomDrawings(const RoomInformation& information) : information_(information) {}

RoomDrawings::~RoomDrawings() = default;

void RoomDrawings::Start(const DrawingsManager::RoomParts& room)
{
    // A second Start keeps the running manager and ignores the new parts; Stop must come first to
    // change them.
    if (manager_) {
        return;
    }
    manager_ = std::make_shared<DrawingsManager>(room);
    connect(manager_.get(), &DrawingsManager::DrawingsEnabledChanged, this, &RoomDrawings::DrawingsEnabledChanged);
}

void RoomDrawings::Stop()
{
    if (manager_) {
        // Others may still hold the manager through GetDrawingsManager, so it can outlive the
        // reset; disconnected, it no longer reaches the panels through this object.
        disconnect(manager_.get(), nullptr, this, nullptr);
        manager_.reset();
    }
}

void RoomDrawings::SetDrawingsToolState(const DrawingsToolState& state, bool save)
{
    if (!manager_) {
        return;
    }
    // Compared before the new state is stored, since afterwards the shapes would be equal. Other
    // changes do not emit DrawingToolChanged.
    const bool otherTool = manager_->GetDrawingsToolState().selectedShape != state.selectedShape;
    manager_->SetDrawingsToolState(state, save);
    if (otherTool) {
        Q_EMIT DrawingToolChanged();
    }
}

DrawingsToolState RoomDrawings::GetDrawingsToolState() const
{
    return manager_ ? manager_->GetDrawingsToolState() : DrawingsToolState{};
}

bool RoomDrawings::DrawingsEnabled() const
{
    // Unlike IsLocalDrawingEnabled, this also asks the room's feature, so it can be false while
    // that one is true.
    return manager_ && information_.GetRoomAccess()->IsRoomDrawingsEnabled() && manager_->IsLocalDrawingEnabled();
}

bool RoomDrawings::IsLocalDrawingEnabled() const
{
    return manager_ && manager_->IsLocalDrawingEnabled();
}

void RoomDrawings::ClearUserDrawings()
{
    if (manager_) {
        manager_->ClearCanvas();
    }
}

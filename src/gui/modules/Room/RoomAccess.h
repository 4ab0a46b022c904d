#pragma once

#include <optional>

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "backend/model/RoomAccessEntity.h"

// The room's features and the signed-in user's rights in it, for the room model and QML. Made with
// no records (no feature, no right) or from the full room and the user. Immutable; any thread.
class RoomAccess : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the room model makes its room access")
    Q_PROPERTY(bool userCanDeleteAllDrawings READ UserCanDeleteAllDrawings CONSTANT)
    Q_PROPERTY(bool isRoomDrawingsEnabled READ IsRoomDrawingsEnabled CONSTANT)
    Q_PROPERTY(bool userCanKickFromRoom READ UserCanKick CONSTANT)
    Q_PROPERTY(bool userCanMuteAll READ UserCanMuteAll CONSTANT)
    Q_PROPERTY(bool userCanAttachDevice READ UserCanAttachDevice CONSTANT)
public:
    using Entity = Halvoren::Backend::RoomAccessEntity;

    RoomAccess() = default;
    RoomAccess(const Entity::FullRoom& room, const Entity::FullUser& user) : room_(room), user_(user) {}

    bool IsRoomDrawingsEnabled() const { return HasFeature(Entity::BackendFeature::AllowRoomDrawTool); }
    bool IsRoomMfaRequired() const { return room_ && room_->roomState.isMFAProtected; }
    bool IsRoomRecordingEnabled() const { return HasFeature(Entity::BackendFeature::AllowRecording); }
    bool IsRoomRecordingV2Enabled() const { return HasFeature(Entity::BackendFeature::AllowNewRecordings); }
    bool IsRoomWatermarkEnabled() const { return HasFeature(Entity::BackendFeature::AllowWatermark); }
    bool IsRoomForensicWatermarkEnabled() const
    {
        return HasFeature(Entity::BackendFeature::AllowForensicWatermarking);
    }
    bool IsRoomDamBoxEnabled() const { return HasFeature(Entity::BackendFeature::AllowIntegrationBox); }
    bool UserCanRecord() const { return HasRight(Halvoren::Backend::BackendPermission::SessionCreate); }
    bool UserIsViewerOnly() const { return user_ && !user_->canPublish; }
    bool UserCanDeleteAllDrawings() const
    {
        return IsRoomDrawingsEnabled() && HasRight(Halvoren::Backend::BackendPermission::DrawingClearAll);
    }
    bool UserCanKick() const { return HasRight(Halvoren::Backend::BackendPermission::Kick); }
    bool UserCanMuteAll() const { return HasRight(Halvoren::Backend::BackendPermission::MuteAll); }
    bool UserCanAttachDevice() const { return HasRight(Halvoren::Backend::BackendPermission::DeviceAttach); }

    bool operator==(const RoomAccess& other) const { return room_ == other.room_ && user_ == other.user_; }

private:
    bool HasFeature(Entity::BackendFeature feature) const { return room_ && room_->roomFeatures.contains(feature); }
    bool HasRight(Halvoren::Backend::BackendPermission right) const
    {
        return user_ && user_->permissions.contains(right);
    }

    std::optional<Entity::FullRoom> room_;
    std::optional<Entity::FullUser> user_;
};

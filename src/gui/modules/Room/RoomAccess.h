/*
 * Turns two records from the service, the room and the user in it, into yes-or-no answers for C++
 * and QML. Most getters end in HasFeature, a lookup in the room's feature set, or HasRight, a
 * lookup in the user's permission set; a few read a plain flag of a record, and some need a
 * feature and a right together. The properties are constant, so QML gets no change signal from
 * them and must take a new object to see new rights. The comparison lets a holder tell whether a
 * new object differs at all.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "backend/model/RoomAccessEntity.h"

// The room's features and the signed-in user's rights in it, for the room model and QML. Made with
// empty records (no feature, no right: every getter false) or from the full room and the user. Never
// changes once made: a change of rights comes as a new object, so any thread holding one may read it.
class RoomAccess : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the room model makes its room access")
    Q_PROPERTY(bool isRoomMfaRequired READ IsRoomMfaRequired CONSTANT)
    Q_PROPERTY(bool isRoomPublic READ IsRoomPublic CONSTANT)
    Q_PROPERTY(bool isRoomViewOnly READ IsRoomViewOnly CONSTANT)
    Q_PROPERTY(bool isSuites READ IsSuites CONSTANT)
    Q_PROPERTY(bool isRoomWatermarkEnabled READ IsRoomWatermarkEnabled CONSTANT)
    Q_PROPERTY(bool isRoomForensicWatermarkEnabled READ IsRoomForensicWatermarkEnabled CONSTANT)
    Q_PROPERTY(bool isParallelStreamsEnabled READ IsParallelStreamsEnabled CONSTANT)
    Q_PROPERTY(bool isOVLAvidEnabled READ IsOVLAvidEnabled CONSTANT)
    Q_PROPERTY(bool isOVLPremiereProEnabled READ IsOVLPremiereProEnabled CONSTANT)
    Q_PROPERTY(bool isRoomDamEnabled READ IsRoomDamEnabled CONSTANT)
    Q_PROPERTY(bool isRoomDamBoxEnabled READ IsRoomDamBoxEnabled CONSTANT)
    Q_PROPERTY(bool isAppShareEnabled READ IsAppShareEnabled CONSTANT)
    Q_PROPERTY(bool isAppBoxHubsEnabled READ IsAppBoxHubsEnabled CONSTANT)
    Q_PROPERTY(bool isAppDisguiseCloudEnabled READ IsAppDisguiseCloudEnabled CONSTANT)
    Q_PROPERTY(bool isAppFlowProductionTrackingEnabled READ IsAppFlowProductionTrackingEnabled CONSTANT)
    Q_PROPERTY(bool isAppFrameioEnabled READ IsAppFrameioEnabled CONSTANT)
    Q_PROPERTY(bool isAppIconikEnabled READ IsAppIconikEnabled CONSTANT)
    Q_PROPERTY(bool isAppMediaSiloEnabled READ IsAppMediaSiloEnabled CONSTANT)
    Q_PROPERTY(bool isAppSyncSketchEnabled READ IsAppSyncSketchEnabled CONSTANT)
    Q_PROPERTY(bool isRoomChatsEnabled READ IsRoomChatsEnabled CONSTANT)
    Q_PROPERTY(bool isRoomNotesEnabled READ IsRoomNotesEnabled CONSTANT)
    Q_PROPERTY(bool isRoomNotesDownloadEnabled READ IsRoomNotesDownloadEnabled CONSTANT)
    Q_PROPERTY(bool isRoomDrawingsEnabled READ IsRoomDrawingsEnabled CONSTANT)
    Q_PROPERTY(bool isRoomRecordingEnabled READ IsRoomRecordingEnabled CONSTANT)
    Q_PROPERTY(bool userCanJoinRoom READ UserCanJoinRoom CONSTANT)
    Q_PROPERTY(bool userCanUpdateRoom READ UserCanUpdateRoom CONSTANT)
    Q_PROPERTY(bool userIsViewerOnly READ UserIsViewerOnly CONSTANT)
    Q_PROPERTY(bool userCanInvite READ UserCanInvite CONSTANT)
    Q_PROPERTY(bool userCanEnableDnD READ UserCanEnableDnD CONSTANT)
    Q_PROPERTY(bool userIsDndAdmin READ UserIsDndAdmin CONSTANT)
    Q_PROPERTY(bool userCanEndSession READ UserCanEndSession CONSTANT)
    Q_PROPERTY(bool userCanRecord READ UserCanRecord CONSTANT)
    Q_PROPERTY(bool userCanMuteAll READ UserCanMuteAll CONSTANT)
    Q_PROPERTY(bool userCanKickFromRoom READ UserCanKickFromRoom CONSTANT)
    Q_PROPERTY(bool userCanDownloadChats READ UserCanDownloadChats CONSTANT)
    Q_PROPERTY(bool userCanDeleteChats READ UserCanDeleteChats CONSTANT)
    Q_PROPERTY(bool userCanDownloadNotes READ UserCanDownloadNotes CONSTANT)
    Q_PROPERTY(bool userCanDeleteAllDrawings READ UserCanDeleteAllDrawings CONSTANT)
    Q_PROPERTY(bool userCanAttachDevice READ UserCanAttachDevice CONSTANT)
public:
    using Entity = Halvoren::Backend::RoomAccessEntity;
    using Feature = Entity::BackendFeature;
    using Right = Halvoren::Backend::BackendPermission;

    // Both records stay value-initialised by their own defaults, and with empty sets each lookup
    // of a feature or right is false.
    RoomAccess() = default;
    // Both records are copied, so the service's answer they come from may go away afterwards.
    RoomAccess(const Entity::FullRoom& room, const Entity::FullUser& user) : room_(room), user_(user) {}

    bool IsRoomMfaRequired() const { return HasFeature(Feature::AllowRequiredRoomMFA); }
    // Read from the record's own flag, not from the feature set, as are the view-only and suites
    // states below.
    bool IsRoomPublic() const { return room_.isPublic; }
    bool IsRoomViewOnly() const { return room_.roomState.isViewOnlyMode; }
    bool IsSuites() const { return room_.roomState.isSuites; }
    bool IsRoomWatermarkEnabled() const { return HasFeature(Feature::AllowWatermark); }
    bool IsRoomForensicWatermarkEnabled() const { return HasFeature(Feature::AllowForensicWatermarking); }
    bool IsParallelStreamsEnabled() const { return HasFeature(Feature::AllowParallelStreams); }
    bool IsOVLAvidEnabled() const { return HasFeature(Feature::AllowOVLAvid); }
    bool IsOVLPremiereProEnabled() const { return HasFeature(Feature::AllowOVLPremierePro); }
    bool IsRoomDamEnabled() const { return HasFeature(Feature::AllowIntegrationBox); }
    bool IsRoomDamBoxEnabled() const { return HasFeature(Feature::AllowIntegrationBox); }
    bool IsAppShareEnabled() const;
    // The app getters from here to the sync-sketch one each read a single feature, and
    // IsAppShareEnabled is true when at least one of them is. A new app needs its feature added
    // there as well as a getter here.
    bool IsAppBoxHubsEnabled() const { return HasFeature(Feature::AllowAppShareBoxHubs); }
    bool IsAppDisguiseCloudEnabled() const { return HasFeature(Feature::AllowAppShareDisguiseCloud); }
    bool IsAppFlowProductionTrackingEnabled() const { return HasFeature(Feature::AllowAppShareFlowProductionTracking); }
    bool IsAppFrameioEnabled() const { return HasFeature(Feature::AllowAppShareFrameIOReview); }
    bool IsAppIconikEnabled() const { return HasFeature(Feature::AllowAppShareIkonic); }
    bool IsAppMediaSiloEnabled() const { return HasFeature(Feature::AllowAppShareMediaSilo); }
    bool IsAppSyncSketchEnabled() const { return HasFeature(Feature::AllowAppShareSyncSketch); }
    bool IsRoomChatsEnabled() const { return HasFeature(Feature::AllowRoomChat); }
    bool IsRoomNotesEnabled() const { return HasFeature(Feature::AllowRoomNotes); }
    bool IsRoomNotesDownloadEnabled() const { return HasFeature(Feature::AllowRoomNotesDownload); }
    bool IsRoomDrawingsEnabled() const { return HasFeature(Feature::AllowRoomDrawTool); }
    // Either recording feature is enough. UserCanRecord repeats this condition, so the two must be
    // changed together.
    bool IsRoomRecordingEnabled() const { return HasFeature(Feature::AllowRecording) || HasFeature(Feature::AllowNewRecordings); }
    // A flag of the user record, not a permission: HasRight plays no part in it.
    bool UserCanJoinRoom() const { return user_.canJoinRoom; }
    bool UserCanUpdateRoom() const { return HasRight(Right::RoomUpdate); }
    // True only when the room is in view-only mode and the user may not publish. A user with
    // canPublish in a view-only room gets false, and so does one without it in an ordinary room.
    bool UserIsViewerOnly() const { return room_.roomState.isViewOnlyMode && !user_.canPublish; }
    bool UserCanInvite() const { return HasRight(Right::InviteCreate); }
    // Needs the room's feature and the user's right. In a room without the feature, a user who
    // holds the right gets false here but true from UserIsDndAdmin, which looks at the right
    // alone.
    bool UserCanEnableDnD() const { return HasFeature(Feature::AllowRoomDoNotDisturb) && HasRight(Right::DoNotDisturb); }
    bool UserIsDndAdmin() const { return HasRight(Right::DoNotDisturb); }
    // The same right as UserCanKickFromRoom, so a user has both abilities or neither.
    bool UserCanEndSession() const { return HasRight(Right::Kick); }
    // The room must have one of the two recording features and the user the right to create a
    // session; the right alone is not enough.
    bool UserCanRecord() const { return (HasFeature(Feature::AllowRecording) || HasFeature(Feature::AllowNewRecordings)) && HasRight(Right::SessionCreate); }
    bool UserCanMuteAll() const { return HasRight(Right::MuteAll); }
    bool UserCanKickFromRoom() const { return HasRight(Right::Kick); }
    // Downloading depends on the room's feature as well as the right, while deleting chats below
    // asks for the right only.
    bool UserCanDownloadChats() const { return HasFeature(Feature::AllowRoomChatDownload) && HasRight(Right::ChatDownload); }
    bool UserCanDeleteChats() const { return HasRight(Right::ChatDelete); }
    bool UserCanDownloadNotes() const { return HasFeature(Feature::AllowRoomNotesDownload) && HasRight(Right::NoteDownload); }
    // The right counts only while the room has the draw tool, the same feature
    // IsRoomDrawingsEnabled reads.
    bool UserCanDeleteAllDrawings() const { return HasFeature(Feature::AllowRoomDrawTool) && HasRight(Right::DrawingClearAll); }
    bool UserCanAttachDevice() const { return HasRight(Right::DeviceAttach); }
    // Narrower than IsRoomRecordingEnabled: with AllowRecording alone, that one is true and this
    // one false. It has no property, so QML does not see it.
    bool IsRoomRecordingV2Enabled() const { return HasFeature(Feature::AllowNewRecordings); }
    // Looks at the right alone, so it can be true in a room where recording is off. Like the
    // getter above, it has no property.
    bool UserCanAccessRecordings() const { return HasRight(Right::SessionList); }

    // Every field of both records; the feature and right sets are ordered, so the order in which the
    // service listed them does not matter.
    bool operator==(const RoomAccess& other) const { return room_ == other.room_ && user_ == other.user_; }

Q_SIGNALS:
    void RoomForensicWatermarkChanged(bool enabled);

private:
    // Features come from the room and rights from the user. A value absent from its set reads as
    // false, so there is no separate unknown state.
    bool HasFeature(Feature feature) const { return room_.roomFeatures.contains(feature); }
    bool HasRight(Right right) const { return user_.permissions.contains(right); }

    Entity::FullRoom room_;
    Entity::FullUser user_;
};

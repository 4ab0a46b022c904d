/*
 * Binds the two watermark items among its children to a room and a stream, and tells QML when
 * either is active and how large the shown video is. SetRoom finds the children, and
 * UpdatedRoomAccess then switches them by the room's flags, again at each RoomAccessChanged.
 * SetStreamItem hands the stream only to children already bound, so SetRoom comes first.
 */
#include "modules/Watermark/WatermarkOverlayController.h"

#include "modules/Room/RoomAccess.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomServices.h"
#include "modules/Watermark/ForensicWatermarkController.h"
#include "modules/Watermark/WatermarkController.h"

WatermarkOverlayController::WatermarkOverlayController(QQuickItem* parent) : QQuickItem(parent)
{
    // GetVideoSize fits the video into the rectangle of x, y, width and height, so a change in any
    // of them, or in the scale mode, has to announce a new size.
    connect(this, &QQuickItem::xChanged, this, &WatermarkOverlayController::VideoSizeChanged);
    connect(this, &QQuickItem::yChanged, this, &WatermarkOverlayController::VideoSizeChanged);
    connect(this, &QQuickItem::widthChanged, this, &WatermarkOverlayController::VideoSizeChanged);
    connect(this, &QQuickItem::heightChanged, this, &WatermarkOverlayController::VideoSizeChanged);
    connect(this, &WatermarkOverlayController::VideoScaleModeChanged, this,
            &WatermarkOverlayController::VideoSizeChanged);
}

WatermarkOverlayController::~WatermarkOverlayController() = default;

void WatermarkOverlayController::SetRoom(const std::shared_ptr<RoomInformation>& room,
                                         const std::shared_ptr<RoomServices>& services)
{
    // Both links are cut before the null check, so that even a null room stops the former one from
    // switching the watermarks.
    disconnect(roomConnection_);
    disconnect(forensicConnection_);
    room_ = room;
    if (!room) {
        return;
    }
    // The two watermarks are bound once, to the first room; later rooms only replace the access link.
    if (!visible_) {
        // The lookup goes by object name, so the QML children must carry these names and exist by
        // now; a child not found is looked for again at the next SetRoom.
        if (auto* visible = findChild<WatermarkController*>(QStringLiteral("watermarkController"))) {
            visible->SetRoomInformation(room);
            connect(visible, &WatermarkController::WatermarkActiveChanged, this,
                    &WatermarkOverlayController::WatermarkActiveChanged);
            visible_ = visible;
        }
    }
    if (!forensic_) {
        if (auto* forensic = findChild<ForensicWatermarkController*>(QStringLiteral("forensicWatermarkController"))) {
            // Without services the controller gets a null watermark and stays inactive.
            forensic->SetWatermark(services ? services->GetForensicWatermark() : nullptr);
            connect(forensic, &ForensicWatermarkController::WatermarkActiveChanged, this,
                    &WatermarkOverlayController::WatermarkActiveChanged);
            forensic_ = forensic;
        }
    }
    roomConnection_ =
        connect(room.get(), &RoomInformation::RoomAccessChanged, this, &WatermarkOverlayController::UpdatedRoomAccess);
    // The signal tells only of later replacements, so the present flags are applied here.
    UpdatedRoomAccess();
}

// The access object is replaced as a whole when the room's flags change, so following its
// replacement follows both flags.
void WatermarkOverlayController::UpdatedRoomAccess()
{
    const auto room = room_.lock();
    const auto access = room ? room->GetRoomAccess() : nullptr;
    if (!access) {
        return;
    }
    if (visible_) {
        visible_->SetWatermarkEnabled(access->IsRoomWatermarkEnabled());
    }
    // The former access object may outlive its replacement, so its link goes before the new one is
    // made.
    disconnect(forensicConnection_);
    if (forensic_) {
        forensic_->SetWatermarkEnabled(access->IsRoomForensicWatermarkEnabled());
        // The receiver is the child itself, so Qt removes the link if the child is destroyed.
        forensicConnection_ = connect(access.get(), &RoomAccess::RoomForensicWatermarkChanged, forensic_.data(),
                                      &ForensicWatermarkController::SetWatermarkEnabled);
    }
}

void WatermarkOverlayController::SetStreamItem(const std::shared_ptr<StreamItem>& item)
{
    if (item == item_) {
        return;
    }
    // Only the old stream's links are cut; the item's own geometry links from the constructor
    // stay.
    for (const auto& connection : itemConnections_) {
        disconnect(connection);
    }
    itemConnections_.clear();
    item_ = item;
    if (item_) {
        itemConnections_ = {
            connect(item_.get(), &StreamItem::SourceWidthChanged, this, &WatermarkOverlayController::VideoSizeChanged),
            connect(item_.get(), &StreamItem::SourceHeightChanged, this,
                    &WatermarkOverlayController::VideoSizeChanged),
        };
        Q_EMIT VideoSizeChanged();
    }
    if (visible_) {
        visible_->SetStreamItem(item_);
    }
    if (forensic_) {
        forensic_->SetStreamItem(item_);
    }
}

void WatermarkOverlayController::SetScaleMode(FrameScaleMode mode)
{
    if (mode != scaleMode_) {
        scaleMode_ = mode;
        Q_EMIT VideoScaleModeChanged();
    }
}

bool WatermarkOverlayController::IsWatermarkActive() const
{
    return (visible_ && visible_->IsWatermarkActive()) || (forensic_ && forensic_->IsWatermarkActive());
}

QSizeF WatermarkOverlayController::GetVideoSize() const
{
    if (!item_) {
        // A negative size marks the absence of a stream; QSizeF reports it as invalid.
        return {-1, -1};
    }
    const QRectF fitted =
        Utils::ScaleFrameIntoRect(QSizeF(item_->GetSourceSize()), QRectF(x(), y(), width(), height()), scaleMode_);
    // Only the size is passed on; the position of the fitted rectangle is dropped.
    return fitted.size();
}

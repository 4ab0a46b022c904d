/*
 * Holds the tile on the stage and works out the frame around it. SetStreamController takes the
 * tile, reads its content flag and follows its source size, which SourceFrameSizeChanged turns
 * into the aspect ratio. frameSize and frameHorizontalMargin hand both to StageFrame::Compute with
 * the caller's area. Their results are not stored, so the document has to ask again when the ratio
 * or the flag changes.
 */
#include "modules/LiveRoom/ActiveSpeakerWrapperController.h"

#include <algorithm>
#include <cmath>

#include "modules/LiveRoom/LiveRoom.h"
#include "modules/RoomDialogs/RoomDialogs.h"
#include "modules/Room/StreamItem.h"
#include "modules/Stream/StreamController.h"

StageFrame StageFrame::Compute(QSizeF area, double ar, double m, bool contentStream, bool fullScreen)
{
    StageFrame frame;
    // The ratio is a divisor below, so zero or less is replaced first.
    if (ar <= 0)
        ar = ActiveSpeakerWrapperController::kDefaultAspectRatio;
    const double availableHeight = area.height() - 2 * m;
    // Content narrower than the minimum gets the missing width as side margins, rounded up: a
    // picture 99 short gets ceil(49.5) = 50 on each side.
    if (contentStream && !fullScreen && availableHeight * ar < kContentMinWidth)
        frame.horizontalMargin = std::ceil((kContentMinWidth - availableHeight * ar) / 2);
    const double heightMargin = 2 * m;
    const double widthMargin = 2 * frame.horizontalMargin + 2 * m;
    const double availableWidth = area.width() - widthMargin;
    // The height is limited by the width first, then the width follows from that height. With
    // ratio 2, m 10 and no side margin, an area of 1000 x 500 gives min(480, 490) + 20 = 500 high
    // and min(980, 960) + 20 = 980 wide; 500 x 500 gives 260 high and 500 wide.
    const double height = std::min(availableHeight, std::ceil(availableWidth / ar)) + heightMargin;
    const double width = std::min(availableWidth, std::ceil((height - heightMargin) * ar)) + widthMargin;
    frame.size = QSizeF(width, height);
    return frame;
}

ActiveSpeakerWrapperController::ActiveSpeakerWrapperController(QQuickItem* parent) : QQuickItem(parent) {}

void ActiveSpeakerWrapperController::SetLiveRoom(std::weak_ptr<LiveRoom> room)
{
    room_ = std::move(room);
    Q_EMIT MainDeviceStateControllerChanged();
}

MainDeviceStateController* ActiveSpeakerWrapperController::GetMainDeviceStateController() const
{
    const auto room = room_.lock();
    return room ? room->GetScreenLinks().dialogs()->GetMainDeviceStateController().get() : nullptr;
}

void ActiveSpeakerWrapperController::SetStreamController(StreamController* tile)
{
    if (tile == tile_)
        return;
    tile_ = tile;
    Q_EMIT StreamControllerChanged();
    // An emptied stage keeps the last ratio and content flag.
    if (!tile)
        return;
    const std::shared_ptr<StreamItem> item = tile->GetStream();
    if (!item)
        return;
    SetIsContentStream(item->IsContentStream());
    // Once each: a stream staged again is not followed twice.
    disconnect(item.get(), &StreamItem::SourceHeightChanged, this, &ActiveSpeakerWrapperController::SourceFrameSizeChanged);
    disconnect(item.get(), &StreamItem::SourceWidthChanged, this, &ActiveSpeakerWrapperController::SourceFrameSizeChanged);
    connect(item.get(), &StreamItem::SourceHeightChanged, this, &ActiveSpeakerWrapperController::SourceFrameSizeChanged);
    connect(item.get(), &StreamItem::SourceWidthChanged, this, &ActiveSpeakerWrapperController::SourceFrameSizeChanged);
    SourceFrameSizeChanged();
    // The tile going lets the document read the empty stage.
    connect(tile, &QObject::destroyed, this, &ActiveSpeakerWrapperController::StreamControllerChanged,
            Qt::UniqueConnection);
}

void ActiveSpeakerWrapperController::SetIsContentStream(bool content)
{
    if (content == contentStream_)
        return;
    contentStream_ = content;
    Q_EMIT IsContentStreamChanged();
}

void ActiveSpeakerWrapperController::SetAspectRatio(float ratio)
{
    if (ratio == aspectRatio_)
        return;
    aspectRatio_ = ratio;
    Q_EMIT AspectRatioChanged();
}

void ActiveSpeakerWrapperController::SourceFrameSizeChanged()
{
    // Reads the tile on the stage and not the sender, so a signal from a stream staged earlier
    // only works out the current ratio again.
    const std::shared_ptr<StreamItem> item = tile_ ? tile_->GetStream() : nullptr;
    if (!item)
        return;
    // Divided as floats below; in int, 1280 / 720 would be 1.
    const int w = item->GetSourceWidth();
    const int h = item->GetSourceHeight();
    // Until the first picture's size is known the frame is 16:9.
    SetAspectRatio(w < 1 || h < 1 ? kDefaultAspectRatio : static_cast<float>(w) / static_cast<float>(h));
}

void ActiveSpeakerWrapperController::RemoveStreamIfExists(const std::string& streamId)
{
    if (!tile_)
        return;
    const auto id = tile_->GetStreamID();
    // The caller's ID must have the form that ToString(true) gives; any other ID leaves the stage
    // as it is.
    if (!id || id->ToString(true) != streamId)
        return;
    SetStreamController(nullptr);
}

QSizeF ActiveSpeakerWrapperController::frameSize(qreal width, qreal height, qreal margin, bool fullScreen) const
{
    // Makes the same computation as frameHorizontalMargin, so size and margin belong together only
    // when the document passes both the same arguments.
    return StageFrame::Compute({width, height}, aspectRatio_, margin, contentStream_, fullScreen).size;
}

qreal ActiveSpeakerWrapperController::frameHorizontalMargin(qreal width, qreal height, qreal margin, bool fullScreen) const
{
    return StageFrame::Compute({width, height}, aspectRatio_, margin, contentStream_, fullScreen).horizontalMargin;
}


/*
 * Relays a room's watermark object to one tile: its signals become this item's notify signals, and
 * its failed state also blocks the tile's stream. The watermark and the stream item may be set in
 * either order, because whichever comes second applies the failed state to the stream. The getters
 * ask the watermark at each call and keep no copy.
 */
#include "modules/Watermark/ForensicWatermarkController.h"

#include "modules/Room/StreamItem.h"

ForensicWatermarkController::ForensicWatermarkController(QQuickItem* parent) : QQuickItem(parent) {}

ForensicWatermarkController::~ForensicWatermarkController() = default;

void ForensicWatermarkController::SetWatermark(std::shared_ptr<Halvoren::ForensicWatermark> watermark)
{
    // Cuts all links from the old watermark before the pointer is replaced, so that one still held
    // elsewhere can no longer block this tile.
    if (watermark_) {
        disconnect(watermark_.get(), nullptr, this, nullptr);
    }
    watermark_ = std::move(watermark);
    if (watermark_) {
        auto* source = watermark_.get();
        connect(source, &Halvoren::ForensicWatermark::EnabledChanged, this,
                &ForensicWatermarkController::WatermarkActiveChanged);
        connect(source, &Halvoren::ForensicWatermark::FailedChanged, this,
                &ForensicWatermarkController::SetWatermarkFailed);
        connect(source, &Halvoren::ForensicWatermark::DataChanged, this,
                &ForensicWatermarkController::WatermarkDataChanged);
        // The signals tell only of later changes, so a watermark that has already failed must
        // block the stream here.
        ApplyFailedToStream();
    }
    Q_EMIT WatermarkActiveChanged();
    Q_EMIT WatermarkDataChanged();
}

void ForensicWatermarkController::SetStreamItem(const std::shared_ptr<StreamItem>& item)
{
    item_ = item;
    if (watermark_) {
        ApplyFailedToStream();
        Q_EMIT WatermarkActiveChanged();
        Q_EMIT WatermarkDataChanged();
    }
}

void ForensicWatermarkController::ApplyFailedToStream()
{
    if (item_ && watermark_) {
        item_->SetStreamBlocked(watermark_->IsFailed());
        Q_EMIT WatermarkFailedChanged();
    }
}

void ForensicWatermarkController::SetWatermarkEnabled(bool enabled)
{
    if (watermark_) {
        watermark_->SetEnabled(enabled);
    }
    Q_EMIT WatermarkActiveChanged();
}

void ForensicWatermarkController::SetWatermarkFailed(bool failed)
{
    if (watermark_ && item_) {
        item_->SetStreamBlocked(failed);
        Q_EMIT WatermarkFailedChanged();
    }
}

bool ForensicWatermarkController::IsWatermarkActive() const
{
    // A participant's tile reports false even while the watermark is enabled.
    return watermark_ && item_ && !item_->IsParticipant() && watermark_->IsEnabled();
}

bool ForensicWatermarkController::IsWatermarkFailed() const { return watermark_ && watermark_->IsFailed(); }

QString ForensicWatermarkController::GetWatermarkData() const
{
    return watermark_ ? watermark_->GetData() : QString();
}

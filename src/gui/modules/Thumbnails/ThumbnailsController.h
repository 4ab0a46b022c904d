#pragma once

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QQuickItem>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/VideoFrameMetadataHandler.h"
#include "modules/Room/RoomParts.h"
#include "modules/Thumbnails/ThumbnailsArrangement.h"

namespace GUI {
class ItemIncubation;
}
class StreamController;
class StreamItem;
class LiveSession;
class VulkanWindow;

// The room's thumbnails: a tile per published stream that is not popped out, made by
// StreamController::Create, in the room's viewer order, laid out by ThumbnailsArrangement as a strip,
// a column or a grid (the stage's own grid keeps its last cell for a tile standing for the rest).
// Dragging a tile over another moves its stream to that place in the order. Tiles are children of the
// document's "thumbnailsWrapper" (the scrolled content) or of this item, and die with it or when their
// stream leaves. Only tiles inside the viewport show video; a remote stream whose tile stops showing it
// is unsubscribed a little later, and the core's quality adapter hears which streams are shown large.
// Once a second the room's frame-metadata manager asks for fresh presentation records; the grid answers
// for the streams it has a tile of. GUI thread only.
// Bound ahead (a screen prepared during the join), the grid makes its tiles in slices through the
// engine's incubation controller as the room's streams appear; bound again to be shown, a tile still
// underway is finished at once and new ones are made whole.
class ThumbnailsController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tileCount READ GetTileCount NOTIFY TilesChanged)
    Q_PROPERTY(int columns READ GetColumns NOTIFY TilesChanged)
    Q_PROPERTY(double spacing READ GetSpacing WRITE SetSpacing NOTIFY SpacingChanged)
    // Behind every tile, so that a tile's rounded corners show its host's colour.
    Q_PROPERTY(QColor backgroundColor READ GetBackgroundColor WRITE SetBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(bool drawMode READ IsDrawMode WRITE SetDrawMode NOTIFY DrawModeChanged)
    // A recording room's tiles show no controls.
    Q_PROPERTY(bool recordingMode READ IsRecordingMode WRITE SetRecordingMode NOTIFY RecordingModeChanged)
    Q_PROPERTY(bool showsStage READ ShowsStage WRITE SetShowsStage NOTIFY StageChanged)
    Q_PROPERTY(QString stagedStream READ GetStagedStream NOTIFY StageChanged)
    // 0 horizontal strip, 1 vertical column, 2 grid.
    Q_PROPERTY(int thumbnailsLayout READ GetThumbnailsLayoutValue WRITE SetThumbnailsLayoutValue NOTIFY
                   thumbnailsLayoutChanged)
    // The stage's own grid (16:9 tiles, an overflow tile) rather than a detached window's.
    Q_PROPERTY(bool isAttachedGridView READ IsAttachedGridView WRITE SetAttachedGridView NOTIFY thumbnailsLayoutChanged)
    // The horizontal scroll bar hangs below the view rather than taking room inside it.
    Q_PROPERTY(bool scrollbarMargin READ HasScrollbarMargin WRITE SetScrollbarMargin NOTIFY thumbnailsLayoutChanged)
    Q_PROPERTY(bool isThumbnailsHidden READ IsThumbnailsHidden WRITE SetThumbnailsHidden NOTIFY thumbnailsHiddenChanged)
    Q_PROPERTY(bool canReceiveFrames READ CanReceiveFrames WRITE SetCanReceiveFrames NOTIFY canReceiveFramesChanged)
    Q_PROPERTY(int maxThumbnailsCount READ GetMaxThumbnailsCount NOTIFY maxThumbnailsCountChanged)
    Q_PROPERTY(int participantCount READ GetParticipantCount NOTIFY ParticipantListChanged)
    Q_PROPERTY(int visibleThumbnailsCount READ GetVisibleThumbnailsCount NOTIFY visibleThumbnailsCountChanged)
    // The part of the content in view: the scrolled content's offsets, written by the document.
    Q_PROPERTY(double viewportX READ GetViewportX WRITE SetViewportX NOTIFY viewportChanged)
    Q_PROPERTY(double viewportY READ GetViewportY WRITE SetViewportY NOTIFY viewportChanged)
    // What the last layout pass found, for the document's scroll area, bars and overflow tile.
    Q_PROPERTY(double contentWidth READ GetContentWidth NOTIFY arrangementChanged)
    Q_PROPERTY(double contentHeight READ GetContentHeight NOTIFY arrangementChanged)
    // Its own signal, told only on a change: the hosts size themselves from it, and their new size lays
    // the tiles out again.
    Q_PROPERTY(QSize minContentSize READ GetMinContentSize NOTIFY minContentSizeChanged)
    Q_PROPERTY(int maxContentHeight READ GetMaxContentHeight NOTIFY arrangementChanged)
    Q_PROPERTY(bool horizontalBarShown READ IsHorizontalBarShown NOTIFY arrangementChanged)
    Q_PROPERTY(bool verticalBarShown READ IsVerticalBarShown NOTIFY arrangementChanged)
    Q_PROPERTY(bool overflowVisible READ IsOverflowVisible NOTIFY arrangementChanged)
    Q_PROPERTY(int overflowCount READ GetOverflowCount NOTIFY arrangementChanged)
    Q_PROPERTY(QRectF overflowRect READ GetOverflowRect NOTIFY arrangementChanged)
    // The initials of the first three tiles the overflow tile stands for (empty beyond those hidden).
    Q_PROPERTY(QStringList overflowInitials READ GetOverflowInitials NOTIFY arrangementChanged)
public:
    // How tiles for new streams are made: whole at once, or in slices for a screen not shown yet.
    enum class TileMaking { Now, InSlices };

    explicit ThumbnailsController(QQuickItem* parent = nullptr);
    ~ThumbnailsController() override;

    // The room whose streams are shown, and the window the tiles draw their video into (none: the
    // tiles show their chrome only).
    void Bind(const std::shared_ptr<LiveSession>& live, VulkanWindow* window, TileMaking making = TileMaking::Now);
    // The room model's parts alone, for rooms that are not a live session: no window of their own.
    void Bind(const RoomParts& room, VulkanWindow* window, TileMaking making = TileMaking::Now);
    // Each tile takes its stream's latest picture now rather than when the queued one reaches it, so
    // that a picture that came while the GUI thread was busy is in the window's next frame.
    void TakeLatestPictures();
    // Tiles of listed streams still being made in slices.
    int GetTilesUnderway() const { return static_cast<int>(incubating_.size()); }

    // The tiles in grid order.
    std::vector<StreamController*> GetTiles() const;
    Q_INVOKABLE QList<QObject*> thumbnailItems() const;
    // The tile of a stream (its ID with prefix), or null.
    StreamController* GetStreamController(const std::string& streamId) const;
    int GetTileCount() const { return static_cast<int>(order_.size()); }
    int GetColumns() const { return columns_; }
    double GetSpacing() const { return spacing_; }
    void SetSpacing(double spacing);
    QColor GetBackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(const QColor& color);
    // While the draw panel is open, pointer input on a tile draws over its stream.
    bool IsDrawMode() const { return drawMode_; }
    void SetDrawMode(bool drawMode);
    bool IsRecordingMode() const { return recordingMode_; }
    void SetRecordingMode(bool recordingMode);
    // The detached thumbnails window's own: its tiles offer no pop-out and open their panels in place.
    // Set before the room is bound; tiles made later take it.
    void SetDetached(bool detached) { detached_ = detached; }
    bool IsDetached() const { return detached_; }
    // Whether the room's primary stream is shown large (the live room's screen) or the tiles stay a
    // grid (a detached thumbnails window).
    bool ShowsStage() const { return showsStage_; }
    void SetShowsStage(bool shows);
    // The stream shown large; empty while the tiles are a grid.
    QString GetStagedStream() const;

    // A remote stream whose tile stops showing video keeps receiving it this long, so that a tile
    // scrolled past or briefly covered does not subscribe anew; the primary stream always receives.
    static constexpr int kUnsubscribeDelayMs = 2500;
    void SetUnsubscribeDelayForTesting(int ms) { unsubscribeDelayMs_ = ms; }

    ThumbnailsLayout GetThumbnailsLayout() const { return layout_; }
    void SetThumbnailsLayout(ThumbnailsLayout layout);
    int GetThumbnailsLayoutValue() const { return static_cast<int>(layout_); }
    void SetThumbnailsLayoutValue(int layout);
    bool IsAttachedGridView() const { return attachedGrid_; }
    void SetAttachedGridView(bool attached);
    bool HasScrollbarMargin() const { return scrollbarMargin_; }
    void SetScrollbarMargin(bool margin);
    bool IsThumbnailsHidden() const { return hidden_; }
    void SetThumbnailsHidden(bool hidden);
    bool CanReceiveFrames() const { return canReceiveFrames_; }
    void SetCanReceiveFrames(bool canReceive);
    int GetMaxThumbnailsCount() const;
    int GetParticipantCount() const;
    int GetVisibleThumbnailsCount() const { return visibleThumbnailsCount_; }
    double GetViewportX() const { return viewport_.x(); }
    double GetViewportY() const { return viewport_.y(); }
    void SetViewportX(double x);
    void SetViewportY(double y);
    const ThumbnailsArrangement& GetArrangement() const { return arrangement_; }
    double GetContentWidth() const { return arrangement_.contentSize.width(); }
    double GetContentHeight() const { return arrangement_.contentSize.height(); }
    QSize GetMinContentSize() const { return arrangement_.minContentSize; }
    int GetMaxContentHeight() const { return arrangement_.maxContentHeight; }
    bool IsHorizontalBarShown() const { return arrangement_.horizontalBarShown; }
    bool IsVerticalBarShown() const { return arrangement_.verticalBarShown; }
    bool IsOverflowVisible() const { return arrangement_.overflowVisible; }
    int GetOverflowCount() const { return arrangement_.overflowCount; }
    QRectF GetOverflowRect() const;
    QStringList GetOverflowInitials() const { return overflowInitials_; }
    // Streams shown large in the grid (video visible, taller than the quality adapter's reduced picture
    // by a quarter), ascending: those the adapter asks full quality of.
    std::vector<std::string> GetVisibleGridThumbnails() const { return visibleGridThumbnails_; }

    // Where a drag over the list scrolls to: the tile one step beyond the dragged one, away from the
    // target (the dragged tile itself at a drag's start or end), and the dragged tile; 0 for an ID not
    // in the list.
    static std::pair<int, int> DraggingIndices(const std::vector<std::string>& order, const std::string& targetId,
                                               const std::string& draggedId);

    // The header's buttons: the thumbnails into a window of their own in a layout (isAttached false) or
    // back on the stage; closed, hidden on the stage unless it is a grid. Carried out by the room after
    // the current event.
    Q_INVOKABLE void attachThumbnails(bool isAttached, int thumbnailsLayout);
    Q_INVOKABLE void closeThumbnails();
    // The overflow tile's click: the participant list opens or closes.
    Q_INVOKABLE void toggleParticipantList();
    // After every visibility pass: the grid's large tiles are told to the quality adapter.
    Q_INVOKABLE void thumbnailsVisibilityUpdated();

Q_SIGNALS:
    void TilesChanged();
    void SpacingChanged();
    void backgroundColorChanged();
    void DrawModeChanged();
    void RecordingModeChanged();
    void StageChanged();
    void thumbnailsLayoutChanged();
    void thumbnailsHiddenChanged(bool hidden);
    void canReceiveFramesChanged(bool canReceive);
    void maxThumbnailsCountChanged(int maxThumbnailsCount);
    void ParticipantListChanged();
    void visibleThumbnailsCountChanged(int visibleThumbnailsCount);
    void viewportChanged();
    void arrangementChanged();
    void minContentSizeChanged();
    void draggingUpdated(int visibilityIndex, int dragIndex);
    void visibleGridThumbnailsChanged(const std::vector<std::string>& streamIds);

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void componentComplete() override;

private:
    void BindParts(const RoomParts& room, VulkanWindow* window, TileMaking making);
    void Sync();
    // The stream's tile: taken from its incubation (finished at once unless bound ahead: then null while
    // underway), begun in slices when bound ahead, or made now.
    StreamController* MakeTile(const std::shared_ptr<StreamItem>& item);
    void Layout();
    void OnDragEntered(const QString& itemId, const QString& draggingId);
    void OnDragExited(const QString& itemId, const QString& draggingId);
    // Which tiles show video: those inside the viewport (and, in the stage's grid, in a cell of their
    // own) while frames may be received.
    void UpdateItemsVisibility();
    void UpdateAdaptiveStreams();
    QQuickItem* TileParent() const;
    void ApplyDrawMode(StreamController* tile) const;
    void ApplyDragging(StreamController* tile) const;
    void OnMetadataUpdateRequested(const Halvoren::VideoFrameMetadataUpdateList& handlers) const;
    void OnPrimaryStreamChanged(const std::string& primaryStream);
    StreamController* GetStagedTile() const;
    // The tile's stream is received while its video shows or it is the primary stream.
    void OnTileVisibilityChanged(const std::string& streamId);
    void UpdateStreamSubscription(const std::string& streamId);

    WeakRoomParts room_;
    std::weak_ptr<LiveSession> live_;
    bool detached_ = false;
    QPointer<VulkanWindow> window_;
    std::map<std::string, QPointer<StreamController>> tiles_;
    std::map<std::string, std::unique_ptr<GUI::ItemIncubation>> incubating_;
    TileMaking making_ = TileMaking::Now;
    bool syncQueued_ = false;
    std::vector<std::string> order_;
    std::vector<QMetaObject::Connection> connections_;
    int columns_ = 0;
    double spacing_ = 8;
    QColor backgroundColor_ = Qt::transparent;
    bool drawMode_ = false;
    bool recordingMode_ = false;
    bool showsStage_ = false;
    std::string primaryStream_;
    int unsubscribeDelayMs_ = kUnsubscribeDelayMs;
    std::map<std::string, std::unique_ptr<QTimer>> unsubscribeTimers_;
    ThumbnailsLayout layout_ = ThumbnailsLayout::Horizontal;
    bool attachedGrid_ = false;
    bool scrollbarMargin_ = false;
    bool hidden_ = false;
    bool canReceiveFrames_ = true;
    int visibleThumbnailsCount_ = 0;
    QPointF viewport_;
    ThumbnailsArrangement arrangement_;
    QStringList overflowInitials_;
    std::vector<std::string> visibleGridThumbnails_;
    QPointer<QQuickItem> wrapper_;
};

#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/VideoFrameMetadataHandler.h"

namespace GUI {
class ItemIncubation;
}
class StreamController;
class StreamItem;
class StreamRoom;
class VulkanWindow;

// The live room's least thumbnails: a tile per stream item of the room, made by
// StreamController::Create, laid out as a grid over the whole item in the room's viewer order.
// Dragging a tile onto another moves its stream to that place in the order. GUI thread only; the
// tiles are children of this item and die with it or when their stream leaves. Once a second the
// room's frame-metadata manager asks for fresh presentation records; the grid answers for the
// streams it has a tile of. With the stage shown, the room's primary stream takes the large area under
// a row of the other tiles; the ordering learns how many places are shown, all of them here.
// Bound ahead (a screen prepared during the join), the grid makes its tiles in slices through the
// engine's incubation controller as the room's streams appear; bound again to be shown, a tile still
// underway is finished at once and new ones are made whole.
class ThumbnailsController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tileCount READ GetTileCount NOTIFY TilesChanged)
    Q_PROPERTY(int columns READ GetColumns NOTIFY TilesChanged)
    Q_PROPERTY(double spacing READ GetSpacing WRITE SetSpacing NOTIFY SpacingChanged)
    Q_PROPERTY(bool drawMode READ IsDrawMode WRITE SetDrawMode NOTIFY DrawModeChanged)
    Q_PROPERTY(bool showsStage READ ShowsStage WRITE SetShowsStage NOTIFY StageChanged)
    Q_PROPERTY(QString stagedStream READ GetStagedStream NOTIFY StageChanged)
public:
    // How tiles for new streams are made: whole at once, or in slices for a screen not shown yet.
    enum class TileMaking { Now, InSlices };

    explicit ThumbnailsController(QQuickItem* parent = nullptr);
    ~ThumbnailsController() override;

    // The room whose streams are shown, and the window the tiles draw their video into (none: the
    // tiles show their chrome only).
    void Bind(const std::shared_ptr<StreamRoom>& room, VulkanWindow* window, TileMaking making = TileMaking::Now);
    // Tiles of listed streams still being made in slices.
    int GetTilesUnderway() const { return static_cast<int>(incubating_.size()); }

    // The tiles in grid order.
    std::vector<StreamController*> GetTiles() const;
    // The tile of a stream (its ID with prefix), or null.
    StreamController* GetStreamController(const std::string& streamId) const;
    int GetTileCount() const { return static_cast<int>(order_.size()); }
    int GetColumns() const { return columns_; }
    double GetSpacing() const { return spacing_; }
    void SetSpacing(double spacing);
    // While the draw panel is open, pointer input on a tile draws over its stream.
    bool IsDrawMode() const { return drawMode_; }
    void SetDrawMode(bool drawMode);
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

Q_SIGNALS:
    void TilesChanged();
    void SpacingChanged();
    void DrawModeChanged();
    void StageChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void Sync();
    // The stream's tile: taken from its incubation (finished at once unless bound ahead: then null while
    // underway), begun in slices when bound ahead, or made now.
    StreamController* MakeTile(const std::shared_ptr<StreamItem>& item);
    void Layout();
    void OnDragExited(const QString& itemId, const QString& draggingId);
    void ApplyDrawMode(StreamController* tile) const;
    void ApplyDragging(StreamController* tile) const;
    void OnMetadataUpdateRequested(const Halvoren::VideoFrameMetadataUpdateList& handlers) const;
    void OnPrimaryStreamChanged(const std::string& primaryStream);
    StreamController* GetStagedTile() const;
    // The tile's stream is received while its video shows or it is the primary stream.
    void OnTileVisibilityChanged(const std::string& streamId);
    void UpdateStreamSubscription(const std::string& streamId);

    std::weak_ptr<StreamRoom> room_;
    QPointer<VulkanWindow> window_;
    std::map<std::string, QPointer<StreamController>> tiles_;
    std::map<std::string, std::unique_ptr<GUI::ItemIncubation>> incubating_;
    TileMaking making_ = TileMaking::Now;
    bool syncQueued_ = false;
    std::vector<std::string> order_;
    std::vector<QMetaObject::Connection> connections_;
    int columns_ = 0;
    double spacing_ = 8;
    bool drawMode_ = false;
    bool showsStage_ = false;
    std::string primaryStream_;
    int unsubscribeDelayMs_ = kUnsubscribeDelayMs;
    std::map<std::string, std::unique_ptr<QTimer>> unsubscribeTimers_;
};

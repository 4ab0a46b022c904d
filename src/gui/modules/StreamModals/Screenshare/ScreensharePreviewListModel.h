#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/StreamModals/Screenshare/ScreenshareSourceItem.h"

class MainWindowServices;
class RoomModalHost;
class QQuickItem;
class ScreensharePreviewItemController;

// The screens and windows a share can show, one tile each, screens first and each group by name, and
// the person's choice among them. Reloads run on the core's threads and land here through a weak
// reference, so the model must be held by a shared_ptr. A source that stays listed keeps its tile (and
// its running thumbnail); a tile whose source is gone is taken off the list, its capture released and
// the tile deleted. GUI thread only.
class ScreensharePreviewListModel : public QObject, public std::enable_shared_from_this<ScreensharePreviewListModel> {
    Q_OBJECT

public:
    using Item = ScreenshareSourceItem;
    using Sources = std::vector<std::pair<int, std::string>>;
    // Lists the screens (false) or the windows (true); the core's lister unless a test gives one.
    using Lister = std::function<QFuture<Sources>(bool windows)>;

    explicit ScreensharePreviewListModel(std::weak_ptr<MainWindowServices> window, Lister lister = {});
    // The dialogs' owner of the modal the list is in: its tiles take the room's capture preview from it.
    void SetHost(std::weak_ptr<RoomModalHost> owner) { host = std::move(owner); }
    ~ScreensharePreviewListModel() override;

    // One reload of both lists; returns at once. Two reloads in flight each apply when they arrive.
    void LoadSources();
    void UpdateSources(const Sources& screens, const Sources& windows);

    QList<ScreensharePreviewItemController*> GetPreviews() const { return previews; }
    std::optional<Item> GetSelectedItem() const { return selectedItem; }
    void SetSelectedItem(const std::optional<Item>& item);
    // No listed source of that kind and number (-1 for none) leaves nothing selected.
    void SelectItem(int sourceID, bool isWindow);
    void SetListParentItem(QQuickItem* item);
    bool ItemExists(int sourceID, bool isWindow) const;

    // Names compare as bytes; the number plays no part.
    static Sources Sorted(Sources sources);

Q_SIGNALS:
    void SelectedItemChanged();
    void PreviewsChanged();

private:
    ScreensharePreviewItemController* CreateTile(const Item& item);
    void Drop(ScreensharePreviewItemController* tile);

    std::weak_ptr<MainWindowServices> mainWindow;
    std::weak_ptr<RoomModalHost> host;
    Lister lister;
    const bool chosenOnDesktop;
    QPointer<QQuickItem> listParentItem;
    std::optional<Item> selectedItem;
    QList<ScreensharePreviewItemController*> previews;
    std::unordered_map<ScreenshareSourceKey, std::pair<Item, QPointer<ScreensharePreviewItemController>>> tiles;
};

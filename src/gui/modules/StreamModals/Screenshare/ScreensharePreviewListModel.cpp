/*
 * Queries the screens and windows in the background and matches the results against the tiles
 * already made, keyed by kind and number. LoadSources starts both queries and hands their sorted
 * lists to UpdateSources on the model's thread. UpdateSources carries surviving tiles over, makes
 * new ones, drops the rest and then restores the selection. SelectItem is the one place where a
 * choice is made, whether it comes from a caller, a reload or a tile's own signal. The host and
 * the list's parent item should be set before the first load, since new tiles take both.
 */
#include "modules/StreamModals/Screenshare/ScreensharePreviewListModel.h"

#include <algorithm>
#include <exception>

#include "log/Logger.h"
#include "modules/StreamModals/Screenshare/ScreensharePreviewItemController.h"
#include "room/stream/StreamSourceUtils.h"

namespace {

constexpr const char* kCategory = "Screenshare";

QFuture<ScreensharePreviewListModel::Sources> ListFromCore(bool windows)
{
    return Halvoren::StreamSourceUtils::GetAvailableScreenshareSources(
        windows ? Halvoren::Stream::kScreenshareSourceWindow : Halvoren::Stream::kScreenshareSourceScreen);
}

// The list a finished query gave, or nothing (logged) when it failed or was cancelled.
std::optional<ScreensharePreviewListModel::Sources> Outcome(QFuture<ScreensharePreviewListModel::Sources> future,
                                                            const char* what)
{
    // A Qt future that holds an exception also counts as cancelled, so the test below does not
    // tell failure from cancellation. waitForFinished does: it throws for a failure and returns
    // for a plain cancel, which then reaches the warning.
    try {
        if (!future.isCanceled() && future.resultCount() > 0)
            return future.result();
        future.waitForFinished(); // rethrows what the query failed with
        LOG(Halvoren::Logger::Warning, kCategory, "Listing the %s to share was cancelled", what);
    } catch (const std::exception& error) {
        LOG(Halvoren::Logger::Error, kCategory, "Listing the %s to share failed: %s", what, error.what());
    } catch (...) {
        LOG(Halvoren::Logger::Error, kCategory, "Listing the %s to share failed", what);
    }
    return std::nullopt;
}

} // namespace

ScreensharePreviewListModel::ScreensharePreviewListModel(std::weak_ptr<MainWindowServices> window, Lister lister)
    : mainWindow(std::move(window))
    , lister(lister ? std::move(lister) : Lister(ListFromCore))
    , chosenOnDesktop(Halvoren::StreamSourceUtils::AreScreenshareSourcesChosenOnDesktop())
{
    tiles.max_load_factor(1.0f);
}

ScreensharePreviewListModel::~ScreensharePreviewListModel() = default;

ScreensharePreviewListModel::Sources ScreensharePreviewListModel::Sorted(Sources sources)
{
    std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return sources;
}

void ScreensharePreviewListModel::LoadSources()
{
    // Sorted on the core's threads as each list completes; joined there; applied on this thread.
    QList<QFuture<Sources>> queries{lister(false).then(&ScreensharePreviewListModel::Sorted),
                                    lister(true).then(&ScreensharePreviewListModel::Sorted)};
    // The results keep the order of the queries: index 0 is the screens, index 1 the windows. The
    // continuation holds a weak reference, so a pending reload does not keep a closed list alive.
    QtFuture::whenAll(queries.begin(), queries.end())
        .then([weak = weak_from_this()](const QList<QFuture<Sources>>& results) {
            const auto model = weak.lock();
            if (!model)
                return;
            auto screens = Outcome(results.at(0), "screens");
            auto windows = Outcome(results.at(1), "windows");
            // A reload that failed in part changes nothing: the list stays as it was.
            if (!screens || !windows)
                return;
            // The model can go away between posting and delivery, so the weak reference is locked
            // again on arrival.
            QMetaObject::invokeMethod(model.get(), [weak, screens = std::move(*screens), windows = std::move(*windows)] {
                if (const auto alive = weak.lock())
                    alive->UpdateSources(screens, windows);
            });
        });
}

void ScreensharePreviewListModel::UpdateSources(const Sources& screens, const Sources& windows)
{
    // Screens go in before windows, which gives the order of the tiles shown.
    std::vector<Item> items;
    items.reserve(screens.size() + windows.size());
    for (const auto& [id, name] : screens)
        items.push_back({id, name, false, chosenOnDesktop});
    for (const auto& [id, name] : windows)
        items.push_back({id, name, true, chosenOnDesktop});

    // The new map is built beside the old one. Each tile that is kept is taken out of tiles, so
    // what remains there at the end is exactly what has to be dropped.
    decltype(tiles) listed;
    listed.max_load_factor(1.0f);
    previews.clear();
    std::optional<ScreenshareSourceKey> candidate;
    for (const Item& item : items) {
        const ScreenshareSourceKey key = item.Key();
        ScreensharePreviewItemController* tile = nullptr;
        // An entry whose tile was deleted elsewhere has a null QPointer and gets a new tile.
        if (const auto kept = tiles.find(key); kept != tiles.end() && kept->second.second) {
            tile = kept->second.second; // its name is the one it was made with
            tiles.erase(kept);
        } else {
            tile = CreateTile(item);
        }
        // If screen 7 is reported twice, the first pass moves its tile from tiles to listed. The
        // second no longer finds it in tiles, makes another, sees the key in listed and drops the
        // extra one.
        if (tile && !listed.contains(key)) {
            tile->setParentItem(listParentItem.data());
            previews.append(tile);
            listed.emplace(key, std::make_pair(item, QPointer(tile)));
        } else if (tile) {
            Drop(tile); // the same source reported twice: one tile
        }
        if (selectedItem && selectedItem->Key() == key)
            candidate = key;
    }
    // What is left was not reported this time.
    for (auto& [key, entry] : tiles)
        Drop(entry.second);
    // This must come before SelectItem, which looks the key up in tiles.
    tiles = std::move(listed);

    // If the selected source is still listed, SelectItem sees the same key and returns without a
    // signal. Otherwise the selection is cleared.
    if (candidate)
        SelectItem(candidate->sourceID, candidate->isWindow);
    else
        SelectItem(-1, false);
    Q_EMIT PreviewsChanged();
}

ScreensharePreviewItemController* ScreensharePreviewListModel::CreateTile(const Item& item)
{
    auto* tile = ScreensharePreviewItemController::Create(mainWindow, host, item, this, listParentItem.data());
    if (!tile)
        return nullptr;
    const ScreenshareSourceKey key = item.Key();
    // A tile reports its own selection here. Deselection is ignored, because SelectItem itself
    // deselects the other tiles.
    connect(tile, &ScreensharePreviewItemController::IsSelectedChanged, this, [this, key](bool selected) {
        if (selected)
            SelectItem(key.sourceID, key.isWindow);
    });
    return tile;
}

void ScreensharePreviewListModel::Drop(ScreensharePreviewItemController* tile)
{
    if (!tile)
        return;
    // Disconnected first, so that nothing the tile emits while it is taken down can change the
    // selection. Deletion waits for the event loop, as the call may come from within the tile's
    // own signal handling.
    tile->disconnect(this);
    tile->SetIsCaptureEnabled(false);
    tile->setParentItem(nullptr);
    tile->deleteLater();
}

void ScreensharePreviewListModel::SetSelectedItem(const std::optional<Item>& item)
{
    if (item)
        SelectItem(item->sourceID, item->isWindow);
    else
        SelectItem(-1, false);
}

void ScreensharePreviewListModel::SelectItem(int sourceID, bool isWindow)
{
    const ScreenshareSourceKey key{sourceID, isWindow};
    if (selectedItem) {
        if (selectedItem->Key() == key)
            return;
        selectedItem.reset();
    }
    // selectedItem is set before the tile is told. Its IsSelectedChanged calls back into
    // SelectItem, which finds the key already selected and returns, so one choice gives one
    // SelectedItemChanged. With no match, for instance -1, all tiles are deselected and
    // selectedItem stays empty.
    for (const auto& [listedKey, entry] : tiles) {
        const bool chosen = listedKey == key;
        if (chosen)
            selectedItem = entry.first;
        if (entry.second)
            entry.second->SetIsSelected(chosen);
    }
    Q_EMIT SelectedItemChanged();
}

void ScreensharePreviewListModel::SetListParentItem(QQuickItem* item)
{
    // Existing tiles are not moved at once; the next UpdateSources gives the kept ones this
    // parent.
    listParentItem = item;
}

bool ScreensharePreviewListModel::ItemExists(int sourceID, bool isWindow) const
{
    return tiles.contains({sourceID, isWindow});
}

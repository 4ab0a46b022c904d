#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QObject>

#include "display/VideoPresentationMetadata.h"

namespace Halvoren {

class DisplayPropertiesObserver;

// The presentation metadata of one video window. mutex guards record; MetadataChanged() is
// emitted on the thread that called SetMetadata, or on the main thread for display changes.
class VideoFrameMetadataHandler : public QObject {
    Q_OBJECT

public:
    explicit VideoFrameMetadataHandler(VideoFrameMetadataProvidingWindow* window);
    ~VideoFrameMetadataHandler() override;
    VideoFrameMetadataHandler(const VideoFrameMetadataHandler&) = delete;
    VideoFrameMetadataHandler& operator=(const VideoFrameMetadataHandler&) = delete;

    void SetMetadata(const VideoPresentationMetadata& metadata);
    std::optional<VideoPresentationMetadata> GetMetadata() const;
    double GetDisplayColorSpaceOverlap(ColorSpacePrimaries primaries) const;
    int GetDisplayColorDepth() const;

Q_SIGNALS:
    void MetadataChanged();

private:
    VideoFrameMetadataProvidingWindow* window_;
    std::shared_ptr<DisplayPropertiesObserver> observer_;
    mutable std::mutex mutex_;
    std::optional<VideoPresentationMetadata> record_;
};

using VideoFrameMetadataUpdateList = std::vector<std::pair<std::string, std::shared_ptr<VideoFrameMetadataHandler>>>;

// The room's handlers by stream identifier; once a second it asks for fresh records. mutex guards
// handlers and is taken before a handler's own mutex. MetadataUpdateRequested is emitted with no
// lock held, on the manager's thread.
class VideoFrameMetadataManager : public QObject {
    Q_OBJECT

public:
    VideoFrameMetadataManager();
    ~VideoFrameMetadataManager() override;

    void AddHandler(const std::string& streamId, std::shared_ptr<VideoFrameMetadataHandler> handler);
    void RemoveHandler(const std::string& streamId, std::shared_ptr<VideoFrameMetadataHandler> handler);
    void SetMetadata(const std::string& streamId, const VideoPresentationMetadata& metadata);

Q_SIGNALS:
    void MetadataUpdateRequested(Halvoren::VideoFrameMetadataUpdateList handlers);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    int timerId_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::unordered_set<std::shared_ptr<VideoFrameMetadataHandler>>> handlers_;
};

} // namespace Halvoren

Q_DECLARE_METATYPE(Halvoren::VideoFrameMetadataUpdateList)

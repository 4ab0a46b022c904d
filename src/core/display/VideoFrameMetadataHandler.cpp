#include "display/VideoFrameMetadataHandler.h"

#include <QTimerEvent>

#include "display/DisplayPropertiesObserver.h"

namespace Halvoren {

VideoFrameMetadataHandler::VideoFrameMetadataHandler(VideoFrameMetadataProvidingWindow* providingWindow)
    : window(providingWindow)
{
    if (window) {
        observer = std::make_shared<DisplayPropertiesObserverImpl>(window);
        connect(observer.get(), &DisplayPropertiesObserver::DisplayPropertiesChanged, this,
                &VideoFrameMetadataHandler::MetadataChanged);
    }
}

VideoFrameMetadataHandler::~VideoFrameMetadataHandler() = default;

void VideoFrameMetadataHandler::SetMetadata(const VideoPresentationMetadata& metadata)
{
    {
        std::lock_guard guard(mutex);
        if (record && *record == metadata)
            return;
        record = metadata;
    }
    Q_EMIT MetadataChanged();
}

std::optional<VideoPresentationMetadata> VideoFrameMetadataHandler::GetMetadata() const
{
    std::lock_guard guard(mutex);
    return record;
}

double VideoFrameMetadataHandler::GetDisplayColorSpaceOverlap(ColorSpacePrimaries primaries) const
{
    if (!window)
        return 0.0;
    return ComputeDisplayColorSpaceOverlap(reinterpret_cast<void*>(window->winId()), primaries);
}

int VideoFrameMetadataHandler::GetDisplayColorDepth() const
{
    if (!window)
        return 0;
    return Halvoren::GetDisplayColorDepth(reinterpret_cast<void*>(window->winId()));
}

VideoFrameMetadataManager::VideoFrameMetadataManager()
{
    qRegisterMetaType<VideoFrameMetadataUpdateList>();
    timerId = startTimer(1000, Qt::CoarseTimer);
}

VideoFrameMetadataManager::~VideoFrameMetadataManager()
{
    if (timerId)
        killTimer(timerId);
}

void VideoFrameMetadataManager::AddHandler(const std::string& streamId,
                                           std::shared_ptr<VideoFrameMetadataHandler> handler)
{
    std::lock_guard guard(mutex);
    handlers[streamId].insert(std::move(handler));
}

void VideoFrameMetadataManager::RemoveHandler(const std::string& streamId,
                                              std::shared_ptr<VideoFrameMetadataHandler> handler)
{
    std::lock_guard guard(mutex);
    auto it = handlers.find(streamId);
    if (it != handlers.end())
        it->second.erase(handler);
}

void VideoFrameMetadataManager::SetMetadata(const std::string& streamId, const VideoPresentationMetadata& metadata)
{
    std::lock_guard guard(mutex);
    auto it = handlers.find(streamId);
    if (it == handlers.end())
        return;
    for (const std::shared_ptr<VideoFrameMetadataHandler>& handler : it->second)
        handler->SetMetadata(metadata);
}

void VideoFrameMetadataManager::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timerId) {
        VideoFrameMetadataUpdateList list;
        {
            std::lock_guard guard(mutex);
            for (const auto& [streamId, set] : handlers) {
                for (const std::shared_ptr<VideoFrameMetadataHandler>& handler : set)
                    list.emplace_back(streamId, handler);
            }
        }
        if (!list.empty())
            Q_EMIT MetadataUpdateRequested(list);
    }
    QObject::timerEvent(event);
}

} // namespace Halvoren

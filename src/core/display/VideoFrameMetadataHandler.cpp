/*
 * Passes video metadata and display changes on to listeners. A handler keeps the latest metadata
 * for one window and emits MetadataChanged when it changes or when the observer reports new
 * display properties. The manager groups handlers by stream ID, hands a stream's metadata to its
 * handlers and, about once a second, emits a list of those registered. Handler and manager each
 * have their own mutex, and the manager's is taken first when it calls a handler.
 */
#include "display/VideoFrameMetadataHandler.h"

#include <QTimerEvent>

#include "display/DisplayPropertiesObserver.h"

namespace Halvoren {

VideoFrameMetadataHandler::VideoFrameMetadataHandler(VideoFrameMetadataProvidingWindow* providingWindow)
    : window_(providingWindow)
{
    if (window_) {
        observer_ = std::make_shared<DisplayPropertiesObserverImpl>(window_);
        connect(observer_.get(), &DisplayPropertiesObserver::DisplayPropertiesChanged, this,
                &VideoFrameMetadataHandler::MetadataChanged);
    }
}

VideoFrameMetadataHandler::~VideoFrameMetadataHandler() = default;

void VideoFrameMetadataHandler::SetMetadata(const VideoPresentationMetadata& metadata)
{
    {
        std::lock_guard guard(mutex_);
        if (record_ && *record_ == metadata)
            return;
        record_ = metadata;
    }
    // Emitted after the lock is released, so a directly connected slot can call GetMetadata, which
    // takes the same mutex.
    Q_EMIT MetadataChanged();
}

std::optional<VideoPresentationMetadata> VideoFrameMetadataHandler::GetMetadata() const
{
    std::lock_guard guard(mutex_);
    return record_;
}

double VideoFrameMetadataHandler::GetDisplayColorSpaceOverlap(ColorSpacePrimaries primaries) const
{
    if (!window_)
        return 0.0;
    return ComputeDisplayColorSpaceOverlap(reinterpret_cast<void*>(window_->winId()), primaries);
}

int VideoFrameMetadataHandler::GetDisplayColorDepth() const
{
    if (!window_)
        return 0;
    // The qualifier is needed: the member of the same name hides the free function.
    return Halvoren::GetDisplayColorDepth(reinterpret_cast<void*>(window_->winId()));
}

VideoFrameMetadataManager::VideoFrameMetadataManager()
{
    // Queued connections need the list type registered before they can carry it.
    qRegisterMetaType<VideoFrameMetadataUpdateList>();
    timerId_ = startTimer(1000, Qt::CoarseTimer);
}

VideoFrameMetadataManager::~VideoFrameMetadataManager()
{
    if (timerId_)
        killTimer(timerId_);
}

void VideoFrameMetadataManager::AddHandler(const std::string& streamId,
                                           std::shared_ptr<VideoFrameMetadataHandler> handler)
{
    std::lock_guard guard(mutex_);
    handlers_[streamId].insert(std::move(handler));
}

void VideoFrameMetadataManager::RemoveHandler(const std::string& streamId,
                                              std::shared_ptr<VideoFrameMetadataHandler> handler)
{
    std::lock_guard guard(mutex_);
    auto it = handlers_.find(streamId);
    // A set that becomes empty stays under its stream ID, and the loops over it then do nothing.
    if (it != handlers_.end())
        it->second.erase(handler);
}

void VideoFrameMetadataManager::SetMetadata(const std::string& streamId, const VideoPresentationMetadata& metadata)
{
    // Slots connected directly to a handler's MetadataChanged run with this lock held, so they
    // must not add or remove handlers.
    std::lock_guard guard(mutex_);
    auto it = handlers_.find(streamId);
    if (it == handlers_.end())
        return;
    for (const std::shared_ptr<VideoFrameMetadataHandler>& handler : it->second)
        handler->SetMetadata(metadata);
}

void VideoFrameMetadataManager::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timerId_) {
        VideoFrameMetadataUpdateList list;
        {
            // The list is gathered under the lock and emitted after it, so a directly connected
            // slot can call back into the manager.
            std::lock_guard guard(mutex_);
            for (const auto& [streamId, set] : handlers_) {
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

#include "PlayBarController.h"

#include "modules/Room/StreamItem.h"

PlayBarController::PlayBarController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

PlayBarController::~PlayBarController() = default;

void PlayBarController::SetActiveStream(std::shared_ptr<StreamItem> stream)
{
    if (stream == stream_)
        return;
    stream_ = std::move(stream);
    Q_EMIT ActiveStreamChanged();
}

void PlayBarController::SetPlayBarPoppedOut(bool poppedOut)
{
    if (poppedOut == poppedOut_)
        return;
    poppedOut_ = poppedOut;
    Q_EMIT PlayBarPoppedOutChanged();
}

void PlayBarController::SetFullScreen(bool fullScreen)
{
    if (fullScreen == fullScreen_)
        return;
    fullScreen_ = fullScreen;
    Q_EMIT FullScreenChanged(fullScreen);
}

/*
 * Relays each request as one signal with its arguments unchanged and keeps no state: a request
 * made while nothing is connected is lost, and asking twice signals twice. Directly connected
 * slots run before the method returns, so a panel that asks must expect the screen to have changed
 * by then.
 */
#include "modules/Room/LiveScreenRequests.h"

LiveScreenRequests::LiveScreenRequests() = default;

LiveScreenRequests::~LiveScreenRequests() = default;

void LiveScreenRequests::DetachThumbnails(ThumbnailsLayout layout)
{
    Q_EMIT DetachThumbnailsRequested(layout);
}

void LiveScreenRequests::AttachThumbnails()
{
    Q_EMIT AttachThumbnailsRequested();
}

void LiveScreenRequests::QuitDetachedThumbnails()
{
    Q_EMIT QuitDetachedThumbnailsRequested();
}

// Both flags are passed on as given; no combination is rejected here.
void LiveScreenRequests::HideThumbnails(bool hidden, bool closed)
{
    Q_EMIT HideThumbnailsRequested(hidden, closed);
}

void LiveScreenRequests::ToggleParticipantList()
{
    Q_EMIT ToggleParticipantListRequested();
}

void LiveScreenRequests::ShowParticipantList(bool open)
{
    Q_EMIT ShowParticipantListRequested(open);
}

void LiveScreenRequests::SetFullScreenPlayback(const std::string& streamId, bool fullScreen)
{
    Q_EMIT FullScreenPlaybackRequested(streamId, fullScreen);
}

void LiveScreenRequests::ShowDeckLinkOutputModal(const std::string& streamId)
{
    Q_EMIT DeckLinkOutputModalRequested(streamId);
}

void LiveScreenRequests::ShowAppleTVAttachModal()
{
    Q_EMIT AppleTVAttachModalRequested();
}

void LiveScreenRequests::ShowSupportModal()
{
    Q_EMIT SupportModalRequested();
}

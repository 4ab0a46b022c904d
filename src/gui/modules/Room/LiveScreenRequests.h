#pragma once

#include <string>

#include <QObject>

#include "modules/Room/ThumbnailsLayout.h"

// What the panels of the live screen ask of it: where the thumbnails go, the participant list, a play
// bar's full screen, and the room's dialogs a tile or the lobby opens. The panels ask; the live room, which owns the screen and its windows, follows each
// request as it is made. One per live session. GUI thread only.
class LiveScreenRequests : public QObject {
    Q_OBJECT
public:
    LiveScreenRequests();
    ~LiveScreenRequests() override;

    // The thumbnails in a window of their own in that layout; the stage's strip comes back on attach.
    void DetachThumbnails(ThumbnailsLayout layout);
    void AttachThumbnails();
    // The thumbnails' own window, if any, goes.
    void QuitDetachedThumbnails();
    // The stage's strip hidden (still receiving) or closed (receiving nothing, the detached window gone
    // too).
    void HideThumbnails(bool hidden, bool closed);
    void ToggleParticipantList();
    void ShowParticipantList(bool open);
    // A stream's play bar going full screen: in a grid the stream takes the stage first.
    void SetFullScreenPlayback(const std::string& streamId, bool fullScreen);
    // The output of a stream to a video card; attaching a set-top device by its code; the support chat
    // for this room.
    void ShowDeckLinkOutputModal(const std::string& streamId);
    void ShowAppleTVAttachModal();
    void ShowSupportModal();

Q_SIGNALS:
    void DetachThumbnailsRequested(ThumbnailsLayout layout);
    void AttachThumbnailsRequested();
    void QuitDetachedThumbnailsRequested();
    void HideThumbnailsRequested(bool hidden, bool closed);
    void ToggleParticipantListRequested();
    void ShowParticipantListRequested(bool open);
    void FullScreenPlaybackRequested(const std::string& streamId, bool fullScreen);
    void DeckLinkOutputModalRequested(const std::string& streamId);
    void AppleTVAttachModalRequested();
    void SupportModalRequested();
};
